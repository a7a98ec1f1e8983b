#pragma once
// Paths from and to the program's UTF-8 texts. A std::filesystem::path built from a plain
// std::string reads it in the system's narrow code page on Windows (GCC's library garbles
// Chinese names that way), so every path made from text and every path shown as text goes
// through char8_t, on every system alike.
#include <filesystem>
#include <string>
#include <string_view>

namespace corvanta {

inline std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace corvanta
