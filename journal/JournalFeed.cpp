/*
 * Folds single list changes into one pending batch. Changed task rows are kept in memory with a
 * dirty mark and join the batch only in Flush, while result rows go into it as they arrive, tagged
 * with the current task. A write to the task list after result rows, a final status or a full
 * batch sends everything to the writer.
 */
#include "journal/JournalFeed.h"

namespace corvanta {

JournalFeed::JournalFeed(JournalWriter& writer, Lists lists, std::size_t maxPendingRows)
    : writer_(writer), lists_(std::move(lists)), maxPendingRows_(maxPendingRows) {}

void JournalFeed::RowAppended(std::string_view list, int row, const std::vector<std::string>& cells) {
    if (row < 0) return;
    if (list == lists_.taskList) {
        const auto index = static_cast<std::size_t>(row);
        // Rows may arrive with gaps: row 3 first makes four entries, and 0 to 2 stay empty and not
        // dirty, so Flush does not write them.
        if (tasks_.size() <= index) {
            tasks_.resize(index + 1);
            dirty_.resize(index + 1, false);
        }
        tasks_[index] = cells;
        dirty_[index] = true;
    } else if (list == lists_.resultList) {
        // When both lists have one name the branch above takes the row, so the counter below stays
        // 0.
        pending_.Put(lists_.resultList, row, currentTask_, cells);
        if (++pendingResults_ >= maxPendingRows_) Flush();
    }
}

void JournalFeed::CellSet(std::string_view list, int row, int column, const std::string& text) {
    if (list != lists_.taskList || row < 0 || column < 0) return;
    const auto index = static_cast<std::size_t>(row);
    if (index >= tasks_.size()) {
        tasks_.resize(index + 1);
        dirty_.resize(index + 1, false);
    }
    std::vector<std::string>& cells = tasks_[index];
    if (cells.size() <= static_cast<std::size_t>(column)) cells.resize(static_cast<std::size_t>(column) + 1);
    cells[static_cast<std::size_t>(column)] = text;
    // Marked before the flush below, so the page's rows and this new cell land in the same
    // transaction.
    dirty_[index] = true;
    // The task list written after a page's rows: that page is complete.
    if (pendingResults_ > 0) Flush();
    if (column != lists_.statusColumn) return;
    if (lists_.isFinal && lists_.isFinal(text)) {
        Flush();
    } else {
        // Result rows that follow are credited to this row until another one gets a non-final
        // status.
        currentTask_ = row;
    }
}

void JournalFeed::RowsCleared(std::string_view list) {
    if (list == lists_.taskList) {
        tasks_.clear();
        dirty_.clear();
        currentTask_ = -1;
    }
    if (list != lists_.taskList && list != lists_.resultList) return;
    // Rows of that list still pending are gone with it.
    for (std::size_t index = 0; index < pending_.lists.size(); ++index) {
        if (pending_.lists[index] != list) continue;
        // Only the writes go; the list's name stays, since other writes refer to lists by index.
        std::erase_if(pending_.writes, [&](const JournalBatch::Write& write) { return write.list == index; });
    }
    if (list == lists_.resultList) pendingResults_ = 0;
    // Cleared lists are applied before a batch's writes, so rows put after this call survive.
    pending_.clearedLists.emplace_back(list);
}

void JournalFeed::Flush() {
    for (std::size_t index = 0; index < tasks_.size(); ++index) {
        if (!dirty_[index]) continue;
        pending_.Put(lists_.taskList, static_cast<int>(index), -1, tasks_[index]);
        dirty_[index] = false;
    }
    if (pending_.Empty()) return;
    writer_.Submit(std::move(pending_));
    pending_ = {};
    pendingResults_ = 0;
}

void JournalFeed::Observe(const MemoryWindow::Change& change) {
    using Kind = MemoryWindow::Change::Kind;
    switch (change.kind) {
        case Kind::RowAppended:
            RowAppended(change.control, change.row, change.cells);
            break;
        case Kind::CellSet:
            CellSet(change.control, change.row, change.column, change.text);
            break;
        case Kind::RowsCleared:
            RowsCleared(change.control);
            break;
        default:
            break;
    }
}

}  // namespace corvanta
