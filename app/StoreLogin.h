#pragma once
// "登录店铺" (按钮15 and 按钮16): the user logs in to the merchant console in the browser window;
// the cookies the browser holds when it is closed become the store session, which is announced
// to the console's CSRF refresh and saved where the store cookie lives. A capture without a
// console session (the window closed before logging in) leaves the working session alone.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "store/StoreConfig.h"

namespace corvanta {

class SecretStore;
class StoreSession;

class WindowPort;

// How the login reaches the browser. `open` shows the browser at `url` with `caption` as its
// title, with `plant` cookies put into its profile before the page loads, keeps the program
// responsive while the user works in it, and returns the browser's cookie text once the user
// has closed it. `raiseIfOpen` brings an open browser window to the front (false when none is
// open). `plant`, when set, gives the cookies to plant at each opening (demo mode: a login of
// the simulated merchant, so the browser opens logged in). A program without the browser leaves
// `open` empty and gives `sessionFromFile`: it asks for a file holding the console's cookie text
// and returns that text, or nothing when the user declines or the file is unusable (the session
// then stays as it was).
struct BrowserDoor {
    std::function<std::string(const std::string& url, const std::string& caption, const std::string& plant)> open;
    std::function<bool()> raiseIfOpen;
    std::function<std::string()> plant;
    std::function<std::optional<std::string>()> sessionFromFile;
};

// The merchant console's session cookie: a capture without it holds no login.
inline constexpr std::string_view kConsoleSessionCookie = "kuaishou.shop.b_st";
// True when the cookie text ("a=1; b=2") holds the console's session cookie with a value.
bool HoldsConsoleSession(std::string_view cookieText);

inline constexpr std::string_view kLoginKept = "未完成登录，保留原来的登录状态";
inline constexpr std::string_view kLoginDone = "店铺登录成功";

class StoreLogin {
public:
    StoreLogin(BrowserDoor door, StoreConfig config, StoreSession& session, SecretStore& secrets);

    // On the UI thread. Returns once the browser window is closed, the refresh has returned and
    // the cookie text is saved, and `window` has said whether the login worked. A click while
    // the browser window is still open (both login buttons stay enabled) brings that window to
    // the front instead of opening another.
    void Run(WindowPort& window);

private:
    // A captured cookie text that holds a login becomes the session, refreshed and saved;
    // `window` is told which it was.
    void Adopt(WindowPort& window, std::string captured);

    BrowserDoor door_;
    StoreConfig config_;
    StoreSession& session_;
    SecretStore& secrets_;
    bool browserOpen_ = false;
};

}  // namespace corvanta
