/*
 * Keeps the armed rules in one list under a mutex, so rules can be added or cleared while requests
 * take them.
 */
#include "sim/server/FaultTable.h"

#include "sim/server/TextTools.h"

namespace corvanta::sim {

void FaultTable::Add(FaultRule rule) {
    if (rule.times == 0) return;
    std::lock_guard lock(mutex_);
    rules_.push_back(std::move(rule));
}

void FaultTable::Clear() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

std::optional<FaultRule> FaultTable::Take(const SimRequest& request) {
    std::lock_guard lock(mutex_);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (!it->host.empty() && !EqualsIgnoreCase(it->host, request.host)) continue;
        if (request.path.compare(0, it->pathPrefix.size(), it->pathPrefix) != 0) continue;
        // Copied first because erase destroys the rule. A count of 1 is used up here; a negative
        // count never drops, so that rule lasts until Clear.
        FaultRule taken = *it;
        if (it->times > 0 && --it->times == 0) rules_.erase(it);
        return taken;
    }
    return std::nullopt;
}

}  // namespace corvanta::sim
