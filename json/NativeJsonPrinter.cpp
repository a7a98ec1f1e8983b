/*
 * Prints a node tree as JSON text, keeping the open containers on an explicit stack instead of
 * recursing. Each turn of the main loop prints the pending value, if there is one, and then either
 * closes the innermost container or makes its next child the pending value. Pretty printing adds
 * line breaks and tabs for objects only; array elements follow one another after a bare comma.
 */
#include "json/NativeJsonPrinter.h"

#include <string_view>
#include <vector>

namespace corvanta {

namespace {

// Escape letter for the characters that print escaped, 0 for the others.
constexpr char EscapeOf(unsigned char c) {
    switch (c) {
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        case '"':
            return '"';
        case '\\':
            return '\\';
        default:
            return 0;
    }
}

// Characters that need no escape are appended in runs: for a"b the run "a" goes out first, then
// the backslash and quote, then "b" after the loop. Control characters without a letter in
// EscapeOf pass through unchanged.
void PutQuoted(std::string& out, std::string_view text, bool escape) {
    out += '"';
    if (!escape) {
        out += text;
    } else {
        std::size_t run = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char letter = EscapeOf(static_cast<unsigned char>(text[i]));
            if (!letter) continue;
            out.append(text.data() + run, i - run);
            out += '\\';
            out += letter;
            run = i + 1;
        }
        out.append(text.data() + run, text.size() - run);
    }
    out += '"';
}

struct Level {
    const JsonNode* container;
    // Index of the child to print next; equal to the count once all are printed.
    std::size_t next;
    std::size_t objectDepth;  // objects open down to and including this one
};

}  // namespace

std::string PrintNativeJson(const JsonNode* node, bool pretty, bool escape, std::size_t initialBufferSize) {
    std::string out;
    // The hint is for containers: a number or a short text would pay for a large buffer on
    // every read, and collectors read thousands of them per run.
    if (node->type == kJsonArray || node->type == kJsonObject) out.reserve(initialBufferSize);
    std::vector<Level> levels;
    const JsonNode* value = node;
    for (;;) {
        if (value) {
            switch (value->type) {
                case kJsonNull:
                    out += "null";
                    break;
                case kJsonString:
                    PutQuoted(out, value->Text(), escape);
                    break;
                case kJsonArray:
                case kJsonObject: {
                    bool object = value->type == kJsonObject;
                    // An array takes over the depth of its surroundings, so in {"a":[{"b":1}]} the
                    // levels have depths 1, 1 and 2, and "b" is indented by two tabs.
                    std::size_t depth = levels.empty() ? 0 : levels.back().objectDepth;
                    levels.push_back({value, 0, depth + (object ? 1 : 0)});
                    out += object ? '{' : '[';
                    if (object && pretty) out += "\r\n";
                    break;
                }
                default:
                    // Numbers and booleans; a boolean set without a text form still prints.
                    if (value->textSize)
                        out += value->Text();
                    else if (value->type == kJsonBoolean)
                        out += value->truth ? "true" : "false";
                    else
                        out += '0';
                    break;
            }
            // Cleared so that the turn after a closing bracket does not print a value again.
            value = nullptr;
        }
        // Reached by a scalar root at once, and by a container root after its own bracket has
        // closed.
        if (levels.empty()) break;
        Level& level = levels.back();
        bool object = level.container->type == kJsonObject;
        if (level.next == level.container->count) {
            if (object && pretty) {
                // An empty object already has the line break written after its opening brace.
                if (level.container->count) out += "\r\n";
                out.append(level.objectDepth - 1, '\t');
            }
            out += object ? '}' : ']';
            levels.pop_back();
            continue;
        }
        const JsonNode* child = level.container->items[level.next++];
        // The index has already moved on, so 1 here means the first child, which gets no comma.
        if (level.next > 1) {
            out += ',';
            if (object && pretty) out += "\r\n";
        }
        if (object) {
            if (pretty) out.append(level.objectDepth, '\t');
            PutQuoted(out, child->Key(), escape);
            out += ':';
        }
        value = child;
    }
    return out;
}

}  // namespace corvanta
