#pragma once
// What the server sends for one request and how: the routed answer, or the one an armed fault
// puts in its place, and the way it goes on the wire (whole, trickled, cut short or reset).
#include <optional>
#include <string>

#include "sim/server/SimServer.h"

namespace corvanta::sim {

class Router;
class TlsConnection;

enum class Delivery { Whole, Trickle, Truncated, Reset, Endless };

struct ResponsePlan {
    SimResponse response;
    Delivery delivery = Delivery::Whole;
    int delayMs = 0;              // before anything is sent
    int trickleDelayMs = 0;       // between the pieces of a trickled body
    bool announceLength = false;  // an endless body with a (false) Content-Length of 1 TiB
};

ResponsePlan PlanResponse(const SimRequest& request, const std::optional<FaultRule>& fault, const Router& router);

// Status line and headers. The server owns the framing: handler headers named
// Content-Length, Transfer-Encoding or Connection are replaced by its own.
std::string SerializeHead(const SimResponse& response, std::size_t contentLength, bool close);
std::string SerializeResponse(const SimResponse& response, bool headOnly, bool keepAlive);

// Sends the plan. False when the connection is finished (reset, cut short, or a write failed);
// true when it may serve another request.
bool ExecuteResponsePlan(const ResponsePlan& plan, const SimRequest& request, bool keepAlive,
                         TlsConnection& connection);

}  // namespace corvanta::sim
