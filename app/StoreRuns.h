#pragma once
// The window's side of shop writes in the results journal: every run of "商品秒杀" and "取消秒杀"
// is a session of its own (journal/StoreJournal.h), begun on the UI thread before anything is
// sent, so a journal that cannot be written costs no write to the shop. A session that a kill or
// a stop left unfinished can be put back into its list; the next run of that feature then goes
// on in it: the worker skips the rows already done and asks the console about the rows left
// unknown before anything is sent again.
#include <QObject>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "app/FeatureHandlers.h"
#include "journal/Journal.h"
#include "store/ShopWritePlan.h"

namespace corvanta {

class WindowBridge;

class StoreRuns : public QObject {
public:
    // `path` names the journal at each use (demo mode sets another one after the start).
    StoreRuns(WindowBridge& bridge, std::function<std::filesystem::path()> path, QObject* parent = nullptr);
    ~StoreRuns() override;

    // The start hook of the feature's button, on the UI thread: begins the run's session, or goes
    // on with the restored one. False, with one message, when the journal cannot take it or the
    // feature's last run still waits for an answer: nothing is sent then.
    bool Starting(const ShopWriteKind& kind);
    // The worker of the run that Starting prepared; it ends the session when `writer` returns.
    WorkerRoutine Routine(const ShopWriteKind& kind, ShopWriteRoutine writer);

    // The newest session of the feature that did not end cleanly, unless the user declined it.
    std::optional<JournalSession> Unfinished(const ShopWriteKind& kind);
    // "No" to the offer to restore: not offered again.
    void DeclineRestore(const JournalSession& session);
    // Puts the session's rows back into the feature's list with their states (a creation's
    // discount back into its box) and shows its page; the next run goes on in that session
    // unless the list changes first. False, with a message, when it cannot be read.
    bool Restore(const ShopWriteKind& kind, const JournalSession& session);

private:
    struct Prepared;
    struct Restored {
        const ShopWriteKind* kind = nullptr;
        long long session = 0;
        bool changed = false;
    };
    void ListChanged(std::string_view list);
    // A run that ended with rows whose outcome is unknown: the next click over the same rows goes
    // on in its session, so those rows are asked about before anything is sent again.
    void GoOnAfter(const ShopWriteKind& kind, long long session);

    WindowBridge& bridge_;
    std::function<std::filesystem::path()> path_;
    std::map<std::string_view, std::unique_ptr<Prepared>> prepared_;  // by feature, start hook to routine
    // By feature: a run that has not yet returned (a stopped one still awaits its write).
    std::map<std::string_view, std::shared_ptr<std::atomic<bool>>> active_;
    std::optional<Restored> restored_;
    bool restoring_ = false;
};

}  // namespace corvanta
