#include "store/ConsoleAnswer.h"

#include "json/UnreadableJson.h"
#include "net/PageFetch.h"

namespace corvanta {

bool ConsoleAnswer::LoginExpired() const {
    // The console's code alone is not enough: a bare "result" 109 beside other fields is read
    // as a failed write, the login answer also says so in words.
    return failure.empty() && document.GetJson("result") == kConsoleNotLoggedIn &&
           document.GetText("['error_msg']").find("登录") != std::string::npos;
}

ConsoleAnswer ReadConsoleAnswer(const std::function<std::string(int& status)>& send, int retryPauseMs, RetryRule rule) {
    ConsoleAnswer answer;
    const FetchResult fetched = FetchWithRetries(send, retryPauseMs, rule);
    if (!fetched.Ok()) {
        answer.failure = fetched.failure;
        answer.outcomeUnknown = fetched.outcomeUnknown;
        return answer;
    }
    ScriptError error;
    if (!answer.document.Parse(fetched.body, /*asLiteral=*/false, &error)) {
        answer.failure =
            UnreadableJsonText(fetched.body.empty(), error.number == kJsonTooDeep, error.number == kJsonTooLarge);
        // The console got the write but its answer cannot be read.
        answer.outcomeUnknown = rule == RetryRule::Write;
        return answer;
    }
    answer.error = PlatformErrorReason(answer.document.GetText("['error_msg']"), answer.document.GetJson("result"));
    return answer;
}

}  // namespace corvanta
