/*
 * Runs one request up to three times and reduces the outcome to a body or a reason. SendOnce
 * performs an attempt, and FetchWithRetries judges its status, using the thread's last request
 * failure when no answer was read. The retry rule decides both whether another attempt is allowed
 * and whether the outcome counts as unknown.
 */
#include "net/PageFetch.h"

#include "net/RequestFailure.h"
#include "platform/Delay.h"
#include "platform/StopToken.h"

namespace corvanta {

namespace {

constexpr int kAttempts = 3;

bool IsTransient(int status) { return status == 429 || status >= 500; }

// One attempt; a write runs under a token that never stops, so a stop cannot cut it mid-way.
void SendOnce(const std::function<std::string(int& status)>& send, RetryRule rule, FetchResult& result) {
    // Cleared so that a send which leaves status unset is not judged by the previous attempt's
    // answer.
    result.status = 0;
    if (rule == RetryRule::Write) {
        const ScopedStopToken shielded{StopToken()};
        const ScopedFreshConnections alone;
        result.body = send(result.status);
    } else {
        result.body = send(result.status);
    }
}

}  // namespace

FetchResult FetchWithRetries(const std::function<std::string(int& status)>& send, int retryPauseMs, RetryRule rule) {
    FetchResult result;
    // Doubles after each wait: 500 gives pauses of 500 and 1000 ms, with none after the third
    // attempt.
    long long pause = retryPauseMs;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (CurrentStopToken().StopRequested()) {
            result.failure = RequestFailureText(RequestFailure::Stopped);
            // A write gets to a further attempt only after never reaching the server or after a
            // 429, so its outcome is known here.
            result.outcomeUnknown = false;
            return result;
        }
        SendOnce(send, rule, result);
        if (result.status >= 200 && result.status < 400) {
            result.failure.clear();
            result.outcomeUnknown = false;
            return result;
        }
        bool again = false;
        if (result.status == 0) {
            const RequestFailure last = LastRequestFailure();
            // A reason is needed even when none was recorded, because Ok() takes an empty failure
            // text for success.
            const RequestFailure failure = last == RequestFailure::None ? RequestFailure::Other : last;
            result.failure = last == RequestFailure::None ? RequestFailureText(failure) : LastRequestFailureText();
            if (rule == RetryRule::Write) {
                // A bad URL never reaches the server either, but the same URL would fail again.
                again = NeverReachedServer(failure) && failure != RequestFailure::BadUrl;
                result.outcomeUnknown = !NeverReachedServer(failure);
            } else {
                again = IsWorthRetrying(failure);
            }
        } else {
            result.failure = "HTTP " + std::to_string(result.status);
            if (rule == RetryRule::Write) {
                // 429 is a refusal before the work; a 5xx may come from a gateway after it.
                again = result.status == 429;
                result.outcomeUnknown = result.status >= 500;
            } else {
                again = IsTransient(result.status);
            }
        }
        if (!again || attempt == kAttempts) break;
        Delay(pause);
        pause *= 2;
    }
    // The last answer may have carried an error page, which callers should not take for content.
    result.body.clear();
    return result;
}

std::string PlatformErrorReason(const std::string& errorMessage, const std::string& resultCode) {
    if (!errorMessage.empty()) return errorMessage;
    // An empty code counts as normal, and a message takes precedence over the code; code "2"
    // without a message gives "result 2".
    if (!resultCode.empty() && resultCode != "1") return "result " + resultCode;
    return {};
}

}  // namespace corvanta
