/*
 * Keeps a run's rows on record around each request, so that a run cut short can be taken up again.
 * Begin writes all rows; Resume reads them back from the newest session of the feature if that one
 * is unfinished. For each row Intent commits before the request, while Outcome only waits in
 * pending_ until the next Intent, End or the destructor writes it. StoreRunLog sits on top, works
 * with or without a journal, and tracks the rows whose outcome is unknown, which help decide
 * whether the run ends as clean.
 */
#include "journal/StoreJournal.h"

#include "platform/Utf8Path.h"

namespace corvanta {

namespace {

// The sales a creation's product already ran, by row, beside the run's own list.
constexpr std::string_view kEarlierSalesList = "earlier_sales";

}  // namespace

StoreRunJournal::StoreRunJournal(Journal& journal, long long session, std::string list, bool resumed)
    : journal_(journal), session_(session), list_(std::move(list)), resumed_(resumed) {}

StoreRunJournal::~StoreRunJournal() {
    // Covers a run dropped without End: the last outcomes are still written, but the session is
    // not marked ended and can be resumed.
    if (!pending_.Empty()) Flush(std::move(pending_));
}

std::unique_ptr<StoreRunJournal> StoreRunJournal::Begin(Journal& journal, std::string_view feature,
                                                        std::string_view list, const Rows& rows,
                                                        std::string_view settings, std::string* error) {
    // Intent commits before each request, and waiting for the disk each time would slow every row.
    if (!journal.SetFlushEachCommit(false, error)) return nullptr;
    // The one list serves as both task and result list, so its rows are put with task -1.
    const long long session = journal.BeginSession(feature, settings, list, list, error);
    if (session == 0) return nullptr;
    JournalBatch batch;
    for (std::size_t row = 0; row < rows.size(); ++row) batch.Put(list, static_cast<int>(row), -1, rows[row]);
    if (!journal.Commit(session, batch, error)) {
        // A session without its rows could only mislead a later resume.
        std::string ignored;
        journal.DeleteSession(session, &ignored);
        return nullptr;
    }
    return std::unique_ptr<StoreRunJournal>(new StoreRunJournal(journal, session, std::string(list), false));
}

std::optional<JournalSession> StoreRunJournal::Unfinished(Journal& journal, std::string_view feature) {
    std::optional<JournalSession> found;
    for (JournalSession& session : journal.Sessions()) {
        // Sessions come oldest first, so the last match is the newest. An unfinished run followed
        // by a clean one of the same feature is therefore not offered.
        if (session.feature == feature) found = std::move(session);
    }
    if (found && found->clean) return std::nullopt;
    return found;
}

std::unique_ptr<StoreRunJournal> StoreRunJournal::Resume(Journal& journal, std::string_view feature, Rows& rows,
                                                         JournalSession* session, std::string* error) {
    const std::optional<JournalSession> last = Unfinished(journal, feature);
    if (!last) {
        *error = "no unfinished run of " + std::string(feature) + " in " + Utf8FromPath(journal.Path());
        return nullptr;
    }
    auto resumed = ResumeSession(journal, *last, rows, error);
    // The caller gets the session as it was before reopening, and only on success.
    if (resumed && session != nullptr) *session = *last;
    return resumed;
}

StoreRunJournal::Rows StoreRunJournal::ReadSessionRows(Journal& journal, const JournalSession& session,
                                                       std::vector<std::optional<std::string>>* earlier) {
    Rows rows;
    journal.ReadRows(session.id, session.taskList, [&](const JournalRow& row) {
        rows.resize(static_cast<std::size_t>(row.row));
        rows.push_back(row.cells);
        return true;
    });
    if (earlier == nullptr) return rows;
    // nullopt means nothing was recorded for the row, as distinct from a recorded empty text.
    earlier->assign(rows.size(), std::nullopt);
    journal.ReadRows(session.id, kEarlierSalesList, [&](const JournalRow& row) {
        if (row.row >= 0 && static_cast<std::size_t>(row.row) < earlier->size() && !row.cells.empty()) {
            (*earlier)[static_cast<std::size_t>(row.row)] = row.cells[0];
        }
        return true;
    });
    return rows;
}

StoreRunJournal::Rows StoreRunJournal::RowsOf(Journal& journal, const JournalSession& session) {
    return ReadSessionRows(journal, session, nullptr);
}

std::unique_ptr<StoreRunJournal> StoreRunJournal::ResumeSession(Journal& journal, const JournalSession& session,
                                                                Rows& rows, std::string* error) {
    std::vector<std::optional<std::string>> earlier;
    rows = ReadSessionRows(journal, session, &earlier);
    // Reopening comes last, so a failure before it leaves the session's state as it was.
    if (!journal.SetFlushEachCommit(false, error) || !journal.ReopenSession(session.id, error)) return nullptr;
    auto resumed = std::unique_ptr<StoreRunJournal>(new StoreRunJournal(journal, session.id, session.taskList, true));
    resumed->earlier_ = std::move(earlier);
    return resumed;
}

bool StoreRunJournal::Flush(JournalBatch batch) {
    // The first failure is final: later batches are refused without another try. The prefix below
    // keeps failure_ non-empty even when the journal gives no error text.
    if (!failure_.empty()) return false;
    std::string error;
    if (journal_.Commit(session_, batch, &error)) return true;
    failure_ = "结果日志无法写入: " + error;
    return false;
}

bool StoreRunJournal::Intent(int row, const std::vector<std::string>& cells, std::string_view earlierSales) {
    // Earlier outcomes travel with this intent, so a row costs one commit. After Intent(0),
    // Outcome(0), Intent(1), the second commit holds row 0's outcome and row 1's intent; a kill
    // before it leaves row 0 as its intent wrote it.
    JournalBatch batch = std::move(pending_);
    pending_ = {};
    batch.Put(list_, row, -1, cells);
    batch.Put(kEarlierSalesList, row, -1, {std::string(earlierSales)});
    if (row >= 0 && static_cast<std::size_t>(row) < earlier_.size()) earlier_[static_cast<std::size_t>(row)].reset();
    // On disk before the request goes out: a kill after this leaves the row unknown.
    return Flush(std::move(batch));
}

void StoreRunJournal::Outcome(int row, const std::vector<std::string>& cells) { pending_.Put(list_, row, -1, cells); }

std::optional<std::string> StoreRunJournal::EarlierSales(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= earlier_.size()) return std::nullopt;
    return earlier_[static_cast<std::size_t>(row)];
}

bool StoreRunJournal::End(bool clean, std::string* error) {
    // Outcomes of the last rows have no later Intent to carry them.
    if (!pending_.Empty()) {
        JournalBatch batch = std::move(pending_);
        pending_ = {};
        Flush(std::move(batch));
    }
    if (!failure_.empty()) {
        *error = failure_;
        return false;
    }
    return journal_.EndSession(session_, clean, error);
}

StoreRunLog::StoreRunLog(std::unique_ptr<WindowPort> afterStop, std::string_view list, int statusColumn,
                         StoreRunJournal* journal, StopToken stop, const StoreRunJournal::Rows& rows)
    : afterStop_(std::move(afterStop)),
      list_(list),
      statusColumn_(statusColumn),
      journal_(journal),
      stop_(std::move(stop)) {
    const auto column = static_cast<std::size_t>(statusColumn_);
    // Rows still unknown from before count against a clean end until Outcome gives them another
    // status.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (column < rows[row].size() && rows[row][column].starts_with(kOutcomeUnknown))
            unknown_.insert(static_cast<int>(row));
    }
}

bool StoreRunLog::Intent(int row, const std::vector<std::string>& cells, std::string_view earlierSales) {
    // Journal first: if it refuses, the row is not marked unknown, and false tells the caller
    // before the request goes out.
    if (journal_ != nullptr && !journal_->Intent(row, cells, earlierSales)) return false;
    unknown_.insert(row);
    return true;
}

void StoreRunLog::Outcome(int row, const std::vector<std::string>& cells) {
    const auto column = static_cast<std::size_t>(statusColumn_);
    const std::string status = column < cells.size() ? cells[column] : std::string();
    // The run's own port no longer writes: the row still says what the console did.
    if (stop_.StopRequested() && afterStop_) afterStop_->SetCell(list_, row, statusColumn_, status);
    if (status.starts_with(kOutcomeUnknown)) {
        unknown_.insert(row);
    } else {
        unknown_.erase(row);
    }
    if (journal_ != nullptr) journal_->Outcome(row, cells);
}

std::optional<std::string> StoreRunLog::EarlierSales(int row) const {
    return journal_ == nullptr ? std::nullopt : journal_->EarlierSales(row);
}

bool StoreRunLog::End(bool stopped, std::string* error) {
    if (journal_ == nullptr) return true;
    // One unknown row is enough to leave the session not clean: ten rows finished with one unknown
    // pass false here, so Unfinished still finds the run.
    return journal_->End(/*clean=*/!stopped && unknown_.empty() && journal_->Failure().empty(), error);
}

}  // namespace corvanta
