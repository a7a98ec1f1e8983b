/*
 * Breaks a member expression into steps and follows them through a JsonValue tree that stays
 * unchanged. WalkJsonPath pulls steps from a JsonPathReader one at a time and gives each to
 * JsonStep, which picks an array element or finds an object member by name. The reader eats its
 * text from the front, so one reader serves one pass. Step names point into the path text or the
 * reader's buffer, so the path text must outlive the walk.
 */
#include "json/JsonPath.h"

#include <charconv>
#include <limits>

#include "json/JsonTextReader.h"

namespace corvanta {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Bytes from 0x80 up are accepted without decoding, so a UTF-8 name can stand unquoted. Digits
// pass too; Next refuses them at the front of a name.
bool IsPathNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Ten digits at most keep the sum far inside 64 bits. "12" gives 12; "012" and "4294967295" are
// refused, and then `index` is left as it was.
bool ReadArrayIndex(std::string_view name, std::uint32_t& index) {
    if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == '0')) return false;
    std::uint64_t value = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value >= std::numeric_limits<std::uint32_t>::max()) return false;
    index = static_cast<std::uint32_t>(value);
    return true;
}

// Drops leading blanks as a side effect, which is how blanks between the parts are allowed. After
// false, rest_.front() is a real character.
bool JsonPathReader::AtEnd() {
    while (!rest_.empty() && IsBlank(rest_.front())) rest_.remove_prefix(1);
    return rest_.empty();
}

bool JsonPathReader::Next(JsonPathStep& step) {
    if (failed_ || AtEnd()) return false;
    // Holds for the first step alone: in "data.total" the name "data" needs no point, while what
    // follows must begin with "." or "[".
    bool name = leadingName_;
    leadingName_ = false;
    if (!name) {
        char c = rest_.front();
        rest_.remove_prefix(1);
        if (c == '.') {
            if (AtEnd()) return Fail();
            name = true;
        } else if (c != '[') {
            return Fail();
        }
    }
    if (name) {
        // An element needs brackets: "list.0" is malformed, "list[0]" is not. rest_ cannot be
        // empty here, since AtEnd has just returned false on both ways in.
        if (rest_.front() >= '0' && rest_.front() <= '9') return Fail();
        std::size_t length = 0;
        while (length < rest_.size() && IsPathNameByte(rest_[length])) ++length;
        if (length == 0) return Fail();
        step.isIndex = false;
        step.name = rest_.substr(0, length);
        rest_.remove_prefix(length);
        return true;
    }
    // After "[": a decimal index or a quoted name, then "]".
    if (AtEnd()) return Fail();
    char c = rest_.front();
    if (c == '\'' || c == '"') {
        rest_.remove_prefix(1);
        if (!ReadQuoted(c, step)) return Fail();
    } else if (c >= '0' && c <= '9') {
        std::size_t length = 0;
        while (length < rest_.size() && rest_[length] >= '0' && rest_[length] <= '9') ++length;
        std::string_view digits = rest_.substr(0, length);
        rest_.remove_prefix(length);
        std::uint64_t value = 0;
        bool large = false;
        // Stops at the first value that reaches 4294967295, so the sum cannot overflow however
        // many digits follow. Leading zeros vanish in the sum: "[007]" is index 7.
        for (char d : digits) {
            value = value * 10 + static_cast<unsigned>(d - '0');
            if (value >= std::numeric_limits<std::uint32_t>::max()) {
                large = true;
                break;
            }
        }
        if (large) {
            // Past every possible array element; as a member name it is the canonical digits.
            while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
            step.isIndex = false;
            step.name = digits;
        } else {
            step.isIndex = true;
            step.index = static_cast<std::uint32_t>(value);
        }
    } else {
        return Fail();
    }
    if (AtEnd() || rest_.front() != ']') return Fail();
    rest_.remove_prefix(1);
    return true;
}

// Without a backslash the name is a view into the path and nothing is copied. Otherwise the part
// already scanned moves to buffer_ and decoding goes on there, overwriting the name of an earlier
// escaped step.
bool JsonPathReader::ReadQuoted(char quote, JsonPathStep& step) {
    std::size_t plain = 0;
    while (plain < rest_.size() && rest_[plain] != quote && rest_[plain] != '\\' && rest_[plain] != '\n' &&
           rest_[plain] != '\r') {
        ++plain;
    }
    if (plain < rest_.size() && rest_[plain] == quote) {
        step.isIndex = false;
        step.name = rest_.substr(0, plain);
        rest_.remove_prefix(plain + 1);
        return true;
    }
    buffer_.assign(rest_.substr(0, plain));
    rest_.remove_prefix(plain);
    while (!rest_.empty()) {
        char c = rest_.front();
        rest_.remove_prefix(1);
        if (c == quote) {
            step.isIndex = false;
            step.name = buffer_;
            return true;
        }
        if (c == '\n' || c == '\r') return false;
        if (c != '\\') {
            buffer_ += c;
            continue;
        }
        if (rest_.empty()) return false;
        char e = rest_.front();
        rest_.remove_prefix(1);
        switch (e) {
            case 'n':
                buffer_ += '\n';
                break;
            case 'r':
                buffer_ += '\r';
                break;
            case 't':
                buffer_ += '\t';
                break;
            case 'b':
                buffer_ += '\b';
                break;
            case 'f':
                buffer_ += '\f';
                break;
            case 'v':
                buffer_ += '\v';
                break;
            case '0':
                buffer_ += '\0';
                break;
            case 'x':
            case 'u': {
                std::size_t count = e == 'x' ? 2 : 4;
                if (rest_.size() < count) return false;
                std::uint32_t code = 0;
                for (std::size_t i = 0; i < count; ++i) {
                    int digit = HexDigit(rest_[i]);
                    if (digit < 0) return false;
                    code = code * 16 + static_cast<std::uint32_t>(digit);
                }
                rest_.remove_prefix(count);
                // "\x41" gives "A". A surrogate code has no UTF-8 form, so U+FFFD takes its place.
                AppendUtf8(buffer_, code >= 0xD800 && code <= 0xDFFF ? 0xFFFD : code);
                break;
            }
            default:
                buffer_ += e;
                break;  // \' \" \\ and any other character stand for themselves
        }
    }
    return false;
}

// Searches in insertion order; comparing hashes first spares most name comparisons. The kind is
// not checked here, so the caller must know that the value is an object.
const JsonMember* FindJsonMember(const JsonValue& object, std::string_view name) {
    std::uint32_t hash = JsonNameHash(name);
    const JsonMember* member = object.members;
    const JsonMember* end = member + object.size;
    for (; member != end; ++member) {
        if (member->hash == hash && member->Name() == name) return member;
    }
    return nullptr;
}

const JsonValue* JsonStep(const JsonValue& value, const JsonPathStep& step) {
    if (value.kind == JsonKind::Array) {
        std::uint32_t index = step.index;
        // "['2']" on an array is element 2, while "['02']" and "['length']" find nothing.
        if (!step.isIndex && !ReadArrayIndex(step.name, index)) return nullptr;
        return index < value.size ? &value.items[index] : nullptr;
    }
    if (value.kind == JsonKind::Object) {
        if (!step.isIndex) {
            const JsonMember* member = FindJsonMember(value, step.name);
            return member != nullptr ? &member->value : nullptr;
        }
        // A 32-bit index has at most ten digits, so the buffer always suffices. Step [5] looks up
        // the member "5".
        char digits[16];
        auto end = std::to_chars(digits, digits + sizeof digits, step.index).ptr;
        const JsonMember* member =
            FindJsonMember(value, std::string_view(digits, static_cast<std::size_t>(end - digits)));
        return member != nullptr ? &member->value : nullptr;
    }
    return nullptr;
}

// An empty path gives the root itself. A null at the very end is returned as a value; a null with
// steps still to come gives a null pointer.
const JsonValue* WalkJsonPath(const JsonValue& root, std::string_view steps, bool leadingName) {
    JsonPathReader reader(steps, leadingName);
    const JsonValue* value = &root;
    JsonPathStep step;
    while (reader.Next(step)) {
        // A step from null or undefined is an error in script, not an undefined value.
        if (value == nullptr || value->IsNullish()) return nullptr;
        value = JsonStep(*value, step);
    }
    // A path can go wrong after a good start: "a.b[" reaches a.b first, and that value must not be
    // returned.
    return reader.Failed() ? nullptr : value;
}

}  // namespace corvanta
