#include "net/WebDeviceCookie.h"

#include "net/RandomText.h"

namespace corvanta {

std::string BuildWebDeviceCookie() {
    return "_did=web_" + RandomText(16, 1 + 4) + "; did=web_vp" + RandomText(30, 1 + 2);
}

const std::string& WebDeviceCookie() {
    static const std::string cookie = BuildWebDeviceCookie();
    return cookie;
}

}  // namespace corvanta
