/*
 * Parses JSON text in one pass into a JsonValue tree whose strings, elements and members are
 * copied into the given arena. Instead of recursing, Reader keeps a frame for each open container
 * and collects finished children on two stacks; a closing bracket moves the top frame's children
 * into the arena as one block. A budget tied to the text's length limits stacks and tree together.
 * The first failure ends the reading and leaves the output value untouched, though blocks already
 * placed in the arena stay there. The number scanner also serves ReadJsonNumber on its own.
 */
#include "json/JsonTextReader.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "json/JsonDocument.h"
#include "json/NativeJsonError.h"
#include "platform/Utf8Sequence.h"

namespace corvanta {
namespace {

// One 0x01 and one 0x80 in each byte, so that a single subtraction or mask works on eight bytes at
// once.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// True when one of the eight bytes needs a closer look inside a string: a control character,
// a quote, a backslash or a byte of a multi-byte sequence.
inline bool WordNeedsCare(std::uint64_t word) {
    // Subtracting 0x20 sets the top bit of a byte below 0x20: 0x1F becomes 0xFF, 0x41 becomes
    // 0x21. The mask with ~word drops bytes whose top bit was set before.
    std::uint64_t control = (word - kOnes * 0x20) & ~word;
    // XOR turns a quote into a zero byte, and subtracting one from zero sets its top bit. A borrow
    // may also mark the byte above, but it starts only at a real match, so the answer for the
    // whole word stays right.
    std::uint64_t quote = word ^ (kOnes * '"');
    quote = (quote - kOnes) & ~quote;
    std::uint64_t backslash = word ^ (kOnes * '\\');
    backslash = (backslash - kOnes) & ~backslash;
    return ((control | quote | backslash | word) & kHighs) != 0;
}

inline bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kPlaceholder = "\xE2\x90\x80";  // U+2400

// 1e22 is the largest power of ten that a double holds exactly, so the table ends there.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Scans a number at p under the strict grammar and converts it; p ends after it.
bool ScanNumber(const char*& p, const char* end, double& value) {
    const char* start = p;
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    // A digit must follow the sign, so "-" and "-.5" fail. On failure p stays where the scan
    // stopped, and Read uses that as the error position.
    if (p >= end || !IsDigit(*p)) return false;
    std::uint64_t mantissa = 0;
    int digits = 0;           // significant digits taken into the mantissa
    long long scale = 0;      // power of ten that the mantissa is multiplied with
    long long magnitude = 0;  // decimal exponent of the leading significant digit, roughly
    bool seenNonZero = false;
    // Takes one digit. "12.50" ends with mantissa 1250, scale -2 and magnitude 2. Zeros before the
    // first significant digit change only the exponents: "0.005" gives mantissa 5 and scale -3.
    auto take = [&](char c, bool fraction) {
        if (c != '0') seenNonZero = true;
        if (!seenNonZero) {
            if (fraction) --magnitude;
            if (fraction) --scale;
            return;
        }
        if (!fraction) ++magnitude;
        // Nineteen decimal digits always fit in 64 bits. Later digits are left out of the
        // mantissa, which does no harm: with more than 15 digits the value is converted from the
        // text instead.
        if (digits < 19) {
            mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            ++digits;
            if (fraction) --scale;
        } else if (!fraction) {
            ++scale;
        }
    };
    // A leading zero stands alone. In "012" the scan ends after the "0", and the caller then
    // rejects the "12" as text that does not belong there.
    if (*p == '0') {
        ++p;
    } else {
        while (p < end && IsDigit(*p)) take(*p++, false);
    }
    if (p < end && *p == '.') {
        ++p;
        if (p >= end || !IsDigit(*p)) return false;
        while (p < end && IsDigit(*p)) take(*p++, true);
    }
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        if (p >= end || !IsDigit(*p)) return false;
        while (p < end && IsDigit(*p)) {
            // The exponent stops growing once it reaches 100000000, so a long run of digits cannot
            // overflow it, yet all of them are consumed.
            if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (negativeExponent) exponent = -exponent;
    }
    // Zero stays zero under any exponent, so "0e999" is 0, and "-0" keeps its sign.
    if (!seenNonZero) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    long long power = scale + exponent;
    // "19.90" becomes 1990 / 100. Fifteen digits stay below 2^53, so the mantissa converts without
    // rounding.
    if (digits <= 15 && power >= -22 && power <= 22) {
        // Both factors are exact doubles, so one rounding gives the correctly rounded value.
        double m = static_cast<double>(mantissa);
        value = power < 0 ? m / kExactPowers[-power] : m * kExactPowers[power];
        if (negative) value = -value;
        return true;
    }
    double parsed = 0;
    // from_chars reads the minus sign itself, so the sign is applied by hand only when the value
    // is out of range.
    auto result = std::from_chars(start, p, parsed);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range means too large or too small, and the decimal exponent tells which: 1e400
        // gives infinity, 1e-400 gives 0.
        parsed = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) parsed = -parsed;
    } else if (result.ec != std::errc() || result.ptr != p) {
        return false;
    }
    value = parsed;
    return true;
}

// Texts of up to 104857 bytes share the floor of 1 MiB; a longer one gets ten bytes per byte, so
// 200000 bytes may use 2000000.
constexpr std::size_t kBudgetPerByte = 10;
constexpr std::size_t kBudgetFloor = std::size_t{1} << 20;
constexpr const char* kTooLargeForTree = "Text too large for its tree";

// Serves one Read. Elements and members are moved with memcpy, so JsonValue and JsonMember must
// stay trivially copyable. Strings are copied too, so the finished tree does not depend on the
// input text.
class Reader {
public:
    Reader(std::string_view text, JsonArena& arena)
        : begin_(text.data()),
          p_(text.data()),
          end_(text.data() + text.size()),
          arena_(arena),
          budget_(text.size() > kBudgetFloor / kBudgetPerByte ? text.size() * kBudgetPerByte : kBudgetFloor) {}

    bool Read(JsonValue& out, JsonReadFailure* failure);

private:
    // `start` is the index of the container's first child, in members_ for an object and in
    // values_ for an array. An index stays valid when the stack is reallocated; a pointer would
    // not.
    struct Frame {
        std::uint32_t start;
        bool object;
    };

    // Reports the offset of p_, so a caller that has already passed the offending character steps
    // back first. The result is always false, to be returned directly.
    bool Fail(std::int32_t code, const char* message) {
        if (failure_ != nullptr) {
            failure_->code = code;
            failure_->position = static_cast<std::size_t>(p_ - begin_);
            failure_->message = message;
        }
        return false;
    }
    void SkipSpace() {
        while (p_ < end_ && IsSpace(*p_)) ++p_;
    }
    bool ReadString(const char*& text, std::uint32_t& size, std::uint8_t& flags);
    bool ReadStringSlow(const char* start, const char*& text, std::uint32_t& size, std::uint8_t& flags);
    bool ReadKey();
    // Stacks grow by half rather than double: for a text of tiny values (`[0,0,...]`) the stack
    // is as large as the tree, and a doubled one stood mostly empty beside it. False when the
    // stacks and the tree would pass the budget.
    template <typename T>
    bool Grow(std::vector<T>& stack) {
        if (stack.size() < stack.capacity()) return true;
        const std::size_t more = stack.capacity() / 2 + 64;
        // The old buffer lives on while the new one is filled.
        const std::size_t old = stack.capacity() * sizeof(T);
        // Charges the new buffer while the old one is still counted, then gives the old one back.
        // A stack of 64 entries grows to 160, and 224 must fit for the moment of the move.
        if (old > budget_ - spent_ || !Spend(old + more * sizeof(T))) return Fail(kJsonTooLarge, kTooLargeForTree);
        spent_ -= old;
        stack.reserve(stack.capacity() + more);
        return true;
    }
    // Counts `bytes` more of stack or tree against the budget.
    bool Spend(std::size_t bytes) {
        // spent_ never exceeds budget_, so this subtraction cannot wrap, while adding `bytes` to
        // spent_ first could.
        if (bytes > budget_ - spent_) return Fail(kJsonTooLarge, kTooLargeForTree);
        spent_ += bytes;
        return true;
    }
    void CloseArray(JsonValue& value);
    void CloseObject(JsonValue& value);

    const char* begin_;
    const char* p_;
    const char* end_;
    JsonArena& arena_;
    JsonReadFailure* failure_ = nullptr;
    // Children of all open containers share these stacks, the innermost container's at the end. In
    // {"a":[1,2]} the name "a" waits in members_ while 1 and 2 gather in values_; at "]" they
    // become one array, which is then stored as the value of "a".
    std::vector<JsonValue> values_;
    std::vector<JsonMember> members_;
    std::vector<Frame> frames_;
    std::string scratch_;
    // What the stacks and the tree may take, in proportion to the text: every real answer needs
    // a few bytes per byte of text, a page of tiny values (`[0,0,...]`) many more.
    std::size_t budget_ = 0;
    std::size_t spent_ = 0;
};

bool Reader::ReadString(const char*& text, std::uint32_t& size, std::uint8_t& flags) {
    // p_ is just after the opening quote.
    const char* start = p_;
    for (;;) {
        // Skips eight plain bytes at a time. memcpy is used because p_ may have any alignment.
        // When a word needs care, the code below handles one byte and then the stride is tried
        // again.
        while (end_ - p_ >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p_, 8);
            if (WordNeedsCare(word)) break;
            p_ += 8;
        }
        if (p_ >= end_) return Fail(kJsonUnexpectedEnd, "Unterminated string");
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            size = static_cast<std::uint32_t>(p_ - start);
            // Charged before the copy, so a refused string takes no arena memory.
            if (!Spend(size)) return false;
            text = arena_.CopyText({start, size});
            ++p_;
            return true;
        }
        if (c == '\\') return ReadStringSlow(start, text, size, flags);
        if (c < 0x20) return Fail(kJsonBadString, "Control character in string");
        if (c < 0x80) {
            ++p_;
            continue;
        }
        std::size_t skip = 0;
        std::size_t length = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(p_),
                                                reinterpret_cast<const unsigned char*>(end_), skip);
        if (length == 0) return ReadStringSlow(start, text, size, flags);
        // U+2400 is three bytes beginning with 0xE2, so other sequences skip the comparison. The
        // flag marks text in which the placeholder occurs.
        if (length == 3 && c == 0xE2 && std::string_view(p_, 3) == kPlaceholder) {
            flags |= JsonValue::kHasPlaceholder;
        }
        p_ += length;
    }
}

// The string has escapes or invalid UTF-8: decode it into scratch_, from `start` on.
bool Reader::ReadStringSlow(const char* start, const char*& text, std::uint32_t& size, std::uint8_t& flags) {
    // Everything before p_ has been checked already and is taken over unchanged; decoding starts
    // at the byte that stopped ReadString.
    scratch_.assign(start, p_);
    // Moves p_ only when all four digits are good, so a failure is reported at the first of the
    // four.
    auto hex4 = [this](std::uint32_t& code) {
        if (end_ - p_ < 4) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = p_[i];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        p_ += 4;
        return true;
    };
    while (p_ < end_) {
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            ++p_;
            if (scratch_.find(kPlaceholder) != std::string::npos) flags |= JsonValue::kHasPlaceholder;
            size = static_cast<std::uint32_t>(scratch_.size());
            if (!Spend(scratch_.size())) return false;
            text = arena_.CopyText(scratch_);
            return true;
        }
        if (c < 0x20) return Fail(kJsonBadString, "Control character in string");
        if (c >= 0x80) {
            std::size_t skip = 0;
            std::size_t length = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(p_),
                                                    reinterpret_cast<const unsigned char*>(end_), skip);
            if (length == 0) {
                scratch_ += kReplacement;
                // `skip` must be at least 1 for an invalid sequence, or the loop would never pass
                // it.
                p_ += skip;
            } else {
                scratch_.append(p_, length);
                p_ += length;
            }
            continue;
        }
        if (c != '\\') {
            scratch_ += static_cast<char>(c);
            ++p_;
            continue;
        }
        ++p_;
        if (p_ >= end_) break;
        char e = *p_++;
        switch (e) {
            case '"':
                scratch_ += '"';
                break;
            case '\\':
                scratch_ += '\\';
                break;
            case '/':
                scratch_ += '/';
                break;
            case 'b':
                scratch_ += '\b';
                break;
            case 'f':
                scratch_ += '\f';
                break;
            case 'n':
                scratch_ += '\n';
                break;
            case 'r':
                scratch_ += '\r';
                break;
            case 't':
                scratch_ += '\t';
                break;
            case 'u': {
                std::uint32_t code = 0;
                if (!hex4(code)) return Fail(kJsonBadString, "Bad \\u escape");
                if (code >= 0xD800 && code <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                    const char* save = p_;
                    p_ += 2;
                    std::uint32_t low = 0;
                    if (!hex4(low)) return Fail(kJsonBadString, "Bad \\u escape");
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        p_ = save;  // the second escape stands on its own
                    }
                }
                if (code >= 0xD800 && code <= 0xDFFF) {
                    scratch_ += kReplacement;  // an unpaired surrogate has no UTF-8 form
                } else {
                    AppendUtf8(scratch_, code);
                }
                break;
            }
            default:
                --p_;
                return Fail(kJsonBadString, "Bad escape in string");
        }
    }
    return Fail(kJsonUnexpectedEnd, "Unterminated string");
}

// Reads a name and its colon, then pushes a member whose value is still open; Read fills it in
// later through members_.back(). The caller skips spaces first. A name is required here, so
// {"a":1,} fails after the comma.
bool Reader::ReadKey() {
    if (p_ >= end_) return Fail(kJsonUnexpectedEnd, "Expected a member name");
    if (*p_ != '"') return Fail(kJsonUnexpectedCharacter, "Expected a member name");
    ++p_;
    JsonMember member;
    std::uint8_t flags = 0;
    if (!ReadString(member.name, member.nameSize, flags)) return false;
    member.hash = JsonNameHash(member.Name());
    SkipSpace();
    if (p_ >= end_) return Fail(kJsonUnexpectedEnd, "Expected ':'");
    if (*p_ != ':') return Fail(kJsonUnexpectedCharacter, "Expected ':'");
    ++p_;
    if (!Grow(members_)) return false;
    members_.push_back(member);
    return true;
}

// Read has charged the block to the budget before this call. `value` may be overwritten, since the
// last child is already on the stack. Nested containers are in the arena by now, so copying an
// element copies no subtree.
void Reader::CloseArray(JsonValue& value) {
    std::uint32_t start = frames_.back().start;
    std::size_t count = values_.size() - start;
    value = JsonValue();
    value.kind = JsonKind::Array;
    value.size = static_cast<std::uint32_t>(count);
    value.items = arena_.AllocateArray<JsonValue>(count);
    std::memcpy(static_cast<void*>(value.items), values_.data() + start, count * sizeof(JsonValue));
    values_.resize(start);
    frames_.pop_back();
}

void Reader::CloseObject(JsonValue& value) {
    std::uint32_t start = frames_.back().start;
    JsonMember* first = members_.data() + start;
    std::size_t count = members_.size() - start;
    // A repeated name keeps its first position and takes the later value.
    std::size_t kept = 0;
    // Small objects are compared pairwise without building a map. {"a":1,"b":2,"a":3} keeps two
    // members, "a" with 3 and then "b" with 2. `kept` never passes `i`, so compacting in place
    // overwrites no member that is still unread.
    if (count <= 32) {
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t j = 0;
            while (j < kept && (first[j].hash != first[i].hash || first[j].Name() != first[i].Name())) ++j;
            if (j < kept) {
                first[j].value = first[i].value;
            } else {
                first[kept++] = first[i];
            }
        }
    } else {
        // For larger objects a map avoids the quadratic search. Its keys view names in the arena,
        // so they stay valid while the members move.
        std::unordered_map<std::string_view, std::size_t> seen;
        seen.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            auto [it, inserted] = seen.emplace(first[i].Name(), kept);
            if (inserted) {
                first[kept++] = first[i];
            } else {
                first[it->second].value = first[i].value;
            }
        }
    }
    value = JsonValue();
    value.kind = JsonKind::Object;
    value.size = static_cast<std::uint32_t>(kept);
    value.members = arena_.AllocateArray<JsonMember>(kept);
    std::memcpy(static_cast<void*>(value.members), first, kept * sizeof(JsonMember));
    members_.resize(start);
    frames_.pop_back();
}

bool Reader::Read(JsonValue& out, JsonReadFailure* failure) {
    failure_ = failure;
    // The mark is skipped at the very start only. begin_ does not move, so error positions still
    // count its three bytes.
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    // Each round reads one value, and the inner loop then hands it to its container. Opening a
    // non-empty container has no value to hand over yet, so it continues here with the first
    // child.
    for (;;) {
        // Read one value.
        SkipSpace();
        if (p_ >= end_) return Fail(kJsonUnexpectedEnd, "Expected a value");
        JsonValue value;
        char c = *p_;
        switch (c) {
            case '{':
                // frames_ holds the containers now open, so a new one is refused once their number
                // reaches the limit, even if it would be empty.
                if (frames_.size() >= static_cast<std::size_t>(kJsonMaxDepth)) {
                    return Fail(kJsonTooDeep, "Nesting too deep");
                }
                ++p_;
                SkipSpace();
                // An empty object needs no frame and no arena block. If the text ends after the
                // brace, ReadKey reports that.
                if (p_ < end_ && *p_ == '}') {
                    ++p_;
                    value.kind = JsonKind::Object;
                    value.members = nullptr;
                    break;
                }
                // The start must be recorded before ReadKey pushes the first member, or that
                // member would fall outside the object.
                frames_.push_back({static_cast<std::uint32_t>(members_.size()), true});
                if (!ReadKey()) return false;
                continue;
            case '[':
                if (frames_.size() >= static_cast<std::size_t>(kJsonMaxDepth)) {
                    return Fail(kJsonTooDeep, "Nesting too deep");
                }
                ++p_;
                SkipSpace();
                if (p_ < end_ && *p_ == ']') {
                    ++p_;
                    value.kind = JsonKind::Array;
                    value.items = nullptr;
                    break;
                }
                frames_.push_back({static_cast<std::uint32_t>(values_.size()), false});
                continue;
            case '"':
                ++p_;
                value.kind = JsonKind::String;
                if (!ReadString(value.text, value.size, value.flags)) return false;
                break;
            case 't':
            case 'f':
            case 'n': {
                std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
                if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
                    // A word cut off by the end of the text, such as "tru", counts as an
                    // unexpected end; "trux" is an unexpected character. The position stays at the
                    // word's first letter.
                    return Fail(static_cast<std::size_t>(end_ - p_) < word.size() &&
                                        word.starts_with(std::string_view(p_, static_cast<std::size_t>(end_ - p_)))
                                    ? kJsonUnexpectedEnd
                                    : kJsonUnexpectedCharacter,
                                "Expected a value");
                }
                p_ += word.size();
                value.kind = c == 't' ? JsonKind::True : c == 'f' ? JsonKind::False : JsonKind::Null;
                break;
            }
            default:
                if (c == '-' || IsDigit(c)) {
                    value.kind = JsonKind::Number;
                    if (!ScanNumber(p_, end_, value.number)) {
                        // "1." at the end of the text is reported as an unexpected end, "1.x" as a
                        // bad number.
                        return Fail(p_ >= end_ ? kJsonUnexpectedEnd : kJsonBadNumber, "Bad number");
                    }
                    break;
                }
                return Fail(kJsonUnexpectedCharacter, "Expected a value");
        }
        // Hand the value to its container; close every container that ends here.
        for (;;) {
            // With no open container this value is the root, and nothing but white space may
            // follow it. `out` is written here and nowhere else.
            if (frames_.empty()) {
                SkipSpace();
                if (p_ != end_) return Fail(kJsonTrailingText, "Text after the value");
                out = value;
                return true;
            }
            bool object = frames_.back().object;
            if (object) {
                // A nested object has removed its own members by now, so the last entry is the one
                // whose name was read for this value.
                members_.back().value = value;
            } else {
                if (!Grow(values_)) return false;
                values_.push_back(value);
            }
            SkipSpace();
            if (p_ >= end_) return Fail(kJsonUnexpectedEnd, object ? "Expected ',' or '}'" : "Expected ',' or ']'");
            char next = *p_++;
            if (next == ',') {
                if (object) {
                    SkipSpace();
                    if (!ReadKey()) return false;
                }
                // Back to the outer loop, which requires a value, so "[1,]" fails at the bracket.
                break;
            }
            if (next == (object ? '}' : ']')) {
                const std::size_t count =
                    object ? members_.size() - frames_.back().start : values_.size() - frames_.back().start;
                // The tree block is charged on top of the stack entries it is copied from, because
                // both exist during the copy. Repeated names still count here, as they are dropped
                // later.
                if (!Spend(count * (object ? sizeof(JsonMember) : sizeof(JsonValue)))) return false;
                if (object) {
                    CloseObject(value);
                } else {
                    CloseArray(value);
                }
                // The closed container is now itself a value for its parent, so "]]]" is handled
                // by three rounds of this loop without recursion.
                continue;
            }
            --p_;
            return Fail(kJsonUnexpectedCharacter, object ? "Expected ',' or '}'" : "Expected ',' or ']'");
        }
    }
}

}  // namespace

// Picks the shortest form: U+20AC becomes E2 82 AC. The code is not checked, so callers must
// replace surrogates beforehand.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool ReadJsonText(std::string_view text, JsonArena& arena, JsonValue& out, JsonReadFailure* failure) {
    // Sizes and stack positions are kept in 32 bits. Each entry takes at least one byte of text,
    // so this limit keeps those casts from losing bits.
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        if (failure != nullptr) {
            failure->code = kJsonTooLarge;
            failure->position = 0;
            failure->message = "Text too large";
        }
        return false;
    }
    Reader reader(text, arena);
    return reader.Read(out, failure);
}

bool ReadJsonNumber(std::string_view text, double& value) {
    const char* p = text.data();
    const char* end = p + text.size();
    // The number must fill the whole text: "19.90" passes, while " 1", "1 " and "" fail. `value`
    // may have been written even when the result is false, as with "1 ".
    return !text.empty() && ScanNumber(p, end, value) && p == end;
}

}  // namespace corvanta
