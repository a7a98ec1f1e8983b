#pragma once
#include <string>
#include <string_view>

namespace corvanta {

// Re-cases the names of a CR LF separated header block: the first letter of each
// "-"-separated piece is upper-cased, the other letters keep their case ("content-type" →
// "Content-Type", "ACCEPT" stays). Lines without ":" (empty ones included) are dropped;
// the lines are joined by CR LF with none after the last.
std::string NormaliseHeaderNames(std::string_view block);

}  // namespace corvanta
