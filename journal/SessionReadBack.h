#pragma once
// Reading a collector's session back for a run that goes on with it: the command line's
// --resume and the window's restore take the same rows by the same rule. Every task row comes
// back; a result row comes back only when the collector keeps its task's work, as a task
// collected again from its first page would repeat it.
#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "journal/Journal.h"

namespace corvanta {

struct SessionReadBack {
    using Row = std::vector<std::string>;

    // Whether the collector keeps a task row's work (its result rows) when it runs again;
    // empty: every result row comes back.
    std::function<bool(const Row& task)> keeps;
    // Takes the result rows that come back, in row order, each with the task row it came from,
    // in batches of at most `batchRows`; false stops the reading.
    std::function<bool(std::vector<Row> rows, std::vector<int> tasks)> results;
    std::size_t batchRows = std::numeric_limits<std::size_t>::max();
    // Set from another thread to stop the reading early (a window closing meanwhile).
    const std::atomic<bool>* stop = nullptr;
};

// Reads `session` back: its task rows into `tasks`, each in its place (a row never written is
// an empty one), then, when the session's result list is a list of its own, the result rows as
// `how` says. False when the reading was stopped before its end.
bool ReadSessionBack(Journal& journal, const JournalSession& session, const SessionReadBack& how,
                     std::vector<SessionReadBack::Row>& tasks);

}  // namespace corvanta
