// The store features in the real window, against the simulator started in this process: every
// store control is where the controls header says, the four buttons run their features, and
// "登录店铺" goes through the browser door into the session and the secret store, or without a
// browser reads the session from a file.
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <memory>

#include "MainWindowTestBase.h"
#include "app/FileDialog.h"
#include "app/MessageBox.h"
#include "app/SessionFile.h"
#include "app/StoreFeatures.h"
#include "secrets/MemorySecretStore.h"
#include "store/FlashSaleCreation.h"
#include "store/StoreControls.h"
#include "store/StoreSession.h"

using namespace corvanta;
using namespace corvanta::store;

class StoreWindowTest : public MainWindowTestBase {
    Q_OBJECT

private:
    StoreConfig config;
    // What the door does when the login opens the browser.
    std::function<std::string()> browser;
    int opened = 0, raised = 0;

    // The store's names are string views; the base looks controls up by C strings.
    QAbstractButton* Button(std::string_view name) const {
        return MainWindowTestBase::Button(std::string(name).c_str());
    }
    QLineEdit* Edit(std::string_view name) const { return MainWindowTestBase::Edit(std::string(name).c_str()); }
    ListModel& List(std::string_view name) const { return MainWindowTestBase::List(std::string(name).c_str()); }
    sim::Simulator& Sim() { return platform->Simulator(); }
    std::size_t Requests(const std::string& path) {
        std::size_t count = 0;
        for (const sim::SimRequest& request : Sim().Server().Requests()) count += request.path == path ? 1 : 0;
        return count;
    }

private slots:
    void initTestCase() {
        QVERIFY(PrepareProcessWithPlatform());
        config = StoreConfigFrom(platform->Deployment());
        config.retryPauseMs = 1;
    }

    void init() {
        Sim().Server().ClearRequests();
        Sim().ClearFlashSales();
        opened = raised = 0;
        BrowserDoor door{[this](const std::string& url, const std::string& caption) {
                             ++opened;
                             if (url != StoreLoginUrl(config) || caption != kLoginWindowCaption) return std::string();
                             return browser();
                         },
                         [this] {
                             ++raised;
                             return true;
                         },
                         {}};
        secrets = std::make_unique<MemorySecretStore>();
        secrets->Write(SecretStore::kCookie, Sim().MerchantLogin());
        RegisterStoreFeatures(config, std::move(door), *secrets);
        QVERIFY(OpenWindow());
    }

    void cleanup() { CloseWindow(); }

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
        QTest::mouseClick(Button(kCreateButton), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!List(kProductList).Cell(119, kProductStatus).empty(), 30000);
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
        QTest::mouseClick(Button(kLoginButtonCreatePage), Qt::LeftButton);
        QCOMPARE(opened, 1);
        QCOMPARE(raised, 1);
        QCOMPARE(Requests("/zt/gateway/csrf/token/refresh"), std::size_t{1});
        const std::string session = ProcessStoreSession().Cookie();
        QVERIFY(session != captured);
        QVERIFY(!CsrfToken(session).empty());
        QVERIFY(CsrfToken(session) != CsrfToken(captured));  // the refresh rotated it
        QCOMPARE(secrets->Read(SecretStore::kCookie).value_or(""), session);

        // The new session works at once.
        QTest::mouseClick(Button(kListSalesButton), Qt::LeftButton);
        QTRY_COMPARE(Button(kListSalesButton)->text(), QString::fromUtf8(kListSalesCaption.data()));
        QVERIFY(MessageBox::LastText().indexOf(QStringLiteral("登录已失效")) < 0);
    }

    void withoutTheBrowserTheLoginReadsTheSessionFromAFile() {
        CloseWindow();
        RegisterStoreFeatures(
            config, BrowserDoor{{}, {}, [] { return AskSessionFromFile(nullptr, QStringLiteral("没有浏览器。")); }},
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
        MessageBox::SetNextAnswer(true);
        FileDialog::SetNextFileName(good);
        QTest::mouseClick(Button(kLoginButtonCancelPage), Qt::LeftButton);
        QCOMPARE(Requests("/zt/gateway/csrf/token/refresh"), std::size_t{1});
        const std::string session = ProcessStoreSession().Cookie();
        QVERIFY(!CsrfToken(session).empty());
        QCOMPARE(secrets->Read(SecretStore::kCookie).value_or(""), session);
        // It holds a secret: nobody else may read it any more.
        QVERIFY((std::filesystem::status(good.toStdString()).permissions() & std::filesystem::perms::others_read) ==
                std::filesystem::perms::none);
    }
};

QTEST_MAIN(StoreWindowTest)
#include "StoreWindowTest.moc"
