#pragma once
// Texts of JsonValue trees as a script engine gives them: numbers in ECMAScript's shortest
// form, JSON as JSON.stringify writes it, and the plain text form of toString(). All three
// walk the tree with an explicit stack, so depth costs heap, never call stack.
//
// U+2400 stands for a backslash stored through SetValue: plain texts turn it back into a
// backslash, JSON escapes that backslash.
#include <string>
#include <string_view>

#include "json/JsonValue.h"

namespace corvanta {

// A UTF-8 text as a JSON string, quotes included, escaped as JSON.stringify escapes it.
void AppendJsonString(std::string& out, std::string_view text);

// Number::toString: "12.5", "1e+21", "1.5e-7", "-0" as "0", "NaN", "Infinity".
void AppendEcmaNumber(std::string& out, double value);

// JSON.stringify: compact, members in order, undefined members left out, undefined elements
// and non-finite numbers as null. False (and nothing written) when the value is undefined.
bool AppendJsonText(std::string& out, const JsonValue& value);

// toString(): strings as they are, arrays as their elements joined by "," (null and undefined
// elements empty), objects as "[object Object]". Null and undefined give nothing.
void AppendScriptText(std::string& out, const JsonValue& value);

// A stored string with each U+2400 turned back into a backslash.
void AppendStoredText(std::string& out, const JsonValue& value);

}  // namespace corvanta
