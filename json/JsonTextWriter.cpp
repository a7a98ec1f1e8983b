/*
 * Turns a JsonValue into text at the end of a caller's string, either as JSON or as the plain text
 * a script would show. In both walks a frame holds a container and the index of its next child, so
 * a parent resumes where it stopped once a nested container has been popped. Numbers go through
 * one formatter for both forms, while strings are quoted and escaped for JSON and copied for plain
 * text. For string values the kHasPlaceholder flag decides whether U+2400 is searched for at all.
 * `out` is only appended to, so earlier content stays in front.
 */
#include "json/JsonTextWriter.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvanta {
namespace {

// Compared as a whole three-byte sequence, because 0xE2 also starts other characters, such as the
// euro sign (E2 82 AC).
constexpr std::string_view kPlaceholder = "\xE2\x90\x80";  // U+2400

struct Frame {
    // Borrowed from the tree, which must stay unchanged while a walk is running.
    const JsonValue* container;
    std::uint32_t next;  // index of the next child to write
};

// Bytes that need no escape gather in a run, which is appended in one go when an escape or the end
// is reached. Bytes from 0x80 up pass through as they are, apart from the placeholder, so UTF-8
// sequences stay whole.
void AppendJsonString(std::string& out, std::string_view text, bool hasPlaceholder) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    const char* p = text.data();
    const char* end = p + text.size();
    const char* run = p;  // start of bytes copied as they are
    for (; p < end; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        const char* escape = nullptr;
        char unicode[7];
        std::size_t skip = 1;
        if (c == '"') {
            escape = "\\\"";
        } else if (c == '\\') {
            escape = "\\\\";
        } else if (c < 0x20) {
            switch (c) {
                case '\b':
                    escape = "\\b";
                    break;
                case '\f':
                    escape = "\\f";
                    break;
                case '\n':
                    escape = "\\n";
                    break;
                case '\r':
                    escape = "\\r";
                    break;
                case '\t':
                    escape = "\\t";
                    break;
                default:
                    std::memcpy(unicode, "\\u00", 4);
                    unicode[4] = kHex[c >> 4];
                    unicode[5] = kHex[c & 15];
                    unicode[6] = 0;
                    escape = unicode;
            }
        } else if (hasPlaceholder && c == 0xE2 && end - p >= 3 && std::string_view(p, 3) == kPlaceholder) {
            escape = "\\\\";
            skip = 3;
        } else {
            continue;
        }
        out.append(run, p);
        out += escape;
        // The loop's own ++p steps over the last consumed byte, so only skip - 1 is added here: 2
        // for the placeholder, 0 otherwise.
        p += skip - 1;
        run = p + 1;
    }
    out.append(run, end);
    out += '"';
}

void AppendScalarJson(std::string& out, const JsonValue& value) {
    switch (value.kind) {
        case JsonKind::Number:
            // JSON has no NaN or Infinity, so the formatter's words for them must not get through
            // here.
            if (std::isfinite(value.number)) {
                AppendEcmaNumber(out, value.number);
            } else {
                out += "null";
            }
            break;
        case JsonKind::String:
            AppendJsonString(out, value.Text(), (value.flags & JsonValue::kHasPlaceholder) != 0);
            break;
        case JsonKind::True:
            out += "true";
            break;
        case JsonKind::False:
            out += "false";
            break;
        // Takes Null, and also Undefined, which arrives here only as an array element.
        default:
            out += "null";
            break;
    }
}

}  // namespace

// With no flag to go by, U+2400 in `text` is kept as an ordinary character.
void AppendJsonString(std::string& out, std::string_view text) { AppendJsonString(out, text, false); }

void AppendEcmaNumber(std::string& out, double value) {
    // NaN and the infinities have to leave before the digit loop below, which stops at an 'e'
    // their to_chars texts don't contain.
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    if (value == 0) {
        out += '0';
        return;
    }
    char buffer[32];
    // The bound keeps the cast to long long in range and exact. Larger whole numbers such as 1e20
    // take the scientific route.
    if (std::fabs(value) < 9007199254740992.0 && value == std::trunc(value)) {
        // Whole numbers below 2^53 (ids, counts, prices in cents) print as integers.
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value)).ptr);
        return;
    }
    // Shortest digits that read back as the same double, as d.ddde±x.
    *std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific).ptr = '\0';
    const char* p = buffer;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    char digits[20];
    int k = 0;
    for (; *p != 'e'; ++p) {
        if (*p != '.') digits[k++] = *p;
    }
    // For 12.5 the text is "1.25e+01", giving digits 125, k = 3 and n = 2. atoi accepts the sign
    // and the padded zero, and needs the terminator written above.
    int n = std::atoi(p + 1) + 1;  // the decimal point sits after n digits
    // Whole number, padded with zeros: 1e20 has k = 1 and n = 21, so 20 zeros follow the 1.
    if (k <= n && n <= 21) {
        out.append(digits, static_cast<std::size_t>(k));
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, static_cast<std::size_t>(n));
        out += '.';
        out.append(digits + n, static_cast<std::size_t>(k - n));
    } else if (-6 < n && n <= 0) {
        // Small fraction: 0.00001 is "1e-05", so n = -4 and four zeros go between "0." and the 1.
        // 1.5e-7 has n = -6 and falls through to exponent form.
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out.append(digits, static_cast<std::size_t>(k));
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits + 1, static_cast<std::size_t>(k - 1));
        }
        out += 'e';
        out += n - 1 < 0 ? '-' : '+';
        char exponent[8];
        // Writing the exponent afresh drops to_chars' zero padding: e-07 becomes e-7.
        auto end = std::to_chars(exponent, exponent + sizeof exponent, std::abs(n - 1)).ptr;
        out.append(exponent, end);
    }
}

void AppendStoredText(std::string& out, const JsonValue& value) {
    std::string_view text = value.Text();
    if ((value.flags & JsonValue::kHasPlaceholder) == 0) {
        out += text;
        return;
    }
    // Each round copies the text before a placeholder, writes the backslash and cuts both off the
    // view, leaving the tail for the append after the loop.
    for (;;) {
        std::size_t at = text.find(kPlaceholder);
        if (at == std::string_view::npos) break;
        out += text.substr(0, at);
        out += '\\';
        text.remove_prefix(at + kPlaceholder.size());
    }
    out += text;
}

bool AppendJsonText(std::string& out, const JsonValue& value) {
    if (value.kind == JsonKind::Undefined) return false;
    if (!value.IsContainer()) {
        AppendScalarJson(out, value);
        return true;
    }
    std::vector<Frame> stack;
    out += value.kind == JsonKind::Object ? '{' : '[';
    stack.push_back({&value, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const JsonValue& container = *frame.container;
        bool object = container.kind == JsonKind::Object;
        if (frame.next == container.size) {
            out += object ? '}' : ']';
            stack.pop_back();
            continue;
        }
        // Advanced before any push, so the parent continues with the following child when this one
        // is done.
        std::uint32_t index = frame.next++;
        const JsonValue* child;
        if (object) {
            const JsonMember& member = container.members[index];
            child = &member.value;
            // Skipped before the comma and the name, so nothing of the member is left in the
            // output.
            if (child->kind == JsonKind::Undefined) continue;
            // The index can't tell whether a comma is due, since earlier members may have been
            // skipped: with `a` undefined, `b` is at index 1 yet comes first. No written value
            // ends in '{', so that character means nothing has been written in this object.
            if (out.back() != '{') out += ',';
            // Members carry no placeholder flag, so each name is searched.
            AppendJsonString(out, member.Name(), member.Name().find(kPlaceholder) != std::string_view::npos);
            out += ':';
        } else {
            child = &container.items[index];
            // Undefined elements are written as null, so here the index is enough.
            if (index > 0) out += ',';
        }
        if (child->IsContainer()) {
            out += child->kind == JsonKind::Object ? '{' : '[';
            // push_back may move the frames, which would leave the reference dangling.
            stack.push_back({child, 0});  // `frame` is not used after this
        } else {
            AppendScalarJson(out, *child);
        }
    }
    return true;
}

void AppendScriptText(std::string& out, const JsonValue& value) {
    switch (value.kind) {
        case JsonKind::Undefined:
        case JsonKind::Null:
            return;
        case JsonKind::True:
            out += "true";
            return;
        case JsonKind::False:
            out += "false";
            return;
        case JsonKind::Number:
            AppendEcmaNumber(out, value.number);
            return;
        case JsonKind::String:
            AppendStoredText(out, value);
            return;
        case JsonKind::Object:
            out += "[object Object]";
            return;
        case JsonKind::Array:
            break;
    }
    // Array.prototype.toString joins the elements' texts with ",", nested arrays flattened.
    std::vector<Frame> stack;
    stack.push_back({&value, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.container->size) {
            stack.pop_back();
            continue;
        }
        std::uint32_t index = frame.next++;
        // Written even when the element gives no text, so [1,null,2] becomes "1,,2".
        if (index > 0) out += ',';
        const JsonValue& child = frame.container->items[index];
        if (child.kind == JsonKind::Array) {
            stack.push_back({&child, 0});
        } else {
            // Recursion goes one level at most: arrays are pushed above, and other kinds return
            // from the switch.
            AppendScriptText(out, child);
        }
    }
}

}  // namespace corvanta
