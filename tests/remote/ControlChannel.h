#pragma once
// The control channel of corvanta-test-simulator and corvanta-test-request-server: the calls the
// test fixtures make on an in-process simulator or server (faults, the request log, sessions,
// flash sales, a proxy's log), served over HTTPS under a host of their own to test programs that
// cannot hold them (under Wine).
// Only requests carrying the control key are answered; anything else gets 403. Never part of
// corvanta-sim or demo mode.
#include <functional>
#include <string>

#include "sim/platform/Simulator.h"
#include "sim/server/SimServer.h"

namespace corvanta::test {

// The paths of the control calls (all POST).
namespace control {
inline constexpr const char* kClearFaults = "/faults/clear";
inline constexpr const char* kAddFault = "/faults/add";  // body: FaultRuleJson
inline constexpr const char* kClearRequests = "/requests/clear";
inline constexpr const char* kRequests = "/requests";             // answer: RequestsJson
inline constexpr const char* kMerchantLogin = "/merchant/login";  // answer: the cookie text
inline constexpr const char* kExpireMerchantSessions = "/merchant/sessions/expire";
inline constexpr const char* kExpireMerchantSessionsAfter = "/merchant/sessions/expire-after";  // body: requests
inline constexpr const char* kFlashSales = "/flash-sales";                        // answer: FlashSalesJson
inline constexpr const char* kAddRunningFlashSales = "/flash-sales/add-running";  // body: the count
inline constexpr const char* kClearFlashSales = "/flash-sales/clear";
// corvanta-test-request-server's loopback proxy.
inline constexpr const char* kProxyHeads = "/proxy/heads";  // answer: each head as sent, CR LF after it
inline constexpr const char* kClearProxyHeads = "/proxy/heads/clear";
}  // namespace control

using ControlAction = std::function<sim::SimResponse(const sim::SimRequest&)>;

// One call: POSTs to `path` on `host` (the server's private host) carrying `key` are answered by
// `action`, any other gets 403.
void RouteControlCall(sim::SimServer& server, const std::string& host, const std::string& key, const char* path,
                      ControlAction action);
// The server's own calls: its faults and its request log.
void RouteServerControl(sim::SimServer& server, const std::string& host, const std::string& key);
// Those of `simulator`'s server and the merchant console's.
void RouteControlChannel(sim::Simulator& simulator, const std::string& host, const std::string& key);
// A fresh random key: 64 hex digits.
std::string NewControlKey();

}  // namespace corvanta::test
