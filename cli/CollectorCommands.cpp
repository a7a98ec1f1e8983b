#include "cli/CollectorCommands.h"

#include <functional>
#include <iostream>
#include <iterator>
#include <memory>

#include "cli/CommandLine.h"
#include "cli/FileClash.h"
#include "cli/ProgressBar.h"
#include "cli/ResultOutput.h"
#include "cli/SavedSecret.h"
#include "cli/StopSignals.h"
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
#include "journal/Journal.h"
#include "journal/JournalFeed.h"
#include "journal/JournalWriter.h"
#include "platform/AtomicFile.h"
#include "platform/Console.h"
#include "platform/MemoryWindow.h"
#include "platform/StopToken.h"
#include "platform/TextCodec.h"
#include "platform/Utf8Path.h"
#include "secrets/SecretStore.h"

namespace corvanta::cli {

namespace {

using Window = MemoryWindow;
using Row = std::vector<std::string>;

// What a pause may be: the deployment settings allow the same.
constexpr int kMaxPauseMs = 3600 * 1000;
constexpr long long kMaxPages = 1000000;

// Rows hold only the cells written so far.
std::string CellOf(const Row& row, int column) {
    return static_cast<std::size_t>(column) < row.size() ? row[static_cast<std::size_t>(column)] : std::string();
}

struct Command {
    std::string name;
    std::string summary;
    std::string inputs;      // what one input line is
    std::string inputsNoun;  // the inputs in the plural, for the note on a terminal
    std::vector<OptionSpec> options;
    std::string_view resultList;
    // The task list: one row per input, the rows the summary and the failures speak of.
    std::string_view taskList;
    int keyColumn;
    // The column whose cell, once written, marks one task as done.
    int progressColumn;
    // The texts of that cell that end a task (empty: any text does).
    std::string_view doneText;
    std::string_view failedPrefix;
    std::string_view invalidText;  // a task refused before any request
    // The task's columns shown after its outcome in the summary, with their captions.
    std::vector<int> detailColumns;
    // Sets the tab's controls from the options; false with *error on a bad value.
    std::function<bool(const CommandLine&, Window&, Environment&, std::string*)> prepare;
    // Fills the task list from the inputs (the clipboard), then works through it.
    std::function<void(WindowPort&, const CollectorConfig&)> paste;
    std::function<void(WindowPort&, const CollectorConfig&)> collect;
    // A task's outcome as one text, and whether it succeeded.
    std::function<std::string(const Row&)> outcome;
    std::function<bool(const Row&)> succeeded;
    // The collector's own rule for a task whose rows and cells a resumed run keeps: one it skips
    // ("采集完成") or goes on with from where it stopped; empty when it collects every task
    // again, so a run of it cannot resume.
    std::function<bool(const Row&)> skipped = {};
};

const std::vector<OptionSpec>& CommonOptions() {
    static const std::vector<OptionSpec> options = [] {
        std::vector<OptionSpec> all = {
            {"input", true, "FILE", "read the inputs from FILE (default: standard input)"},
            {"tasks", true, "FILE", "also write the task list, every column, in the --format of the results"},
            {"journal", true, "FILE", "record the run's tasks and rows in the journal FILE as they arrive"},
            {"resume", false, "",
             "go on with the journal's last run of this command (shop): finished tasks are "
             "skipped and a shop cut short goes on from its next page, their rows kept"}};
        all.insert(all.end(), RunOptions().begin(), RunOptions().end());
        return all;
    }();
    return options;
}

bool SetRange(const CommandLine& line, const std::string& option, bool fractions, Window& window,
              std::string_view lowBox, std::string_view highBox, std::string* error) {
    std::string low = window.Text(lowBox), high = window.Text(highBox);
    if (!RangeOption(line, option, fractions, low, high, error)) return false;
    window.SetText(lowBox, low);
    window.SetText(highBox, high);
    return true;
}

bool SetNumber(const CommandLine& line, const std::string& option, long long low, long long high, long long fallback,
               Window& window, std::string_view box, std::string* error) {
    long long value = fallback;
    if (!NumberOption(line, option, low, high, value, error)) return false;
    window.SetText(box, std::to_string(value));
    return true;
}

// The status cell, or what a task without one is.
std::function<std::string(const Row&)> StatusOutcome(int statusColumn) {
    return [statusColumn](const Row& row) {
        const std::string status = CellOf(row, statusColumn);
        return status.empty() ? std::string("未采集") : status;
    };
}

std::vector<Command> BuildCommands() {
    std::vector<Command> commands;
    commands.push_back(
        Command{"shop",
                "collect whole shops' shelves",
                "a shop owner's user ID",
                "user IDs",
                {{"pages", true, "N", "pages per shop, 0 = all (default 1)"},
                 {"price", true, "LOW:HIGH", "price range (default 0:999999)"},
                 {"sales", true, "LOW:HIGH", "sales range (default 0:999999)"},
                 {"pause-ms", true, "N", "pause between shelf pages (default from the settings, 3000)"}},
                whole_shop::ResultList::kName,
                whole_shop::TaskList::kName,
                whole_shop::TaskList::kUserId,
                whole_shop::TaskList::kStatus,
                whole_shop::kDone,
                whole_shop::kFailedPrefix,
                whole_shop::kInvalidUserId,
                {whole_shop::TaskList::kShopCount, whole_shop::TaskList::kSeen, whole_shop::TaskList::kKept,
                 whole_shop::TaskList::kRejected},
                [](const CommandLine& line, Window& window, Environment& environment, std::string* error) {
                    using namespace whole_shop;
                    window.SetText(kPriceLow, "0");
                    window.SetText(kPriceHigh, "999999");
                    window.SetText(kSalesLow, "0");
                    window.SetText(kSalesHigh, "999999");
                    return SetNumber(line, "pages", 0, kMaxPages, 1, window, kPages, error) &&
                           NumberOption(line, "pause-ms", 0, kMaxPauseMs, environment.config.shelfPagePauseMs, error) &&
                           SetRange(line, "price", true, window, kPriceLow, kPriceHigh, error) &&
                           SetRange(line, "sales", true, window, kSalesLow, kSalesHigh, error);
                },
                [](WindowPort& port, const CollectorConfig&) { PasteUserIds(port); },
                [](WindowPort& port, const CollectorConfig& config) { ShopCollector(port, config); },
                StatusOutcome(whole_shop::TaskList::kStatus),
                [](const Row& row) { return CellOf(row, whole_shop::TaskList::kStatus) == whole_shop::kDone; },
                ShopTaskKeepsRows});

    commands.push_back(Command{
        "pool",
        "collect the distribution selection pool by keyword",
        "a search keyword",
        "keywords",
        {{"pages", true, "N", "pages per keyword (default 1)"},
         {"sort", true, "综合|销量|佣金", "sort order (default 综合; also general|sales|commission)"},
         {"price", true, "LOW:HIGH", "price range sent to the pool (default 0:0, no bound)"},
         {"rate", true, "LOW:HIGH", "commission-rate range (default 0:0, no bound)"},
         {"sales-stop", true, "N", "with sort 销量: stop paging below N sales in 30 days"},
         {"shop-count", false, "", "also ask each product's shop for its product count"},
         {"token-file", true, "FILE", "the account token (default: the one the program saved)"}},
        selection_pool::ResultList::kName,
        selection_pool::TaskList::kName,
        selection_pool::TaskList::kKeyword,
        selection_pool::TaskList::kStatus,
        selection_pool::kDone,
        selection_pool::kFailedPrefix,
        {},
        {selection_pool::TaskList::kTotal},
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
            window.SetText(kPriceStart, "0");
            window.SetText(kPriceEnd, "0");
            window.SetText(kRateStart, "0");
            window.SetText(kRateEnd, "0");
            window.SetChecked(kCountShopProducts, line.Has("shop-count"));
            // The pool reads its bounds as whole numbers.
            if (!SetNumber(line, "pages", 1, kMaxPages, 1, window, kPages, error) ||
                !SetNumber(line, "sales-stop", 0, 1000000000000LL, 0, window, kSalesStop, error) ||
                !SetRange(line, "price", false, window, kPriceStart, kPriceEnd, error) ||
                !SetRange(line, "rate", false, window, kRateStart, kRateEnd, error)) {
                return false;
            }
            const auto token =
                ReadSavedSecret(line, "token-file", environment.demoPoolToken, SecretStore::kToken, error);
            if (!token) return false;
            window.SetText(kToken, *token);
            return true;
        },
        [](WindowPort& port, const CollectorConfig&) { PasteKeywords(port); },
        [](WindowPort& port, const CollectorConfig& config) { SelectionPoolRun(port, config); },
        StatusOutcome(selection_pool::TaskList::kStatus),
        [](const Row& row) { return CellOf(row, selection_pool::TaskList::kStatus) == selection_pool::kDone; }});

    commands.push_back(Command{"share",
                               "turn profile share links into user IDs",
                               "a share text holding a short link",
                               "share links",
                               {},
                               share_links::LinkList::kName,
                               share_links::LinkList::kName,
                               share_links::LinkList::kLink,
                               share_links::LinkList::kId,
                               {},
                               {},
                               {},
                               {},
                               [](const CommandLine&, Window&, Environment&, std::string*) { return true; },
                               [](WindowPort& port, const CollectorConfig& config) { PasteShareLinks(port, config); },
                               [](WindowPort& port, const CollectorConfig& config) { ShareLinkResolve(port, config); },
                               [](const Row& row) {
                                   // The cell holds the ID, or "未取得ID: " and why there is none.
                                   const std::string id = CellOf(row, share_links::LinkList::kId);
                                   if (id.empty()) return std::string("未取得ID");
                                   return IsShareIdFailure(id) ? id : "ID " + id;
                               },
                               [](const Row& row) {
                                   const std::string id = CellOf(row, share_links::LinkList::kId);
                                   return !id.empty() && !IsShareIdFailure(id);
                               }});

    commands.push_back(
        Command{"analyse",
                "analyse products by their links",
                "a product link",
                "product links",
                {{"pause-ms", true, "N", "pause after each product (default from the settings, 1000)"}},
                product_analysis::ProductList::kName,
                product_analysis::ProductList::kName,
                product_analysis::ProductList::kLink,
                product_analysis::ProductList::kStatus,
                {},
                {},
                {},
                {product_analysis::ProductList::kTitle},
                [](const CommandLine& line, Window&, Environment& environment, std::string* error) {
                    return NumberOption(line, "pause-ms", 0, kMaxPauseMs, environment.config.analysisPauseMs, error);
                },
                [](WindowPort& port, const CollectorConfig&) { PasteProductLinks(port); },
                [](WindowPort& port, const CollectorConfig& config) { ProductAnalysis(port, config); },
                [](const Row& row) {
                    const std::string status = CellOf(row, product_analysis::ProductList::kStatus);
                    return status.empty() ? std::string("未分析") : status;
                },
                [](const Row& row) { return !CellOf(row, product_analysis::ProductList::kTitle).empty(); }});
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

// "采集完成" may go on with what is missing ("采集完成，2个商品数获取失败").
bool IsFinalText(const Command& command, std::string_view text) {
    return text.starts_with(command.doneText) || text.starts_with(command.failedPrefix) || text == command.invalidText;
}

std::string Usage(const Command& command) {
    return "usage: corvanta [--demo] " + command.name + " [options]\n\n" + command.summary +
           ". One input per line: " + command.inputs + ".\n\n" + DescribeOptions(command.options) +
           DescribeOptions(CommonOptions());
}

// "3016914041: 采集完成; 商品数 55, 采集数量 55, 符合数量 40, 过滤数量 15"
std::string SummaryLine(const Command& command, const std::vector<std::string>& titles, const Row& row) {
    std::string line = CellOf(row, command.keyColumn) + ": " + command.outcome(row);
    const char* separator = "; ";
    for (const int column : command.detailColumns) {
        const std::string cell = CellOf(row, column);
        if (cell.empty()) continue;
        line += separator + CellOf(titles, column) + " " + cell;
        separator = ", ";
    }
    return line;
}

// The options that shaped a run, for the journal's session: never a file that holds a secret.
std::string SettingsText(const Command& command, const CommandLine& line) {
    std::string text;
    for (const OptionSpec& option : command.options) {
        if (option.name.ends_with("-file")) continue;
        std::string item;
        if (!option.takesValue && line.Has(option.name)) item = option.name;
        if (const auto value = option.takesValue ? line.Value(option.name) : std::nullopt) {
            item = option.name + "=" + *value;
        }
        if (item.empty()) continue;
        if (!text.empty()) text += ' ';
        text += item;
    }
    return text;
}

// The run a --resume goes on with: the task rows as journaled, and the result rows of the tasks
// the collector will skip (the others are collected again from their first page).
struct Resumed {
    JournalSession session;
    std::vector<Row> tasks;
    std::vector<Row> results;
    std::vector<int> resultTasks;
};

bool FindResumed(const Command& command, Journal& journal, Resumed& resumed, std::string* error) {
    const std::vector<JournalSession> sessions = journal.Sessions();
    auto last = sessions.rbegin();
    // A run killed before its task list reached the journal left nothing to go on with.
    while (last != sessions.rend() && (last->feature != command.name || last->tasks == 0)) ++last;
    if (last == sessions.rend()) {
        *error = "no run of " + command.name + " to resume in " + Utf8FromPath(journal.Path());
        return false;
    }
    resumed.session = *last;
    journal.ReadRows(last->id, last->taskList, [&](const JournalRow& row) {
        resumed.tasks.resize(static_cast<std::size_t>(row.row), Row{});
        resumed.tasks.push_back(row.cells);
        return true;
    });
    journal.ReadRows(last->id, last->resultList, [&](const JournalRow& row) {
        const auto task = static_cast<std::size_t>(row.task);
        if (row.task >= 0 && task < resumed.tasks.size() && command.skipped(resumed.tasks[task])) {
            resumed.results.push_back(row.cells);
            resumed.resultTasks.push_back(row.task);
        }
        return true;
    });
    // The kept rows, numbered from the first row on, replace the session's result list.
    JournalBatch batch;
    batch.clearedLists.push_back(last->resultList);
    for (std::size_t index = 0; index < resumed.results.size(); ++index) {
        batch.Put(last->resultList, static_cast<int>(index), resumed.resultTasks[index], resumed.results[index]);
    }
    return journal.Commit(last->id, batch, error) && journal.ReopenSession(last->id, error);
}

}  // namespace

const std::vector<OptionSpec>& RunOptions() {
    static const std::vector<OptionSpec> options = {
        {"output", true, "FILE", "write the results to FILE (default: standard output)"},
        {"format", true, "csv|jsonl|xlsx",
         "CSV as the window exports it (default), JSON lines, or an Excel workbook (the default for an --output "
         "ending in .xlsx)"},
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
    const bool workbookName = output.path.size() > 5 && output.path.ends_with(".xlsx");
    const std::string format = line.ValueOr("format", workbookName ? "xlsx" : "csv");
    if (format == "jsonl") {
        output.format = OutputFormat::JsonLines;
    } else if (format == "xlsx") {
        output.format = OutputFormat::Workbook;
    } else if (format != "csv") {
        *error = "--format takes csv, jsonl or xlsx";
        return false;
    }
    if (output.format == OutputFormat::Workbook && output.path == "-") {
        *error =
            "--format xlsx needs --output FILE: a workbook is assembled at the end and cannot go to standard output";
        return false;
    }
    return true;
}

// Standard input under the same limit as an --input file: a pipe that never ends (/dev/zero)
// is refused once it passes the limit instead of filling the memory.
bool ReadStandardInput(std::string& bytes, std::string* error) {
    constexpr std::size_t kChunk = 1 << 16;
    bytes.clear();
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + kChunk);
        std::cin.read(bytes.data() + had, static_cast<std::streamsize>(kChunk));
        bytes.resize(had + static_cast<std::size_t>(std::cin.gcount()));
        if (bytes.size() > kMaxReadBytes) {
            bytes.clear();
            bytes.shrink_to_fit();
            *error = "--input: standard input is larger than " + std::to_string(kMaxReadBytes >> 20) + " MiB";
            return false;
        }
        if (!std::cin) break;
    }
    if (std::cin.bad()) {
        *error = "--input: cannot read standard input";
        return false;
    }
    return true;
}

bool ReadInputs(const CommandLine& line, std::string_view what, std::string& text, std::string* error) {
    const std::string path = line.ValueOr("input", "-");
    std::string bytes;
    if (path == "-") {
        if (StandardInputIsTerminal()) {
            std::cerr << "reading " << what << " from standard input; end with " << EndOfInputKeys() << "\n";
        }
        if (!ReadStandardInput(bytes, error)) return false;
    } else if (!ReadWholeFile(PathFromUtf8(path), bytes, error)) {
        *error = "--input: " + *error;
        return false;
    }
    text = DecodeText(bytes);
    return true;
}

bool IsCollectorCommand(const std::string& name) { return FindCommand(name) != nullptr; }

std::vector<CommandSummary> CollectorCommandsSummary() {
    std::vector<CommandSummary> summaries;
    for (const Command& command : Commands()) summaries.push_back({command.name, command.summary});
    return summaries;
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
    const auto usageError = [&](const std::string& message) {
        std::cerr << "corvanta " << name << ": " << message << "\n";
        return 2;
    };
    OutputOptions output;
    if (!OutputFromLine(line, output, &error) ||
        !NumberOption(line, "retry-pause-ms", 0, 600000, environment.config.retryPauseMs, &error)) {
        return usageError(error);
    }

    Window window;
    DeclareMainWindow(window, environment.config.shortLinkHost);
    if (!command.prepare(line, window, environment, &error)) return usageError(error);
    const auto journalPath = line.Value("journal");
    const bool resume = line.Has("resume");
    if (resume && !journalPath) return usageError("--resume needs --journal FILE");
    if (resume && !command.skipped)
        return usageError("--resume works with shop; " + name + " collects every task again");
    if (resume && line.Has("input")) return usageError("--resume takes its tasks from the journal, not from --input");
    std::vector<RunFile> files = {{"--output", output.path}};
    if (const auto path = line.Value("tasks")) files.push_back({"--tasks", *path});
    if (journalPath) files.push_back({"--journal", *journalPath});
    if (const auto path = line.Value("input")) files.push_back({"--input", *path, /*written=*/false});
    if (const auto clash = FindFileClash(files)) return usageError(*clash);
    std::unique_ptr<Journal> journal;
    Resumed resumed;
    if (journalPath) {
        std::string note;
        journal = Journal::Open(PathFromUtf8(*journalPath), &error, &note);
        if (!note.empty()) std::cerr << "corvanta " << name << ": " << note << "\n";
        if (!journal || (resume && !FindResumed(command, *journal, resumed, &error))) {
            std::cerr << "corvanta " << name << ": " << error << "\n";
            return 1;
        }
    }

    // The outputs are opened before anything is asked of the platform, so a path that cannot
    // be written costs no run.
    ResultWriter results(output, command.resultList, window.ColumnTitles(command.resultList));
    std::unique_ptr<ResultWriter> tasks;
    if (const auto tasksPath = line.Value("tasks")) {
        OutputOptions taskOutput = output;
        taskOutput.path = *tasksPath;
        tasks = std::make_unique<ResultWriter>(taskOutput, command.taskList, window.ColumnTitles(command.taskList));
    }
    // The stop handler is in place before the outputs exist, and each temporary file is in its
    // list as soon as it is made: a stop at any moment leaves none behind.
    StopSource stop;
    StopOnSignal signals(window, stop);
    const bool opened = results.Open(&error);
    signals.RemoveOnAbort(results.TemporaryPath());
    if (!opened || (tasks && !tasks->Open(&error))) {
        std::cerr << "corvanta " << name << ": " << error << "\n";
        return 1;
    }
    if (tasks) signals.RemoveOnAbort(tasks->TemporaryPath());

    // A result list apart from the task list can grow without end: its rows go straight out.
    // The others are the inputs themselves, filled in by the run, and are written at the end.
    const bool streamed = command.resultList != command.taskList;
    if (streamed) window.StreamRows(command.resultList, [&](const Row& cells) { results.Add(cells); });
    // The rows kept from the resumed run go out first, under their own numbers.
    for (Row& cells : resumed.results) window.AppendRow(command.resultList, std::move(cells), /*numbered=*/false);

    std::unique_ptr<JournalWriter> writer;
    std::unique_ptr<JournalFeed> feed;
    long long session = resumed.session.id;
    if (journal) {
        if (session == 0) {
            session =
                journal->BeginSession(name, SettingsText(command, line), command.taskList, command.resultList, &error);
        }
        if (session == 0) {
            std::cerr << "corvanta " << name << ": " << error << "\n";
            return 1;
        }
        // A journal that cannot be written stops the run: the user asked for rows that last.
        writer =
            std::make_unique<JournalWriter>(*journal, session, [&stop](const std::string&) { stop.RequestStop(); });
        feed = std::make_unique<JournalFeed>(
            *writer,
            JournalFeed::Lists{std::string(command.taskList), std::string(command.resultList), command.progressColumn,
                               [&command](std::string_view text) { return IsFinalText(command, text); }});
    }

    const bool showProgress = !line.Has("quiet") && StandardErrorIsTerminal();
    int taskCount = 0;
    // The paste fills the task list first; the bar starts once the tasks are known.
    std::unique_ptr<ProgressBar> bar;
    window.SetObserver([&](const MemoryWindow::Change& change) {
        if (feed) feed->Observe(change);
        if (change.kind == MemoryWindow::Change::Kind::RowAppended && change.control == command.taskList) ++taskCount;
        if (change.kind != MemoryWindow::Change::Kind::CellSet || change.control != command.taskList ||
            change.column != command.progressColumn) {
            return;
        }
        if (!IsFinalText(command, change.text)) return;
        if (!bar) bar = std::make_unique<ProgressBar>(command.name, taskCount, showProgress);
        bar->Advance();
    });

    std::string inputs;
    if (resume) {
        for (const Row& task : resumed.tasks) inputs += CellOf(task, command.keyColumn) + "\n";
    } else if (!ReadInputs(line, command.inputsNoun, inputs, &error)) {
        return usageError(error);
    }
    window.SetClipboardText(inputs);
    // From the first request on, a signal keeps the rows; the final write included.
    signals.Arm();
    {
        const ScopedStopToken scoped(stop.Token());
        auto port = window.PortFor(stop.Token());
        command.paste(*port, environment.config);
        // The finished tasks get their cells back, so the collector skips them as the window does.
        if (resume && port->RowCount(command.taskList) == static_cast<int>(resumed.tasks.size())) {
            for (std::size_t row = 0; row < resumed.tasks.size(); ++row) {
                const Row& cells = resumed.tasks[row];
                if (!command.skipped(cells)) continue;
                for (std::size_t column = 0; column < cells.size(); ++column) {
                    if (static_cast<int>(column) == command.keyColumn || column == 0) continue;
                    port->SetCell(command.taskList, static_cast<int>(row), static_cast<int>(column), cells[column]);
                }
            }
        }
        // The task list is in the journal before the first request: a run killed at once can
        // still be resumed.
        if (feed) {
            feed->Flush();
            writer->Sync();
        }
        command.collect(*port, environment.config);
    }
    if (feed) feed->Flush();
    if (writer) writer->Close();
    bool journalFailed = false;
    if (writer && writer->Failed()) {
        journalFailed = true;
        std::cerr << "corvanta " << name << ": the journal could not be written (" << writer->Failure()
                  << "); the run was stopped, and every page written to the journal before is kept\n";
    } else if (journal && !journal->EndSession(session, /*clean=*/!stop.StopRequested(), &error)) {
        journalFailed = true;
        std::cerr << "corvanta " << name << ": " << error << "\n";
    }
    window.SetObserver(nullptr);
    window.StreamRows(command.resultList, nullptr);
    if (bar) bar->Finish();

    int status = 0;
    if (!streamed) {
        for (const Row& row : window.Rows(command.resultList)) results.Add(row);
    }
    if (!results.Finish(&error)) {
        std::cerr << "corvanta " << name << ": " << error << "\n";
        status = 1;
    }
    const std::vector<Row> taskRows = window.Rows(command.taskList);
    if (tasks) {
        for (const Row& row : taskRows) tasks->Add(row);
        if (!tasks->Finish(&error)) {
            std::cerr << "corvanta " << name << ": " << error << "\n";
            status = 1;
        }
    }
    const std::vector<std::string> titles = window.ColumnTitles(command.taskList);
    for (const Row& row : taskRows) std::cerr << SummaryLine(command, titles, row) << "\n";
    for (const Row& row : taskRows) {
        if (!command.succeeded(row)) {
            std::cerr << "failed: " << CellOf(row, command.keyColumn) << ": " << command.outcome(row) << "\n";
            status = 1;
        }
    }
    if (stop.StopRequested() || journalFailed) {
        if (!journalFailed) std::cerr << "corvanta " << name << ": stopped\n";
        status = 1;
    }
    return status;
}

}  // namespace corvanta::cli
