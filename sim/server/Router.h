#pragma once
// Maps (host, method, path) to a handler. Host "*" serves every host that has no route of its
// own for the path; paths match exactly, without the query.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "sim/server/SimServer.h"

namespace corvanta::sim {

class Router {
public:
    void Add(std::string host, std::string method, std::string path, Handler handler);

    // The answer for `request`: the handler's response, 404 for an unknown host or path, 405
    // when the path is known under other methods. HEAD uses the GET route (the caller drops
    // the body). A handler that throws gives 500.
    SimResponse Dispatch(const SimRequest& request) const;

private:
    using Key = std::tuple<std::string, std::string, std::string>;  // host, method, path
    std::optional<Handler> Find(const std::string& host, const std::string& method, const std::string& path,
                                bool& pathKnown) const;

    mutable std::mutex mutex_;
    std::map<Key, Handler> routes_;
};

SimResponse NotFoundResponse();

}  // namespace corvanta::sim
