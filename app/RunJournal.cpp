/*
 * Keeps a journal of collector runs by listening to the list models. While a feature is recorded,
 * its row insertions, cell changes and resets pass through a feed to a writer; RunStarting first
 * stores the lists as they stand, and the last RunEnded hands the recording to a closing thread.
 * Restore goes the other way: a worker reads a session and posts its rows to the lists. The next
 * start of that feature continues the session if the lists were left alone. Recordings and lists
 * are handled on the UI thread, which the worker threads reach through queued calls.
 */
#include "app/RunJournal.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeView>

#include <map>

#include "app/ListModel.h"
#include "app/MessageBox.h"
#include "app/WindowBridge.h"
#include "journal/JournalFeed.h"
#include "journal/JournalWriter.h"
#include "journal/SessionReadBack.h"
#include "platform/StopToken.h"

namespace corvanta {

namespace {

using Row = std::vector<std::string>;

// Rows handed to a list per turn of the event loop while a session is put back: few enough
// turns that 100 000 rows cost a handful of insertions, each short enough to keep the window
// answering in between.
constexpr std::size_t kRestoreBatchRows = 20000;

QString ToQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A name is tried as a line edit first, then as a combo box; a name that is neither reads as empty
// text.
std::string BoxText(const WindowBridge& bridge, std::string_view name) {
    if (const auto* edit = bridge.Control<QLineEdit>(name)) return edit->text().toStdString();
    if (const auto* combo = bridge.Control<QComboBox>(name)) return combo->currentText().toStdString();
    return {};
}

void SetBoxText(const WindowBridge& bridge, std::string_view name, std::string_view text) {
    if (auto* edit = bridge.Control<QLineEdit>(name)) edit->setText(ToQ(text));
    if (auto* combo = bridge.Control<QComboBox>(name)) {
        // An item this version of the window does not have leaves the choice as it is.
        if (const int index = combo->findText(ToQ(text)); index >= 0) combo->setCurrentIndex(index);
    }
}

// A row may hold fewer cells than the list has columns; the missing ones read as empty. A negative
// column becomes a huge index and reads as empty too.
std::string CellOf(const Row& row, int column) {
    return static_cast<std::size_t>(column) < row.size() ? row[static_cast<std::size_t>(column)] : std::string();
}

}  // namespace

// Climbs from the widget to the window and, for each ancestor, asks the nearest tab widget above
// whether that ancestor is one of its pages. A view inside a page is not a page itself, so nothing
// happens until the climb reaches the page. With nested tabs the climb goes on and selects the
// outer page as well.
void ShowTabOf(QWidget* widget) {
    for (QWidget* page = widget; page != nullptr; page = page->parentWidget()) {
        for (QWidget* holder = page->parentWidget(); holder != nullptr; holder = holder->parentWidget()) {
            auto* tabs = qobject_cast<QTabWidget*>(holder);
            if (tabs == nullptr) continue;
            if (tabs->indexOf(page) >= 0) tabs->setCurrentWidget(page);
            break;
        }
    }
}

// Writes the boxes as words separated by spaces, in the form PutSettingsBack reads. For a key k
// with low box 5 and high box 10 plus a ticked flag f, the text is "k=5:10 f". An unticked flag
// leaves no word.
std::string SettingsText(const WindowBridge& bridge, std::span<const CollectorSetting> settings) {
    std::string text;
    for (const CollectorSetting& setting : settings) {
        if (setting.box.empty()) continue;
        std::string piece;
        if (setting.flag) {
            const auto* box = bridge.Control<QCheckBox>(setting.box);
            if (box == nullptr || !box->isChecked()) continue;
            piece = setting.key;
        } else {
            piece = std::string(setting.key) + "=" + BoxText(bridge, setting.box);
            if (!setting.highBox.empty()) piece += ":" + BoxText(bridge, setting.highBox);
        }
        if (!text.empty()) text += ' ';
        text += piece;
    }
    return text;
}

void PutSettingsBack(const WindowBridge& bridge, std::string_view text, std::span<const CollectorSetting> settings) {
    // The keys and values are views into `text`, so nothing is copied. From "k=5:10 f" the map
    // gets k with "5:10" and f with an empty value; a repeated key keeps its last value.
    std::map<std::string_view, std::string_view> values;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(at, end - at);
        const std::size_t equals = word.find('=');
        values[word.substr(0, equals)] =
            equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
        at = end + 1;
    }
    for (const CollectorSetting& setting : settings) {
        if (setting.box.empty()) continue;
        const auto found = values.find(setting.key);
        if (setting.flag) {
            // A missing flag is unticked rather than left alone, because an unticked box is
            // recorded by leaving its word out.
            if (auto* box = bridge.Control<QCheckBox>(setting.box)) box->setChecked(found != values.end());
            continue;
        }
        // A setting the session did not record (an older or hand-made journal) keeps its box.
        if (found == values.end()) continue;
        if (setting.highBox.empty()) {
            SetBoxText(bridge, setting.box, found->second);
        } else if (const std::size_t colon = found->second.find(':'); colon != std::string_view::npos) {
            // A pair is split at its first colon: "5:10" puts 5 in the low box and 10 in the high
            // one. Without a colon both boxes keep their text.
            SetBoxText(bridge, setting.box, found->second.substr(0, colon));
            SetBoxText(bridge, setting.highBox, found->second.substr(colon + 1));
        }
    }
}

// All that belongs to one feature's open session. It is held by pointer so that it can move as a
// whole to the closing thread while the writer and the feed keep valid references.
struct RunJournal::Recording {
    const Collector* feature = nullptr;
    // Declared in this order so the feed goes before its writer, the writer before its journal.
    std::unique_ptr<Journal> journal;
    long long session = 0;
    std::unique_ptr<JournalWriter> writer;
    std::unique_ptr<JournalFeed> feed;
    // Runs of this feature still going on; they share the session, which closes when the count
    // reaches 0.
    int runs = 0;
    // Once true it stays true, and the session is then not ended as clean.
    bool stopped = false;
};

struct RunJournal::Closer {
    std::thread thread;
    // Shared with the thread, because the Closer itself is moved into a vector and a pointer to a
    // member would not survive that.
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

// The reading thread holds a plain pointer to this job, so the thread must be joined before the
// job is destroyed.
struct RunJournal::RestoreJob {
    const Collector* feature = nullptr;
    JournalSession session;
    std::function<void()> done;
    // The task number of each restored result row, in the order of the rows, kept so that a
    // resumed session can store them again.
    std::vector<int> resultTasks;
    std::atomic<bool> stop{false};
    std::thread thread;
};

RunJournal::RunJournal(WindowBridge& bridge, std::filesystem::path path, QObject* parent)
    : QObject(parent), bridge_(bridge), path_(std::move(path)) {
    for (const Collector& feature : Collectors()) {
        for (const std::string_view list : {feature.taskList, feature.resultList}) {
            // Several features, or both roles of one feature, may name the same list. It is
            // connected once, since a second connection would report each change twice.
            if (ListModel* model = bridge_.List(list); model && !connected_.contains(model)) {
                connected_.insert(model);
                Connect(std::string(list), model);
            }
        }
    }
}

RunJournal::~RunJournal() {
    if (restore_) {
        // The flag cuts a long read short, so the join below does not have to wait for the whole
        // session.
        restore_->stop = true;
        if (restore_->thread.joinable()) restore_->thread.join();
        restore_.reset();
    }
    // Runs whose end was never heard of (the window closed under them) end as stopped.
    while (!recordings_.empty()) {
        auto recording = std::move(recordings_.begin()->second);
        recordings_.erase(recordings_.begin());
        recording->stopped = true;
        // Changes the feed still holds must reach the writer before Close shuts it.
        recording->feed->Flush();
        Close(std::move(recording));
    }
    // The closing threads are waited for here, since destroying a std::thread that is still
    // joinable ends the program.
    Settle();
}

// The list name is captured by value, since the slots outlive this call. A model reset is taken to
// mean that the list was emptied.
void RunJournal::Connect(const std::string& list, ListModel* model) {
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this, list](const QModelIndex&, int first, int last) { RowsInserted(list, first, last); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this, list](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                CellsChanged(list, topLeft.row(), bottomRight.row(), topLeft.column(), bottomRight.column());
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this, list] { ListCleared(list); });
}

// Finds the recording by either of its lists; null means that no run is recording into this one.
RunJournal::Recording* RunJournal::RecordingOf(const std::string& list) {
    for (auto& [name, recording] : recordings_) {
        if (recording->feature->taskList == list || recording->feature->resultList == list) return recording.get();
    }
    return nullptr;
}

// A change outside a recording means the lists no longer match the restored session, so the next
// start begins a new session instead of resuming. Rows put in by a restore itself do not count.
void RunJournal::NoteChange(const std::string& list) {
    if (!restored_ || restore_) return;
    if (list == restored_->feature->taskList || list == restored_->feature->resultList) restored_->changed = true;
}

void RunJournal::RowsInserted(const std::string& list, int first, int last) {
    Recording* recording = RecordingOf(list);
    if (recording == nullptr) return NoteChange(list);
    const auto& rows = bridge_.List(list)->Rows();
    for (int row = first; row <= last; ++row)
        recording->feed->RowAppended(list, row, rows[static_cast<std::size_t>(row)]);
}

void RunJournal::CellsChanged(const std::string& list, int top, int bottom, int left, int right) {
    Recording* recording = RecordingOf(list);
    if (recording == nullptr) return NoteChange(list);
    const ListModel& model = *bridge_.List(list);
    const auto& rows = model.Rows();
    // The row count is checked again in case the reported range reaches past the end of the list.
    for (int row = top; row <= bottom && row < model.RowCount(); ++row) {
        const Row& cells = rows[static_cast<std::size_t>(row)];
        if (list != recording->feature->taskList) {
            // Result rows change only when the list is sorted: each is written again whole.
            recording->feed->RowAppended(list, row, cells);
            continue;
        }
        // Task rows are recorded cell by cell; a cell the row does not hold is recorded as empty
        // text.
        for (int column = left; column <= right; ++column)
            recording->feed->CellSet(list, row, column, CellOf(cells, column));
    }
}

void RunJournal::ListCleared(const std::string& list) {
    Recording* recording = RecordingOf(list);
    if (recording == nullptr) return NoteChange(list);
    recording->feed->RowsCleared(list);
}

bool RunJournal::IsRecording(std::string_view feature) const { return recordings_.find(feature) != recordings_.end(); }

// True only while runs go on: a session handed to a closing thread has already left recordings_.
bool RunJournal::RecordingSession(long long session) const {
    for (const auto& [name, recording] : recordings_) {
        if (recording->session == session) return true;
    }
    return false;
}

// Must be called before the run writes anything, and the run must not start when it gives false.
// Each call that gives true needs one RunEnded.
bool RunJournal::RunStarting(const Collector& feature) {
    // The lists are being filled from the journal: a run now would collect half a list.
    if (restore_ && restore_->feature == &feature) return false;
    if (const auto found = recordings_.find(feature.name); found != recordings_.end()) {
        // A further run of the same feature joins the open session, so the lists are not stored
        // again.
        ++found->second->runs;
        return true;
    }
    // What workers wrote before the start belongs in the lists the session begins with.
    bridge_.Flush();
    QWidget* owner = &bridge_.Window();
    std::string error, note;
    std::unique_ptr<Journal> journal = Journal::Open(path_, &error, &note);
    if (!note.empty()) {
        MessageBox::Information(owner,
                                QStringLiteral("采集记录文件已损坏，已改名保留，并新建了采集记录文件。\n") + ToQ(note));
    }
    long long session = 0;
    // Resuming needs the same feature and untouched lists. Features are compared by address here,
    // not by name.
    const bool resumed = journal && restored_ && restored_->feature == &feature && !restored_->changed;
    if (resumed) {
        // If reopening fails, session stays 0 and the start is refused below; no new session is
        // begun in its place.
        if (journal->ReopenSession(restored_->session, &error)) session = restored_->session;
    } else if (journal) {
        session = journal->BeginSession(feature.name, SettingsText(bridge_, feature.settings), feature.taskList,
                                        feature.resultList, &error);
    }
    // 0 stands for no session, whether the journal did not open or the session could not be begun
    // or reopened.
    if (session == 0) {
        MessageBox::Critical(owner, QStringLiteral("无法打开采集记录，本次采集未开始。\n") + ToQ(error));
        return false;
    }

    auto recording = std::make_unique<Recording>();
    recording->feature = &feature;
    recording->journal = std::move(journal);
    recording->session = session;
    recording->runs = 1;
    // A failure is reported through a queued call, so WriteFailed runs on this object's thread and
    // may show a box. The feature name is copied for that later call.
    recording->writer = std::make_unique<JournalWriter>(
        *recording->journal, session, [this, session, name = std::string(feature.name)](const std::string& failure) {
            QMetaObject::invokeMethod(
                this, [this, session, name, failure] { WriteFailed(session, name, failure); }, Qt::QueuedConnection);
        });

    // The session starts as the lists are now, in one transaction: the task rows the user
    // pasted, and the result rows a run that does not clear them goes on after.
    const ListModel& tasks = *bridge_.List(feature.taskList);
    JournalBatch start;
    // Clearing comes first in the batch, so a resumed session has its stored rows replaced by the
    // ones below, not doubled.
    start.clearedLists.emplace_back(feature.taskList);
    for (int row = 0; row < tasks.RowCount(); ++row) {
        start.Put(feature.taskList, row, -1, tasks.Rows()[static_cast<std::size_t>(row)]);
    }
    if (feature.resultList != feature.taskList) {
        start.clearedLists.emplace_back(feature.resultList);
        const ListModel& results = *bridge_.List(feature.resultList);
        const std::vector<int> none;
        const std::vector<int>& resultTasks = resumed ? restored_->resultTasks : none;
        for (int row = 0; row < results.RowCount(); ++row) {
            const auto index = static_cast<std::size_t>(row);
            // Rows beyond the known task numbers get -1. With 3 numbers and 5 rows, rows 0 to 2
            // keep theirs and rows 3 and 4 get -1; in a new session every row gets -1.
            start.Put(feature.resultList, row, index < resultTasks.size() ? resultTasks[index] : -1,
                      results.Rows()[index]);
        }
    }
    // Submitted before the feed exists, so later changes queue up behind this starting state.
    recording->writer->Submit(std::move(start));
    recording->feed = std::make_unique<JournalFeed>(
        *recording->writer, JournalFeed::Lists{std::string(feature.taskList), std::string(feature.resultList),
                                               feature.statusColumn, feature.isFinal});
    // The feed gets the task rows as well, so that it knows the list that later cell changes refer
    // to.
    for (int row = 0; row < tasks.RowCount(); ++row) {
        recording->feed->RowAppended(feature.taskList, row, tasks.Rows()[static_cast<std::size_t>(row)]);
    }
    // Only now, because resultTasks above may refer into it. Any feature's start drops the
    // restored state, so that session can be resumed by a start only once.
    restored_.reset();
    recordings_[std::string(feature.name)] = std::move(recording);
    return true;
}

// The bridge is flushed while the recording is still registered; otherwise the last rows would
// find no recording and be left out of the journal.
void RunJournal::RunEnded(const Collector& feature, bool stopped) {
    // The run's last writes may still wait in the bridge.
    bridge_.Flush();
    const auto found = recordings_.find(feature.name);
    if (found == recordings_.end()) return;
    Recording& recording = *found->second;
    recording.stopped = recording.stopped || stopped;
    // With two runs, the first end takes the count from 2 to 1 and returns; the second takes it to
    // 0 and closes the session.
    if (--recording.runs > 0) return;
    recording.feed->Flush();
    std::unique_ptr<Recording> ended = std::move(found->second);
    recordings_.erase(found);
    Close(std::move(ended));
}

// Threads that have finished are joined first, so they do not pile up over many runs. Their join
// is short, because setting the flag is the last thing they do.
void RunJournal::Close(std::unique_ptr<Recording> recording) {
    std::erase_if(closers_, [](Closer& closer) {
        if (!*closer.done) return false;
        closer.thread.join();
        return true;
    });
    // Closing waits until the writer has committed what is queued: not on the UI thread.
    Closer closer;
    closer.thread = std::thread([recording = std::move(recording), done = closer.done] {
        recording->writer->Close();
        // Asked after Close, when the queued batches have been dealt with and a late failure is
        // known.
        if (!recording->writer->Failed()) {
            std::string error;
            // A session that cannot be ended stays unfinished, which is what a restore looks for.
            recording->journal->EndSession(recording->session, /*clean=*/!recording->stopped, &error);
        }
        // Released by hand before the flag is set, so that a closer seen as done no longer holds
        // the journal open. The order follows the dependencies: feed, writer, journal.
        recording->feed.reset();
        recording->writer.reset();
        recording->journal.reset();
        *done = true;
    });
    closers_.push_back(std::move(closer));
}

// Blocks the caller until every closing thread has ended. Recordings still in progress are not
// touched.
void RunJournal::Settle() {
    for (Closer& closer : closers_) closer.thread.join();
    closers_.clear();
}

void RunJournal::WriteFailed(long long session, const std::string& feature, const std::string& failure) {
    // One message per session: further failures of the same session are dropped here.
    if (!failedSessions_.insert(session).second) return;
    for (auto& [name, recording] : recordings_) {
        // Finds nothing if the session is already with a closing thread, which checks the writer
        // for failure itself.
        if (recording->session == session) recording->stopped = true;
    }
    // The run is stopped before the box opens, since the box waits for the user and collecting
    // would go on behind it.
    if (const Collector* found = FindCollector(feature); found && stop_) stop_(*found);
    MessageBox::Critical(&bridge_.Window(),
                         QStringLiteral("采集记录写入失败，采集已停止；已记录的结果都已保留。\n") + ToQ(failure));
}

std::optional<JournalSession> RunJournal::UnfinishedSession() {
    std::error_code code;
    if (!std::filesystem::exists(path_, code)) return std::nullopt;
    std::string error, note;
    const std::unique_ptr<Journal> journal = Journal::Open(path_, &error, &note);
    if (!note.empty()) {
        MessageBox::Information(&bridge_.Window(),
                                QStringLiteral("采集记录文件已损坏，已改名保留，并新建了采集记录文件。\n") + ToQ(note));
    }
    if (!journal) return std::nullopt;
    const std::vector<JournalSession> sessions = journal->Sessions();
    // Searches from the end of the list and passes over sessions whose feature this program does
    // not know.
    auto last = sessions.rbegin();
    while (last != sessions.rend() && FindCollector(last->feature) == nullptr) ++last;
    // Only this one session is considered. If it was declined or is empty, older ones are not
    // offered in its place.
    if (last == sessions.rend() || last->restoreDeclined || (last->tasks == 0 && last->rows == 0)) {
        return std::nullopt;
    }
    if (!last->clean) return *last;
    const Collector& feature = *FindCollector(last->feature);
    bool unfinished = false;
    // A session that ended cleanly still counts as unfinished if a task has no final status.
    // Returning false must end the reading at that task: with final, open, final, the third row
    // would otherwise set the result back to false.
    journal->ReadRows(last->id, last->taskList, [&](const JournalRow& row) {
        unfinished = !feature.isFinal(CellOf(row.cells, feature.statusColumn));
        return !unfinished;
    });
    if (unfinished) return *last;
    return std::nullopt;
}

void RunJournal::DeclineRestore(const JournalSession& session) {
    // Not worth a message when it cannot be written: the offer simply comes again next time.
    std::string error;
    if (const std::unique_ptr<Journal> journal = Journal::Open(path_, &error))
        journal->DeclineRestore(session.id, &error);
}

// True means that the restore has begun, not that it is complete. `done` runs later from
// RestoreDone, and only if the whole session was read.
bool RunJournal::Restore(const JournalSession& session, std::function<void()> done) {
    QWidget* owner = &bridge_.Window();
    if (restore_) {
        MessageBox::Information(owner, QStringLiteral("正在恢复采集记录，请稍候。"));
        return false;
    }
    const Collector* feature = FindCollector(session.feature);
    if (feature == nullptr) {
        MessageBox::Critical(owner, QStringLiteral("这条采集记录不是本程序的采集功能留下的，无法恢复。"));
        return false;
    }
    if (IsRecording(feature->name)) {
        MessageBox::Information(owner, QStringLiteral("该功能正在采集，请先停止采集再恢复。"));
        return false;
    }

    PutSettingsBack(bridge_, session.settings, feature->settings);
    // The lists are about to be emptied, so an earlier restored session can no longer be resumed.
    restored_.reset();
    restore_ = std::make_unique<RestoreJob>();
    restore_->feature = feature;
    restore_->session = session;
    restore_->done = std::move(done);
    // Writes still queued for these lists would land in the middle of the restored rows.
    bridge_.Flush();
    bridge_.List(feature->taskList)->ClearRows();
    bridge_.List(feature->resultList)->ClearRows();
    if (auto* view = bridge_.Control<QTreeView>(feature->taskList)) ShowTabOf(view);
    // Stays disabled until RestoreDone; RunStarting also refuses this feature while the restore
    // goes on.
    if (auto* start = bridge_.Control<QAbstractButton>(feature->startButton)) start->setEnabled(false);

    // Reading 100 000 rows takes a while: a worker reads, the UI thread only appends.
    restore_->thread = std::thread([this, job = restore_.get(), path = path_] {
        const Collector& lists = *job->feature;
        std::string failure;
        const std::unique_ptr<Journal> journal = Journal::Open(path, &failure);
        const auto post = [this](std::string list, std::vector<Row> rows, std::vector<int> tasks, bool numbered) {
            // The rows travel behind a shared pointer, so the queued call can hand them on without
            // copying them.
            auto batch = std::make_shared<std::tuple<std::string, std::vector<Row>, std::vector<int>>>(
                std::move(list), std::move(rows), std::move(tasks));
            QMetaObject::invokeMethod(
                this,
                [this, batch, numbered] {
                    RestoreBatch(std::get<0>(*batch), std::move(std::get<1>(*batch)), std::move(std::get<2>(*batch)),
                                 numbered);
                },
                Qt::QueuedConnection);
        };
        std::vector<Row> tasks;
        SessionReadBack how;
        how.keeps = lists.skipped;
        how.results = [&](std::vector<Row> rows, std::vector<int> rowTasks) {
            post(std::string(lists.resultList), std::move(rows), std::move(rowTasks), lists.skipped != nullptr);
            return true;
        };
        how.batchRows = kRestoreBatchRows;
        how.stop = &job->stop;
        // Result rows are posted while the reading goes on, whereas the task rows are gathered in
        // `tasks` until it has succeeded.
        const bool complete = journal != nullptr && ReadSessionBack(*journal, job->session, how, tasks);
        // The task list last, in one piece: it is small, and a start pressed before it is
        // complete would find no unfinished task to work on.
        if (complete) {
            // 50 000 tasks go as 0 to 20 000, 20 000 to 40 000 and 40 000 to 50 000; the minimum
            // keeps the last batch within the list.
            for (std::size_t first = 0; first < tasks.size(); first += kRestoreBatchRows) {
                const std::size_t end = std::min(tasks.size(), first + kRestoreBatchRows);
                post(std::string(lists.taskList),
                     std::vector<Row>(std::make_move_iterator(tasks.begin() + static_cast<std::ptrdiff_t>(first)),
                                      std::make_move_iterator(tasks.begin() + static_cast<std::ptrdiff_t>(end))),
                     {}, false);
            }
        }
        // Posted on failure too, since RestoreDone is what joins this thread. Queued calls from
        // one thread to one object keep their order, so it runs after all the batches.
        QMetaObject::invokeMethod(
            this, [this, complete, failure] { RestoreDone(complete, failure); }, Qt::QueuedConnection);
    });
    return true;
}

void RunJournal::RestoreBatch(const std::string& list, std::vector<Row> rows, std::vector<int> tasks, bool numbered) {
    if (!restore_) return;
    // Task numbers are gathered in step with the result rows, so index n belongs to result row n
    // when RunStarting stores them again.
    if (list != restore_->feature->taskList) {
        restore_->resultTasks.insert(restore_->resultTasks.end(), tasks.begin(), tasks.end());
    }
    bridge_.List(list)->AppendRows(std::move(rows), numbered);
}

void RunJournal::RestoreDone(bool complete, const std::string& error) {
    if (!restore_) return;
    // Taken out first, so that the box or `done` below no longer sees a restore in progress.
    std::unique_ptr<RestoreJob> job = std::move(restore_);
    job->thread.join();
    if (auto* start = bridge_.Control<QAbstractButton>(job->feature->startButton)) start->setEnabled(true);
    // The rows read so far stay in the lists, but restored_ stays empty, so the next start records
    // them in a new session.
    if (!complete) {
        MessageBox::Critical(&bridge_.Window(), QStringLiteral("无法读取这条采集记录。\n") + ToQ(error));
        return;
    }
    restored_ = Restored{job->feature, job->session.id, std::move(job->resultTasks), false};
    // Called after restored_ is set, so a run started from it can resume this session.
    if (job->done) job->done();
}

}  // namespace corvanta
