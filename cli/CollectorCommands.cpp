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
#include "collect/ListColumns.h"
#include "collect/ProductAnalysis.h"
#include "collect/SelectionPoolRun.h"
#include "collect/ShareLinks.h"
#include "collect/ShopCollector.h"
#include "collect/TaskListPaste.h"
#include "net/TextNumbers.h"
#include "platform/MemoryWindow.h"
#include "platform/StopToken.h"
#include "secrets/FileSecretStore.h"

namespace corvanta::cli {

namespace {

using Window = MemoryWindow;

struct Command {
    std::string name;
    std::string summary;
    std::string inputs;  // what one input line is
    std::vector<OptionSpec> options;
    std::string resultList;
    // The list and column whose cell, once written, marks one task as done.
    std::string progressList;
    int progressColumn;
    // Sets the tab's controls from the options; false with *error on a bad value.
    std::function<bool(const CommandLine&, Window&, Environment&, std::string*)> prepare;
    std::function<void(WindowPort&, const CollectorConfig&)> run;
    // One line per failed task.
    std::function<std::vector<std::string>(const Window&)> failures;
};

const std::vector<OptionSpec>& CommonOptions() {
    static const std::vector<OptionSpec> options = {
        {"input", true, "FILE", "read the inputs from FILE (default: standard input)"},
        {"output", true, "FILE", "write the results to FILE (default: standard output)"},
        {"format", true, "csv|jsonl", "CSV as the window exports it (default), or JSON lines"},
        {"utf8", false, "", "write CSV in UTF-8 instead of GB18030"},
        {"retry-pause-ms", true, "N", "first pause before retrying a failed request (default 1000)"},
        {"quiet", false, "", "no progress bar"},
        {"help", false, "", "show this help"},
    };
    return options;
}

bool SetRange(const CommandLine& line, const std::string& option, Window& window, const char* lowBox,
              const char* highBox, std::string* error) {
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

std::vector<std::string> StatusFailures(const Window& window, const std::string& list, int keyColumn,
                                        int statusColumn) {
    std::vector<std::string> failed;
    for (const auto& row : window.Rows(list)) {
        const std::string status = CellOf(row, statusColumn);
        if (status != "采集完成") {
            failed.push_back(CellOf(row, keyColumn) + ": " + (status.empty() ? "未采集" : status));
        }
    }
    return failed;
}

std::optional<std::string> ReadPoolToken(const CommandLine& line, const Environment& environment, std::string* error) {
    if (const auto file = line.Value("token-file")) {
        std::ifstream in(*file, std::ios::binary);
        if (!in) {
            *error = "cannot read the token file " + *file;
            return std::nullopt;
        }
        std::string token((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
        return token;
    }
    if (!environment.demoPoolToken.empty()) return environment.demoPoolToken;
    // The command line runs no Qt event loop to wait on a keyring, so it reads the file store.
    FileSecretStore secrets;
    return secrets.Read(SecretStore::kToken).value_or(std::string());
}

std::vector<Command> BuildCommands() {
    std::vector<Command> commands;
    commands.push_back(
        Command{"shop",
                "collect whole shops' shelves",
                "a shop owner's user ID",
                {{"pages", true, "N", "pages per shop, 0 = all (default 1)"},
                 {"price", true, "LOW:HIGH", "price range (default 0:999999)"},
                 {"sales", true, "LOW:HIGH", "sales range (default 0:999999)"},
                 {"pause-ms", true, "N", "pause between shelf pages (default from the settings, 3000)"}},
                "超级列表框1",
                "list_task",
                3,
                [](const CommandLine& line, Window& window, Environment& environment, std::string* error) {
                    window.SetText("过滤_采集页数", line.ValueOr("pages", "1"));
                    window.SetText("过滤_价格1", "0");
                    window.SetText("过滤_价格2", "999999");
                    window.SetText("过滤_销量1", "0");
                    window.SetText("过滤_销量2", "999999");
                    SetPause(line, "pause-ms", environment.config.shelfPagePauseMs);
                    return SetRange(line, "price", window, "过滤_价格1", "过滤_价格2", error) &&
                           SetRange(line, "sales", window, "过滤_销量1", "过滤_销量2", error);
                },
                [](WindowPort& port, const CollectorConfig& config) {
                    PasteUserIds(port);
                    ShopCollector(port, config);
                },
                [](const Window& window) { return StatusFailures(window, "list_task", 1, 3); }});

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
                "list_商品采集",
                "list_task_快手商品采集",
                2,
                [](const CommandLine& line, Window& window, Environment& environment, std::string* error) {
                    static const std::vector<std::pair<std::string, int>> sorts = {
                        {"综合", 0}, {"general", 0}, {"销量", 1}, {"sales", 1}, {"佣金", 2}, {"commission", 2}};
                    const std::string sort = line.ValueOr("sort", "综合");
                    int index = -1;
                    for (const auto& [name, value] : sorts) {
                        if (name == sort) index = value;
                    }
                    if (index < 0) {
                        *error = "unknown sort order " + sort;
                        return false;
                    }
                    window.SetCurrentIndex("组合框_快手商品采集排序", index);
                    window.SetText("编辑框_采集页数", line.ValueOr("pages", "1"));
                    window.SetText("编辑框_价格开始", "0");
                    window.SetText("编辑框_价格结束", "0");
                    window.SetText("编辑框_佣金开始", "0");
                    window.SetText("编辑框_佣金结束", "0");
                    window.SetText("编辑框_销量设置", line.ValueOr("sales-stop", "0"));
                    window.SetChecked("选择框_分析店铺商品数量", line.Has("shop-count"));
                    const auto token = ReadPoolToken(line, environment, error);
                    if (!token) return false;
                    window.SetText("编辑框_token", *token);
                    return SetRange(line, "price", window, "编辑框_价格开始", "编辑框_价格结束", error) &&
                           SetRange(line, "rate", window, "编辑框_佣金开始", "编辑框_佣金结束", error);
                },
                [](WindowPort& port, const CollectorConfig& config) {
                    PasteKeywords(port);
                    SelectionPoolRun(port, config);
                },
                [](const Window& window) { return StatusFailures(window, "list_task_快手商品采集", 1, 2); }});

    commands.push_back(Command{"share",
                               "turn profile share links into user IDs",
                               "a share text holding a short link",
                               {},
                               "超级列表框2",
                               "超级列表框2",
                               2,
                               [](const CommandLine&, Window&, Environment&, std::string*) { return true; },
                               [](WindowPort& port, const CollectorConfig& config) {
                                   PasteShareLinks(port, config);
                                   ShareLinkResolve(port, config);
                               },
                               [](const Window& window) {
                                   std::vector<std::string> failed;
                                   for (const auto& row : window.Rows("超级列表框2")) {
                                       if (CellOf(row, 2).empty()) failed.push_back(CellOf(row, 1) + ": 未取得ID");
                                   }
                                   return failed;
                               }});

    commands.push_back(Command{"analyse",
                               "analyse products by their links",
                               "a product link",
                               {{"pause-ms", true, "N", "pause after each product (default from the settings, 1000)"}},
                               "list_商品信息",
                               "list_商品信息",
                               12,
                               [](const CommandLine& line, Window&, Environment& environment, std::string*) {
                                   SetPause(line, "pause-ms", environment.config.analysisPauseMs);
                                   return true;
                               },
                               [](WindowPort& port, const CollectorConfig& config) {
                                   PasteProductLinks(port);
                                   ProductAnalysis(port, config);
                               },
                               [](const Window& window) {
                                   std::vector<std::string> failed;
                                   for (const auto& row : window.Rows("list_商品信息")) {
                                       if (CellOf(row, 2).empty()) {
                                           const std::string reason = CellOf(row, 12);
                                           failed.push_back(CellOf(row, 1) + ": " +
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

// Ctrl-C and SIGTERM stop the run the way the window's stop button does: the rows written so
// far are kept and written out. Every thread has the two signals blocked (BlockStopSignals at
// the start of main), so only the watcher's sigwait sees them.
class StopOnSignal {
public:
    StopOnSignal(Window& window, StopSource& source) {
        watcher_ = std::thread([this, &window, &source] {
            sigset_t signals = StopSignals();
            int received = 0;
            sigwait(&signals, &received);
            if (!finished_) window.Stop(source);
        });
    }
    ~StopOnSignal() {
        // The run is over: wake the watcher with a signal aimed at it alone.
        finished_ = true;
        // SIGTERM is blocked in every thread and the watcher waits for it in sigwait: it ends
        // that wait, it cannot end the process.
        pthread_kill(watcher_.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
        watcher_.join();
    }

private:
    std::atomic<bool> finished_{false};
    std::thread watcher_;
};

}  // namespace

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
    output.path = line.ValueOr("output", "-");
    output.utf8 = line.Has("utf8");
    const std::string format = line.ValueOr("format", "csv");
    if (format == "jsonl") {
        output.format = OutputFormat::JsonLines;
    } else if (format != "csv") {
        std::cerr << "corvanta " << name << ": --format takes csv or jsonl\n";
        return 2;
    }
    SetPause(line, "retry-pause-ms", environment.config.retryPauseMs);

    Window window;
    for (const std::string& list : ListNames())
        window.AddList(list, ColumnTitles(list, environment.config.shortLinkHost));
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
        const bool finalText = command.progressList == command.resultList || change.text == "采集完成" ||
                               change.text.rfind("采集失败", 0) == 0;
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
