#pragma once
// Shop writes in the results journal: a session per store run (flash-sale creation or
// cancellation) whose list holds every row of the run. Before a row's write request its row is
// committed with the status "结果未知" (and, for a creation, the sales its product already ran);
// its outcome replaces it afterwards, committed with the next row's intent or at the end, so a
// run pays one commit per write. A run killed in the middle leaves the rows it was sending
// unknown, and the run that goes on (Resume) asks the console about them first.
//
// The commits do not wait for the disk (Journal::SetFlushEachCommit): waiting would cost a
// third of a creation's time, and a kill, a crash or a closed window still finds every commit.
// After a power cut the last intents may be missing; those rows then read as not sent, and
// sending them again meets the console's own refusal (one running sale per product, a
// cancelled sale cannot be cancelled twice).
//
// Used by the thread that runs the store worker; the journal connection is the caller's.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "journal/Journal.h"
#include "platform/StopToken.h"
#include "platform/WindowPort.h"
#include "store/StoreWriteLog.h"

namespace corvanta {

class StoreRunJournal final : public StoreWriteLog {
public:
    using Rows = std::vector<std::vector<std::string>>;

    // A new session of `feature` ("flash-create", "flash-cancel") over `list` with its rows as
    // they are. Null, with *error, when the journal cannot take it: the run must not start.
    static std::unique_ptr<StoreRunJournal> Begin(Journal& journal, std::string_view feature, std::string_view list,
                                                  const Rows& rows, std::string_view settings, std::string* error);
    // Goes on with the newest session of `feature` that did not end cleanly: `rows` receives its
    // rows as journaled (rows whose outcome never came read "结果未知"). Null, with *error, when
    // there is none or the journal cannot take it.
    static std::unique_ptr<StoreRunJournal> Resume(Journal& journal, std::string_view feature, Rows& rows,
                                                   JournalSession* session, std::string* error);
    // Goes on with that session (one that Unfinished named), as Resume does.
    static std::unique_ptr<StoreRunJournal> ResumeSession(Journal& journal, const JournalSession& session, Rows& rows,
                                                          std::string* error);
    // A session's rows as journaled, without going on with it (to show them).
    static Rows RowsOf(Journal& journal, const JournalSession& session);
    // The newest session of `feature` that did not end cleanly (for an offer to restore it).
    static std::optional<JournalSession> Unfinished(Journal& journal, std::string_view feature);

    ~StoreRunJournal() override;  // commits what is pending; the session stays unfinished
    StoreRunJournal(const StoreRunJournal&) = delete;
    StoreRunJournal& operator=(const StoreRunJournal&) = delete;

    bool Intent(int row, const std::vector<std::string>& cells, std::string_view earlierSales) override;
    void Outcome(int row, const std::vector<std::string>& cells) override;
    bool Resumed() const override { return resumed_; }
    std::optional<std::string> EarlierSales(int row) const override;

    // Commits what is pending and ends the session (clean: the run went to its end).
    bool End(bool clean, std::string* error);
    long long SessionId() const { return session_; }
    // The first failure to write, empty while none happened.
    const std::string& Failure() const { return failure_; }

private:
    StoreRunJournal(Journal& journal, long long session, std::string list, bool resumed);
    bool Flush(JournalBatch batch);
    static Rows ReadSessionRows(Journal& journal, const JournalSession& session,
                                std::vector<std::optional<std::string>>* earlier);

    Journal& journal_;
    long long session_;
    std::string list_;
    bool resumed_;
    JournalBatch pending_;
    std::vector<std::optional<std::string>> earlier_;  // by row, from the resumed session
    std::string failure_;
};

// A store run's record of its shop writes, for the window and the command line alike: the
// journal's (when there is one), and the list's status cells for outcomes that arrive after a
// stop (a write already on the wire is awaited), written through `afterStop`, a port that the
// run's stop does not silence. It knows which rows are left unknown, so the run can end its
// session without reading the window again.
class StoreRunLog final : public StoreWriteLog {
public:
    // `rows`: the list as the run starts (or as the journal gave it back to a resumed run).
    StoreRunLog(std::unique_ptr<WindowPort> afterStop, std::string_view list, int statusColumn,
                StoreRunJournal* journal, StopToken stop, const StoreRunJournal::Rows& rows);

    bool Intent(int row, const std::vector<std::string>& cells, std::string_view earlierSales) override;
    void Outcome(int row, const std::vector<std::string>& cells) override;
    bool Resumed() const override { return journal_ != nullptr && journal_->Resumed(); }
    std::optional<std::string> EarlierSales(int row) const override;

    // Whether some row's outcome is not known (a later run must ask the console first).
    bool LeftUnknown() const { return !unknown_.empty(); }
    // Ends the journal's session, clean when the run went to its end (not `stopped`), every
    // write was recorded and no outcome is left unknown. False, with *error, when the journal
    // failed on the way; true without a journal.
    bool End(bool stopped, std::string* error);

private:
    std::unique_ptr<WindowPort> afterStop_;
    std::string list_;
    int statusColumn_;
    StoreRunJournal* journal_;
    StopToken stop_;
    std::set<int> unknown_;
};

}  // namespace corvanta
