#pragma once
// A run's files must be distinct: an output written over the input, the journal or the other
// output at the end of a run would lose what that file held.
#include <optional>
#include <string>
#include <vector>

namespace corvanta {

struct RunFile {
    std::string option;  // "--output", as the user typed it
    std::string path;    // "-" for a standard stream
    bool written = true;
};

// "--output and --tasks name the same file" for the first two files that are one, when at least
// one of them is written; nullopt when they are all distinct. Standard output twice is a clash,
// standard input and standard output are not; devices such as /dev/null may be named twice.
std::optional<std::string> FindFileClash(const std::vector<RunFile>& files);

}  // namespace corvanta
