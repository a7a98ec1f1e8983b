// The desktop program: start-up, the disclaimer gate, then the main window.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/CheckBrowserRuntime.h"
#include "app/CollectorFeatures.h"
#include "app/DisclaimerGate.h"
#include "app/MainWindow.h"
#include "app/PlatformConnection.h"
#include "app/QtTranslations.h"
#include "app/QuitOnSignal.h"
#include "app/RunJournal.h"
#include "app/StoreFeatures.h"
#include "app/UiDelay.h"
#include "app/UiFont.h"
#include "app/WindowBridge.h"
#include "browser/BrowserSettings.h"
#include "browser/OpenBrowser.h"
#include "collect/SelectionPoolControls.h"
#include "platform/AtomicFile.h"
#include "platform/DisclaimerSettings.h"
#include "platform/ProgramSettings.h"
#include "platform/StandardPaths.h"
#include "secrets/PlainSecrets.h"
#include "store/StoreSession.h"
#ifdef _WIN32
#include "app/MessageBox.h"
#include "app/SessionFile.h"
#include "secrets/CredentialSecretStore.h"
#else
#include "secrets/FileSecretStore.h"
#include "secrets/KeyringSecretStore.h"
#endif

int main(int argc, char* argv[]) {
    // The web engine writes the browser profile (cookies of the shop's login, history) with
    // modes of its own choosing: the process creates everything for its owner only, and the
    // files it writes for the user (exports, the screenshot) get the user's usual mode.
    corvanta::KeepNewFilesOwnerOnly();
    // The browser kit (Qt WebEngine) shares OpenGL contexts with the windows; this must be set
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvanta"));
    corvanta::InstallQtTranslations(app);
    corvanta::UseChineseUiFont(app);

    bool demo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--demo") {
            demo = true;
        } else {
            std::fprintf(stderr, "main: unknown option %s (the only option is --demo)\n", argv[i]);
            return 2;
        }
    }

    {
        // The data folder (journal, browser profile, saved tokens) is its owner's: one found
        // open to others is narrowed, never widened.
        std::error_code code;
        std::string note;
        const std::filesystem::path data = corvanta::UserDataDir();
        if (std::filesystem::exists(data, code)) corvanta::MakeOwnerOnlyFolder(data, nullptr, &note);
        if (!note.empty()) std::fprintf(stderr, "main: %s\n", note.c_str());
    }

    if (!corvanta::CheckBrowserRuntime()) return 0;

    corvanta::DisclaimerSettings disclaimer;
    if (!corvanta::DisclaimerGate(disclaimer)) return 0;

    // From here on a stop signal closes the window (or, before it exists, ends main with its
    // destructors): the demo simulator's folder never outlives the program.
    QWidget* mainWindow = nullptr;
    const corvanta::QuitOnSignal quitOnSignal([&mainWindow] {
        if (mainWindow) mainWindow->close();
        QApplication::quit();
    });
    corvanta::PlatformConnection platform;
    std::string error;
    if (!platform.Open(demo, &error)) {
        std::fprintf(stderr, "main: %s\n", error.c_str());
#ifdef _WIN32
        // A window program: nobody reads its standard error.
        corvanta::MessageBox::Critical(nullptr, QString::fromStdString(error));
#endif
        return 1;
    }
    {
        corvanta::BrowserSettings browser = corvanta::BrowserSettingsFor(platform.Deployment(), platform.IsDemo());
        // A profile open to others is narrowed to its owner before the engine starts.
        std::string note;
        corvanta::MakeOwnerOnlyTree(browser.profileFolder, nullptr, &note);
        if (!note.empty()) std::fprintf(stderr, "main: %s\n", note.c_str());
        corvanta::SetBrowserSettings(std::move(browser));
    }
    corvanta::RegisterCollectorFeatures(corvanta::CollectorConfigFrom(platform.Deployment()));

    // A demo run keeps its made-up token in the demo folder's file, away from the user's keyring.
    std::unique_ptr<corvanta::SecretStore> secrets;
#ifdef _WIN32
    // The Credential Manager, as the command line reads it; this build has no demo mode.
    secrets = std::make_unique<corvanta::CredentialSecretStore>();
#else
    if (platform.IsDemo()) {
        secrets = std::make_unique<corvanta::FileSecretStore>();
    } else {
        secrets = std::make_unique<corvanta::KeyringSecretStore>();
    }
#endif
    corvanta::MovePlainSecrets(corvanta::ProgramSettings::DefaultPath(), *secrets);
    corvanta::InstallUiDelayHandler();

    // "登录店铺" opens the embedded browser; a click while it is open brings it to the front.
    corvanta::BrowserDoor door{[](const std::string& url, const std::string& caption, const std::string& plant) {
                                   return corvanta::OpenBrowser(url, caption, plant);
                               },
                               [] { return corvanta::RaiseBrowserWindow(); },
                               {},
                               {}};
    // The simulated merchant is logged in at every opening, so the demo's browser shows the shop.
    if (platform.IsDemo()) door.plant = [&platform] { return platform.DemoStoreCookie(); };
#ifdef _WIN32
    // Without the browser it offers to read the session from a file.
    if (const QString why = corvanta::MissingBrowserReason(); !why.isEmpty()) {
        door = {{}, {}, {}, [why] { return corvanta::AskSessionFromFile(QApplication::activeWindow(), why); }};
    }
#endif
    corvanta::RegisterStoreFeatures(corvanta::StoreConfigFrom(platform.Deployment()), std::move(door), *secrets);

    corvanta::MainWindow window(*secrets);
    window.SetShortLinkHost(platform.Deployment().shortLinkHost);
    if (platform.IsDemo()) {
        // The simulated account's token, so the selection pool answers in demo mode at once.
        auto* token = window.Bridge().Control<QLineEdit>(corvanta::selection_pool::kToken);
        if (token && token->text().isEmpty()) {
            token->setText(QString::fromStdString(platform.DemoPoolToken()));
            token->setCursorPosition(0);  // shown from its start, like a saved token
        }
        window.setWindowTitle(QStringLiteral("Corvanta (演示模式)"));
        // The simulated runs stay out of the user's own history, like the demo's credentials.
        window.ResultsJournal().SetPath(corvanta::Journal::DemoPath());
        // The simulated shop's merchant is logged in at once, so every store button answers.
        corvanta::ProcessStoreSession().Replace(platform.DemoStoreCookie());
    }
    mainWindow = &window;
    if (corvanta::QuitOnSignal::Signalled()) return 0;
    window.show();
    // Asked once the window is on the screen, so the question has the window behind it.
    QTimer::singleShot(0, &window, [&window] { window.OfferRestore(); });
    return QApplication::exec();
}
