/*
 * Walks a path from left to right and hands out one step per call: a name, an index or an append
 * marker. The position and the malformed flag carry over between calls, so once a bad index step
 * is met each later call returns false too. Names are slices of the path itself, except that one
 * with escapes is rebuilt in the scratch buffer.
 */
#include "json/NativeJsonPath.h"

namespace corvanta {

namespace {
// Larger indexes cannot address anything that fits in memory.
constexpr std::size_t kMaxIndexDigits = 15;

bool IsEscapable(char c) { return c == '.' || c == '[' || c == ']' || c == '\\'; }
}  // namespace

bool NativeJsonPathReader::Next(NativeJsonPathStep& step) {
    if (malformed_) return false;
    while (pos_ < path_.size() && path_[pos_] == '.') ++pos_;  // empty names are skipped
    if (pos_ >= path_.size()) return false;

    if (path_[pos_] == '[') {
        std::size_t close = path_.find(']', pos_ + 1);
        if (close == std::string_view::npos) {
            malformed_ = true;
            return false;
        }
        std::string_view digits = path_.substr(pos_ + 1, close - pos_ - 1);
        // Past the bracket no dot is required, so "a[0]b" gives a, 0, b.
        pos_ = close + 1;
        if (digits.empty()) {
            step.kind = NativeJsonPathStep::kAppend;
            return true;
        }
        // Leading zeros count as digits too. The limit also keeps the sum below from overflowing a
        // 64-bit size_t.
        if (digits.size() > kMaxIndexDigits) {
            malformed_ = true;
            return false;
        }
        std::size_t index = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                malformed_ = true;
                return false;
            }
            index = index * 10 + static_cast<std::size_t>(c - '0');
        }
        step.kind = NativeJsonPathStep::kIndex;
        step.index = index;
        return true;
    }

    std::size_t start = pos_;
    bool escaped = false;
    while (pos_ < path_.size() && path_[pos_] != '.' && path_[pos_] != '[') {
        // A backslash before any other character is an ordinary part of the name.
        if (path_[pos_] == '\\' && pos_ + 1 < path_.size() && IsEscapable(path_[pos_ + 1])) {
            escaped = true;
            pos_ += 2;
        } else {
            ++pos_;
        }
    }
    step.kind = NativeJsonPathStep::kName;
    if (!escaped) {
        step.name = path_.substr(start, pos_ - start);
        return true;
    }
    scratch_.clear();
    for (std::size_t i = start; i < pos_; ++i) {
        if (path_[i] == '\\' && i + 1 < pos_ && IsEscapable(path_[i + 1])) ++i;
        scratch_ += path_[i];
    }
    step.name = scratch_;
    return true;
}

}  // namespace corvanta
