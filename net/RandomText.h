#pragma once
#include <string>

namespace corvanta {

// `length` characters drawn uniformly from the alphabet chosen by `classes`: bit 1 digits,
// bit 2 lower-case, bit 4 upper-case, bit 8 the blank and the ASCII punctuation (33 characters
// in code order), concatenated in that order. 0 means digits; higher bits are ignored. The
// generator is seeded once per thread from std::random_device.
std::string RandomText(int length, int classes);

}  // namespace corvanta
