#pragma once
// Faults armed by tests, matched by host and path prefix in the order they were added.
#include <mutex>
#include <optional>
#include <vector>

#include "sim/server/SimServer.h"

namespace corvanta::sim {

class FaultTable {
public:
    void Add(FaultRule rule);
    void Clear();
    // The first armed rule that matches, using up one of its `times`.
    std::optional<FaultRule> Take(const SimRequest& request);

private:
    std::mutex mutex_;
    std::vector<FaultRule> rules_;
};

}  // namespace corvanta::sim
