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
    if (!pending_.Empty()) Flush(std::move(pending_));
}

std::unique_ptr<StoreRunJournal> StoreRunJournal::Begin(Journal& journal, std::string_view feature,
                                                        std::string_view list, const Rows& rows,
                                                        std::string_view settings, std::string* error) {
    if (!journal.SetFlushEachCommit(false, error)) return nullptr;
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
    rows.clear();
    journal.ReadRows(last->id, last->taskList, [&](const JournalRow& row) {
        rows.resize(static_cast<std::size_t>(row.row));
        rows.push_back(row.cells);
        return true;
    });
    std::vector<std::optional<std::string>> earlier(rows.size());
    journal.ReadRows(last->id, kEarlierSalesList, [&](const JournalRow& row) {
        if (row.row >= 0 && static_cast<std::size_t>(row.row) < earlier.size() && !row.cells.empty()) {
            earlier[static_cast<std::size_t>(row.row)] = row.cells[0];
        }
        return true;
    });
    if (!journal.SetFlushEachCommit(false, error) || !journal.ReopenSession(last->id, error)) return nullptr;
    auto resumed = std::unique_ptr<StoreRunJournal>(new StoreRunJournal(journal, last->id, last->taskList, true));
    resumed->earlier_ = std::move(earlier);
    if (session != nullptr) *session = *last;
    return resumed;
}

bool StoreRunJournal::Flush(JournalBatch batch) {
    if (!failure_.empty()) return false;
    std::string error;
    if (journal_.Commit(session_, batch, &error)) return true;
    failure_ = "结果日志无法写入: " + error;
    return false;
}

bool StoreRunJournal::Intent(int row, const std::vector<std::string>& cells, std::string_view earlierSales) {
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

}  // namespace corvanta
