#include "json/NativeJsonParser.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define CORVANTA_JSON_SSE2 1
#endif

#include "json/NativeJsonTree.h"

namespace corvanta {

namespace {

constexpr int kNoText = kNativeJsonNoText;
constexpr int kObjectSyntax = kNativeJsonObjectSyntax;
constexpr int kOpenContainer = kNativeJsonOpenContainer;
constexpr int kValueSyntax = kNativeJsonValueSyntax;
constexpr int kOpenQuote = kNativeJsonOpenQuote;
constexpr int kTooDeep = kNativeJsonTooDeep;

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
            case '"':
                *out++ = in[1];
                in += 2;
                continue;
            case 'b':
                *out++ = '\b';
                in += 2;
                continue;
            case 't':
                *out++ = '\t';
                in += 2;
                continue;
            case 'r':
                *out++ = '\r';
                in += 2;
                continue;
            case 'f':
                *out++ = '\f';
                in += 2;
                continue;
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
            default:
                break;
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

// The reading routines take the position as a local cursor `p` and leave it after what they
// read, or at the error: a member variable would be stored back on every character.
class Parser {
public:
    Parser(NativeJsonArena& arena, char* text, std::size_t size, int options)
        : arena_(arena), text_(text), size_(size), options_(options) {}

    // Parses into `target`; `p` ends at the error, or at the end of the text.
    int Run(JsonNode* target, std::size_t& p);

private:
    std::size_t SkipBlanks(std::size_t p) const {
        while (p < size_ && IsBlank(text_[p])) ++p;
        return p;
    }
    int ReadString(std::size_t& p, const char*& data, std::size_t& size);
    int ReadValue(std::size_t& p, JsonNode* node, bool checkAfter = true);
    int ReadLiteral(std::size_t& p, JsonNode* node);
    int CheckAfterScalar(std::size_t& p) const;
    int ReadMembers(std::size_t& p);
    int ReadElement(std::size_t& p, char c);
    JsonNode* NewChild(Frame& frame);
    int Open(std::size_t& p, JsonNode* node, char bracket);
    void Close(std::size_t& p);

    NativeJsonArena& arena_;
    char* text_;
    std::size_t size_;
    int options_;
    std::vector<Frame> frames_;
    std::vector<JsonNode*> children_;
};

// The first `quote` or backslash from `p` on, or `end`. Sixteen bytes at a time where the
// processor allows: strings are short, and one pass for both characters beats two searches.
const char* FindQuoteOrBackslash(const char* p, const char* end, char quote) {
#ifdef CORVANTA_JSON_SSE2
    const __m128i quotes = _mm_set1_epi8(quote);
    const __m128i backslashes = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, quotes), _mm_cmpeq_epi8(chunk, backslashes)));
        if (hits != 0) return p + std::countr_zero(static_cast<unsigned>(hits));
        p += 16;
    }
#endif
    while (p < end && *p != quote && *p != '\\') ++p;
    return p;
}

int Parser::ReadString(std::size_t& p, const char*& data, std::size_t& size) {
    const char quote = text_[p];
    const std::size_t begin = p + 1;
    const char* end = text_ + size_;
    const char* close = text_ + begin;
    bool escaped = false;
    for (;;) {
        close = FindQuoteOrBackslash(close, end, quote);
        if (close >= end) {
            p = size_;
            return kOpenQuote;
        }
        if (*close == quote) break;
        escaped = true;
        if (end - close <= 2) {  // nothing is left to close the string
            p = size_;
            return kOpenQuote;
        }
        close += 2;  // the escaped character cannot close the string
    }
    char* bodyEnd = text_ + (close - text_);
    if (escaped) bodyEnd = DecodeEscapes(text_ + begin, bodyEnd, (options_ & 1) != 0);
    data = text_ + begin;
    size = static_cast<std::size_t>(bodyEnd - (text_ + begin));
    p = static_cast<std::size_t>(close - text_) + 1;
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
                if (magnitude > (UINT64_MAX - digit) / 10)
                    overflow = true;
                else
                    magnitude = magnitude * 10 + digit;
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

int Parser::ReadLiteral(std::size_t& p, JsonNode* node) {
    const std::size_t start = p;
    std::size_t q = p;
    // Plain unsigned integers of up to 18 digits (ids, counts) in one pass; they cannot leave
    // 64 bits. Anything else, or digits not followed by the end of the value, goes the long way.
    constexpr std::size_t kShortDigits = 18;
    std::uint64_t magnitude = 0;
    while (q < size_ && q - start < kShortDigits && text_[q] >= '0' && text_[q] <= '9') {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text_[q] - '0');
        ++q;
    }
    if (q > start && (q == size_ || IsBlank(text_[q]) || EndsValue(text_[q]))) {
        node->type = kJsonInteger;
        node->integer = static_cast<std::int64_t>(magnitude);
        node->text = text_ + start;
        node->textSize = q - start;
        p = q;
        return 0;
    }
    q = start;
    while (q < size_ && !IsBlank(text_[q]) && !EndsValue(text_[q])) ++q;
    const char* s = text_ + start;
    const std::size_t n = q - start;
    std::string_view literal(s, n);
    if (literal == "null") {
        node->type = kJsonNull;
    } else if (literal == "true" || literal == "false") {
        node->type = kJsonBoolean;
        node->truth = literal[0] == 't';
    } else if (n == 0 || !ClassifyNumber(s, n, node)) {
        return kValueSyntax;  // the cursor stays at the start of the literal
    }
    if (node->type != kJsonNull) {
        node->text = s;
        node->textSize = n;
    }
    p = q;
    return 0;
}

// After a scalar only a separator, a closing bracket or the end may follow.
int Parser::CheckAfterScalar(std::size_t& p) const {
    p = SkipBlanks(p);
    if (p < size_ && (frames_.empty() || !EndsValue(text_[p]))) return kValueSyntax;
    return 0;
}

int Parser::ReadValue(std::size_t& p, JsonNode* node, bool checkAfter) {
    char c = text_[p];
    int code;
    if (c == '"' || c == '\'') {
        const char* data = nullptr;
        std::size_t size = 0;
        code = ReadString(p, data, size);
        if (code == 0) {
            node->type = kJsonString;
            node->text = data;
            node->textSize = size;
        }
    } else {
        code = ReadLiteral(p, node);
    }
    return code || !checkAfter ? code : CheckAfterScalar(p);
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

int Parser::Open(std::size_t& p, JsonNode* node, char bracket) {
    if (frames_.size() >= static_cast<std::size_t>(kJsonMaxDepth)) return kTooDeep;
    bool object = bracket == '{';
    node->type = object ? kJsonObject : kJsonArray;
    frames_.push_back({node, children_.size(), object ? State::kFirstKey : State::kFirstValue, nullptr, 0});
    ++p;
    return 0;
}

void Parser::Close(std::size_t& p) {
    Frame frame = frames_.back();
    frames_.pop_back();
    JsonNode* const* first = children_.data() + frame.firstChild;
    std::size_t count = children_.size() - frame.firstChild;
    if (frame.node->type == kJsonObject)
        native_json::SetMembers(arena_, frame.node, first, count);
    else
        native_json::SetElements(arena_, frame.node, first, count);
    children_.resize(frame.firstChild);
    ++p;
}

// The value of the innermost container at `p` (its first character `c`): a scalar is read
// whole, a container is opened.
int Parser::ReadElement(std::size_t& p, char c) {
    if (EndsValue(c) || c == ':') return kValueSyntax;
    Frame& frame = frames_.back();
    frame.state = State::kAfterValue;
    JsonNode* child = NewChild(frame);  // `frame` may move once a container opens
    if (c == '{' || c == '[') return Open(p, child, c);
    return ReadValue(p, child);
}

// Members of the innermost object from a key at `p` on. Usual members (key, colon, scalar
// value, comma) are read one after another here; anything else leaves the frame in the state
// reached, and the main loop goes on from there with the same rules.
int Parser::ReadMembers(std::size_t& p) {
    for (;;) {
        Frame& frame = frames_.back();
        if (int code = ReadString(p, frame.key, frame.keySize)) return code;
        frame.state = State::kColon;
        p = SkipBlanks(p);
        if (p == size_ || text_[p] != ':') return 0;
        ++p;
        frame.state = State::kValue;
        p = SkipBlanks(p);
        if (p == size_) return 0;
        const char c = text_[p];
        if (int code = ReadElement(p, c)) return code;
        if (c == '{' || c == '[') return 0;  // a container opened: its own frame goes on
        // After a scalar the cursor is on what follows it.
        if (p == size_ || text_[p] != ',') return 0;
        ++p;
        frames_.back().state = State::kKey;
        p = SkipBlanks(p);
        if (p == size_ || (text_[p] != '"' && text_[p] != '\'')) return 0;
    }
}

int Parser::Run(JsonNode* target, std::size_t& p) {
    frames_.reserve(64);
    children_.reserve(256);
    bool haveValue = false;
    bool skippedValue = false;
    JsonNode ignored{};
    for (;;) {
        p = SkipBlanks(p);
        if (p == size_) {
            if (!frames_.empty()) return kOpenContainer;
            return haveValue || skippedValue ? 0 : kNoText;
        }
        char c = text_[p];
        if (frames_.empty()) {
            if (haveValue) return kValueSyntax;  // text after the value
            if (c == '{' || c == '[') {
                if (int code = Open(p, target, c)) return code;
                haveValue = true;
            } else if (EndsValue(c) || c == ':') {
                return kValueSyntax;
            } else if (options_ & 2) {
                ignored = JsonNode{};
                if (int code = ReadValue(p, &ignored, false)) return code;
                skippedValue = true;
            } else {
                if (int code = ReadValue(p, target)) return code;
                haveValue = true;
            }
            continue;
        }

        Frame& frame = frames_.back();
        switch (frame.state) {
            case State::kFirstKey:
                if (c == '}') {
                    Close(p);
                    continue;
                }
                [[fallthrough]];
            case State::kKey:
                if (c == '"' || c == '\'') {
                    if (int code = ReadMembers(p)) return code;
                    continue;
                }
                return c == ']' ? kValueSyntax : kObjectSyntax;
            case State::kColon:
                if (c != ':') return kObjectSyntax;
                ++p;
                frame.state = State::kValue;
                continue;
            case State::kFirstValue:
                if (c == ']') {
                    Close(p);
                    continue;
                }
                [[fallthrough]];
            case State::kValue:
                if (int code = ReadElement(p, c)) return code;
                continue;
            case State::kAfterValue: {
                bool object = frame.node->type == kJsonObject;
                if (c == ',') {
                    frame.state = object ? State::kKey : State::kValue;
                    ++p;
                } else if (c == (object ? '}' : ']')) {
                    Close(p);
                } else {
                    return object && c != ']' ? kObjectSyntax : kValueSyntax;
                }
                continue;
            }
        }
    }
}

}  // namespace

NativeJsonParseResult ParseNativeJsonInPlace(NativeJsonArena& arena, JsonNode* target, char* text, std::size_t size,
                                             int options) {
    native_json::ResetNode(target, kJsonNull);
    if (size == 0) return {kNoText, 0};
    // A node takes 112 bytes and the shortest value two ("0,"): without a bound a page of
    // empty objects would need some fifty times its size. The budget leaves room for every
    // real answer (a few bytes of tree per byte of text) and the parser's own stacks.
    struct Budget {
        NativeJsonArena& arena;
        ~Budget() { arena.ClearBudget(); }
    } budget{arena};
    arena.SetBudget(size > kNativeJsonBudgetFloor / kNativeJsonBudgetPerByte ? size * kNativeJsonBudgetPerByte
                                                                             : kNativeJsonBudgetFloor);
    Parser parser(arena, text, size, options);
    std::size_t position = 0;
    int code = parser.Run(target, position);
    if (code != 0) native_json::ResetNode(target, kJsonNull);
    return {code, position};
}

NativeJsonParseResult ParseNativeJson(NativeJsonArena& arena, JsonNode* target, std::string_view text, int options) {
    if (text.empty()) return ParseNativeJsonInPlace(arena, target, nullptr, 0, options);
    char* copy = static_cast<char*>(arena.Allocate(text.size()));
    std::memcpy(copy, text.data(), text.size());
    return ParseNativeJsonInPlace(arena, target, copy, text.size(), options);
}

}  // namespace corvanta
