#pragma once
// "登录店铺" (按钮15 and 按钮16): the user logs in to the merchant console in the browser window;
// the cookies the browser holds when it is closed become the store session, which is announced
// to the console's CSRF refresh and saved where the store cookie lives.
#include <functional>
#include <optional>
#include <string>

#include "store/StoreConfig.h"

namespace corvanta {

class SecretStore;
class StoreSession;

// How the login reaches the browser. `open` shows the browser at `url` with `caption` as its
// title, keeps the program responsive while the user works in it, and returns the browser's
// cookie text once the user has closed it. `raiseIfOpen` brings an open browser window to the
// front (false when none is open). A program without the browser leaves both empty and gives
// `sessionFromFile`: it asks for a file holding the console's cookie text and returns that text,
// or nothing when the user declines or the file is unusable (the session then stays as it was).
struct BrowserDoor {
    std::function<std::string(const std::string& url, const std::string& caption)> open;
    std::function<bool()> raiseIfOpen;
    std::function<std::optional<std::string>()> sessionFromFile;
};

class StoreLogin {
public:
    StoreLogin(BrowserDoor door, StoreConfig config, StoreSession& session, SecretStore& secrets);

    // On the UI thread. Returns once the browser window is closed, the refresh has returned and
    // the cookie text is saved. A click while the browser window is still open (both login
    // buttons stay enabled) brings that window to the front instead of opening another.
    void Run();

private:
    // The captured cookie text becomes the session, refreshed and saved.
    void Adopt(std::string captured);

    BrowserDoor door_;
    StoreConfig config_;
    StoreSession& session_;
    SecretStore& secrets_;
    bool browserOpen_ = false;
};

}  // namespace corvanta
