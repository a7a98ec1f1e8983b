#pragma once
// The browser's two cookie texts: the capture handed back by OpenBrowser and the text that
// PlantCookies takes apart. No Qt.
#include <string>
#include <utility>
#include <vector>

#include "browser/BrowserKit.h"

namespace corvanta {

// "name=value; " for each cookie, in the order given; empty for none.
std::string CapturedCookieText(const std::vector<KitCookie>& cookies);

// The cookies a planted text stands for: every space removed, pieces split at ";". A piece's
// name is the text before its first "="; its value is what follows the last "name=" in the
// piece, so "b=x=2" plants b with the value "x=2". Pieces without a name are skipped (a cookie
// needs one), which also drops the empty piece after a closing ";".
std::vector<std::pair<std::string, std::string>> CookiesToPlant(const std::string& text);

}  // namespace corvanta
