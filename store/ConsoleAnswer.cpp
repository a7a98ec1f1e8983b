#include "store/ConsoleAnswer.h"

#include "net/PageFetch.h"

namespace corvanta {

ConsoleAnswer ReadConsoleAnswer(const std::function<std::string(int& status)>& send, int retryPauseMs) {
    ConsoleAnswer answer;
    const FetchResult fetched = FetchWithRetries(send, retryPauseMs);
    if (!fetched.Ok()) {
        answer.failure = fetched.failure;
        return answer;
    }
    if (!answer.document.Parse(fetched.body)) {
        answer.failure = fetched.body.empty() ? "响应为空" : "响应不是JSON";
        return answer;
    }
    answer.error = PlatformErrorReason(answer.document.GetText("['error_msg']"), answer.document.GetJson("result"));
    return answer;
}

}  // namespace corvanta
