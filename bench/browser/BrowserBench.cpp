// The embedded browser on the real engine against the simulator: the time from OpenBrowser to
// the first page painted, and the memory of the browser's process tree (this process and the
// engine's helper processes) with one and with ten tabs. No peer yet: the figures are the
// baseline. Prints "figure NAME: VALUE" lines at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "browser/BrowserDialogs.h"
#include "browser/BrowserKitLoader.h"
#include "browser/BrowserWindow.h"
#include "browser/OpenBrowser.h"
#include "platform/AtomicFile.h"
#include "sim/platform/Simulator.h"

using namespace corvanta;

namespace {

// Benchmark functions receive only their State, so main shares its setup through these. The
// pointer is borrowed: it refers to main's local simulator, which has to outlive every use of
// AppUrl.
sim::Simulator* simulator = nullptr;
BrowserKit* kit = nullptr;
BrowserSettings settings;
std::vector<double> openTimesMs;

// Hidden windows are listed among the top-level widgets too, so null means the window has been
// destroyed, not merely closed. The waits after close() rely on that.
BrowserWindow* FindBrowserWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<BrowserWindow*>(widget)) return window;
    }
    return nullptr;
}

// Runs the event loop in slices of about 1 ms, so it belongs on the UI thread. The condition is
// tested before the clock, so one that comes true in the last slice still counts as success.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Resident memory (KiB) of `root` and every process below it.
long long TreeResidentKb(pid_t root) {
    // Parents are gathered for all processes first, because a helper may be a grandchild of `root`
    // and the climb below needs each link in between.
    std::map<pid_t, pid_t> parents;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The process name stands in parentheses and may itself hold spaces or ")", so parsing
        // starts after the last one: "42 (a b) c) S 7" gives state S and parent 7. A process that
        // ended since the listing yields no text and is skipped.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        parents[std::stoi(name)] = parent;
    }
    long long total = 0;
    for (const auto& [pid, parent] : parents) {
        // With root 100, process 130 under 120 under 100 climbs 130, 120, 100 and counts. An
        // unknown parent becomes 0, which ends the climb outside the tree.
        pid_t up = pid;
        while (up > 1 && up != root) up = parents.count(up) ? parents[up] : 0;
        if (up != root) continue;
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) total += std::atoll(line.c_str() + 6);
        }
    }
    return total;
}

std::string AppUrl(const std::string& path) { return "https://" + simulator->Hosts().app + path; }

// From the call to the page's own report that its first frame is painted, then closed.
void OpenToFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        // Read before the opening, since the page's report is recognised only as a rise in this
        // count.
        const int before = BrowserDialogs::MessageCount();
        QElapsedTimer clock;
        clock.start();
        // The call gets its own thread because this one must keep handling window events inside
        // WaitFor.
        std::thread caller([] { OpenBrowser(AppUrl("/browser/painted"), "bench"); });
        const bool painted = WaitFor([&] { return BrowserDialogs::MessageCount() > before; });
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (BrowserWindow* window = FindBrowserWindow()) window->close();
        // The window must be gone before the next iteration, or FindBrowserWindow could return the
        // old one. The join comes afterwards because it stops event handling here, and before the
        // `break` because destroying a joinable thread ends the program.
        WaitFor([] { return FindBrowserWindow() == nullptr; });
        caller.join();
        if (!painted) {
            state.SkipWithError("the page never reported its first frame");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        openTimesMs.push_back(ms);
    }
}
BENCHMARK(OpenToFirstPaint)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

double TreeMegabytesWithTabs(int tabs) {
    BrowserOpenRequest request;
    request.url = AppUrl("/browser/titled?title=tab1");
    auto* window = new BrowserWindow(*kit, settings, request);
    window->show();
    // The request itself opened tab1.
    for (int i = 2; i <= tabs; ++i) {
        window->OpenTab(AppUrl("/browser/titled?title=tab" + std::to_string(i)), true);
    }
    WaitFor([&] {
        const auto all = window->Tabs().Tabs();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].title != "tab" + std::to_string(i + 1)) return false;
        }
        return true;
    });
    QElapsedTimer settle;  // the helper processes settle
    settle.start();
    // A plain delay that keeps events running; the 3000 ms limit lies above the 2000 ms condition
    // so that the condition ends it.
    WaitFor([&] { return settle.elapsed() > 2000; }, 3000);
    const double mb = static_cast<double>(TreeResidentKb(getpid())) / 1024.0;
    window->close();
    WaitFor([] { return FindBrowserWindow() == nullptr; });
    return mb;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    BrowserDialogs::AnswerByThemselves(true);
    sim::Simulator sim;
    std::string error;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "bench_browser: %s\n", error.c_str());
        return 1;
    }
    simulator = &sim;
    kit = LoadBrowserKit(DefaultBrowserKitPath(), &error);
    if (!kit) {
        std::fprintf(stderr, "bench_browser: %s\n", error.c_str());
        return 1;
    }
    QTemporaryDir home;
    settings.homePage = AppUrl("/");
    settings.profileFolder = home.path().toStdString() + "/profile";
    settings.hostResolverRules = HostResolverRules(sim.ConnectOverrides());
    ReadWholeFile(sim.CaFile(), settings.trustedRootPem);
    // Chromium refuses to start as root with its sandbox on.
    settings.disableSandbox = geteuid() == 0;
    // Has to come before the benchmarks, whose OpenBrowser calls pass no kit or settings.
    InstallBrowser(kit, settings);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (!openTimesMs.empty()) {
        // The first opening starts the engine itself; the later ones reuse it.
        std::printf("figure open_browser_first_paint_cold_ms: %.1f\n", openTimesMs.front());
        std::vector<double> warm(openTimesMs.begin() + 1, openTimesMs.end());
        std::sort(warm.begin(), warm.end());
        // Seven successful openings leave six warm times, and index 3 is the upper of the two
        // middle ones. A single opening leaves none, so no warm figure is printed.
        if (!warm.empty()) std::printf("figure open_browser_first_paint_ms: %.1f\n", warm[warm.size() / 2]);
    }
    // Measured after the benchmarks: a window opened earlier would start the engine and spoil the
    // cold figure.
    std::printf("figure browser_tree_rss_1_tab_mb: %.1f\n", TreeMegabytesWithTabs(1));
    std::printf("figure browser_tree_rss_10_tabs_mb: %.1f\n", TreeMegabytesWithTabs(10));
    return 0;
}
