#include "app/StoreRuns.h"

#include <QLineEdit>
#include <QTreeView>

#include "app/GuiWindowPort.h"
#include "app/ListModel.h"
#include "app/MessageBox.h"
#include "app/RunJournal.h"
#include "app/WindowBridge.h"
#include "journal/StoreJournal.h"
#include "store/FlashSaleCreation.h"

namespace corvanta {

namespace {

QString ToQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

constexpr std::string_view kDiscountSetting = "discount=";

// What a session records of its settings, as the command line records it: a creation's discount.
std::string SettingsOf(const WindowBridge& bridge, const ShopWriteKind& kind) {
    if (kind.name != kFlashCreateKind.name) return {};
    const auto* box = bridge.Control<QLineEdit>(store::kDiscountBox);
    const std::optional<int> percent = box ? DiscountPercent(box->text().toStdString()) : std::nullopt;
    return percent ? std::string(kDiscountSetting) + std::to_string(*percent) : std::string();
}

}  // namespace

struct StoreRuns::Prepared {
    // Declared in this order so the run goes before its journal.
    std::unique_ptr<Journal> journal;
    std::unique_ptr<StoreRunJournal> run;
    StoreRunJournal::Rows rows;  // the list as the run starts
    std::shared_ptr<std::atomic<bool>> active;
    ~Prepared() {
        run.reset();
        if (active) *active = false;
    }
};

StoreRuns::StoreRuns(WindowBridge& bridge, std::function<std::filesystem::path()> path, QObject* parent)
    : QObject(parent), bridge_(bridge), path_(std::move(path)) {
    for (const ShopWriteKind* kind : {&kFlashCreateKind, &kFlashCancelKind}) {
        ListModel* model = bridge_.List(kind->list);
        if (model == nullptr) continue;
        const std::string_view list = kind->list;
        const auto changed = [this, list] { ListChanged(list); };
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::dataChanged, this, changed);
        connect(model, &QAbstractItemModel::modelReset, this, changed);
    }
}

StoreRuns::~StoreRuns() = default;

void StoreRuns::GoOnAfter(const ShopWriteKind& kind, long long session) {
    // The run's own writes to its rows land first: only a change after them breaks the match.
    restoring_ = true;
    bridge_.Flush();
    restoring_ = false;
    restored_ = Restored{&kind, session, false};
}

void StoreRuns::ListChanged(std::string_view list) {
    // Rows edited, sorted, listed anew or written by a run no longer match the session.
    if (restored_ && !restoring_ && restored_->kind->list == list) restored_->changed = true;
}

bool StoreRuns::Starting(const ShopWriteKind& kind) {
    QWidget* owner = &bridge_.Window();
    if (const auto found = active_.find(kind.name); found != active_.end() && *found->second) {
        // A stopped run still waits for the answer to a write already sent: a second run now
        // could send that row again before its outcome is known.
        MessageBox::Information(
            owner, QStringLiteral("上一次") + ToQ(kind.caption) + QStringLiteral("还在等待店铺的回应，请稍后再试。"));
        return false;
    }
    // What workers wrote before the start belongs in the rows the session begins with.
    bridge_.Flush();
    std::string error, note;
    auto prepared = std::make_unique<Prepared>();
    prepared->journal = Journal::Open(path_(), &error, &note);
    if (!note.empty()) {
        MessageBox::Information(owner,
                                QStringLiteral("采集记录文件已损坏，已改名保留，并新建了采集记录文件。\n") + ToQ(note));
    }
    const bool goOn = restored_ && restored_->kind == &kind && !restored_->changed;
    const long long restoredSession = goOn ? restored_->session : 0;
    restored_.reset();
    if (prepared->journal && goOn) {
        const std::optional<JournalSession> session = prepared->journal->Session(restoredSession);
        if (session) {
            prepared->run = StoreRunJournal::ResumeSession(*prepared->journal, *session, prepared->rows, &error);
        } else {
            error = "恢复的记录已被删除";
        }
    } else if (prepared->journal) {
        prepared->rows = bridge_.List(kind.list)->Rows();
        prepared->run = StoreRunJournal::Begin(*prepared->journal, kind.name, kind.list, prepared->rows,
                                               SettingsOf(bridge_, kind), &error);
    }
    if (!prepared->run) {
        MessageBox::Critical(owner, QStringLiteral("无法写入秒杀记录，本次") + ToQ(kind.caption) +
                                        QStringLiteral("未开始，没有向店铺发送任何请求。\n") + ToQ(error));
        return false;
    }
    auto& active = active_[kind.name];
    if (!active) active = std::make_shared<std::atomic<bool>>(false);
    *active = true;
    prepared->active = active;
    prepared_[kind.name] = std::move(prepared);
    return true;
}

WorkerRoutine StoreRuns::Routine(const ShopWriteKind& kind, ShopWriteRoutine writer) {
    std::shared_ptr<Prepared> prepared;
    if (const auto found = prepared_.find(kind.name); found != prepared_.end()) {
        prepared = std::move(found->second);
        prepared_.erase(found);
    }
    // The worker ends before this object goes (the window joins its runs first).
    return [this, &bridge = bridge_, &kind, prepared, writer = std::move(writer)](WindowPort& window) {
        if (!prepared) return writer(window, nullptr);
        const StopToken stop = CurrentStopToken();
        // Outcomes that arrive after a stop still reach their rows: they say what the shop holds.
        StoreRunLog log(std::make_unique<GuiWindowPort>(bridge, StopToken()), kind.list, kind.statusColumn,
                        prepared->run.get(), stop, prepared->rows);
        writer(window, &log);
        std::string error;
        if (!log.End(stop.StopRequested(), &error)) {
            window.Notify("秒杀记录写入失败，已停止，之后的行没有发送。\n" + error);
        } else if (log.LeftUnknown()) {
            const long long session = prepared->run->SessionId();
            QMetaObject::invokeMethod(this, [this, &kind, session] { GoOnAfter(kind, session); }, Qt::QueuedConnection);
        }
        prepared->run.reset();
        prepared->journal.reset();
        *prepared->active = false;
    };
}

std::optional<JournalSession> StoreRuns::Unfinished(const ShopWriteKind& kind) {
    const std::filesystem::path path = path_();
    std::error_code code;
    if (!std::filesystem::exists(path, code)) return std::nullopt;
    std::string error, note;
    const std::unique_ptr<Journal> journal = Journal::Open(path, &error, &note);
    if (!note.empty()) {
        MessageBox::Information(&bridge_.Window(),
                                QStringLiteral("采集记录文件已损坏，已改名保留，并新建了采集记录文件。\n") + ToQ(note));
    }
    if (!journal) return std::nullopt;
    std::optional<JournalSession> session = StoreRunJournal::Unfinished(*journal, kind.name);
    if (!session || session->restoreDeclined || session->tasks == 0) return std::nullopt;
    return session;
}

void StoreRuns::DeclineRestore(const JournalSession& session) {
    // Not worth a message when it cannot be written: the offer simply comes again next time.
    std::string error;
    if (const std::unique_ptr<Journal> journal = Journal::Open(path_(), &error))
        journal->DeclineRestore(session.id, &error);
}

bool StoreRuns::Restore(const ShopWriteKind& kind, const JournalSession& session) {
    QWidget* owner = &bridge_.Window();
    if (const auto found = active_.find(kind.name); found != active_.end() && *found->second) {
        MessageBox::Information(owner, ToQ(kind.caption) + QStringLiteral("正在运行，请先停止再恢复。"));
        return false;
    }
    std::string error;
    const std::unique_ptr<Journal> journal = Journal::Open(path_(), &error);
    if (!journal) {
        MessageBox::Critical(owner, QStringLiteral("无法读取这条秒杀记录。\n") + ToQ(error));
        return false;
    }
    // A shop's products or running sales: few enough rows to read on the UI thread.
    StoreRunJournal::Rows rows = StoreRunJournal::RowsOf(*journal, session);
    for (auto& cells : rows) cells.resize(static_cast<std::size_t>(kind.columns));
    ListModel* list = bridge_.List(kind.list);
    restoring_ = true;
    bridge_.Flush();
    list->ClearRows();
    list->AppendRows(std::move(rows), /*numbered=*/false);
    restoring_ = false;
    if (session.settings.starts_with(kDiscountSetting)) {
        if (auto* box = bridge_.Control<QLineEdit>(store::kDiscountBox))
            box->setText(ToQ(std::string_view(session.settings).substr(kDiscountSetting.size())));
    }
    if (auto* view = bridge_.Control<QTreeView>(kind.list)) {
        ShowTabOf(view);
        view->clearSelection();
    }
    restored_ = Restored{&kind, session.id, false};
    return true;
}

}  // namespace corvanta
