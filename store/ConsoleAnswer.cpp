#include "store/ConsoleAnswer.h"

#include "json/UnreadableJson.h"
#include "net/PageFetch.h"

namespace corvanta {

ConsoleAnswer ReadConsoleAnswer(const std::function<std::string(int& status)>& send, int retryPauseMs) {
    ConsoleAnswer answer;
    const FetchResult fetched = FetchWithRetries(send, retryPauseMs);
    if (!fetched.Ok()) {
        answer.failure = fetched.failure;
        return answer;
    }
    ScriptError error;
    if (!answer.document.Parse(fetched.body, /*asLiteral=*/false, &error)) {
        answer.failure =
            UnreadableJsonText(fetched.body.empty(), error.number == kJsonTooDeep, error.number == kJsonTooLarge);
        return answer;
    }
    answer.error = PlatformErrorReason(answer.document.GetText("['error_msg']"), answer.document.GetJson("result"));
    return answer;
}

}  // namespace corvanta
