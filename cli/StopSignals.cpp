#include "cli/StopSignals.h"

#include <cstdio>
#include <cstdlib>

namespace corvanta::cli {

void StopOnSignal::Abort(int signal) {
    // Whatever is being written stays unfinished, and the file it was meant to replace keeps
    // its old content.
    {
        const std::lock_guard lock(mutex_);
        std::error_code ignored;
        for (const auto& temporary : temporaries_) std::filesystem::remove(temporary, ignored);
    }
    std::fputs("corvanta: interrupted; the output file was left as it was\n", stderr);
    std::_Exit(128 + signal);
}

void StopOnSignal::RemoveOnAbort(const std::filesystem::path& temporary) {
    if (temporary.empty()) return;
    const std::lock_guard lock(mutex_);
    temporaries_.push_back(temporary);
}

}  // namespace corvanta::cli
