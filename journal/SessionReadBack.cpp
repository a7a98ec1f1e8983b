/*
 * Rebuilds the task rows first, because a result row is then kept or dropped by looking up its
 * task among them. Kept rows are handed over in batches, and the stop flag is checked between
 * rows.
 */
#include "journal/SessionReadBack.h"

#include <utility>

namespace corvanta {

bool ReadSessionBack(Journal& journal, const JournalSession& session, const SessionReadBack& how,
                     std::vector<SessionReadBack::Row>& tasks) {
    using Row = SessionReadBack::Row;
    const auto goOn = [&how] { return how.stop == nullptr || !*how.stop; };
    journal.ReadRows(session.id, session.taskList, [&](const JournalRow& row) {
        // Rows come in ascending order: after row 0, row 3 resizes to 3 and so lands at index 3.
        tasks.resize(static_cast<std::size_t>(row.row), Row{});
        tasks.push_back(row.cells);
        return goOn();
    });
    if (!goOn()) return false;
    if (session.resultList == session.taskList) return true;
    std::vector<Row> rows;
    std::vector<int> rowTasks;
    bool taken = true;
    const auto hand = [&] {
        taken = !how.results || how.results(std::move(rows), std::move(rowTasks));
        rows = {};
        rowTasks = {};
        return taken;
    };
    journal.ReadRows(session.id, session.resultList, [&](const JournalRow& row) {
        if (how.keeps) {
            const auto task = static_cast<std::size_t>(row.task);
            if (row.task < 0 || task >= tasks.size() || !how.keeps(tasks[task])) return goOn();
        }
        rows.push_back(row.cells);
        rowTasks.push_back(row.task);
        if (rows.size() >= how.batchRows && !hand()) return false;
        return goOn();
    });
    // Hands over the last partial batch: with batchRows 100, 250 rows go as 100, 100 and 50.
    if (taken && goOn() && !rows.empty()) hand();
    return taken && goOn();
}

}  // namespace corvanta
