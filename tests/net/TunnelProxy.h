#pragma once
// A loopback HTTP proxy for tests: it records the head of each CONNECT request and relays the
// tunnel to 127.0.0.1 at the requested port, whatever host the request names.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvanta::testing {

class TunnelProxy {
public:
    TunnelProxy() = default;
    ~TunnelProxy();
    TunnelProxy(const TunnelProxy&) = delete;
    TunnelProxy& operator=(const TunnelProxy&) = delete;

    bool Start();
    std::uint16_t Port() const { return port_; }
    std::vector<std::string> Heads() const;
    void ClearHeads();

private:
    void Run();
    void Serve(int client);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> heads_;
};

}  // namespace corvanta::testing
