#pragma once
// A path for a C library that opens files by a narrow name (fopen, CreateFileA): on Windows
// that name is read in the system's ANSI code page, not UTF-8, so a folder or file named in
// Chinese must reach it as a name that code page can spell.
#include <filesystem>
#include <optional>
#include <string>

namespace corvanta {

// The name as such a library must be given it: the UTF-8 text on Linux; on Windows the path
// itself when it is plain ASCII, else its short (8.3) form when that is ASCII, else the ANSI
// code page's spelling when that loses nothing. Nothing when no narrow name reaches the file
// (the short form needs the file or folder to exist).
std::optional<std::string> NarrowPathForCLibrary(const std::filesystem::path& path);

}  // namespace corvanta
