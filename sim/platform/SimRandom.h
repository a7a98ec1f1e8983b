#pragma once
// Stateless pseudo-random numbers: every generated value is a hash of the seed and of what it
// describes, so any product can be produced on its own without generating its neighbours.
#include <cstdint>
#include <string_view>

namespace corvanta::sim {

constexpr std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

constexpr std::uint64_t Mix(std::uint64_t a, std::uint64_t b) { return Mix(a ^ Mix(b)); }

constexpr std::uint64_t HashText(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// A small generator for one value's draws: Next() walks a stream keyed by the start value.
class Draw {
public:
    explicit constexpr Draw(std::uint64_t key) : state_(key) {}
    constexpr std::uint64_t Next() { return Mix(state_ += 0x9e3779b97f4a7c15ULL); }
    // In [0, n); n > 0.
    constexpr std::uint64_t Below(std::uint64_t n) { return Next() % n; }
    constexpr bool OneIn(std::uint64_t n) { return Below(n) == 0; }

private:
    std::uint64_t state_;
};

}  // namespace corvanta::sim
