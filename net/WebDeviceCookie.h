#pragma once
#include <string>

namespace corvanta {

// "_did=web_" + 16 digits/upper-case + "; did=web_vp" + 30 digits/lower-case.
std::string BuildWebDeviceCookie();
// The device cookie of this run: built on first use (thread-safe) and never changed.
const std::string& WebDeviceCookie();

}  // namespace corvanta
