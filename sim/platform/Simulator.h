#pragma once
// The simulated platform: every endpoint the program talks to, under six host names of its
// own, on one loopback HTTPS server. Tests start it in-process; `corvanta-sim` runs it alone
// for demo mode. Data comes from the Catalog (deterministic from the seed); sessions, the
// pool token and flash sales are live state.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/platform/Catalog.h"
#include "sim/server/SimServer.h"

namespace corvanta::sim {

enum class HostRole { MiniProgram, App, Merchant, Login, ShortLink, MiniProgramFrame };

struct HostNames {
    std::string miniProgram = "mini.sim.corvanta.test";
    std::string app = "app.sim.corvanta.test";
    std::string merchant = "merchant.sim.corvanta.test";
    std::string login = "login.sim.corvanta.test";
    std::string shortLink = "v.sim.corvanta.test";
    std::string miniProgramFrame = "frame.sim.corvanta.test";

    const std::string& Of(HostRole role) const;
    std::vector<std::string> All() const;
};

// What a correctly configured client sends. Secrets: never log or print these.
struct Credentials {
    // "Cookie: " + the 22 cookies of the mini-program session, 2048 characters in all.
    std::string miniProgramCookie;
    std::string shelfSignature;  // 56 lower-case hex digits
    std::string shareToken;      // the product-detail share token
    std::string poolToken;       // the selection-pool token, a cookie text as the user pastes it
    std::string merchantUser, merchantPassword;
};

struct SimulatorOptions {
    std::filesystem::path stateDir;  // "" = a private temp dir
    std::uint16_t port = 0;          // 0 = any free port
    HostNames hosts;
    std::uint64_t seed = kDefaultSeed;
    bool expiredCertificate = false;
    int shopCount = kDefaultShopCount;
    // A host of a test program's own beside the platform's: named in the certificate, its
    // requests neither logged nor faulted (SimServer's private host). "" = none.
    std::string privateHost;
};

struct ShortLinkInfo {
    std::string code;
    std::string userId;
    bool idIsLastKey = false;  // "shareObjectId" ends the redirect target's query
};

struct FlashSaleInfo {
    long long mrId = 0;
    long long itemId = 0;
    std::string itemTitle;
    int status = 1;  // 1 running, 3 cancelled
    long long stock = 0;
    std::vector<std::pair<long long, long long>> skuPrices;  // skuId, price in fen
};

class Simulator {
public:
    explicit Simulator(SimulatorOptions options = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();

    std::uint16_t Port() const;
    const HostNames& Hosts() const;
    std::filesystem::path CaFile() const;
    std::vector<std::string> ResolveOverrides() const;  // one "host:port:127.0.0.1" per host
    // One "host:443:127.0.0.1:port" per host: clients that use the bare host names, as the
    // program does with its deployment hosts, reach the simulator through these.
    std::vector<std::string> ConnectOverrides() const;
    // "host:port" as a client's deployment host setting must name it: the resolve overrides
    // map that pair (not port 443) to the simulator. Only "host" when it listens on 443.
    std::string HostAndPort(HostRole role) const;
    std::string BaseUrl(HostRole role) const;  // "https://" + HostAndPort(role)
    const Credentials& Creds() const;
    SimServer& Server();

    // For tests and demo mode.
    const Catalog& Goods() const;
    const std::vector<ShortLinkInfo>& ShortLinks() const;
    const Shop& MerchantShop() const;  // the shop the merchant account owns
    // Logs the merchant in as the login form would and returns the cookies a browser would
    // then hold, as one cookie text ("a=1; b=2").
    std::string MerchantLogin();
    void ExpireMerchantSessions();  // every session and CSRF token issued so far stops working
    // Every session stops working once the console has accepted `requests` more requests.
    void ExpireMerchantSessionsAfter(int requests);
    void ExpirePoolToken();  // the pool token is answered as expired from now on
    std::vector<FlashSaleInfo> FlashSales() const;
    void AddRunningFlashSales(int count);  // for listing tests: sales on the merchant's products
    void ClearFlashSales();                // every sale, running or cancelled, is forgotten
    // A product of the merchant's shop as the console shows it (at most three SKUs; product 1
    // has a double quote in its title, 2 a SKU under 1 yuan, 3 an emoji in its title).
    std::optional<Product> MerchantProduct(int index) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvanta::sim
