/*
 * Registers handlers that turn HTTP calls into method calls on a simulator or its server.
 * RouteControlCall wraps an action in the key check, RouteServerControl uses it for the server's
 * faults and log, and RouteControlChannel adds the merchant console's calls on top. The handlers
 * hold references to the server or simulator, which must therefore outlive the routes. An action
 * that takes a body parses it fully before it changes anything, so a 400 leaves the state as it
 * was.
 */
#include "tests/remote/ControlChannel.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <charconv>
#include <stdexcept>

#include "tests/remote/SimulatorAnnounce.h"

namespace corvanta::test {
namespace {

// Exactly one key header must be present, so even the right key sent twice is refused. The lengths
// are compared first because CRYPTO_memcmp reads key.size() bytes from both sides.
bool CarriesKey(const sim::SimRequest& request, const std::string& key) {
    const std::vector<std::string> given = request.HeaderValues(kControlKeyHeader);
    // Compared in constant time: the key guards a server any local user can reach.
    return given.size() == 1 && given[0].size() == key.size() &&
           CRYPTO_memcmp(given[0].data(), key.data(), key.size()) == 0;
}

sim::SimResponse Done() { return sim::SimResponse::Json(R"({"result":1})"); }

}  // namespace

void RouteControlCall(sim::SimServer& server, const std::string& host, const std::string& key, const char* path,
                      ControlAction action) {
    // The handler runs long after this function returns, so it owns copies of the key and the
    // action. The check comes before the action, so a refused call has no effect.
    server.Route(host, "POST", path, [key, action = std::move(action)](const sim::SimRequest& request) {
        if (!CarriesKey(request, key)) return sim::SimResponse::Json(R"({"result":403})", 403);
        return action(request);
    });
}

void RouteServerControl(sim::SimServer& server, const std::string& host, const std::string& key) {
    const auto route = [&](const char* path, ControlAction action) {
        RouteControlCall(server, host, key, path, std::move(action));
    };
    route(control::kClearFaults, [&server](const sim::SimRequest&) {
        server.ClearFaults();
        return Done();
    });
    route(control::kAddFault, [&server](const sim::SimRequest& request) {
        sim::FaultRule rule;
        if (!ParseFaultRule(request.body, rule)) return sim::SimResponse::Json(R"({"result":400})", 400);
        server.AddFault(std::move(rule));
        return Done();
    });
    route(control::kClearRequests, [&server](const sim::SimRequest&) {
        server.ClearRequests();
        return Done();
    });
    route(control::kRequests,
          [&server](const sim::SimRequest&) { return sim::SimResponse::Json(RequestsJson(server.Requests())); });
}

void RouteControlChannel(sim::Simulator& simulator, const std::string& host, const std::string& key) {
    RouteServerControl(simulator.Server(), host, key);
    const auto route = [&](const char* path, ControlAction action) {
        RouteControlCall(simulator.Server(), host, key, path, std::move(action));
    };
    route(control::kMerchantLogin, [&simulator](const sim::SimRequest&) {
        sim::SimResponse response;
        response.body = simulator.MerchantLogin();
        response.AddHeader("Content-Type", "text/plain; charset=utf-8");
        return response;
    });
    route(control::kExpireMerchantSessions, [&simulator](const sim::SimRequest&) {
        simulator.ExpireMerchantSessions();
        return Done();
    });
    route(control::kFlashSales, [&simulator](const sim::SimRequest&) {
        return sim::SimResponse::Json(FlashSalesJson(simulator.FlashSales()));
    });
    route(control::kExpireMerchantSessionsAfter, [&simulator](const sim::SimRequest& request) {
        int requests = 0;
        // from_chars stops at the first character that is no digit: "3x" yields 3 with end at the
        // x, so end must also reach the end of the body. An empty body is an error, while "-1"
        // parses and needs the sign check.
        const auto [end, error] =
            std::from_chars(request.body.data(), request.body.data() + request.body.size(), requests);
        if (error != std::errc() || end != request.body.data() + request.body.size() || requests < 0) {
            return sim::SimResponse::Json(R"({"result":400})", 400);
        }
        simulator.ExpireMerchantSessionsAfter(requests);
        return Done();
    });
    route(control::kAddRunningFlashSales, [&simulator](const sim::SimRequest& request) {
        int count = 0;
        const auto [end, error] =
            std::from_chars(request.body.data(), request.body.data() + request.body.size(), count);
        // Bounded: each sale is kept for the rest of the run.
        if (error != std::errc() || end != request.body.data() + request.body.size() || count < 0 || count > 10000) {
            return sim::SimResponse::Json(R"({"result":400})", 400);
        }
        simulator.AddRunningFlashSales(count);
        return Done();
    });
    route(control::kClearFlashSales, [&simulator](const sim::SimRequest&) {
        simulator.ClearFlashSales();
        return Done();
    });
}

std::string NewControlKey() {
    unsigned char bytes[32];
    // RAND_bytes returns 1 only on success. Throwing here keeps an uninitialised buffer from being
    // used as a key.
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for the control key");
    return HexText(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

}  // namespace corvanta::test
