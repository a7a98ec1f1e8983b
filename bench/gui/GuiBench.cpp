// The main window under load: 100 000 rows arriving from a worker, sorting and exporting them.
// Prints "figure NAME: VALUE" lines (milliseconds) at the end.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "app/CsvExport.h"
#include "app/FileDialog.h"
#include "app/GuiWindowPort.h"
#include "app/ListModel.h"
#include "app/ListSort.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "collect/SelectionPoolControls.h"
#include "secrets/MemorySecretStore.h"

using namespace corvanta;

namespace {
constexpr int kRows = 100000;
constexpr std::string_view kProducts = selection_pool::ResultList::kName;
std::map<std::string, double> worst;
QTemporaryDir* folder = nullptr;
std::unique_ptr<SecretStore> secrets;

void Record(const std::string& name, double ms) { worst[name] = std::max(worst[name], ms); }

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

void FillProducts(MainWindow& window) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) rows.push_back(ProductRow(i));
    window.List(kProducts)->AppendRows(std::move(rows), true);
}

void BM_AppendRowsFromWorker(benchmark::State& state) {
    for (auto _ : state) {
        MainWindow window(*secrets);
        window.show();
        QApplication::processEvents();
        ListModel& list = *window.List(kProducts);
        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 longest = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - lastTick);
            lastTick = now;
        });
        clock.start();
        probe.start(1);
        std::thread worker([&] {
            GuiWindowPort port(window.Bridge(), StopToken());
            for (int i = 0; i < kRows; ++i) port.AppendRow(kProducts, ProductRow(i));
        });
        while (list.RowCount() < kRows) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        worker.join();
        probe.stop();
        Record("append_longest_stall_ms", static_cast<double>(longest));
        state.counters["longest_stall_ms"] = static_cast<double>(longest);
    }
}
BENCHMARK(BM_AppendRowsFromWorker)->Iterations(3)->Unit(benchmark::kMillisecond);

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
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    secrets = std::make_unique<MemorySecretStore>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, value] : worst) std::printf("figure %s: %.1f\n", name.c_str(), value);
    secrets.reset();
    return 0;
}
