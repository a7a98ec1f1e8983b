#pragma once
// The control channel of corvanta-test-simulator: the calls the test fixtures make on an
// in-process simulator (faults, the request log, sessions, flash sales), served over HTTPS
// under a host of their own to test programs that cannot hold the simulator (under Wine).
// Only requests carrying the control key are answered; anything else gets 403. Never part of
// corvanta-sim or demo mode.
#include <string>

#include "sim/platform/Simulator.h"

namespace corvanta::test {

// The paths of the control calls (all POST).
namespace control {
inline constexpr const char* kClearFaults = "/faults/clear";
inline constexpr const char* kAddFault = "/faults/add";  // body: FaultRuleJson
inline constexpr const char* kClearRequests = "/requests/clear";
inline constexpr const char* kRequests = "/requests";             // answer: RequestsJson
inline constexpr const char* kMerchantLogin = "/merchant/login";  // answer: the cookie text
inline constexpr const char* kExpireMerchantSessions = "/merchant/sessions/expire";
inline constexpr const char* kFlashSales = "/flash-sales";                        // answer: FlashSalesJson
inline constexpr const char* kAddRunningFlashSales = "/flash-sales/add-running";  // body: the count
inline constexpr const char* kClearFlashSales = "/flash-sales/clear";
}  // namespace control

// Routes the calls on `host` (the simulator's private host) of `simulator`'s server.
void RouteControlChannel(sim::Simulator& simulator, const std::string& host, const std::string& key);
// A fresh random key: 64 hex digits.
std::string NewControlKey();

}  // namespace corvanta::test
