#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace corvanta {

// The bytes between the first `left` at or after byte offset `start` and the next `right`
// after it; empty when either marker is missing. "#引号" in a marker stands for a double quote,
// so markers with quotes can be written in code that builds them from text. ignoreCase folds
// ASCII letters only.
std::string TextBetween(std::string_view source, std::string_view left, std::string_view right, std::size_t start = 0,
                        bool ignoreCase = false);

// `marker` with every "#引号" replaced by a double quote.
std::string ExpandQuoteMarker(std::string_view marker);

// 0-based offset of `needle` in `haystack` at or after `from`, or npos.
std::size_t FindText(std::string_view haystack, std::string_view needle, std::size_t from, bool ignoreCase);

}  // namespace corvanta
