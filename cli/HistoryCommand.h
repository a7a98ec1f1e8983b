#pragma once
// `corvanta history list|export|delete`: the runs kept in a results journal (the window's, in
// the data folder, unless --journal names another).
#include <string>
#include <vector>

namespace corvanta::cli {

// Exit status: 0 on success, 1 when the journal cannot be used or holds no such run, 2 on a
// usage error.
// `demo`: the journal of demo mode's runs is the default.
int RunHistoryCommand(const std::vector<std::string>& words, bool demo);

}  // namespace corvanta::cli
