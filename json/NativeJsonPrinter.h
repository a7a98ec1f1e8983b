#pragma once
// JSON text of a node: numbers and booleans as their text form, strings quoted (with
// escaping, only BS, TAB, LF, FF, CR, the double quote and the backslash are escaped),
// members in insertion order. Pretty printing breaks objects into CR LF lines indented with
// one TAB per object level; arrays stay on one line. Iterative, so any depth prints.
#include <cstddef>
#include <string>

#include "json/JsonNode.h"

namespace corvanta {

std::string PrintNativeJson(const JsonNode* node, bool pretty, bool escape, std::size_t initialBufferSize);

}  // namespace corvanta
