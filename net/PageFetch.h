#pragma once
// One request with the failure rules the collectors and the store share: what may go through on
// a second try (time-outs, resets, 5xx, 429; net/RequestFailure.h) is tried again twice with a
// growing pause; anything else that is not a 2xx/3xx answer fails at once with its reason.
#include <functional>
#include <string>

namespace corvanta {

struct FetchResult {
    std::string body;
    int status = 0;
    std::string failure;  // a short reason for the task row; empty on success
    bool Ok() const { return failure.empty(); }
};

// `send` performs one request through `WebRequest` and stores the HTTP status (0 when no
// response was read; the reason is then the thread's `LastRequestFailure()`).
FetchResult FetchWithRetries(const std::function<std::string(int& status)>& send, int retryPauseMs);

// The reason a parsed answer is an error answer of the platform ("error_msg", or a "result"
// other than 1); empty when it is a normal answer. Takes the two fields as read from the JSON.
std::string PlatformErrorReason(const std::string& errorMessage, const std::string& resultCode);

}  // namespace corvanta
