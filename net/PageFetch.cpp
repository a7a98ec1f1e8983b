#include "net/PageFetch.h"

#include "platform/Delay.h"
#include "platform/StopToken.h"

namespace corvanta {

namespace {

constexpr int kAttempts = 3;

bool IsTransient(int status) { return status == 0 || status == 429 || status >= 500; }

std::string DescribeStatus(int status) {
    if (status == 0) return "网络错误或超时";
    return "HTTP " + std::to_string(status);
}

}  // namespace

FetchResult FetchWithRetries(const std::function<std::string(int& status)>& send, int retryPauseMs) {
    FetchResult result;
    long long pause = retryPauseMs;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (CurrentStopToken().StopRequested()) {
            result.failure = "已停止";
            return result;
        }
        result.status = 0;
        result.body = send(result.status);
        if (result.status >= 200 && result.status < 400) {
            result.failure.clear();
            return result;
        }
        result.failure = DescribeStatus(result.status);
        if (!IsTransient(result.status) || attempt == kAttempts) break;
        Delay(pause);
        pause *= 2;
    }
    result.body.clear();
    return result;
}

std::string PlatformErrorReason(const std::string& errorMessage, const std::string& resultCode) {
    if (!errorMessage.empty()) return errorMessage;
    if (!resultCode.empty() && resultCode != "1") return "result " + resultCode;
    return {};
}

}  // namespace corvanta
