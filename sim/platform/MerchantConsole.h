#pragma once
// The merchant console: the login page, sessions with their CSRF tokens, the shop's products
// and the flash sales, which are live state (created sales show up in the management list,
// cancelled ones leave it).
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/platform/PlatformContext.h"

namespace corvanta::sim {

class MerchantConsole {
public:
    MerchantConsole(const PlatformContext& context, std::uint64_t seed);

    void Route(SimServer& server);
    const Shop& OwnShop() const { return shop_; }

    // Opens a session as a successful login does and returns its Set-Cookie lines.
    std::vector<std::string> OpenSession();
    void ExpireSessions();
    // Every session stops working once `requests` more console requests have been accepted.
    void ExpireSessionsAfter(int requests);
    std::vector<FlashSaleInfo> FlashSales() const;
    void AddRunningFlashSales(int count);
    void ClearFlashSales();
    // A product of the own shop as the console shows it, nothing for any other product.
    std::optional<Product> OwnProduct(int index) const;
    std::optional<Product> FindOwnProduct(long long itemId) const;

private:
    struct Session {
        std::string userId;
        std::string csrf;
    };
    enum class Check { Session, SessionAndCsrf };

    std::string NewToken(int length);
    std::string CookieAttributes(bool httpOnly) const;
    // Empty when the request is authorised, else the platform's error answer.
    std::optional<SimResponse> Authorise(const SimRequest& request, Check check) const;

    SimResponse LoginPage(const SimRequest& request, std::string_view message) const;
    SimResponse Login(const SimRequest& request);
    SimResponse Home(const SimRequest& request) const;
    SimResponse RefreshCsrf(const SimRequest& request);
    SimResponse ProductFilter(const SimRequest& request) const;
    SimResponse ProductDetail(const SimRequest& request) const;
    SimResponse CreateFlashSale(const SimRequest& request);
    SimResponse ManageFlashSales(const SimRequest& request) const;
    SimResponse CancelFlashSale(const SimRequest& request);

    const PlatformContext& context_;
    Shop shop_;
    std::string cookieDomain_;
    mutable std::mutex mutex_;
    std::uint64_t tokenState_;
    mutable std::map<std::string, Session> sessions_;  // by session cookie value
    mutable int requestsBeforeExpiry_ = -1;            // -1: sessions do not expire by count
    std::vector<FlashSaleInfo> sales_;
    long long nextMrId_ = 1'366'823'160'000LL;
};

}  // namespace corvanta::sim
