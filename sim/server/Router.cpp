/*
 * Finds the handler for a request in a map keyed by host, method and path, and turns a missing
 * route or a throwing handler into an error answer. Dispatch relies on Find, which copies the
 * handler out under the mutex. The handler then runs unlocked, so a slow one does not hold up
 * other requests and one may add routes itself.
 */
#include "sim/server/Router.h"

#include "sim/server/TextTools.h"

namespace corvanta::sim {

SimResponse NotFoundResponse() { return SimResponse::Json(R"({"result":404,"error_msg":"not found"})", 404); }

void Router::Add(std::string host, std::string method, std::string path, Handler handler) {
    std::lock_guard lock(mutex_);
    // Hosts compare without case, as the request's host is kept in lower case.
    routes_[Key{host == "*" ? host : ToLower(host), std::move(method), std::move(path)}] = std::move(handler);
}

std::optional<Handler> Router::Find(const std::string& host, const std::string& method, const std::string& path,
                                    bool& pathKnown) const {
    std::lock_guard lock(mutex_);
    // The request's own host goes first, then "*". A POST to a path its own host knows just for
    // GET still reaches a "*" POST route; pathKnown matters when both rounds find no handler.
    for (const std::string& candidate : {host, std::string("*")}) {
        const auto exact = routes_.find(Key{candidate, method, path});
        if (exact != routes_.end()) return exact->second;
        if (method == "HEAD") {
            const auto get = routes_.find(Key{candidate, "GET", path});
            if (get != routes_.end()) return get->second;
        }
        for (const auto& [key, handler] : routes_) {
            if (std::get<0>(key) == candidate && std::get<2>(key) == path) pathKnown = true;
        }
    }
    return std::nullopt;
}

SimResponse Router::Dispatch(const SimRequest& request) const {
    bool pathKnown = false;
    const std::optional<Handler> handler = Find(request.host, request.method, request.path, pathKnown);
    if (!handler) {
        if (!pathKnown) return NotFoundResponse();
        return SimResponse::Json(R"({"result":405,"error_msg":"method not allowed"})", 405);
    }
    // Handlers run on connection threads; nothing they throw may escape one.
    try {
        return (*handler)(request);
    } catch (...) {
        return SimResponse::Json(R"({"result":500,"error_msg":"handler failed"})", 500);
    }
}

}  // namespace corvanta::sim
