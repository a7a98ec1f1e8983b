#include "json/NativeJsonParser.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "json/NativeJsonTree.h"

namespace corvanta {

namespace {

constexpr int kNoText = -2;
constexpr int kObjectSyntax = -4;
constexpr int kOpenContainer = -5;
constexpr int kValueSyntax = -6;
constexpr int kOpenQuote = -7;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; }
bool EndsValue(char c) { return c == ',' || c == ']' || c == '}'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of "\uXXXX" at `p`, or -1 when `p` does not start one.
long ReadUnicodeEscape(const char* p, const char* end) {
    if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return -1;
    long unit = 0;
    for (int i = 2; i < 6; ++i) {
        int digit = HexDigit(p[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

char* PutUtf8(char* out, std::uint32_t code) {
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Decodes the escapes of a string body in place (no escape makes its text longer than the
// escape) and returns the new end.
char* DecodeEscapes(char* begin, char* end, bool decodeUnicode) {
    char* out = begin;
    const char* in = begin;
    while (in < end) {
        if (*in != '\\' || in + 1 == end) {
            *out++ = *in++;
            continue;
        }
        switch (in[1]) {
        case '\\':
        case '/':
        case '"': *out++ = in[1]; in += 2; continue;
        case 'b': *out++ = '\b'; in += 2; continue;
        case 't': *out++ = '\t'; in += 2; continue;
        case 'r': *out++ = '\r'; in += 2; continue;
        case 'f': *out++ = '\f'; in += 2; continue;
        case 'n':
            // Line breaks become CR LF for the list views, unless the CR is already there.
            if (out != begin && out[-1] != '\r') *out++ = '\r';
            *out++ = '\n';
            in += 2;
            continue;
        case 'u': {
            long unit = decodeUnicode ? ReadUnicodeEscape(in, end) : -1;
            if (unit < 0) break;
            in += 6;
            std::uint32_t code = static_cast<std::uint32_t>(unit);
            if (code >= 0xD800 && code <= 0xDBFF) {
                long low = ReadUnicodeEscape(in, end);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
                    in += 6;
                } else {
                    code = 0xFFFD;
                }
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
                code = 0xFFFD;
            }
            if (code != 0) out = PutUtf8(out, code);  // "\u0000" would cut the text short
            continue;
        }
        default: break;
        }
        *out++ = *in++;  // any other sequence stays as written
    }
    return out;
}

enum class State : std::uint8_t { kFirstKey, kKey, kColon, kValue, kFirstValue, kAfterValue };

struct Frame {
    JsonNode* node;
    std::size_t firstChild;  // where the container's children start on the child stack
    State state;
    const char* key;
    std::size_t keySize;
};

class Parser {
public:
    Parser(NativeJsonArena& arena, char* text, std::size_t size, int options)
        : arena_(arena), text_(text), size_(size), options_(options) {}

    int Run(JsonNode* target);
    std::size_t Position() const { return pos_; }

private:
    void SkipBlanks() {
        while (pos_ < size_ && IsBlank(text_[pos_])) ++pos_;
    }
    int ReadString(const char*& data, std::size_t& size);
    int ReadValue(JsonNode* node, bool checkAfter = true);
    int ReadLiteral(JsonNode* node);
    int CheckAfterScalar();
    JsonNode* NewChild(Frame& frame);
    void Open(JsonNode* node, char bracket);
    void Close();

    NativeJsonArena& arena_;
    char* text_;
    std::size_t size_;
    int options_;
    std::size_t pos_ = 0;
    std::vector<Frame> frames_;
    std::vector<JsonNode*> children_;
};

int Parser::ReadString(const char*& data, std::size_t& size) {
    const char quote = text_[pos_];
    std::size_t begin = pos_ + 1;
    char* end = text_ + size_;
    char* scan = text_ + begin;
    char* close = static_cast<char*>(std::memchr(scan, quote, static_cast<std::size_t>(end - scan)));
    bool escaped = false;
    while (close) {
        char* backslash = static_cast<char*>(std::memchr(scan, '\\', static_cast<std::size_t>(close - scan)));
        if (!backslash) break;
        escaped = true;
        scan = backslash + 2;  // the escaped character cannot close the string
        if (scan > close)
            close = scan < end ? static_cast<char*>(std::memchr(scan, quote, static_cast<std::size_t>(end - scan)))
                               : nullptr;
    }
    if (!close) {
        pos_ = size_;
        return kOpenQuote;
    }
    char* bodyEnd = close;
    if (escaped) bodyEnd = DecodeEscapes(text_ + begin, close, (options_ & 1) != 0);
    data = text_ + begin;
    size = static_cast<std::size_t>(bodyEnd - (text_ + begin));
    pos_ = static_cast<std::size_t>(close - text_) + 1;
    return 0;
}

// Numbers: an optional sign, digits with at most one ".", then an optional exponent.
// Integers (no fraction, no exponent) that fit 64 bits are converted here; anything else
// is a double whose value is converted from its literal when read.
bool ClassifyNumber(const char* s, std::size_t n, JsonNode* node) {
    std::size_t i = 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
    std::size_t digits = 0;
    bool fraction = false;
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < n; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (!fraction) {
                std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
                if (magnitude > (UINT64_MAX - digit) / 10) overflow = true;
                else magnitude = magnitude * 10 + digit;
            }
        } else if (c == '.' && !fraction) {
            fraction = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    bool exponent = false;
    if (i < n) {
        if (s[i] != 'e' && s[i] != 'E') return false;
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0 || i != n) return false;
        exponent = true;
    }
    constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(INT64_MAX);
    if (!fraction && !exponent && !overflow && magnitude <= kMaxPositive + (negative ? 1 : 0)) {
        node->type = kJsonInteger;
        node->integer = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    } else {
        node->type = kJsonDouble;  // also an integer too large for 64 bits
    }
    return true;
}

int Parser::ReadLiteral(JsonNode* node) {
    std::size_t start = pos_;
    while (pos_ < size_ && !IsBlank(text_[pos_]) && !EndsValue(text_[pos_])) ++pos_;
    const char* s = text_ + start;
    std::size_t n = pos_ - start;
    std::string_view literal(s, n);
    if (literal == "null") {
        node->type = kJsonNull;
    } else if (literal == "true" || literal == "false") {
        node->type = kJsonBoolean;
        node->truth = literal[0] == 't';
    } else if (n == 0 || !ClassifyNumber(s, n, node)) {
        pos_ = start;
        return kValueSyntax;
    }
    if (node->type != kJsonNull) {
        node->text = s;
        node->textSize = n;
    }
    return 0;
}

// After a scalar only a separator, a closing bracket or the end may follow.
int Parser::CheckAfterScalar() {
    SkipBlanks();
    if (pos_ < size_ && (frames_.empty() || !EndsValue(text_[pos_]))) return kValueSyntax;
    return 0;
}

int Parser::ReadValue(JsonNode* node, bool checkAfter) {
    char c = text_[pos_];
    int code;
    if (c == '"' || c == '\'') {
        const char* data = nullptr;
        std::size_t size = 0;
        code = ReadString(data, size);
        if (code == 0) {
            node->type = kJsonString;
            node->text = data;
            node->textSize = size;
        }
    } else {
        code = ReadLiteral(node);
    }
    return code || !checkAfter ? code : CheckAfterScalar();
}

JsonNode* Parser::NewChild(Frame& frame) {
    JsonNode* child = arena_.NewNode(kJsonNull);
    child->parent = frame.node;
    if (frame.node->type == kJsonObject) {
        child->key = frame.key;
        child->keySize = frame.keySize;
    }
    children_.push_back(child);
    return child;
}

void Parser::Open(JsonNode* node, char bracket) {
    bool object = bracket == '{';
    node->type = object ? kJsonObject : kJsonArray;
    frames_.push_back({node, children_.size(), object ? State::kFirstKey : State::kFirstValue, nullptr, 0});
    ++pos_;
}

void Parser::Close() {
    Frame frame = frames_.back();
    frames_.pop_back();
    JsonNode* const* first = children_.data() + frame.firstChild;
    std::size_t count = children_.size() - frame.firstChild;
    if (frame.node->type == kJsonObject)
        native_json::SetMembers(arena_, frame.node, first, count);
    else
        native_json::SetElements(arena_, frame.node, first, count);
    children_.resize(frame.firstChild);
    ++pos_;
}

int Parser::Run(JsonNode* target) {
    frames_.reserve(64);
    children_.reserve(256);
    bool haveValue = false;
    bool skippedValue = false;
    JsonNode ignored{};
    for (;;) {
        SkipBlanks();
        if (pos_ == size_) {
            if (!frames_.empty()) return kOpenContainer;
            return haveValue || skippedValue ? 0 : kNoText;
        }
        char c = text_[pos_];
        if (frames_.empty()) {
            if (haveValue) return kValueSyntax;  // text after the value
            if (c == '{' || c == '[') {
                Open(target, c);
                haveValue = true;
            } else if (EndsValue(c) || c == ':') {
                return kValueSyntax;
            } else if (options_ & 2) {
                ignored = JsonNode{};
                if (int code = ReadValue(&ignored, false)) return code;
                skippedValue = true;
            } else {
                if (int code = ReadValue(target)) return code;
                haveValue = true;
            }
            continue;
        }

        Frame& frame = frames_.back();
        switch (frame.state) {
        case State::kFirstKey:
            if (c == '}') {
                Close();
                continue;
            }
            [[fallthrough]];
        case State::kKey:
            if (c == '"' || c == '\'') {
                if (int code = ReadString(frame.key, frame.keySize)) return code;
                frame.state = State::kColon;
                continue;
            }
            return c == ']' ? kValueSyntax : kObjectSyntax;
        case State::kColon:
            if (c != ':') return kObjectSyntax;
            ++pos_;
            frame.state = State::kValue;
            continue;
        case State::kFirstValue:
            if (c == ']') {
                Close();
                continue;
            }
            [[fallthrough]];
        case State::kValue: {
            if (EndsValue(c) || c == ':') return kValueSyntax;
            frame.state = State::kAfterValue;
            JsonNode* child = NewChild(frame);  // `frame` may move once a container opens
            if (c == '{' || c == '[') {
                Open(child, c);
                continue;
            }
            if (int code = ReadValue(child)) return code;
            continue;
        }
        case State::kAfterValue: {
            bool object = frame.node->type == kJsonObject;
            if (c == ',') {
                frame.state = object ? State::kKey : State::kValue;
                ++pos_;
            } else if (c == (object ? '}' : ']')) {
                Close();
            } else {
                return object && c != ']' ? kObjectSyntax : kValueSyntax;
            }
            continue;
        }
        }
    }
}

}  // namespace

NativeJsonParseResult ParseNativeJson(NativeJsonArena& arena, JsonNode* target, std::string_view text, int options) {
    native_json::ResetNode(target, kJsonNull);
    if (text.empty()) return {kNoText, 0};
    char* copy = static_cast<char*>(arena.Allocate(text.size()));
    std::memcpy(copy, text.data(), text.size());
    Parser parser(arena, copy, text.size(), options);
    int code = parser.Run(target);
    if (code != 0) native_json::ResetNode(target, kJsonNull);
    return {code, parser.Position()};
}

}  // namespace corvanta
