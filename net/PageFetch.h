#pragma once
// One request with the failure rules the collectors and the store share. A read that may go
// through on a second try (time-outs, resets, 5xx, 429; net/RequestFailure.h) is tried again
// twice with a growing pause; anything else that is not a 2xx/3xx answer fails at once with its
// reason. A write (a request that changes the seller's shop) is sent again only when it
// certainly never reached the server; any other failure leaves its outcome unknown, for the
// caller to find out from the server before anything is sent again.
#include <functional>
#include <string>

namespace corvanta {

enum class RetryRule {
    Read,   // sending twice does no harm
    Write,  // at most once: again only when the first never reached the server
};

struct FetchResult {
    std::string body;
    int status = 0;
    std::string failure;  // a short reason for the task row; empty on success
    // A write that may have reached the server without its answer reaching us (time-out after
    // sending, reset, cut-short answer, 5xx): the server may or may not have done it. Always
    // false for reads and for answers that were read.
    bool outcomeUnknown = false;
    bool Ok() const { return failure.empty(); }
};

// `send` performs one request through `WebRequest` and stores the HTTP status (0 when no
// response was read; the reason is then the thread's `LastRequestFailure()`).
//
// Under RetryRule::Write a stop never cuts a request already on the wire: it runs to its answer
// or to the request deadline, and nothing is sent after the stop.
FetchResult FetchWithRetries(const std::function<std::string(int& status)>& send, int retryPauseMs,
                             RetryRule rule = RetryRule::Read);

// The reason a parsed answer is an error answer of the platform ("error_msg", or a "result"
// other than 1); empty when it is a normal answer. Takes the two fields as read from the JSON.
std::string PlatformErrorReason(const std::string& errorMessage, const std::string& resultCode);

}  // namespace corvanta
