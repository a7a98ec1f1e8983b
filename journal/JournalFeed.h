#pragma once
// Turns what a feature writes into its lists into journal transactions. It keeps a copy of the
// task rows (one per input, small) so every commit carries a task row whole: its key and every
// cell. A transaction ends where a page ends: when the task list is written to after result
// rows came (a collector writes its counters after each page's rows), and when a task's status
// reaches a final text. Result rows remember the task row that was being collected.
//
// Any window port can feed it: the command line's MemoryWindow through Observe(change), the
// desktop window through the four calls below from wherever its lists change. Calls must come
// in the order the changes landed and from one thread at a time (a window's lock, or the UI
// thread).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/JournalWriter.h"
#include "platform/MemoryWindow.h"

namespace corvanta {

class JournalFeed {
public:
    struct Lists {
        std::string taskList;
        std::string resultList;  // may equal taskList (share links, product analysis)
        int statusColumn = 0;
        // Whether a status text ends the task ("采集完成", "采集失败: ...").
        std::function<bool(std::string_view status)> isFinal;
    };
    JournalFeed(JournalWriter& writer, Lists lists, std::size_t maxPendingRows = 5000);

    void RowAppended(std::string_view list, int row, const std::vector<std::string>& cells);
    void CellSet(std::string_view list, int row, int column, const std::string& text);
    void RowsCleared(std::string_view list);
    // Commits whatever is pending (the end of a run or a stop).
    void Flush();

    // The MemoryWindow's form of the four calls; other changes are ignored.
    void Observe(const MemoryWindow::Change& change);

private:
    JournalWriter& writer_;
    Lists lists_;
    std::size_t maxPendingRows_;
    std::vector<std::vector<std::string>> tasks_;
    std::vector<bool> dirty_;
    JournalBatch pending_;
    std::size_t pendingResults_ = 0;
    int currentTask_ = -1;
};

}  // namespace corvanta
