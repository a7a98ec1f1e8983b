#pragma once
// The test program's end of a helper's control channel (ControlChannel.h): keyed POSTs to the
// helper's private host. It keeps a libcurl handle of its own rather than going through
// WebRequest: the tests change the process's network settings freely (overrides, a default
// proxy, small size limits, short deadlines), and none of that may reach the channel, nor may a
// fault of the routine under test take the fixture down with it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/server/SimServer.h"

namespace corvanta::test {

class ControlClient {
public:
    // caPem: the helper's CA, the only root the channel trusts. key: a secret, never printed.
    ControlClient(std::string host, std::uint16_t port, std::string caPem, std::string key);
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    // True when the helper answered 200; its body in `answer`. Safe from any thread.
    bool Call(std::string_view path, std::string_view body, std::string& answer) const;
    // The answer; a call that fails fails the running test (GoogleTest) and gives "".
    std::string MustCall(std::string_view path, std::string_view body = {}) const;

    // The calls every helper's server answers (RouteServerControl).
    void AddFault(const sim::FaultRule& rule) const;
    void ClearFaults() const;
    std::vector<sim::SimRequest> Requests() const;
    void ClearRequests() const;

private:
    std::string host_;
    std::uint16_t port_;
    std::string caPem_;
    std::string key_;
    mutable std::mutex mutex_;
    mutable void* curl_ = nullptr;  // CURL*, kept for its connection
};

// A client of `helper`'s channel, proven by a first call (its certificate, its key) before any
// test relies on it; null, with *error, when the helper does not answer.
std::unique_ptr<ControlClient> ReachControlChannel(const char* helper, std::string host, std::uint16_t port,
                                                   std::string caPem, std::string key, std::string* error);

}  // namespace corvanta::test
