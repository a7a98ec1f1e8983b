#pragma once
// Member expressions over a JsonValue tree: ".name" steps and "[n]", "['name']", "[\"name\"]"
// subscripts, with blanks allowed between the parts. Quoted names take the script escapes
// (\' \" \\ \n \r \t \b \f \v \0 \xHH \uHHHH). A numeric subscript on an object names the
// member with that decimal name; a quoted canonical index ("0", "12") on an array is that
// element, as in script.
#include <cstdint>
#include <string>
#include <string_view>

#include "json/JsonValue.h"

namespace corvanta {

struct JsonPathStep {
    bool isIndex = false;
    std::uint32_t index = 0;  // when isIndex
    std::string_view name;    // when not; valid until the reader's next step
};

class JsonPathReader {
public:
    // leadingName: the text starts with a member name that has no point before it.
    JsonPathReader(std::string_view text, bool leadingName) : rest_(text), leadingName_(leadingName) {}
    // The next step. False at the end of the path, and when the rest is malformed, which
    // Failed() then tells.
    bool Next(JsonPathStep& step);
    bool Failed() const { return failed_; }
    bool AtEnd();  // nothing but blanks left

private:
    bool Fail() {
        failed_ = true;
        return false;
    }
    bool ReadQuoted(char quote, JsonPathStep& step);

    std::string_view rest_;
    bool leadingName_;
    bool failed_ = false;
    std::string buffer_;
};

bool IsPathNameByte(char c);
// "0" .. "4294967294" without leading zeros: the names that are array indexes in script.
bool ReadArrayIndex(std::string_view name, std::uint32_t& index);

// The member or element a step names, or null.
const JsonValue* JsonStep(const JsonValue& value, const JsonPathStep& step);
// The value at the end of the path, or null when something on the way is missing, null or not
// a container, or the path is malformed.
const JsonValue* WalkJsonPath(const JsonValue& root, std::string_view steps, bool leadingName);
const JsonMember* FindJsonMember(const JsonValue& object, std::string_view name);

}  // namespace corvanta
