/*
 * Builds the main window and ties its buttons, lists and token box to the features behind them. A
 * click either starts a WorkerTask, which reaches the window through the bridge, or runs a short
 * routine directly on the UI thread. The lists, tasks and token box are found by object name. Run
 * hooks around the tasks record collector runs in journal_ and shop writes through storeRuns_, and
 * OfferRestore later offers unfinished ones. Closing stops the tasks first and then writes out the
 * token.
 */
#include "app/MainWindow.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <utility>

#include "app/ControlSizing.h"
#include "app/CsvExport.h"
#include "app/GuiWindowPort.h"
#include "app/HistoryDialog.h"
#include "app/ListModel.h"
#include "app/ListSort.h"
#include "app/MessageBox.h"
#include "app/NamedControl.h"
#include "app/RunJournal.h"
#include "app/SecretSaver.h"
#include "app/StoreRuns.h"
#include "app/WindowBridge.h"
#include "collect/ListColumns.h"
#include "collect/MainWindowControls.h"
#include "collect/ProductAnalysisControls.h"
#include "collect/SelectionPoolControls.h"
#include "collect/ShareLinkControls.h"
#include "collect/TaskListPaste.h"
#include "collect/WholeShopControls.h"
#include "net/WebDeviceCookie.h"
#include "platform/ControlNames.h"
#include "secrets/SecretStore.h"
#include "store/ShopWritePlan.h"
#include "store/StoreControls.h"
#include "ui_MainWindow.h"

namespace corvanta {

namespace {
// How long typing in the token box may pause before the token is saved.
constexpr int kTokenSavePauseMs = 800;

// The reveal button's picture shows the box's state: an eye, struck through while masked.
QIcon EyeIcon(const QColor& color, bool struckThrough) {
    // The coordinates below refer to this 32 by 32 canvas.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2.5));
    QPainterPath lids;
    lids.moveTo(3, 16);
    // Two curves share the corners (3, 16) and (29, 16). The control points lie beyond the curves:
    // with y = 3 the upper lid peaks at (16 + 2 * 3 + 16) / 4 = 9.5, and the lower one reaches
    // 22.5.
    lids.quadTo(16, 3, 29, 16);
    lids.quadTo(16, 29, 3, 16);
    painter.drawPath(lids);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(16, 16), 4.5, 4.5);
    if (struckThrough) painter.drawLine(QPointF(5, 27), QPointF(27, 5));
    return QIcon(pixmap);
}

QAbstractButton* Button(const QWidget& window, std::string_view name) {
    return NamedControl<QAbstractButton>(window, name, ControlKind::Button);
}

QLineEdit* TokenBox(const QWidget& window) {
    return NamedControl<QLineEdit>(window, selection_pool::kToken, ControlKind::EditBox);
}
}  // namespace

MainWindow::MainWindow(SecretStore& secrets, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::MainWindow>()), secrets_(secrets) {
    ui_->setupUi(this);
    // The line under the tabs where a task says how it ended ("创建完成：成功 115，失败 5").
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    ui_->布局_主窗口->addWidget(status);
    move(50, 50);
    // The order of the steps from here on matters: SetUpLists registers its models with the
    // bridge, the journal and the shop runs are built on the bridge, and SetUpButtons puts hooks
    // on journal_.
    bridge_ = new WindowBridge(*this);
    saver_ = std::make_unique<SecretSaver>(secrets_);
    SetUpLists();
    journal_ = std::make_unique<RunJournal>(*bridge_, corvanta::Journal::DefaultPath());
    // The path is asked of journal_ whenever it is needed, so journal_ must outlive storeRuns_.
    storeRuns_ = std::make_unique<StoreRuns>(*bridge_, [this] { return journal_->Path(); });
    SetUpTokenBox();
    SetUpButtons();
    FitButtonsToCaptions(*this);

    // savedToken_ is set before the box, so the change notice from setText ends in a SaveToken
    // that finds nothing new to write.
    savedToken_ = secrets_.Read(SecretStore::kToken).value_or("");
    TokenBox(*this)->setText(QString::fromStdString(savedToken_));
    TokenBox(*this)->setCursorPosition(0);
    storeCookie_ = secrets_.Read(SecretStore::kCookie).value_or("");
    // The loader is optional; without one the stored cookie is simply kept in storeCookie_.
    if (const auto& load = Features().SessionLoader()) load(storeCookie_);
    WebDeviceCookie();
}

MainWindow::~MainWindow() {
    // Tasks stop first because their hooks use journal_ and storeRuns_. storeRuns_ goes before
    // journal_, which its path callback reads. The token is read while its box still exists.
    StopAllWork();
    storeRuns_.reset();
    journal_.reset();
    SaveToken();
    // The box still ends its editing as it is taken down, after this window has gone.
    TokenBox(*this)->disconnect(this);
    // The saver writes what still waits as it goes.
}

void MainWindow::OfferRestore() {
    // Shop writes first: their rows may hold outcomes nobody knows yet.
    for (const ShopWriteKind* kind : {&kFlashCreateKind, &kFlashCancelKind}) {
        // The two kinds are looked up and asked about separately, so one answer does not settle
        // the other.
        const std::optional<JournalSession> run = storeRuns_->Unfinished(*kind);
        if (!run) continue;
        const QString caption = QString::fromUtf8(kind->caption.data(), static_cast<qsizetype>(kind->caption.size()));
        if (MessageBox::Question(this, QStringLiteral("上次") + caption + QStringLiteral("未完成，是否恢复？"))) {
            storeRuns_->Restore(*kind, *run);
        } else {
            // A refusal is passed on as well, rather than just skipping the restore.
            storeRuns_->DeclineRestore(*run);
        }
    }
    // Asked after the shop writes whatever the answers there were, since a collector run is a
    // separate session.
    const std::optional<JournalSession> session = journal_->UnfinishedSession();
    if (!session) return;
    if (MessageBox::Question(this, QStringLiteral("上次采集未完成，是否恢复？"))) {
        journal_->Restore(*session);
    } else {
        journal_->DeclineRestore(*session);
    }
}

// The dialog deletes itself when closed, so the returned pointer is good only until then. show()
// returns at once, and modality keeps the user out of this window meanwhile.
HistoryDialog* MainWindow::ShowHistory() {
    auto* dialog = new HistoryDialog(*journal_, *bridge_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
    return dialog;
}

void MainWindow::SaveToken() {
    // Any save makes a pending pause pointless, so the timer is stopped before the text is
    // compared.
    tokenPause_->stop();
    std::string token = TokenBox(*this)->text().toStdString();
    // Several triggers can arrive for one edit, such as the pause, the end of editing and closing.
    // The first one records the text in savedToken_, and the later ones stop here. An emptied box
    // differs from a stored token and is saved as empty text.
    if (token == savedToken_) return;
    savedToken_ = token;
    saver_->Save(SecretStore::kToken, std::move(token));
}

void MainWindow::FlushSecrets() {
    // The token is handed to the saver before the flush, so the flush covers it too.
    SaveToken();
    saver_->Flush();
}

void MainWindow::StopAllWork() {
    // Two passes, so that every task has had its first call before StopAll(true) is made on any of
    // them; in a single loop the later tasks would have to wait their turn behind the earlier
    // ones.
    for (auto& [name, task] : tasks_) task->StopAll(false);
    for (auto& [name, task] : tasks_) task->StopAll(true);
}

// Work is stopped before the secrets are flushed. The destructor stops work and saves the token
// again, for a window that goes without a close event; a token already saved here is not written
// twice.
void MainWindow::closeEvent(QCloseEvent* event) {
    StopAllWork();
    FlushSecrets();
    event->accept();
}

// Null for a name SetUpLists found no view for, and for any name before SetUpLists has run.
ListModel* MainWindow::List(std::string_view name) const {
    const auto found = lists_.find(name);
    return found == lists_.end() ? nullptr : found->second;
}

// The key is the button's object name, as AddTask stores it.
WorkerTask* MainWindow::Task(std::string_view button) const {
    const auto found = tasks_.find(button);
    return found == tasks_.end() ? nullptr : found->second;
}

void MainWindow::SetShortLinkHost(std::string_view host) {
    using share_links::LinkList;
    if (ListModel* list = List(LinkList::kName)) list->SetTitle(LinkList::kLink, share_links::LinkColumnCaption(host));
}

void MainWindow::SetUpLists() {
    for (const std::string& name : ListNames()) {
        auto* view = findChild<QTreeView*>(QString::fromStdString(name));
        // A missing view is reported and skipped, so the remaining lists are still set up; List
        // then returns null for that name.
        if (view == nullptr) {
            ReportUnknownControl("MainWindow", name, KindName(ControlKind::List));
            continue;
        }
        // The window owns the model, because a view does not take ownership of the model it is
        // given.
        auto* model = new ListModel(ColumnsOf(name), this);
        view->setModel(model);
        view->setUniformRowHeights(true);
        // Without the space for expand arrows the tree view looks like a flat table.
        view->setRootIsDecorated(false);
        view->header()->setStretchLastSection(false);
        for (int c = 0; c < model->ColumnCount(); ++c) {
            // Widths can be set only now, since the header has no sections until the view has its
            // model.
            view->header()->resizeSection(c, model->Columns()[static_cast<size_t>(c)].width);
        }
        KeepCaptionsVisible(*view->header());
        KeepCellsVisible(*view, *model);
        lists_[name] = model;
        bridge_->AddList(name, model);
    }

    ListModel* products = List(selection_pool::ResultList::kName);
    auto* productView = NamedControl<QTreeView>(*this, selection_pool::ResultList::kName, ControlKind::List);
    // This is the one list made sortable by a click on its header. The handler keeps the bare
    // model pointer, which is sound as long as the window that owns the model lives.
    productView->header()->setSectionsClickable(true);
    connect(productView->header(), &QHeaderView::sectionClicked, this,
            [products](int column) { SortOnHeaderClick(*products, column); });

    productListMenu_ = new QMenu(QStringLiteral("快手商品采集"), this);
    productListMenu_->setObjectName(QStringLiteral("菜单_快手商品采集"));
    productListMenu_->addAction(QStringLiteral("清空"), this, [products] { products->ClearRows(); });
    productView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(productView, &QWidget::customContextMenuRequested, this, [this, productView](const QPoint& at) {
        // A scroll area reports the click in its viewport's coordinates; mapping from the view
        // itself would put the menu too high by the header's height.
        productListMenu_->popup(productView->viewport()->mapToGlobal(at));
    });
}

void MainWindow::SetUpTokenBox() {
    QLineEdit* box = TokenBox(*this);
    revealToken_ = box->addAction(QIcon(), QLineEdit::TrailingPosition);
    revealToken_->setObjectName(QStringLiteral("动作_显示token"));
    revealToken_->setCheckable(true);
    const QColor ink = box->palette().color(QPalette::Text);
    // The icon shows the present state, while the text and tool tip name what a click will do: a
    // masked box has the struck-through eye and offers "显示token".
    auto showState = [this, box, ink](bool shown) {
        box->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        revealToken_->setIcon(EyeIcon(ink, !shown));
        revealToken_->setText(shown ? QStringLiteral("隐藏token") : QStringLiteral("显示token"));
        revealToken_->setToolTip(revealToken_->text());
    };
    // toggled fires only on a change, so the masked starting state has to be applied by hand.
    showState(false);
    connect(revealToken_, &QAction::toggled, box, showState);

    // Saving asks the keyring, which may take seconds: not at every keystroke, and never on the
    // UI thread. The token is saved when editing ends, after a pause in typing, and at closing.
    tokenPause_ = new QTimer(this);
    // Each change restarts the one shot, so only a full pause lets it fire: keystrokes at 0, 300
    // and 600 ms lead to one save at 1400 ms.
    tokenPause_->setSingleShot(true);
    tokenPause_->setInterval(kTokenSavePauseMs);
    connect(tokenPause_, &QTimer::timeout, this, &MainWindow::SaveToken);
    connect(box, &QLineEdit::textChanged, tokenPause_, qOverload<>(&QTimer::start));
    connect(box, &QLineEdit::editingFinished, this, &MainWindow::SaveToken);
    // A token longer than the box would show scrolled to its end, its first dot cut at the left
    // edge: a box nobody types in shows the token's start.
    connect(box, &QLineEdit::editingFinished, box, [box] {
        // Enter also ends editing but leaves the focus in the box; there the cursor stays where
        // the user put it.
        if (!box->hasFocus()) box->setCursorPosition(0);
    });
    connect(Button(*this, selection_pool::kPasteToken), &QAbstractButton::clicked, this, [this, box] {
        box->setText(QGuiApplication::clipboard()->text());
        box->setCursorPosition(0);
        // Setting the text has just started the pause timer. A paste is complete at once, so it is
        // saved directly, which also stops the timer.
        SaveToken();
    });
}

// `routine` is a factory that yields the work, not the work itself. The task must be registered
// here before SetStartCheck or SetRunHooks is used for the button, as those calls look it up in
// tasks_ and use the pointer unchecked.
void MainWindow::AddTask(QAbstractButton* button, WorkerTask::Mode mode, std::function<WorkerRoutine()> routine) {
    auto* task = new WorkerTask(*bridge_, *button, mode, std::move(routine), this);
    tasks_[button->objectName().toStdString()] = task;
    connect(button, &QAbstractButton::clicked, task, &WorkerTask::Click);
}

void MainWindow::AddFeatureTask(QAbstractButton* button, WorkerTask::Mode mode, Feature feature) {
    // The feature's worker is looked up each time the factory is called, not once during setup.
    AddTask(button, mode, [feature] { return Features().Worker(feature); });
    SetStartCheck(button, feature);
}

// Lets a feature refuse a start by returning false. A feature without a check may start at once.
void MainWindow::SetStartCheck(QAbstractButton* button, Feature feature) {
    tasks_[button->objectName().toStdString()]->SetStartCheck([this, feature] {
        const StartCheck check = Features().Check(feature);
        if (!check) return true;
        // The port lives on the stack for this one call and has a default token, because the check
        // comes before the run.
        GuiWindowPort port(*bridge_, StopToken());
        return check(port);
    });
}

void MainWindow::AddShopWriteTask(QAbstractButton* button, Feature feature, const ShopWriteKind& kind) {
    // A shop writer runs with its journal session, which the start hook has begun by then.
    AddTask(button, WorkerTask::Mode::Toggle, [this, feature, &kind] {
        // With a writer the routine comes from storeRuns_, tied to its session; without one the
        // feature's ordinary worker runs. `kind` is captured by reference and must outlive the
        // task.
        if (ShopWriteRoutine writer = Features().ShopWriter(feature))
            return storeRuns_->Routine(kind, std::move(writer));
        return Features().Worker(feature);
    });
    SetStartCheck(button, feature);
    // Without a writer the hook answers true and opens no session, matching the fallback above.
    // With one, the run starts only if Starting agrees. The empty second hook means nothing is
    // done here when the run ends.
    tasks_[button->objectName().toStdString()]->SetRunHooks(
        [this, feature, &kind] { return !Features().ShopWriter(feature) || storeRuns_->Starting(kind); }, {});
}

// Runs inside the click handler on the UI thread, with no task and nothing to stop it, so it suits
// short work. A click does nothing when the feature supplies no routine.
void MainWindow::AddUiFeature(QAbstractButton* button, Feature feature) {
    connect(button, &QAbstractButton::clicked, this, [this, feature] {
        if (const UiRoutine routine = Features().Ui(feature)) {
            GuiWindowPort port(*bridge_, StopToken());
            routine(*this, port);
        }
    });
}

void MainWindow::ExportOnUiThread(const std::string& list, QAbstractButton* button) {
    std::string name;
    CsvExport(*bridge_, StopToken(), list, name);
    // Closing the dialogs gives the focus back to whatever had it before, possibly a range box
    // with its text selected, where the next keystroke would overwrite a filter.
    button->setFocus(Qt::OtherFocusReason);
}

// The tasks are added first, because the hooks further down find them through Task() by their
// start button.
void MainWindow::SetUpButtons() {
    using Mode = WorkerTask::Mode;
    AddFeatureTask(Button(*this, whole_shop::kStart), Mode::Toggle, Feature::WholeShopCollection);
    AddTask(Button(*this, whole_shop::kPasteUserIds), Mode::Single, [] { return WorkerRoutine(PasteUserIds); });
    AddTask(Button(*this, selection_pool::kPasteKeywords), Mode::EveryClick,
            [] { return WorkerRoutine(PasteKeywords); });
    AddFeatureTask(Button(*this, selection_pool::kStart), Mode::EveryClick, Feature::SelectionPoolCollection);
    AddFeatureTask(Button(*this, share_links::kConvert), Mode::EveryClick, Feature::ShareLinkConversion);
    AddFeatureTask(Button(*this, product_analysis::kStart), Mode::Toggle, Feature::ProductAnalysis);
    AddFeatureTask(Button(*this, store::kListProductsButton), Mode::Toggle, Feature::StoreProductListing);
    AddShopWriteTask(Button(*this, store::kCreateButton), Feature::FlashSaleCreation, kFlashCreateKind);
    AddFeatureTask(Button(*this, store::kListSalesButton), Mode::Toggle, Feature::FlashSaleListing);
    AddShopWriteTask(Button(*this, store::kCancelButton), Feature::FlashSaleCancellation, kFlashCancelKind);
    // This export runs as a task, unlike the ones wired at the end. Its stop token is fetched
    // inside the routine, so it is the token of the run in progress.
    AddTask(Button(*this, whole_shop::kExport), Mode::Busy, [this] {
        return WorkerRoutine([this](WindowPort&) {
            std::string name;
            CsvExport(*bridge_, CurrentStopToken(), std::string(whole_shop::ResultList::kName), name);
        });
    });

    AddUiFeature(Button(*this, share_links::kCopyIds), Feature::CopyIds);
    AddUiFeature(Button(*this, share_links::kPasteLinks), Feature::PasteShareLinks);
    AddUiFeature(Button(*this, product_analysis::kPasteLinks), Feature::PasteLinks);
    AddUiFeature(Button(*this, store::kLoginButtonCreatePage), Feature::StoreLogin);
    AddUiFeature(Button(*this, store::kLoginButtonCancelPage), Feature::StoreLogin);

    // Every collector run is recorded, so a crash or a closed window costs at most a page.
    for (const Collector& feature : Collectors()) {
        WorkerTask* task = Task(feature.startButton);
        task->SetRunHooks(
            [this, &feature] {
                // A collector with its own task list and nothing in it: say so, and leave no
                // empty run in the history.
                const ListModel* tasks = feature.taskList != feature.resultList ? List(feature.taskList) : nullptr;
                // `tasks` is null when a collector uses one list for both tasks and results; such
                // a run is not held back for being empty. Returning false keeps the task from
                // starting.
                if (tasks != nullptr && tasks->RowCount() == 0) {
                    MessageBox::Information(this, QStringLiteral("请先添加任务"));
                    return false;
                }
                return journal_->RunStarting(feature);
            },
            [this, &feature](bool stopped) { journal_->RunEnded(feature, stopped); });
    }
    // Lets the journal stop a collector's task without knowing about buttons or tasks; a feature
    // with no task is ignored.
    journal_->SetStopper([this](const Collector& feature) {
        if (WorkerTask* task = Task(feature.startButton)) task->Stop();
    });
    auto* history = new QPushButton(QStringLiteral("历史记录"), this);
    // The button is made in code rather than in the form, so it needs its object name set to be
    // found by name like the others.
    history->setObjectName(
        QString::fromUtf8(main_window::kHistory.data(), static_cast<qsizetype>(main_window::kHistory.size())));
    NamedControl<QTabWidget>(*this, main_window::kTabs, ControlKind::Tab)->setCornerWidget(history, Qt::TopRightCorner);
    connect(history, &QPushButton::clicked, this, [this] { ShowHistory(); });

    connect(Button(*this, whole_shop::kClearTasks), &QAbstractButton::clicked, this,
            [this] { List(whole_shop::TaskList::kName)->ClearRows(); });
    // The export buttons that write their list on the UI thread.
    for (const auto& [name, list] : {std::pair{selection_pool::kExport, selection_pool::ResultList::kName},
                                     std::pair{product_analysis::kExport, product_analysis::ProductList::kName},
                                     std::pair{main_window::kExportStoreProducts, store::kProductList},
                                     std::pair{main_window::kExportFlashSales, store::kFlashSaleList}}) {
        QAbstractButton* button = Button(*this, name);
        // The list name is copied into a std::string that the handler owns, which is also the type
        // ExportOnUiThread takes.
        connect(button, &QAbstractButton::clicked, this,
                [this, button, list = std::string(list)] { ExportOnUiThread(list, button); });
    }
}

}  // namespace corvanta
