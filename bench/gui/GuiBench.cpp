// The main window under load: 100 000 rows arriving from a worker (on a quiet machine and with
// two busy processes beside it), sorting and exporting them, and putting back a run of 100 000
// rows from the results journal. Prints "figure NAME: VALUE" lines (milliseconds) and
// "ratio NAME: VALUE" at the end.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <time.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/CsvExport.h"
#include "app/FileDialog.h"
#include "app/GuiWindowPort.h"
#include "app/ListModel.h"
#include "app/ListSort.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/RunJournal.h"
#include "collect/SelectionPoolControls.h"
#include "journal/Journal.h"
#include "secrets/MemorySecretStore.h"

using namespace corvanta;

namespace {
constexpr int kRows = 100000;
constexpr std::string_view kProducts = selection_pool::ResultList::kName;
std::map<std::string, double> worst;
std::map<std::string, double> best;
JournalSession restoredSession;
QTemporaryDir* folder = nullptr;
std::unique_ptr<SecretStore> secrets;

void Record(const std::string& name, double ms) { worst[name] = std::max(worst[name], ms); }
void RecordBest(const std::string& name, double ms) {
    const auto found = best.find(name);
    best[name] = found == best.end() ? ms : std::min(found->second, ms);
}

// What the UI thread itself spent, waits excluded: the time the window could not answer.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::vector<std::string> ProductRow(int i) {
    return {"",
            "商品标题 " + std::to_string(i) + ",夏季新款",
            "https://example/" + std::to_string(i),
            std::to_string((i * 7919) % 100000 / 100.0),
            std::to_string(i % 5000),
            "20%",
            "3.5",
            "2",
            std::to_string(10000 + i),
            "35",
            "https://example/" + std::to_string(i) + ".jpg",
            "连衣裙"};
}

// The longest the UI thread went without serving a 1 ms timer: how long the window froze. Also
// the most processor time the UI thread spent within one such gap, which a busy machine does
// not stretch: the window's own share of a freeze.
class StallProbe {
public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            const double cpu = ThreadCpuMs();
            longest_ = std::max(longest_, now - lastTick_);
            longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
            lastTick_ = now;
            lastCpu_ = cpu;
        });
        clock_.start();
        lastCpu_ = ThreadCpuMs();
        timer_.start(1);
    }
    double Longest() {
        timer_.stop();
        return static_cast<double>(longest_);
    }
    double LongestCpu() const { return longestCpu_; }

private:
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 lastTick_ = 0;
    qint64 longest_ = 0;
    double lastCpu_ = 0;
    double longestCpu_ = 0;
};

// Processes that keep a core each busy while they live, as other programs of a busy machine do.
// Windows has no fork: threads of this process stand in for them there.
class BusyProcesses {
public:
    explicit BusyProcesses(int count) {
        for (int i = 0; i < count; ++i) {
#ifdef _WIN32
            spinners_.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!stop_.load(std::memory_order_relaxed)) spin = spin + 1;
            });
#else
            const pid_t child = fork();
            if (child == 0) {
                // Only a bare loop in the child: the parent's other threads are not there.
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (child > 0) children_.push_back(child);
#endif
        }
    }
    ~BusyProcesses() {
#ifdef _WIN32
        stop_ = true;
        for (std::thread& spinner : spinners_) spinner.join();
#else
        for (const pid_t child : children_) kill(child, SIGKILL);
        for (const pid_t child : children_) waitpid(child, nullptr, 0);
#endif
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
#ifdef _WIN32
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
#else
    std::vector<pid_t> children_;
#endif
};

void FillProducts(MainWindow& window) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) rows.push_back(ProductRow(i));
    window.List(kProducts)->AppendRows(std::move(rows), true);
}

// Argument: how many busy processes run beside the window.
void BM_AppendRowsFromWorker(benchmark::State& state) {
    const int busy = static_cast<int>(state.range(0));
    const std::string figure = busy == 0 ? "append_longest_stall_ms_quiet" : "append_longest_stall_ms_busy";
    const BusyProcesses others(busy);
    for (auto _ : state) {
        MainWindow window(*secrets);
        window.show();
        QApplication::processEvents();
        ListModel& list = *window.List(kProducts);
        StallProbe probe;
        std::thread worker([&] {
            GuiWindowPort port(window.Bridge(), StopToken());
            for (int i = 0; i < kRows; ++i) port.AppendRow(kProducts, ProductRow(i));
        });
        while (list.RowCount() < kRows) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        worker.join();
        const double longest = probe.Longest();
        bool inOrder = list.RowCount() == kRows;
        for (int i = 0; inOrder && i < kRows; ++i) inOrder = list.Cell(i, 8) == std::to_string(10000 + i);
        if (!inOrder) state.SkipWithError("rows lost or out of order");
        Record(figure, longest);
        Record(busy == 0 ? "append_longest_stall_cpu_ms_quiet" : "append_longest_stall_cpu_ms_busy",
               probe.LongestCpu());
        state.counters["longest_stall_ms"] = longest;
    }
}
BENCHMARK(BM_AppendRowsFromWorker)->Arg(0)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SortByPrice(benchmark::State& state) {
    MainWindow window(*secrets);
    FillProducts(window);
    ListModel& list = *window.List(kProducts);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        SortOnHeaderClick(list, 3);
        Record("sort_100k_by_price_ms", static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
}
BENCHMARK(BM_SortByPrice)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state) {
    MainWindow window(*secrets);
    FillProducts(window);
    const QString target = folder->filePath("export.csv");
    for (auto _ : state) {
        FileDialog::SetNextFileName(target);
        MessageBox::SetNextAnswer(false);
        QElapsedTimer clock;
        clock.start();
        std::string name;
        CsvExport(window.Bridge(), StopToken(), std::string(kProducts), name);
        Record("export_100k_ms", static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
}
BENCHMARK(BM_Export)->Iterations(5)->Unit(benchmark::kMillisecond);

// A selection-pool run of 100 000 result rows, as the journal keeps it.
std::optional<JournalSession> JournalRun() {
    std::string error;
    const auto journal = Journal::Open(Journal::DefaultPath(), &error);
    if (!journal) return std::nullopt;
    const long long session = journal->BeginSession("pool", "", selection_pool::TaskList::kName, kProducts, &error);
    JournalBatch batch;
    batch.Put(selection_pool::TaskList::kName, 0, -1, {"1", "连衣裙", "采集完成", std::to_string(kRows)});
    for (int i = 0; i < kRows; ++i) {
        auto row = ProductRow(i);
        row[0] = std::to_string(i + 1);
        batch.Put(kProducts, i, 0, row);
    }
    if (!journal->Commit(session, batch, &error)) return std::nullopt;
    return journal->Session(session);
}

// The restore and its peer alternate within one iteration, so both see the same load.
void BM_RestoreVersusAppend(benchmark::State& state) {
    for (auto _ : state) {
        {
            MainWindow window(*secrets);
            window.show();
            QApplication::processEvents();
            bool done = false;
            const double start = ThreadCpuMs();
            StallProbe probe;
            // An event loop that sleeps while idle: polling would count as the restore's time.
            QEventLoop loop;
            window.ResultsJournal().Restore(restoredSession, [&] {
                done = true;
                loop.quit();
            });
            if (!done) loop.exec();
            const double spent = ThreadCpuMs() - start;
            const double longest = probe.Longest();
            if (window.List(kProducts)->RowCount() != kRows) state.SkipWithError("restore lost rows");
            RecordBest("restore_100k_ui_ms", spent);
            Record("restore_longest_stall_ms", longest);
        }
        {
            MainWindow window(*secrets);
            window.show();
            QApplication::processEvents();
            std::vector<std::vector<std::string>> rows;
            rows.reserve(kRows);
            for (int i = 0; i < kRows; ++i) rows.push_back(ProductRow(i));
            const double start = ThreadCpuMs();
            window.List(kProducts)->AppendRows(std::move(rows), true);
            QApplication::processEvents();
            RecordBest("append_100k_ui_ms", ThreadCpuMs() - start);
        }
    }
}
BENCHMARK(BM_RestoreVersusAppend)->Iterations(5)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    secrets = std::make_unique<MemorySecretStore>();
    // The journal the windows restore from lives in the scratch folder, never the user's.
#ifdef _WIN32
    qputenv("LOCALAPPDATA", QDir::toNativeSeparators(dir.path()).toUtf8());
#else
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
#endif
    const std::optional<JournalSession> run = JournalRun();
    if (run) restoredSession = *run;
    if (!run) {
        std::fprintf(stderr, "bench_gui: could not write the journal to restore from\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, value] : worst) std::printf("figure %s: %.1f\n", name.c_str(), value);
    for (const auto& [name, value] : best) std::printf("figure %s: %.1f\n", name.c_str(), value);
    if (best.count("restore_100k_ui_ms") && best["append_100k_ui_ms"] > 0) {
        std::printf("ratio restore_vs_append: %.3f\n", best["restore_100k_ui_ms"] / best["append_100k_ui_ms"]);
    }
    secrets.reset();
    return 0;
}
