#include "app/MainWindow.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>

#include "app/CsvExport.h"
#include "app/GuiWindowPort.h"
#include "app/ListModel.h"
#include "app/ListSort.h"
#include "app/WindowBridge.h"
#include "collect/ListColumns.h"
#include "collect/ProductAnalysisControls.h"
#include "collect/SelectionPoolControls.h"
#include "collect/ShareLinkControls.h"
#include "collect/TaskListPaste.h"
#include "collect/WholeShopControls.h"
#include "net/WebDeviceCookie.h"
#include "platform/ControlNames.h"
#include "secrets/SecretStore.h"
#include "ui_MainWindow.h"

namespace corvanta {

MainWindow::MainWindow(SecretStore& secrets, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::MainWindow>()), secrets_(secrets) {
    ui_->setupUi(this);
    move(50, 50);
    bridge_ = new WindowBridge(*this);
    SetUpLists();
    SetUpTokenBox();
    SetUpButtons();

    ui_->编辑框_token->setText(QString::fromStdString(secrets_.Read(SecretStore::kToken).value_or("")));
    storeCookie_ = secrets_.Read(SecretStore::kCookie).value_or("");
    if (const auto& load = Features().SessionLoader()) load(storeCookie_);
    WebDeviceCookie();
}

MainWindow::~MainWindow() { StopAllWork(); }

void MainWindow::StopAllWork() {
    for (auto& [name, task] : tasks_) task->StopAll(false);
    for (auto& [name, task] : tasks_) task->StopAll(true);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    StopAllWork();
    event->accept();
}

ListModel* MainWindow::List(std::string_view name) const {
    const auto found = lists_.find(name);
    return found == lists_.end() ? nullptr : found->second;
}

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
        if (view == nullptr) {
            ReportUnknownControl("MainWindow", name, KindName(ControlKind::List));
            continue;
        }
        auto* model = new ListModel(ColumnsOf(name), this);
        view->setModel(model);
        view->setUniformRowHeights(true);
        view->setRootIsDecorated(false);
        view->header()->setStretchLastSection(false);
        for (int c = 0; c < model->ColumnCount(); ++c) {
            view->header()->resizeSection(c, model->Columns()[static_cast<size_t>(c)].width);
        }
        lists_[name] = model;
        bridge_->AddList(name, model);
    }

    ListModel* products = List(selection_pool::ResultList::kName);
    QTreeView* productView = ui_->list_商品采集;
    productView->header()->setSectionsClickable(true);
    connect(productView->header(), &QHeaderView::sectionClicked, this,
            [products](int column) { SortOnHeaderClick(*products, column); });

    productListMenu_ = new QMenu(QStringLiteral("快手商品采集"), this);
    productListMenu_->setObjectName(QStringLiteral("菜单_快手商品采集"));
    productListMenu_->addAction(QStringLiteral("清空"), this, [products] { products->ClearRows(); });
    productView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(productView, &QWidget::customContextMenuRequested, this, [this, productView](const QPoint& at) {
        productListMenu_->popup(productView->viewport()->mapToGlobal(at));
    });
}

void MainWindow::SetUpTokenBox() {
    QLineEdit* box = ui_->编辑框_token;
    revealToken_ =
        box->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    revealToken_->setObjectName(QStringLiteral("动作_显示token"));
    revealToken_->setCheckable(true);
    revealToken_->setToolTip(QStringLiteral("显示token"));
    connect(revealToken_, &QAction::toggled, box,
            [box](bool shown) { box->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
    connect(box, &QLineEdit::textChanged, this,
            [this](const QString& text) { secrets_.Write(SecretStore::kToken, text.toStdString()); });
    connect(ui_->按钮20, &QPushButton::clicked, box, [box] { box->setText(QGuiApplication::clipboard()->text()); });
}

void MainWindow::AddTask(QAbstractButton* button, WorkerTask::Mode mode, std::function<WorkerRoutine()> routine) {
    auto* task = new WorkerTask(*bridge_, *button, mode, std::move(routine), this);
    tasks_[button->objectName().toStdString()] = task;
    connect(button, &QAbstractButton::clicked, task, &WorkerTask::Click);
}

void MainWindow::AddFeatureTask(QAbstractButton* button, WorkerTask::Mode mode, Feature feature) {
    AddTask(button, mode, [feature] { return Features().Worker(feature); });
}

void MainWindow::AddUiFeature(QAbstractButton* button, Feature feature) {
    connect(button, &QAbstractButton::clicked, this, [this, feature] {
        if (const UiRoutine routine = Features().Ui(feature)) {
            GuiWindowPort port(*bridge_, StopToken());
            routine(*this, port);
        }
    });
}

void MainWindow::ExportOnUiThread(const std::string& list) {
    std::string name;
    CsvExport(*bridge_, StopToken(), list, name);
}

void MainWindow::SetUpButtons() {
    using Mode = WorkerTask::Mode;
    AddFeatureTask(ui_->按钮3, Mode::Toggle, Feature::WholeShopCollection);
    AddTask(ui_->按钮2, Mode::Single, [] { return WorkerRoutine(PasteUserIds); });
    AddTask(ui_->按钮10, Mode::EveryClick, [] { return WorkerRoutine(PasteKeywords); });
    AddFeatureTask(ui_->按钮8, Mode::EveryClick, Feature::SelectionPoolCollection);
    AddFeatureTask(ui_->按钮6, Mode::EveryClick, Feature::ShareLinkConversion);
    AddFeatureTask(ui_->按钮17, Mode::Toggle, Feature::ProductAnalysis);
    AddFeatureTask(ui_->按钮_读取店铺商品列表, Mode::Toggle, Feature::StoreProductListing);
    AddFeatureTask(ui_->按钮12, Mode::Toggle, Feature::FlashSaleCreation);
    AddFeatureTask(ui_->按钮13, Mode::Toggle, Feature::FlashSaleListing);
    AddFeatureTask(ui_->按钮14, Mode::Toggle, Feature::FlashSaleCancellation);
    AddTask(ui_->按钮5, Mode::Busy, [this] {
        return WorkerRoutine([this](WindowPort&) {
            std::string name;
            CsvExport(*bridge_, CurrentStopToken(), std::string(whole_shop::ResultList::kName), name);
        });
    });

    AddUiFeature(ui_->按钮7, Feature::CopyIds);
    AddUiFeature(ui_->按钮1, Feature::PasteShareLinks);
    AddUiFeature(ui_->按钮18, Feature::PasteLinks);
    AddUiFeature(ui_->按钮15, Feature::StoreLogin);
    AddUiFeature(ui_->按钮16, Feature::StoreLogin);

    connect(ui_->按钮4, &QPushButton::clicked, this, [this] { List(whole_shop::TaskList::kName)->ClearRows(); });
    connect(ui_->按钮11, &QPushButton::clicked, this,
            [this] { ExportOnUiThread(std::string(selection_pool::ResultList::kName)); });
    connect(ui_->按钮19, &QPushButton::clicked, this,
            [this] { ExportOnUiThread(std::string(product_analysis::ProductList::kName)); });
}

}  // namespace corvanta
