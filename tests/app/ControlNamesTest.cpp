// Every name of the controls headers against the real main window: a name misspelt in a header
// (or a control renamed in the layout) fails here instead of reading as empty text at run time.
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>
#include <algorithm>
#include <array>
#include <csignal>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "app/GuiWindowPort.h"
#include "app/MainWindow.h"
#include "collect/ListColumns.h"
#include "collect/MainWindowControls.h"
#include "tests/app/MainWindowTestBase.h"

using namespace corvanta;

namespace {

// Checks the table of declared control names in both directions: each declared name is looked up
// in the open window by its Qt object name and tested for its class, then the window's own widgets
// are walked and held against the table. Mismatches gathers its findings as text lines instead of
// stopping at the first, so a failing test prints them together. The window is opened once in
// initTestCase and shared by the tests, which only read it. The last test forks, because the call
// it checks ends the process it runs in.
QString ToQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// qobject_cast also accepts subclasses, so a widget derived from QTreeView still counts as a List.
// A null control matches no kind, since casting null gives null.
bool IsKind(const QObject* control, ControlKind kind) {
    switch (kind) {
        case ControlKind::List:
            return qobject_cast<const QTreeView*>(control) != nullptr;
        case ControlKind::EditBox:
            return qobject_cast<const QLineEdit*>(control) != nullptr ||
                   qobject_cast<const QPlainTextEdit*>(control) != nullptr;
        case ControlKind::ComboBox:
            return qobject_cast<const QComboBox*>(control) != nullptr;
        case ControlKind::CheckBox:
            return qobject_cast<const QCheckBox*>(control) != nullptr;
        case ControlKind::Button:
            return qobject_cast<const QPushButton*>(control) != nullptr;
        case ControlKind::ProgressBar:
            return qobject_cast<const QProgressBar*>(control) != nullptr;
        case ControlKind::Label:
            return qobject_cast<const QLabel*>(control) != nullptr;
        case ControlKind::Tab:
            return qobject_cast<const QTabWidget*>(control) != nullptr;
        case ControlKind::GroupBox:
            return qobject_cast<const QGroupBox*>(control) != nullptr;
    }
    // Reached only by a value outside the cases above. With no default case, a compiler with
    // switch warnings on can point out a kind added to the enum but not handled here.
    return false;
}

// Kept in step with IsKind by hand: a kind left out here makes the undeclared-control test pass
// over widgets of that class without a word.
constexpr std::array kAllKinds = {ControlKind::List,     ControlKind::EditBox, ControlKind::ComboBox,
                                  ControlKind::CheckBox, ControlKind::Button,  ControlKind::ProgressBar,
                                  ControlKind::Label,    ControlKind::Tab,     ControlKind::GroupBox};

// One line per name that the window lacks, holds twice, or holds as another kind.
QStringList Mismatches(const QWidget& window, std::span<const ControlName> controls) {
    QStringList problems;
    for (const ControlName& control : controls) {
        // The search is recursive and covers QObject, not just QWidget, so a non-widget object
        // that shares a control's name counts as a second holder of it.
        const QList<QObject*> found = window.findChildren<QObject*>(ToQ(control.name));
        const QString name = ToQ(control.name);
        const QString kind = ToQ(KindName(control.kind));
        if (found.isEmpty()) {
            problems << name + ": no such control (" + kind + ")";
        } else if (found.size() > 1) {
            problems << name + ": " + QString::number(found.size()) + " controls";
        } else if (!IsKind(found.front(), control.kind)) {
            // front() needs a non-empty list, which the first branch has ensured by now.
            // className() gives the object's actual class, so the line shows what stands in the
            // control's place.
            problems << name + ": a " + found.front()->metaObject()->className() + ", not a " + kind;
        }
    }
    return problems;
}

}  // namespace

class ControlNamesTest : public MainWindowTestBase {
    Q_OBJECT

private slots:
    void initTestCase() {
        PrepareProcess();
        QVERIFY(OpenWindow());
    }

    void cleanupTestCase() { CloseWindow(); }

    void everyDeclaredNameIsInTheWindowWithItsKind() {
        const QStringList problems = Mismatches(*window, main_window::kControls);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
        // Every list the window lays out is declared as a list.
        for (const std::string& list : ListNames()) {
            // Catches a list that is in the layout but absent from kControls, which the loop over
            // kControls can't notice. Only the name is compared here.
            const bool declared = std::any_of(main_window::kControls.begin(), main_window::kControls.end(),
                                              [&](const ControlName& c) { return c.name == list; });
            QVERIFY2(declared, list.c_str());
        }
    }

    void everyNamedControlOfTheWindowIsDeclared() {
        std::set<QString> declared;
        for (const ControlName& control : main_window::kControls) declared.insert(ToQ(control.name));
        QStringList undeclared;
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            const QString name = widget->objectName();
            // Qt gives internal child widgets names that begin with "qt_", such as the viewport of
            // a scroll area. They aren't the layout's own controls.
            if (name.isEmpty() || name.startsWith("qt_")) continue;
            // Widgets that fit no ControlKind, plain containers for example, are passed over
            // because the table has no kind to declare them with.
            const bool named =
                std::any_of(kAllKinds.begin(), kAllKinds.end(), [&](ControlKind kind) { return IsKind(widget, kind); });
            if (named && declared.count(name) == 0) undeclared << name;
        }
        QVERIFY2(undeclared.isEmpty(), qPrintable(undeclared.join(", ")));
    }

    void aMisspeltOrMiskindedNameIsReported() {
        const std::array<ControlName, 4> wrong = {{
            {"按钮03", ControlKind::Button},                     // misspelt
            {"list_task", ControlKind::Button},                  // another kind
            {"编辑框_token", ControlKind::ComboBox},             // another kind
            {"组合框_快手商品采集排序", ControlKind::ComboBox},  // right
        }};
        const QStringList problems = Mismatches(*window, wrong);
        // The count must be 3 of 4: the last entry is correct, so a check that reported everything
        // would fail too. A failed QCOMPARE leaves the test, which keeps problems[0] from being
        // read on an empty list.
        QCOMPARE(problems.size(), 3);
        QVERIFY(problems[0].startsWith("按钮03: no such control"));
    }

    // The desktop window's port reports an unknown name the same way (in a child process, since
    // the report ends it).
    void thePortAbortsADebugBuildOnAnUnknownName() {
#ifdef NDEBUG
        QSKIP("a release build reads an unknown name as empty text");
#else
        // The child gets a copy of the open window, so the port can be tried on it while the
        // parent's test run survives the abort.
        const pid_t child = fork();
        if (child == 0) {
            std::signal(SIGABRT, SIG_DFL);  // not QtTest's crash report
            GuiWindowPort port(window->Bridge(), StopToken());
            port.Text("no_such_box");
            // Reached only if the read returned normally. _exit skips destructors and exit
            // handlers, so the child doesn't run the parent's cleanup, and status 0 makes the
            // WIFSIGNALED check fail.
            _exit(0);
        }
        // fork gives -1 on failure, and waitpid(-1) would wait for any child, so this has to come
        // before the wait.
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // WTERMSIG has a meaning only when a signal ended the child, hence this check first.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGABRT);
#endif
    }
};

QTEST_MAIN(ControlNamesTest)
#include "ControlNamesTest.moc"
