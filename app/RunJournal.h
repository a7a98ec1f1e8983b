#pragma once
// The window's side of the results journal: every collector run is a session, fed from the
// lists as the worker's writes land in them on the UI thread and committed by a JournalWriter
// on a thread of its own, so the UI thread never waits for the disk. A past session can be put
// back into the window (read on a worker, handed to the lists in large batches) and the next
// run of that feature goes on in the same session.
#include <QObject>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "collect/Collectors.h"
#include "journal/Journal.h"

class QWidget;

namespace corvanta {

class JournalFeed;
class JournalWriter;
class ListModel;
class WindowBridge;

// A collector's settings as its boxes hold them, and put back from a session's text; a setting
// with no box on the tab is neither recorded nor put back.
std::string SettingsText(const WindowBridge& bridge, std::span<const CollectorSetting> settings);
void PutSettingsBack(const WindowBridge& bridge, std::string_view text, std::span<const CollectorSetting> settings);

// Shows the tab (and the tab within a tab) that holds `widget`.
void ShowTabOf(QWidget* widget);

class RunJournal : public QObject {
    Q_OBJECT
public:
    RunJournal(WindowBridge& bridge, std::filesystem::path path, QObject* parent = nullptr);
    ~RunJournal() override;

    const std::filesystem::path& Path() const { return path_; }
    // Another journal for the runs to come (demo mode keeps its made-up runs apart).
    void SetPath(std::filesystem::path path) { path_ = std::move(path); }
    // Where the UI stops a feature's runs when its journal fails.
    void SetStopper(std::function<void(const Collector&)> stop) { stop_ = std::move(stop); }

    // The WorkerTask hooks of a feature's start button.
    bool RunStarting(const Collector& feature);
    void RunEnded(const Collector& feature, bool stopped);
    bool IsRecording(std::string_view feature) const;
    bool RecordingSession(long long session) const;

    // The last collector session, when it ended without a clean close or left tasks unfinished
    // and the user has not declined to restore it.
    std::optional<JournalSession> UnfinishedSession();
    // "No" to the offer to restore: the session stays in the history and is not offered again.
    void DeclineRestore(const JournalSession& session);
    // Puts a session's lists back, on its tab; `done` runs on the UI thread once every row is in
    // (not when the restore was refused or the window closes first). False with a message when
    // it cannot start.
    // The session as listed (Sessions, UnfinishedSession): nothing is read on the UI thread.
    bool Restore(const JournalSession& session, std::function<void()> done = {});
    bool Restoring() const { return restore_ != nullptr; }

    // Waits until every ended run's session is closed in the journal (tests, closing).
    void Settle();

private:
    struct Recording;
    struct Closer;
    struct RestoreJob;
    void Connect(const std::string& list, ListModel* model);
    void RowsInserted(const std::string& list, int first, int last);
    void CellsChanged(const std::string& list, int top, int bottom, int left, int right);
    void ListCleared(const std::string& list);
    void NoteChange(const std::string& list);
    Recording* RecordingOf(const std::string& list);
    void WriteFailed(long long session, const std::string& feature, const std::string& failure);
    void Close(std::unique_ptr<Recording> recording);
    void RestoreBatch(const std::string& list, std::vector<std::vector<std::string>> rows, std::vector<int> tasks,
                      bool numbered);
    void RestoreDone(bool complete, const std::string& error);

    WindowBridge& bridge_;
    std::filesystem::path path_;
    std::function<void(const Collector&)> stop_;
    std::map<std::string, std::unique_ptr<Recording>, std::less<>> recordings_;  // by feature
    std::set<const ListModel*> connected_;
    std::vector<Closer> closers_;
    std::set<long long> failedSessions_;

    // The session last put back, while its lists stay as restored: the next run goes on in it.
    struct Restored {
        const Collector* feature = nullptr;
        long long session = 0;
        std::vector<int> resultTasks;  // the task row of each result row
        bool changed = false;
    };
    std::optional<Restored> restored_;
    std::unique_ptr<RestoreJob> restore_;
};

}  // namespace corvanta
