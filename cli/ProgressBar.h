#pragma once
// A one-line progress bar on the terminal (standard error), redrawn at most ten times a second.
#include <chrono>
#include <mutex>
#include <string>

namespace corvanta::cli {

class ProgressBar {
public:
    ProgressBar(std::string label, int total, bool enabled);
    void Advance();  // one more task done; thread-safe
    void Finish();   // final redraw and line break

private:
    void Draw(bool force);

    std::mutex mutex_;
    std::string label_;
    int total_;
    int done_ = 0;
    bool enabled_;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace corvanta::cli
