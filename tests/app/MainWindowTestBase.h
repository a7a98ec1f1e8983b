#pragma once
// What every GUI test of the main window shares: a secret store of the test's choosing, the
// real window shown and exposed, lookups of its controls by object name, and a clean slate
// (no window, no registered feature) after each test function.
#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QObject>
#include <QtTest>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/FeatureHandlers.h"
#include "app/ListModel.h"
#include "app/MainWindow.h"
#include "app/UiDelay.h"
#include "app/WindowBridge.h"
#include "secrets/MemorySecretStore.h"
#include "tests/remote/TestSimulator.h"

namespace corvanta {

class MainWindowTestBase : public QObject {
protected:
    std::unique_ptr<SecretStore> secrets = std::make_unique<MemorySecretStore>();
    std::unique_ptr<MainWindow> window;

    // Call from initTestCase: pauses on the UI thread keep the window answering.
    static void PrepareProcess() { InstallUiDelayHandler(); }
    // The same, and the simulator for a window that talks to the platform, once per program (in
    // this process on Linux, corvanta-test-simulator under Wine); false (with the reason on the
    // test log) when it cannot be had.
    [[nodiscard]] bool PrepareProcessWithPlatform() {
        PrepareProcess();
        std::string error;
        platform = test::StartTestSimulator(&error);
        if (platform) return true;
        qWarning("the simulator could not be had: %s", error.c_str());
        return false;
    }
    std::unique_ptr<test::TestSimulator> platform;

    // Where the program keeps its data (the journal among it) from now on in this process.
    static void UseDataFolder(const QString& folder) {
#ifdef _WIN32
        qputenv("LOCALAPPDATA", QDir::toNativeSeparators(folder).toUtf8());
#else
        qputenv("XDG_DATA_HOME", folder.toUtf8());
#endif
    }

    // A fresh window over `secrets`, shown; false when it never became visible.
    [[nodiscard]] bool OpenWindow() {
        window = std::make_unique<MainWindow>(*secrets);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    // Call from cleanup: the window goes first, so no worker outlives the features it runs.
    void CloseWindow() {
        window.reset();
        Features().Clear();
    }

    // Names come from the controls headers (collect/*Controls.h).
    template <typename T>
    T* Find(std::string_view name) const {
        auto* found = window->Bridge().Control<T>(name);
        if (!found) qWarning("no control %.*s", static_cast<int>(name.size()), name.data());
        return found;
    }
    QAbstractButton* Button(std::string_view name) const { return Find<QAbstractButton>(name); }
    QLineEdit* Edit(std::string_view name) const { return Find<QLineEdit>(name); }
    ListModel& List(std::string_view name) const { return *window->List(name); }

    static void Paste(const std::string& text) { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); }
    static std::vector<std::string> Column(const ListModel& list, int column) {
        std::vector<std::string> cells;
        for (int r = 0; r < list.RowCount(); ++r) cells.push_back(list.Cell(r, column));
        return cells;
    }
};

}  // namespace corvanta
