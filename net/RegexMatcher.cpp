#include "net/RegexMatcher.h"

#include <pthread.h>

#include <functional>
#include <regex>
#include <vector>

#include "net/TextBetween.h"

namespace corvanta {

namespace {

constexpr std::size_t kMaxPattern = 4096;
// std::regex matches by recursion, roughly one frame chain per subject character. Matching
// therefore runs on a thread with a large stack (reserved, touched only as deep as needed),
// and subjects are capped so that even a sanitizer build stays well inside it.
constexpr std::size_t kMatchStack = std::size_t{512} << 20;
// Without that thread (it could not be created) only short subjects are safe.
constexpr std::size_t kMaxSubjectOnCallerStack = 4096;

// Runs `work` on a thread with a large stack and waits for it. False when no such thread
// could be created; `work` has not run then.
bool RunWithLargeStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    bool started = pthread_attr_setstacksize(&attributes, kMatchStack) == 0;
    pthread_t thread{};
    auto* task = const_cast<std::function<void()>*>(&work);  // only read by the thread
    started = started && pthread_create(
                             &thread, &attributes,
                             [](void* argument) -> void* {
                                 (*static_cast<std::function<void()>*>(argument))();
                                 return nullptr;
                             },
                             task) == 0;
    pthread_attr_destroy(&attributes);
    if (started) pthread_join(thread, nullptr);
    return started;
}

// Runs `work` where its stack need is safe for a subject of `size` bytes. False when it
// could not run, or threw.
bool RunSafely(std::size_t size, const std::function<void()>& work) {
    bool completed = false;
    const std::function<void()> guarded = [&] {
        try {
            work();
            completed = true;
        } catch (...) {  // regex_error (bad pattern, complexity) or bad_alloc
            completed = false;
        }
    };
    if (RunWithLargeStack(guarded)) return completed;
    if (size > kMaxSubjectOnCallerStack) return false;
    guarded();
    return completed;
}

}  // namespace

struct RegexMatcher::Result {
    struct Group {
        std::string text;
        long long position = -1;
    };
    std::string pattern;
    std::string subject;
    std::regex regex;
    bool global = true;
    bool valid = false;
    std::vector<std::vector<Group>> matches;  // [match][0 = whole match, 1.. = groups]
};

RegexMatcher::RegexMatcher() : result_(std::make_unique<Result>()) {}
RegexMatcher::~RegexMatcher() = default;

bool RegexMatcher::Execute(std::string_view pattern, std::string_view subject, bool caseSensitive, bool multiline,
                           bool global, bool quoteMarker) {
    result_ = std::make_unique<Result>();
    Result& result = *result_;
    result.pattern = quoteMarker ? ExpandQuoteMarker(pattern) : std::string(pattern);
    result.subject = std::string(subject);
    result.global = global;
    if (result.pattern.size() > kMaxPattern || subject.size() > kMaxSubject) return false;

    auto flags = std::regex::ECMAScript;
    if (!caseSensitive) flags |= std::regex::icase;
    if (multiline) flags |= std::regex::multiline;
    const bool ran = RunSafely(subject.size(), [&] {
        result.regex = std::regex(result.pattern, flags);
        const std::string& text = result.subject;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), result.regex); it != std::sregex_iterator();
             ++it) {
            std::vector<Result::Group> groups;
            for (std::size_t i = 0; i < it->size(); ++i) {
                const auto& group = (*it)[i];
                groups.push_back(group.matched ? Result::Group{group.str(), it->position(i)} : Result::Group{});
            }
            result.matches.push_back(std::move(groups));
            if (!global) break;
        }
    });
    if (!ran) {
        result.matches.clear();
        return false;
    }
    result.valid = true;
    return true;
}

std::string RegexMatcher::Pattern() const { return result_->pattern; }

std::string RegexMatcher::Replace(std::string_view replacement) const {
    if (!result_->valid) return {};
    std::string out;
    const std::string format(replacement);
    const auto flags = result_->global ? std::regex_constants::format_default : std::regex_constants::format_first_only;
    if (!RunSafely(result_->subject.size(),
                   [&] { out = std::regex_replace(result_->subject, result_->regex, format, flags); })) {
        return {};
    }
    return out;
}

int RegexMatcher::MatchCount() const { return static_cast<int>(result_->matches.size()); }

std::string RegexMatcher::GetMatch(int index, long long* position) const { return GetSubMatch(index, 0, position); }

std::string RegexMatcher::GetSubMatch(int matchIndex, int groupIndex, long long* position) const {
    if (position) *position = -1;
    const auto& matches = result_->matches;
    if (matchIndex < 1 || static_cast<std::size_t>(matchIndex) > matches.size()) return {};
    const auto& groups = matches[static_cast<std::size_t>(matchIndex) - 1];
    if (groupIndex < 0 || static_cast<std::size_t>(groupIndex) >= groups.size()) return {};
    const Result::Group& group = groups[static_cast<std::size_t>(groupIndex)];
    if (position) *position = group.position;
    return group.text;
}

int RegexMatcher::SubMatchCount() const {
    return result_->matches.empty() ? 0 : static_cast<int>(result_->matches.front().size()) - 1;
}

}  // namespace corvanta
