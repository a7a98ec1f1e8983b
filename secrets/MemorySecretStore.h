#pragma once
// Secrets held in memory only, for tests. Any thread may call: the window saves from one of
// its own.
#include <map>
#include <mutex>

#include "secrets/SecretStore.h"

namespace corvanta {

class MemorySecretStore : public SecretStore {
public:
    std::optional<std::string> Read(std::string_view key) override {
        const std::lock_guard lock(mutex_);
        const auto found = values_.find(key);
        if (found == values_.end()) return std::nullopt;
        return found->second;
    }
    bool Write(std::string_view key, std::string_view value) override {
        const std::lock_guard lock(mutex_);
        values_.insert_or_assign(std::string(key), std::string(value));
        return true;
    }
    bool Remove(std::string_view key) override {
        const std::lock_guard lock(mutex_);
        if (const auto found = values_.find(key); found != values_.end()) values_.erase(found);
        return true;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace corvanta
