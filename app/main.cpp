// The desktop program: start-up, the disclaimer gate, then the main window.
#include <QApplication>
#include <cstdio>
#include <string_view>

#include "app/CheckBrowserRuntime.h"
#include "app/DemoMode.h"
#include "app/DisclaimerGate.h"
#include "app/MainWindow.h"
#include "app/UiDelay.h"
#include "app/secrets/PlainSecrets.h"
#include "app/secrets/SecretStore.h"
#include "platform/DisclaimerSettings.h"
#include "platform/ProgramSettings.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvanta"));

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

    if (!corvanta::CheckBrowserRuntime()) return 0;

    corvanta::DisclaimerSettings disclaimer;
    if (!corvanta::DisclaimerGate(disclaimer)) return 0;

    if (demo) corvanta::StartDemoMode();

    corvanta::SecretStore secrets;
    corvanta::MovePlainSecrets(corvanta::ProgramSettings::DefaultPath(), secrets);
    corvanta::InstallUiDelayHandler();

    corvanta::MainWindow window(secrets);
    // The configured short-link host replaces the placeholder once deployment settings exist.
    window.SetShortLinkHost({});
    window.show();
    return QApplication::exec();
}
