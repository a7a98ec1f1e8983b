#pragma once
// A row of cells built by moving each text in: a braced list would copy every string, and the
// collectors append rows by the ten thousand.
#include <string>
#include <utility>
#include <vector>

namespace corvanta {

template <typename... Cells>
std::vector<std::string> MakeRow(Cells&&... cells) {
    std::vector<std::string> row;
    row.reserve(sizeof...(cells));
    (row.emplace_back(std::forward<Cells>(cells)), ...);
    return row;
}

}  // namespace corvanta
