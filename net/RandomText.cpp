/*
 * Draws random characters from an alphabet assembled out of the requested classes, using one
 * generator per thread.
 */
#include "net/RandomText.h"

#include <array>
#include <random>
#include <string_view>

namespace corvanta {

namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kPunctuation = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

// Being thread_local, the generator needs no lock; its seeding lambda runs on a thread's first
// call.
std::mt19937_64& Generator() {
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::array<std::random_device::result_type, 8> seed{};
        for (auto& word : seed) word = device();
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937_64(sequence);
    }();
    return generator;
}

}  // namespace

std::string RandomText(int length, int classes) {
    if (length <= 0) return {};
    // Without this fallback the alphabet could be empty, and size() - 1 below would wrap to a huge
    // index.
    if ((classes & 15) == 0) classes = 1;
    std::string alphabet;
    if (classes & 1) alphabet += kDigits;
    if (classes & 2) alphabet += kLower;
    if (classes & 4) alphabet += kUpper;
    if (classes & 8) alphabet += kPunctuation;
    // Both bounds are inclusive: classes 3 gives 36 characters and indices 0 to 35.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text(static_cast<std::size_t>(length), ' ');
    for (char& c : text) c = alphabet[pick(Generator())];
    return text;
}

}  // namespace corvanta
