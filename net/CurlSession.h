#pragma once
// The libcurl handles of one thread. Keeping them for the thread's lifetime keeps its
// connections alive between requests; every request starts from a reset easy handle, so no
// option, header or cookie of one request reaches the next.
#include <curl/curl.h>

#include <cstdint>

#include "platform/StopToken.h"

namespace corvanta {

class CurlSession {
public:
    // The calling thread's session; null when libcurl cannot be set up. `generation` is the
    // network settings' generation: when it changed, pooled connections and cached addresses
    // are dropped so that no earlier override or trust setting lingers.
    static CurlSession* ForThisThread(std::uint64_t generation);

    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    // A freshly reset easy handle for the next request.
    CURL* Easy();
    // True until a request has started on the handles made last: the address overrides go
    // into their resolver cache with that request and stay there until the next remake.
    bool Fresh() const { return fresh_; }
    // Runs the request prepared on Easy(). A stop of `stop` ends it at once (within one poll
    // wake-up) with CURLE_ABORTED_BY_CALLBACK; a stop before the start sends nothing.
    CURLcode Perform(const StopToken& stop);

private:
    CurlSession() = default;
    bool Open();
    void Close();

    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    std::uint64_t generation_ = 0;
    bool fresh_ = false;
};

}  // namespace corvanta
