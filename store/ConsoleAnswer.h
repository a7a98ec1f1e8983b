#pragma once
// One console request with the shared failure rules (transient failures tried again), read as
// JSON. `failure` is a short reason for a status cell or a message, empty when the request was
// answered with JSON; `error` is the console's own error text ("error_msg", or a "result"
// other than 1), empty for a normal answer.
#include <functional>
#include <string>

#include "json/JsonDocument.h"

namespace corvanta {

struct ConsoleAnswer {
    JsonDocument document;
    std::string failure;
    std::string error;
    // What went wrong, the transport's reason first; empty for a normal answer.
    std::string Problem() const { return failure.empty() ? error : failure; }
};

ConsoleAnswer ReadConsoleAnswer(const std::function<std::string(int& status)>& send, int retryPauseMs);

}  // namespace corvanta
