// The request routine's text rules on arbitrary header blocks and cookie texts: no crash, and
// the shapes callers rely on hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/HeaderBlock.h"
#include "net/MergeCookies.h"
#include "net/NormaliseHeaderNames.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first zero byte separates the old cookie text from the second text.
    const std::size_t cut = input.find('\0');
    const std::string_view first = input.substr(0, cut);
    const std::string_view second = cut == std::string_view::npos ? "" : input.substr(cut + 1);

    std::string old(first);
    const std::string merged = corvanta::MergeCookies(&old, second);
    Require(merged == old);
    Require(merged.size() < 2 || merged.substr(merged.size() - 2) != "; ");

    const std::string normalised = corvanta::NormaliseHeaderNames(input);
    Require(corvanta::NormaliseHeaderNames(normalised) == normalised);

    const std::string completed = corvanta::CompleteHeaderBlock(first, "https://h/p", true);
    for (const corvanta::HeaderLine& header : corvanta::SplitHeaderBlock(completed)) {
        Require(header.name.find(':') == std::string::npos);
        Require(header.name.find("\r\n") == std::string::npos);
    }

    const std::string cookies = corvanta::CollectSetCookies(input);
    Require(cookies.find("\r\n") == std::string::npos);

    std::string label(second);
    corvanta::RemoveCookieLabels(label);
    return 0;
}
