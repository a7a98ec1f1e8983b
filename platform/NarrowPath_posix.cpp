/*
 * Needs no short-name or code-page fallback: the UTF-8 text is the answer.
 */
#include "platform/NarrowPath.h"

#include "platform/Utf8Path.h"

namespace corvanta {

std::optional<std::string> NarrowPathForCLibrary(const std::filesystem::path& path) { return Utf8FromPath(path); }

}  // namespace corvanta
