#pragma once
// The rest of the program reaches the embedded browser only through this header.
#include <string>

#include "browser/BrowserKit.h"
#include "browser/BrowserSettings.h"

namespace corvanta {

// Opens the browser window at `url` (captioned `caption`, "浏览器" when empty), first planting
// `cookiesToPlant` for the default cookie domain and clearing the profile's browsing data when
// asked. Blocks until the user has closed the window, while the program stays responsive, and
// returns every cookie of the profile at closing, "name=value; " each (empty for none; the
// previous capture when no tab was left open). Callable from any thread: the window lives on
// the UI thread. While a window is open, a second call brings it to the front and waits for
// the same closing. Without an installed kit it returns the previous capture at once.
std::string OpenBrowser(const std::string& url, const std::string& caption, const std::string& cookiesToPlant = {},
                        bool clearData = false);

// True when a browser window is open; it is then brought to the front.
bool RaiseBrowserWindow();

// Start-up, on the UI thread: the loaded kit, then, once the deployment is known, its settings.
void InstallBrowser(BrowserKit* kit, BrowserSettings settings = {});
void SetBrowserSettings(BrowserSettings settings);

}  // namespace corvanta
