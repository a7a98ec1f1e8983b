// The store features in the real window, against the simulator started in this process: every
// store control is where the controls header says, the four buttons run their features, and
// "登录店铺" goes through the browser door into the session and the secret store, or without a
// browser reads the session from a file. Every creation and cancellation is journaled: an
// unfinished one is offered at the next start and goes on after asking the console.
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <memory>

#include "MainWindowTestBase.h"
#include "app/FileDialog.h"
#include "app/MessageBox.h"
#include "app/SessionFile.h"
#include "app/StoreFeatures.h"
#include "app/StoreRuns.h"
#include "journal/StoreJournal.h"
#include "secrets/MemorySecretStore.h"
#include "store/FlashSaleCreation.h"
#include "store/ShopWrite.h"
#include "store/ShopWritePlan.h"
#include "store/StoreControls.h"
#include "store/StoreSession.h"

using namespace corvanta;
using namespace corvanta::store;

class StoreWindowTest : public MainWindowTestBase {
    Q_OBJECT

private:
    StoreConfig config;
    std::unique_ptr<QTemporaryDir> home;  // the data folder, with the journal
    // What the door does when the login opens the browser.
    std::function<std::string()> browser;
    int opened = 0, raised = 0;
    std::string planted;  // what the last opening was to plant

    // The store's names are string views; the base looks controls up by C strings.
    QAbstractButton* Button(std::string_view name) const {
        return MainWindowTestBase::Button(std::string(name).c_str());
    }
    QLineEdit* Edit(std::string_view name) const { return MainWindowTestBase::Edit(std::string(name).c_str()); }
    ListModel& List(std::string_view name) const { return MainWindowTestBase::List(std::string(name).c_str()); }
    test::TestSimulator& Sim() { return *platform; }
    std::size_t Requests(const std::string& path) {
        std::size_t count = 0;
        for (const sim::SimRequest& request : Sim().Requests()) count += request.path == path ? 1 : 0;
        return count;
    }

    // The 120 products of the simulated shop in the list.
    void ListProducts() {
        QTest::mouseClick(Button(kListProductsButton), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(List(kProductList).RowCount(), 120, 20000);
        QTRY_COMPARE(Button(kListProductsButton)->text(), QString::fromUtf8(kListProductsCaption.data()));
    }
    QTreeView* View(std::string_view list) const { return Find<QTreeView>(list); }
    std::unique_ptr<Journal> OpenJournal() {
        std::string error;
        auto journal = Journal::Open(Journal::DefaultPath(), &error);
        if (!journal) qWarning("%s", error.c_str());
        return journal;
    }
    bool Idle(std::string_view button) { return Button(button)->text() == window->Task(button)->IdleCaption(); }
    void Select(std::string_view list, std::initializer_list<int> rows) {
        QItemSelectionModel* selection = View(list)->selectionModel();
        selection->clearSelection();
        for (const int row : rows)
            selection->select(View(list)->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private slots:
    void initTestCase() {
        QVERIFY(PrepareProcessWithPlatform());
        config = StoreConfigFrom(platform->Deployment());
        config.retryPauseMs = 1;
    }

    void init() {
        // Every test has a journal of its own, where the program keeps it.
        home = std::make_unique<QTemporaryDir>();
        UseDataFolder(home->path());
        Sim().ExpireMerchantSessionsAfter(-1);
        Sim().ClearRequests();
        Sim().ClearFlashSales();
        MessageBox::SetNextAnswers({});
        opened = raised = 0;
        planted.clear();
        BrowserDoor door{[this](const std::string& url, const std::string& caption, const std::string& plant) {
                             ++opened;
                             planted = plant;
                             if (url != StoreLoginUrl(config) || caption != kLoginWindowCaption) return std::string();
                             return browser();
                         },
                         [this] {
                             ++raised;
                             return true;
                         },
                         {},
                         {}};
        secrets = std::make_unique<MemorySecretStore>();
        secrets->Write(SecretStore::kCookie, Sim().MerchantLogin());
        RegisterStoreFeatures(config, std::move(door), *secrets);
        QVERIFY(OpenWindow());
    }

    void cleanup() {
        CloseWindow();
        home.reset();
    }

    // Every name with its kind is checked with the whole window's registry; here, the defaults.
    void theStoreControlsStartWithTheirDefaults() {
        QCOMPARE(Button(kListProductsButton)->text(), QString::fromUtf8(kListProductsCaption.data()));
        QCOMPARE(Edit(kDiscountBox)->text(), QString("95"));
        QCOMPARE(Edit(kCancellationPauseBox)->text(), QString("1000"));
    }

    void theFourButtonsRunTheirFeatures() {
        QTest::mouseClick(Button(kListProductsButton), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(List(kProductList).RowCount(), 120, 20000);
        QTRY_COMPARE(Button(kListProductsButton)->text(), QString::fromUtf8(kListProductsCaption.data()));

        // An unusable discount is refused with a message; nothing is sent.
        Edit(kDiscountBox)->setText("95%");
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button(kCreateButton), Qt::LeftButton);
        QTRY_COMPARE(MessageBox::LastText().toStdString(), DiscountMessage("95%"));
        QTRY_COMPARE(Button(kCreateButton)->text(), QString::fromUtf8(kCreateCaption.data()));
        QCOMPARE(Requests("/rest/app/tts/marketing/seckill/create"), std::size_t{0});

        Edit(kDiscountBox)->setText("95");
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button(kCreateButton), Qt::LeftButton);
        // 120 sends with their pauses: long on a machine busy with other work or sanitizers.
        QTRY_VERIFY_WITH_TIMEOUT(!List(kProductList).Cell(119, kProductStatus).empty(), 180000);
        QTRY_COMPARE(Button(kCreateButton)->text(), QString::fromUtf8(kCreateCaption.data()));
        int created = 0;
        for (int row = 0; row < 120; ++row)
            created += List(kProductList).Cell(row, kProductStatus).rfind(kCreated, 0) == 0;
        QCOMPARE(static_cast<std::size_t>(created), Sim().FlashSales().size());
        QVERIFY(created > 100);

        QTest::mouseClick(Button(kListSalesButton), Qt::LeftButton);
        const int sales = static_cast<int>(Sim().FlashSales().size());
        QTRY_COMPARE_WITH_TIMEOUT(List(kFlashSaleList).RowCount(), sales, 20000);
        QCOMPARE(List(kFlashSaleList).Cell(0, kSaleNumber), std::string("0"));

        Edit(kCancellationPauseBox)->setText("0");
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button(kCancelButton), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(List(kFlashSaleList).Cell(sales - 1, kSaleStatus), std::string(kCancelled), 30000);
        QTRY_COMPARE(Button(kCancelButton)->text(), QString::fromUtf8(kCancelCaption.data()));
    }

    void loginTakesTheBrowsersCookiesRefreshesAndSaves() {
        const std::string captured = Sim().MerchantLogin() + "; ";
        browser = [&] {
            // Both buttons stay enabled: a second click while the browser is open raises it.
            QTest::mouseClick(Button(kLoginButtonCancelPage), Qt::LeftButton);
            return captured;
        };
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button(kLoginButtonCreatePage), Qt::LeftButton);
        QCOMPARE(opened, 1);
        QCOMPARE(raised, 1);
        QCOMPARE(Requests("/zt/gateway/csrf/token/refresh"), std::size_t{1});
        const std::string session = ProcessStoreSession().Cookie();
        QVERIFY(session != captured);
        QVERIFY(!CsrfToken(session).empty());
        QVERIFY(CsrfToken(session) != CsrfToken(captured));  // the refresh rotated it
        QCOMPARE(secrets->Read(SecretStore::kCookie).value_or(""), session);
        QCOMPARE(MessageBox::LastText(), QString::fromUtf8(kLoginDone.data()));

        // The new session works at once.
        QTest::mouseClick(Button(kListSalesButton), Qt::LeftButton);
        QTRY_COMPARE(Button(kListSalesButton)->text(), QString::fromUtf8(kListSalesCaption.data()));
        QVERIFY(MessageBox::LastText().indexOf(QStringLiteral("登录已失效")) < 0);
    }

    // A window closed before logging in holds no console session: the working one stays, saved
    // text included, and nothing is announced to the console.
    void closingWithoutLoginKeepsTheWorkingSession() {
        const std::string before = ProcessStoreSession().Cookie();
        const std::string saved = secrets->Read(SecretStore::kCookie).value_or("");
        QVERIFY(HoldsConsoleSession(before));
        for (const std::string capture : {"", "userId=1; KS-CSRF-Token=abc; ", "kuaishou.shop.b_st=deleted; userId=1; ",
                                          "kuaishou.shop.b_st=; ", "xkuaishou.shop.b_st=1; "}) {
            browser = [&] { return capture; };
            MessageBox::SetNextAnswer(true);
            QTest::mouseClick(Button(kLoginButtonCancelPage), Qt::LeftButton);
            QCOMPARE(MessageBox::LastText(), QString::fromUtf8(kLoginKept.data()));
            QCOMPARE(ProcessStoreSession().Cookie(), before);
            QCOMPARE(secrets->Read(SecretStore::kCookie).value_or(""), saved);
        }
        QCOMPARE(Requests("/zt/gateway/csrf/token/refresh"), std::size_t{0});
        QVERIFY(planted.empty());  // outside demo mode nothing is planted
    }

    // Demo mode plants a login of the simulated merchant at every opening: closing the browser
    // straight away keeps a working session.
    void demoOpensLoggedIn() {
        CloseWindow();
        BrowserDoor door{[this](const std::string&, const std::string&, const std::string& plant) {
                             planted = plant;
                             return plant + "; ";  // the browser hands back what its profile holds
                         },
                         [] { return false; },
                         [this] { return Sim().MerchantLogin(); },
                         {}};
        RegisterStoreFeatures(config, std::move(door), *secrets);
        QVERIFY(OpenWindow());
        ProcessStoreSession().Replace("");
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button(kLoginButtonCreatePage), Qt::LeftButton);
        QVERIFY(HoldsConsoleSession(planted));
        QCOMPARE(MessageBox::LastText(), QString::fromUtf8(kLoginDone.data()));
        QVERIFY(HoldsConsoleSession(ProcessStoreSession().Cookie()));
        QTest::mouseClick(Button(kListProductsButton), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(List(kProductList).RowCount(), 120, 20000);
    }

    // The question names the count, the discount with the first row's worked example and the
    // pause; a discount below 50 adds its warning. "否" sends nothing.
    void creationAsksFirstWithAWorkedExample() {
        ListProducts();
        Edit(kCreationPauseBox)->setText("300");
        for (const auto& [discount, warned] : {std::pair{"95", false}, {"50", false}, {"49", true}, {"8", true}}) {
            Edit(kDiscountBox)->setText(discount);
            MessageBox::SetNextAnswer(false);
            QTest::mouseClick(Button(kCreateButton), Qt::LeftButton);
            const int percent = std::stoi(discount);
            const std::string example = FlashSalePriceExample(List(kProductList).Cell(0, kProductPrice), percent);
            QVERIFY(example.starts_with("售价 ¥"));
            QCOMPARE(MessageBox::LastText().toStdString(), CreationQuestion(120, false, percent, example, 300));
            QCOMPARE(MessageBox::LastText().contains(QString::fromUtf8(kLowDiscountWarning.data())), warned);
            QCOMPARE(Button(kCreateButton)->text(), QString::fromUtf8(kCreateCaption.data()));
        }
        QCOMPARE(Requests("/rest/app/tts/marketing/seckill/create"), std::size_t{0});
    }

    // With rows selected only those are acted on, and the question says so; Ctrl+A selects all.
    void onlyTheSelectedRowsAreActedOn() {
        ListProducts();
        Select(kProductList, {5, 2});
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button(kCreateButton), Qt::LeftButton);
        const std::string example = FlashSalePriceExample(List(kProductList).Cell(2, kProductPrice), 95);
        QCOMPARE(MessageBox::LastText().toStdString(), CreationQuestion(2, true, 95, example, 0));
        QTRY_COMPARE_WITH_TIMEOUT(Button(kCreateButton)->text(), QString::fromUtf8(kCreateCaption.data()), 20000);
        for (int row = 0; row < 120; ++row) {
            const bool chosen = row == 2 || row == 5;
            QCOMPARE(List(kProductList).Cell(row, kProductStatus).empty(), !chosen);
        }
        QCOMPARE(Sim().FlashSales().size(), std::size_t{2});
        // The run's summary stays in the window's status line.
        QTRY_COMPARE(window->findChild<QStatusBar*>()->currentMessage(), QStringLiteral("创建完成：成功 2，失败 0"));

        QTest::mouseClick(Button(kListSalesButton), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(List(kFlashSaleList).RowCount(), 2, 20000);
        QTRY_COMPARE(Button(kListSalesButton)->text(), QString::fromUtf8(kListSalesCaption.data()));
        Select(kFlashSaleList, {1});
        Edit(kCancellationPauseBox)->setText("0");
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button(kCancelButton), Qt::LeftButton);
        QCOMPARE(MessageBox::LastText().toStdString(), CancellationQuestion(1, true, 0));
        QTRY_COMPARE_WITH_TIMEOUT(List(kFlashSaleList).Cell(1, kSaleStatus), std::string(kCancelled), 20000);
        QTRY_COMPARE(Button(kCancelButton)->text(), QString::fromUtf8(kCancelCaption.data()));
        QCOMPARE(List(kFlashSaleList).Cell(0, kSaleStatus), std::string());
        for (const sim::FlashSaleInfo& sale : Sim().FlashSales()) {
            const bool chosen = std::to_string(sale.mrId) == List(kFlashSaleList).Cell(1, kSaleId);
            QCOMPARE(sale.status, chosen ? 3 : 1);  // 3: cancelled
        }

        View(kFlashSaleList)->setFocus();
        QTest::keyClick(View(kFlashSaleList), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(View(kFlashSaleList)->selectionModel()->selectedRows().size(), 2);
    }

    // The real box: its default button is "否", so Enter sends nothing.
    void enterOnTheQuestionSaysNo() {
        ListProducts();
        bool defaultNo = false;
        std::function<void()> answer = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                QTimer::singleShot(0, answer);  // the box is not up yet: look again once it is
                return;
            }
            defaultNo = box->defaultButton() == box->button(QMessageBox::No);
            QTest::keyClick(box, Qt::Key_Return);
        };
        QTimer::singleShot(0, answer);
        QTest::mouseClick(Button(kCreateButton), Qt::LeftButton);
        QVERIFY(defaultNo);
        QCOMPARE(Button(kCreateButton)->text(), QString::fromUtf8(kCreateCaption.data()));
        QCOMPARE(Requests("/rest/app/tts/marketing/seckill/create"), std::size_t{0});
    }

    // Nothing to act on: no question, nothing sent, a message says why.
    void anEmptyListSendsNothing() {
        for (const auto& [button, message] :
             {std::pair{kCreateButton, kNoProductsMessage}, {kCancelButton, kNoSalesMessage}}) {
            MessageBox::SetNextAnswer(true);
            QTest::mouseClick(Button(button), Qt::LeftButton);
            QCOMPARE(MessageBox::LastText(), QString::fromUtf8(message.data()));
            QVERIFY(!window->Task(button)->Running());
        }
        QCOMPARE(Sim().Requests().size(), std::size_t{0});
    }

    void withoutTheBrowserTheLoginReadsTheSessionFromAFile() {
        CloseWindow();
        RegisterStoreFeatures(
            config, BrowserDoor{{}, {}, {}, [] { return AskSessionFromFile(nullptr, QStringLiteral("没有浏览器。")); }},
            *secrets);
        QVERIFY(OpenWindow());
        QTemporaryDir dir;
        const auto file = [&](const char* name, const std::string& bytes) {
            const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / name;
            std::ofstream(path, std::ios::binary) << bytes;
            std::filesystem::permissions(path, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
            return QString::fromStdString(path.string());
        };
        const std::string before = ProcessStoreSession().Cookie();
        const std::string saved = secrets->Read(SecretStore::kCookie).value_or("");

        // Declined, cancelled or an unusable file: the session and the saved text stay as they were.
        const struct {
            bool yes;
            QString chosen;
            const char* says;
        } refused[] = {
            {false, QString(), "是否改为从文件读取店铺会话"},
            {true, QString(), "是否改为从文件读取店铺会话"},
            {true, dir.path() + "/missing.txt", "无法读取会话文件"},
            {true, file("empty.txt", "\r\n"), "没有可用的 Cookie 文本"},
            {true, file("words.txt", "not a cookie"), "没有可用的 Cookie 文本"},
            {true, file("lines.txt", "a=1\nb=2\n"), "没有可用的 Cookie 文本"},
            {true, file("binary.txt", std::string("a=1\0b", 5)), "没有可用的 Cookie 文本"},
            {true, file("large.txt", "a=" + std::string(2 << 20, 'x')), "无法读取会话文件"},
        };
        for (const auto& bad : refused) {
            MessageBox::SetNextAnswers({bad.yes, true});
            FileDialog::SetNextFileName(bad.chosen);
            QTest::mouseClick(Button(kLoginButtonCreatePage), Qt::LeftButton);
            QVERIFY2(MessageBox::LastText().contains(QString::fromUtf8(bad.says)), qPrintable(MessageBox::LastText()));
            QCOMPARE(ProcessStoreSession().Cookie(), before);
            QCOMPARE(secrets->Read(SecretStore::kCookie).value_or(""), saved);
        }
        QCOMPARE(Requests("/zt/gateway/csrf/token/refresh"), std::size_t{0});

        // A session saved on Windows with its line end: refreshed and saved like a browser's.
        const QString good = file("session.txt", Sim().MerchantLogin() + "\r\n");
        MessageBox::SetNextAnswers({true, true});
        FileDialog::SetNextFileName(good);
        QTest::mouseClick(Button(kLoginButtonCancelPage), Qt::LeftButton);
        QCOMPARE(MessageBox::LastText(), QString::fromUtf8(kLoginDone.data()));
        QCOMPARE(Requests("/zt/gateway/csrf/token/refresh"), std::size_t{1});
        const std::string session = ProcessStoreSession().Cookie();
        QVERIFY(!CsrfToken(session).empty());
        QCOMPARE(secrets->Read(SecretStore::kCookie).value_or(""), session);
#ifndef _WIN32  // Windows keeps a user's files to that user by access lists, not these bits
        // It holds a secret: nobody else may read it any more.
        QVERIFY((std::filesystem::status(good.toStdString()).permissions() & std::filesystem::perms::others_read) ==
                std::filesystem::perms::none);
#endif
    }

    // A creation killed in the middle leaves its session unfinished: the next start offers it,
    // puts its rows back with their states and its discount, and going on asks the console about
    // the row left unknown before anything is sent; the row done is not sent again.
    void anUnfinishedCreationIsOfferedAndGoesOnAfterAskingTheConsole() {
        ListProducts();
        // The console did create row 1's sale before the kill; the run never heard its answer.
        Select(kProductList, {1});
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button(kCreateButton), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Idle(kCreateButton), 20000);
        QCOMPARE(Sim().FlashSales().size(), std::size_t{1});
        StoreRunJournal::Rows rows;
        for (int row = 0; row < 3; ++row) {
            rows.push_back(List(kProductList).Rows()[static_cast<std::size_t>(row)]);
            rows.back()[kProductStatus].clear();
        }
        long long killed = 0;
        {
            auto journal = OpenJournal();
            QVERIFY(journal);
            std::string error;
            auto run = StoreRunJournal::Begin(*journal, "flash-create", kProductList, rows, "discount=90", &error);
            QVERIFY2(run, error.c_str());
            killed = run->SessionId();
            auto cells = rows[0];
            cells[kProductStatus] = kOutcomeUnknown;
            QVERIFY(run->Intent(0, cells, ""));
            cells[kProductStatus] = "成功R0";
            run->Outcome(0, cells);
            cells = rows[1];
            cells[kProductStatus] = kOutcomeUnknown;
            QVERIFY(run->Intent(1, cells, ""));
        }

        CloseWindow();
        RegisterStoreFeatures(config, BrowserDoor{}, *secrets);
        QVERIFY(OpenWindow());
        MessageBox::SetNextAnswer(true);
        window->OfferRestore();
        QCOMPARE(MessageBox::LastText(), QStringLiteral("上次商品秒杀未完成，是否恢复？"));
        QCOMPARE(List(kProductList).RowCount(), 3);
        QCOMPARE(List(kProductList).Cell(0, kProductStatus), std::string("成功R0"));
        QCOMPARE(List(kProductList).Cell(1, kProductStatus), std::string(kOutcomeUnknown));
        QCOMPARE(List(kProductList).Cell(2, kProductId), rows[2][kProductId]);
        QCOMPARE(Edit(kDiscountBox)->text(), QString("90"));
        QVERIFY(View(kProductList)->isVisible());

        Sim().ClearRequests();
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button(kCreateButton), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Idle(kCreateButton), 20000);
        // Only the row never sent is created; row 1 is the console's own sale, checked.
        QCOMPARE(Requests("/rest/app/tts/marketing/seckill/create"), std::size_t{1});
        const auto sales = Sim().FlashSales();
        QCOMPARE(sales.size(), std::size_t{2});
        QCOMPARE(List(kProductList).Cell(0, kProductStatus), std::string("成功R0"));
        QCOMPARE(List(kProductList).Cell(1, kProductStatus),
                 std::string(kCreated) + std::to_string(sales[0].mrId) + std::string(kCheckedNote));
        QVERIFY(List(kProductList).Cell(2, kProductStatus).starts_with(kCreated));

        // The run went on in the same session, which ends clean and is not offered again.
        auto journal = OpenJournal();
        QVERIFY(journal);
        const std::optional<JournalSession> session = journal->Session(killed);
        QVERIFY(session && session->clean);
        QCOMPARE(journal->Sessions().back().id, killed);
        QVERIFY(!window->ShopWrites().Unfinished(kFlashCreateKind));
    }

    // A write whose answer is lost while the console cannot be asked stays unknown; the next
    // click over the same rows asks the console about it before anything is sent again.
    void anUnknownOutcomeIsAskedAboutBeforeTheNextRunSendsIt() {
        ListProducts();
        Select(kProductList, {0});
        const std::string create = "/rest/app/tts/marketing/seckill/create";
        const std::string listing = "/rest/app/tts/marketing/seckill/manage";
        Sim().AddFault({.kind = sim::FaultKind::ResetAfterCommit, .pathPrefix = create, .times = 1});
        // The listing the run starts with answers; the one asked after the lost answer does not.
        Sim().AddFault({.kind = sim::FaultKind::Delay, .pathPrefix = listing, .times = 1});
        Sim().AddFault({.kind = sim::FaultKind::HtmlInsteadOfJson, .pathPrefix = listing});
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button(kCreateButton), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(List(kProductList).Cell(0, kProductStatus).starts_with("结果未知"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Idle(kCreateButton), 20000);
        QCOMPARE(Sim().FlashSales().size(), std::size_t{1});

        Sim().ClearFaults();
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button(kCreateButton), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(List(kProductList).Cell(0, kProductStatus).ends_with(kCheckedNote), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Idle(kCreateButton), 20000);
        QCOMPARE(Requests(create), std::size_t{1});
        QCOMPARE(Sim().FlashSales().size(), std::size_t{1});
    }

    // "否" leaves the list as it is and the session is not offered again; a cancellation is
    // offered under its own name.
    void aDeclinedRestoreIsNotOfferedAgain() {
        {
            auto journal = OpenJournal();
            QVERIFY(journal);
            std::string error;
            auto run = StoreRunJournal::Begin(*journal, "flash-cancel", kFlashSaleList, {{"0", "77", "88", "标题", ""}},
                                              {}, &error);
            QVERIFY2(run, error.c_str());
            QVERIFY(run->Intent(0, {"0", "77", "88", "标题", std::string(kOutcomeUnknown)}, ""));
        }
        MessageBox::SetNextAnswer(false);
        window->OfferRestore();
        QCOMPARE(MessageBox::LastText(), QStringLiteral("上次取消秒杀未完成，是否恢复？"));
        QCOMPARE(List(kFlashSaleList).RowCount(), 0);
        MessageBox::SetNextAnswer(true);
        MessageBox::Information(nullptr, "标记");
        MessageBox::SetNextAnswer(false);
        window->OfferRestore();
        QCOMPARE(MessageBox::LastText(), QStringLiteral("标记"));
    }

    // A journal that cannot be written: one message, the run does not start, nothing is sent.
    void aJournalThatCannotBeWrittenSendsNothing() {
        ListProducts();
        std::filesystem::create_directories(Journal::DefaultPath());  // a folder where the file should be
        Sim().ClearRequests();
        MessageBox::SetNextAnswers({true, true});
        QTest::mouseClick(Button(kCreateButton), Qt::LeftButton);
        QVERIFY2(MessageBox::LastText().startsWith(QStringLiteral("无法写入秒杀记录")),
                 qPrintable(MessageBox::LastText()));
        QVERIFY(Idle(kCreateButton));
        QVERIFY(!window->Task(kCreateButton)->Running());
        QCOMPARE(Sim().Requests().size(), std::size_t{0});
        QCOMPARE(List(kProductList).Cell(0, kProductStatus), std::string());
    }

    // The login expires at row 2: the one message offers "登录店铺" beside "关闭", which opens
    // the login; after it the next run goes on from row 2.
    void anExpiredLoginOffersTheLoginAndTheNextRunGoesOnFromItsRow() {
        ListProducts();
        Select(kProductList, {0, 1, 2, 3});
        Sim().ClearRequests();
        Sim().ExpireMerchantSessionsAfter(1 + 2 * 2);  // the sales listing, then two rows
        browser = [this] { return Sim().MerchantLogin() + "; "; };
        QStringList buttons;
        std::function<void()> answer = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                QTimer::singleShot(10, answer);
                return;
            }
            QAbstractButton* login = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                buttons << button->text();
                if (button->text() == QString::fromUtf8(kLoginCaption.data())) login = button;
            }
            if (login != nullptr) {
                MessageBox::SetNextAnswer(true);  // the login's own notice
                login->click();
            } else {
                box->reject();
            }
        };
        MessageBox::SetNextAnswer(true);  // the question; the login notice is the real box
        QTimer::singleShot(0, answer);
        QTest::mouseClick(Button(kCreateButton), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(opened, 1, 20000);
        QCOMPARE(buttons, (QStringList{QString::fromUtf8(kLoginCaption.data()), QStringLiteral("关闭")}));
        QTRY_VERIFY(Idle(kCreateButton));
        QCOMPARE(MessageBox::LastText(), QString::fromUtf8(kLoginDone.data()));
        QCOMPARE(Sim().FlashSales().size(), std::size_t{2});
        QCOMPARE(List(kProductList).Cell(2, kProductStatus), std::string());

        // Clicked at once: the last run may still be winding up; the click is a start all the same.
        MessageBox::SetNextAnswer(true);
        QTest::mouseClick(Button(kCreateButton), Qt::LeftButton);
        // Its last row first, then its end.
        QTRY_VERIFY_WITH_TIMEOUT(!List(kProductList).Cell(3, kProductStatus).empty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Idle(kCreateButton), 20000);
        for (int row = 0; row < 4; ++row) QVERIFY(List(kProductList).Cell(row, kProductStatus).starts_with(kCreated));
        // Rows 0 and 1 were not sent again.
        QCOMPARE(Requests("/rest/app/tts/marketing/seckill/create"), std::size_t{4});
        QCOMPARE(Sim().FlashSales().size(), std::size_t{4});
    }
};

QTEST_MAIN(StoreWindowTest)
#include "StoreWindowTest.moc"
