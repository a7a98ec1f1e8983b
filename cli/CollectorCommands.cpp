#include "cli/CollectorCommands.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

#include "cli/CommandLine.h"
#include "cli/ProgressBar.h"
#include "cli/ResultOutput.h"
#include "cli/SavedSecret.h"
#include "collect/ListColumns.h"
#include "collect/ProductAnalysis.h"
#include "collect/ProductAnalysisControls.h"
#include "collect/SelectionPoolControls.h"
#include "collect/SelectionPoolRun.h"
#include "collect/ShareLinkControls.h"
#include "collect/ShareLinks.h"
#include "collect/ShopCollector.h"
#include "collect/TaskListPaste.h"
#include "collect/WholeShopControls.h"
#include "net/TextNumbers.h"
#include "platform/MemoryWindow.h"
#include "platform/StopToken.h"
#include "secrets/SecretStore.h"

namespace corvanta::cli {

namespace {

using Window = MemoryWindow;

struct Command {
    std::string name;
    std::string summary;
    std::string inputs;  // what one input line is
    std::vector<OptionSpec> options;
    std::string_view resultList;
    // The list and column whose cell, once written, marks one task as done.
    std::string_view progressList;
    int progressColumn;
    // The texts of that cell that end a task (empty: any text does).
    std::string_view doneText;
    std::string_view failedPrefix;
    // Sets the tab's controls from the options; false with *error on a bad value.
    std::function<bool(const CommandLine&, Window&, Environment&, std::string*)> prepare;
    std::function<void(WindowPort&, const CollectorConfig&)> run;
    // One line per failed task.
    std::function<std::vector<std::string>(const Window&)> failures;
};

const std::vector<OptionSpec>& CommonOptions() {
    static const std::vector<OptionSpec> options = [] {
        std::vector<OptionSpec> all = {{"input", true, "FILE", "read the inputs from FILE (default: standard input)"}};
        all.insert(all.end(), RunOptions().begin(), RunOptions().end());
        return all;
    }();
    return options;
}

bool SetRange(const CommandLine& line, const std::string& option, Window& window, std::string_view lowBox,
              std::string_view highBox, std::string* error) {
    const auto value = line.Value(option);
    if (!value) return true;
    std::string low, high;
    if (!SplitRange(*value, low, high)) {
        *error = "--" + option + " takes LOW:HIGH";
        return false;
    }
    window.SetText(lowBox, low);
    window.SetText(highBox, high);
    return true;
}

void SetPause(const CommandLine& line, const char* option, int& pause) {
    if (const auto value = line.Value(option)) pause = static_cast<int>(TextToInteger(*value));
}

// Rows hold only the cells written so far.
std::string CellOf(const std::vector<std::string>& row, int column) {
    return static_cast<std::size_t>(column) < row.size() ? row[static_cast<std::size_t>(column)] : std::string();
}

std::vector<std::string> StatusFailures(const Window& window, std::string_view list, int keyColumn, int statusColumn,
                                        std::string_view doneText) {
    std::vector<std::string> failed;
    for (const auto& row : window.Rows(list)) {
        const std::string status = CellOf(row, statusColumn);
        if (status != doneText) {
            failed.push_back(CellOf(row, keyColumn) + ": " + (status.empty() ? "未采集" : status));
        }
    }
    return failed;
}

std::vector<Command> BuildCommands() {
    std::vector<Command> commands;
    commands.push_back(Command{
        "shop",
        "collect whole shops' shelves",
        "a shop owner's user ID",
        {{"pages", true, "N", "pages per shop, 0 = all (default 1)"},
         {"price", true, "LOW:HIGH", "price range (default 0:999999)"},
         {"sales", true, "LOW:HIGH", "sales range (default 0:999999)"},
         {"pause-ms", true, "N", "pause between shelf pages (default from the settings, 3000)"}},
        whole_shop::ResultList::kName,
        whole_shop::TaskList::kName,
        whole_shop::TaskList::kStatus,
        whole_shop::kDone,
        whole_shop::kFailedPrefix,
        [](const CommandLine& line, Window& window, Environment& environment, std::string* error) {
            using namespace whole_shop;
            window.SetText(kPages, line.ValueOr("pages", "1"));
            window.SetText(kPriceLow, "0");
            window.SetText(kPriceHigh, "999999");
            window.SetText(kSalesLow, "0");
            window.SetText(kSalesHigh, "999999");
            SetPause(line, "pause-ms", environment.config.shelfPagePauseMs);
            return SetRange(line, "price", window, kPriceLow, kPriceHigh, error) &&
                   SetRange(line, "sales", window, kSalesLow, kSalesHigh, error);
        },
        [](WindowPort& port, const CollectorConfig& config) {
            PasteUserIds(port);
            ShopCollector(port, config);
        },
        [](const Window& window) {
            using whole_shop::TaskList;
            return StatusFailures(window, TaskList::kName, TaskList::kUserId, TaskList::kStatus, whole_shop::kDone);
        }});

    commands.push_back(
        Command{"pool",
                "collect the distribution selection pool by keyword",
                "a search keyword",
                {{"pages", true, "N", "pages per keyword (default 1)"},
                 {"sort", true, "综合|销量|佣金", "sort order (default 综合; also general|sales|commission)"},
                 {"price", true, "LOW:HIGH", "price range sent to the pool (default 0:0, no bound)"},
                 {"rate", true, "LOW:HIGH", "commission-rate range (default 0:0, no bound)"},
                 {"sales-stop", true, "N", "with sort 销量: stop paging below N sales in 30 days"},
                 {"shop-count", false, "", "also ask each product's shop for its product count"},
                 {"token-file", true, "FILE", "the account token (default: the one the program saved)"}},
                selection_pool::ResultList::kName,
                selection_pool::TaskList::kName,
                selection_pool::TaskList::kStatus,
                selection_pool::kDone,
                selection_pool::kFailedPrefix,
                [](const CommandLine& line, Window& window, Environment& environment, std::string* error) {
                    using namespace selection_pool;
                    static const std::vector<std::pair<std::string_view, int>> sorts = {
                        {kSortItems[kSortGeneral], kSortGeneral},       {"general", kSortGeneral},
                        {kSortItems[kSortSales], kSortSales},           {"sales", kSortSales},
                        {kSortItems[kSortCommission], kSortCommission}, {"commission", kSortCommission}};
                    const std::string sort = line.ValueOr("sort", "综合");
                    int index = -1;
                    for (const auto& [name, value] : sorts) {
                        if (name == sort) index = value;
                    }
                    if (index < 0) {
                        *error = "unknown sort order " + sort;
                        return false;
                    }
                    window.SetCurrentIndex(kSortOrder, index);
                    window.SetText(kPages, line.ValueOr("pages", "1"));
                    window.SetText(kPriceStart, "0");
                    window.SetText(kPriceEnd, "0");
                    window.SetText(kRateStart, "0");
                    window.SetText(kRateEnd, "0");
                    window.SetText(kSalesStop, line.ValueOr("sales-stop", "0"));
                    window.SetChecked(kCountShopProducts, line.Has("shop-count"));
                    const auto token =
                        ReadSavedSecret(line, "token-file", environment.demoPoolToken, SecretStore::kToken, error);
                    if (!token) return false;
                    window.SetText(kToken, *token);
                    return SetRange(line, "price", window, kPriceStart, kPriceEnd, error) &&
                           SetRange(line, "rate", window, kRateStart, kRateEnd, error);
                },
                [](WindowPort& port, const CollectorConfig& config) {
                    PasteKeywords(port);
                    SelectionPoolRun(port, config);
                },
                [](const Window& window) {
                    using selection_pool::TaskList;
                    return StatusFailures(window, TaskList::kName, TaskList::kKeyword, TaskList::kStatus,
                                          selection_pool::kDone);
                }});

    commands.push_back(Command{"share",
                               "turn profile share links into user IDs",
                               "a share text holding a short link",
                               {},
                               share_links::LinkList::kName,
                               share_links::LinkList::kName,
                               share_links::LinkList::kId,
                               {},
                               {},
                               [](const CommandLine&, Window&, Environment&, std::string*) { return true; },
                               [](WindowPort& port, const CollectorConfig& config) {
                                   PasteShareLinks(port, config);
                                   ShareLinkResolve(port, config);
                               },
                               [](const Window& window) {
                                   using share_links::LinkList;
                                   std::vector<std::string> failed;
                                   for (const auto& row : window.Rows(LinkList::kName)) {
                                       const std::string id = CellOf(row, LinkList::kId);
                                       if (id.empty()) failed.push_back(CellOf(row, LinkList::kLink) + ": 未取得ID");
                                       if (IsShareIdFailure(id))
                                           failed.push_back(CellOf(row, LinkList::kLink) + ": " + id);
                                   }
                                   return failed;
                               }});

    commands.push_back(Command{"analyse",
                               "analyse products by their links",
                               "a product link",
                               {{"pause-ms", true, "N", "pause after each product (default from the settings, 1000)"}},
                               product_analysis::ProductList::kName,
                               product_analysis::ProductList::kName,
                               product_analysis::ProductList::kStatus,
                               {},
                               {},
                               [](const CommandLine& line, Window&, Environment& environment, std::string*) {
                                   SetPause(line, "pause-ms", environment.config.analysisPauseMs);
                                   return true;
                               },
                               [](WindowPort& port, const CollectorConfig& config) {
                                   PasteProductLinks(port);
                                   ProductAnalysis(port, config);
                               },
                               [](const Window& window) {
                                   using product_analysis::ProductList;
                                   std::vector<std::string> failed;
                                   for (const auto& row : window.Rows(ProductList::kName)) {
                                       if (CellOf(row, ProductList::kTitle).empty()) {
                                           const std::string reason = CellOf(row, ProductList::kStatus);
                                           failed.push_back(CellOf(row, ProductList::kLink) + ": " +
                                                            (reason.empty() ? "未分析" : reason));
                                       }
                                   }
                                   return failed;
                               }});
    return commands;
}

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = BuildCommands();
    return commands;
}

const Command* FindCommand(const std::string& name) {
    for (const Command& command : Commands()) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

std::string Usage(const Command& command) {
    return "usage: corvanta [--demo] " + command.name + " [options]\n\n" + command.summary +
           ". One input per line: " + command.inputs + ".\n\n" + DescribeOptions(command.options) +
           DescribeOptions(CommonOptions());
}

}  // namespace

const std::vector<OptionSpec>& RunOptions() {
    static const std::vector<OptionSpec> options = {
        {"output", true, "FILE", "write the results to FILE (default: standard output)"},
        {"format", true, "csv|jsonl", "CSV as the window exports it (default), or JSON lines"},
        {"utf8", false, "", "write CSV in UTF-8 instead of GB18030"},
        {"retry-pause-ms", true, "N", "first pause before retrying a failed request (default 1000)"},
        {"quiet", false, "", "no progress bar"},
        {"help", false, "", "show this help"},
    };
    return options;
}

bool OutputFromLine(const CommandLine& line, OutputOptions& output, std::string* error) {
    output.path = line.ValueOr("output", "-");
    output.utf8 = line.Has("utf8");
    const std::string format = line.ValueOr("format", "csv");
    if (format == "jsonl") {
        output.format = OutputFormat::JsonLines;
    } else if (format != "csv") {
        *error = "--format takes csv or jsonl";
        return false;
    }
    return true;
}

bool ReadInputs(const CommandLine& line, std::string& text, std::string* error) {
    const std::string path = line.ValueOr("input", "-");
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

StopOnSignal::StopOnSignal(MemoryWindow& window, StopSource& source) {
    watcher_ = std::thread([this, &window, &source] {
        sigset_t signals = StopSignals();
        int received = 0;
        sigwait(&signals, &received);
        if (!finished_) window.Stop(source);
    });
}

StopOnSignal::~StopOnSignal() {
    // The run is over: wake the watcher with a signal aimed at it alone.
    finished_ = true;
    // SIGTERM is blocked in every thread and the watcher waits for it in sigwait: it ends
    // that wait, it cannot end the process.
    pthread_kill(watcher_.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    watcher_.join();
}

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

void BlockStopSignals() {
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

bool IsCollectorCommand(const std::string& name) { return FindCommand(name) != nullptr; }

std::string CollectorCommandsSummary() {
    std::string text;
    for (const Command& command : Commands()) {
        std::string name = "  " + command.name;
        name.resize(12, ' ');
        text += name + command.summary + "\n";
    }
    return text;
}

int RunCollectorCommand(const std::string& name, const std::vector<std::string>& words, Environment& environment) {
    const Command& command = *FindCommand(name);
    std::vector<OptionSpec> known = command.options;
    known.insert(known.end(), CommonOptions().begin(), CommonOptions().end());
    CommandLine line;
    std::string error;
    if (!line.Parse(words, known, &error)) {
        std::cerr << "corvanta " << name << ": " << error << "\n\n" << Usage(command);
        return 2;
    }
    if (line.Has("help")) {
        std::cout << Usage(command);
        return 0;
    }
    OutputOptions output;
    if (!OutputFromLine(line, output, &error)) {
        std::cerr << "corvanta " << name << ": " << error << "\n";
        return 2;
    }
    SetPause(line, "retry-pause-ms", environment.config.retryPauseMs);

    Window window;
    DeclareMainWindow(window, environment.config.shortLinkHost);
    std::string inputs;
    if (!ReadInputs(line, inputs, &error) || !command.prepare(line, window, environment, &error)) {
        std::cerr << "corvanta " << name << ": " << error << "\n";
        return 2;
    }
    window.SetClipboardText(inputs);

    const bool showProgress = !line.Has("quiet") && isatty(STDERR_FILENO);
    int tasks = 0;
    // The paste fills the task list first; the bar starts once the tasks are known.
    std::unique_ptr<ProgressBar> bar;
    window.SetObserver([&](const MemoryWindow::Change& change) {
        if (change.kind == MemoryWindow::Change::Kind::RowAppended && change.control == command.progressList) ++tasks;
        if (change.kind != MemoryWindow::Change::Kind::CellSet || change.control != command.progressList ||
            change.column != command.progressColumn) {
            return;
        }
        const bool finalText = command.doneText.empty() || change.text == command.doneText ||
                               change.text.starts_with(command.failedPrefix);
        if (!finalText) return;
        if (!bar) bar = std::make_unique<ProgressBar>(command.name, tasks, showProgress);
        bar->Advance();
    });

    StopSource stop;
    {
        StopOnSignal signals(window, stop);
        const ScopedStopToken scoped(stop.Token());
        auto port = window.PortFor(stop.Token());
        command.run(*port, environment.config);
    }
    window.SetObserver(nullptr);
    if (bar) bar->Finish();

    const std::string bytes =
        FormatResults(window.ColumnTitles(command.resultList), window.Rows(command.resultList), output);
    if (!WriteResults(bytes, output, &error)) {
        std::cerr << "corvanta " << name << ": " << error << "\n";
        return 1;
    }
    const std::vector<std::string> failed = command.failures(window);
    for (const std::string& failure : failed) std::cerr << "failed: " << failure << "\n";
    if (stop.StopRequested()) std::cerr << "corvanta " << name << ": stopped\n";
    return failed.empty() && !stop.StopRequested() ? 0 : 1;
}

}  // namespace corvanta::cli
