/*
 * Counts finished tasks under a mutex and redraws one terminal line from that count; a skipped
 * redraw loses nothing, since Finish forces the last one.
 */
#include "cli/ProgressBar.h"

#include <algorithm>
#include <cstdio>

namespace corvanta::cli {

ProgressBar::ProgressBar(std::string label, int total, bool enabled)
    : label_(std::move(label)), total_(total), enabled_(enabled) {}

void ProgressBar::Advance() {
    std::lock_guard lock(mutex_);
    ++done_;
    Draw(false);
}

void ProgressBar::Finish() {
    std::lock_guard lock(mutex_);
    if (!enabled_) return;
    Draw(true);
    std::fputc('\n', stderr);
}

void ProgressBar::Draw(bool force) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    constexpr int kWidth = 30;
    // With 10 of 40 done, 30 * 10 / 40 gives 7 filled cells. The min keeps extra tasks within the
    // width, and a total of zero shows a full bar.
    const int filled = total_ > 0 ? kWidth * std::min(done_, total_) / total_ : kWidth;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '-');
    std::fprintf(stderr, "\r%s [%s] %d/%d", label_.c_str(), bar.c_str(), done_, total_);
    std::fflush(stderr);
}

}  // namespace corvanta::cli
