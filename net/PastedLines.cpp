/*
 * Cuts pasted text into its non-empty lines by consuming a view from the front and copying what it
 * keeps.
 */
#include "net/PastedLines.h"

namespace corvanta {

std::vector<std::string> PastedLines(std::string_view clipboardText) {
    std::vector<std::string> lines;
    while (!clipboardText.empty()) {
        const std::size_t end = clipboardText.find('\n');
        std::string_view line = clipboardText.substr(0, end);
        // The last line may lack a line feed; emptying the view then ends the loop.
        clipboardText = end == std::string_view::npos ? std::string_view{} : clipboardText.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!line.empty()) lines.emplace_back(line);
    }
    return lines;
}

}  // namespace corvanta
