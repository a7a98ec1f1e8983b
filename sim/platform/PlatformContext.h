#pragma once
// What the endpoint handlers share: host names, the client credentials they check, the goods,
// and the little live state outside the merchant console.
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "sim/platform/Catalog.h"
#include "sim/platform/Simulator.h"

namespace corvanta::sim {

struct PlatformContext {
    HostNames hosts;
    Credentials creds;
    Catalog catalog;
    std::vector<ShortLinkInfo> shortLinks;
    std::atomic<bool> poolTokenExpired{false};

    PlatformContext(HostNames names, std::uint64_t seed, int shopCount);
};

// The platform's error answer: HTTP 200 with {"result":code,"error_msg":message}.
SimResponse PlatformError(int result, std::string_view message);

// Result codes the platform uses in its error answers.
inline constexpr int kResultBadParameter = 2;
inline constexpr int kResultNotFound = 22;
inline constexpr int kResultNotLoggedIn = 109;
inline constexpr int kResultCsrfRejected = 112;
inline constexpr int kResultSignatureRejected = 401;

// Credentials and share codes derived from the seed.
Credentials MakeCredentials(std::uint64_t seed);
std::vector<ShortLinkInfo> MakeShortLinks(const Catalog& catalog, std::uint64_t seed);

// Route registration, one function per group of endpoints.
void RouteMiniProgram(SimServer& server, const PlatformContext& context);
void RouteSelectionPool(SimServer& server, const PlatformContext& context);
void RouteShortLinks(SimServer& server, const PlatformContext& context);
void RouteBrowserTestPages(SimServer& server, const PlatformContext& context);

// ":port" as the client wrote it in its Host header, "" when it named none. URLs the platform
// hands out for its other hosts carry it, so they reach the simulator on the same port.
std::string PortSuffix(const SimRequest& request);

// Whole decimal number without sign, blanks or other characters; false when `text` is not one.
bool ParseWhole(std::string_view text, long long& value);

}  // namespace corvanta::sim
