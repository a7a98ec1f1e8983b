#pragma once
#include <string>
#include <string_view>

namespace corvanta {

// Merges the cookies a response set into a cookie text ("name=value; name=value"): the
// received entries first, in order, then every old entry whose name was not received (the
// first of two old entries of one name wins). Entries ending in "=deleted" and exact
// duplicates are dropped; the entries are joined by "; " with nothing after the last.
// The result is stored into *oldCookies (when given) and returned.
std::string MergeCookies(std::string* oldCookies, std::string_view received);

}  // namespace corvanta
