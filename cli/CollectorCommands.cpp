#include "cli/CollectorCommands.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>

#include "cli/CommandLine.h"
#include "cli/FileClash.h"
#include "cli/ProgressBar.h"
#include "cli/ResultOutput.h"
#include "cli/SavedSecret.h"
#include "cli/StopSignals.h"
#include "collect/Collectors.h"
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
#include "journal/SessionReadBack.h"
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
    const Collector* collector;
    std::string summary;
    std::string inputs;      // what one input line is
    std::string inputsNoun;  // the inputs in the plural, for the note on a terminal
    // The collector's settings (its table names them), then options of the command line's own.
    std::vector<OptionSpec> options;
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
    // Whether --resume goes on with the journal's last run of it, skipping the tasks the
    // collector's skip rule names; the other collectors' runs begin anew on the command line.
    bool resumes = false;

    std::string Name() const { return std::string(collector->name); }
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
        Command{FindCollector("shop"),
                "collect whole shops' shelves",
                "a shop owner's user ID",
                "user IDs",
                {{"pages", true, "N", "pages per shop, 0 = all (default 1)"},
                 {"price", true, "LOW:HIGH", "price range (default 0:999999)"},
                 {"sales", true, "LOW:HIGH", "sales range (default 0:999999)"},
                 {"pause-ms", true, "N", "pause between shelf pages (default from the settings, 3000)"}},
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
                /*resumes=*/true});

    commands.push_back(Command{
        FindCollector("pool"),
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

    commands.push_back(Command{FindCollector("share"),
                               "turn profile share links into user IDs",
                               "a share text holding a short link",
                               "share links",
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
        Command{FindCollector("analyse"),
                "analyse products by their links",
                "a product link",
                "product links",
                {{"pause-ms", true, "N", "pause after each product (default from the settings, 1000)"}},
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
        if (command.collector->name == name) return &command;
    }
    return nullptr;
}

std::string Usage(const Command& command) {
    return "usage: corvanta [--demo] " + command.Name() + " [options]\n\n" + command.summary +
           ". One input per line: " + command.inputs + ".\n\n" + DescribeOptions(command.options) +
           DescribeOptions(CommonOptions());
}

// "3016914041: 采集完成; 商品数 55, 采集数量 55, 符合数量 40, 过滤数量 15"
std::string SummaryLine(const Command& command, const std::vector<std::string>& titles, const Row& row) {
    std::string line = CellOf(row, command.collector->keyColumn) + ": " + command.outcome(row);
    const char* separator = "; ";
    for (const int column : command.detailColumns) {
        const std::string cell = CellOf(row, column);
        if (cell.empty()) continue;
        line += separator + CellOf(titles, column) + " " + cell;
        separator = ", ";
    }
    return line;
}

// The settings that shaped a run as its options gave them, under the collector's names, for the
// journal's session.
std::string SettingsText(const Collector& collector, const CommandLine& line) {
    std::string text;
    for (const CollectorSetting& setting : collector.settings) {
        const std::string key(setting.key);
        std::string item;
        if (setting.flag) {
            if (line.Has(key)) item = key;
        } else if (const auto value = line.Value(key)) {
            item = key + "=" + *value;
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

namespace {

// One run of a collector command, step by step: each step that can end the run returns its exit
// status when it does.
class CollectorRun {
public:
    CollectorRun(const Command& command, Environment& environment)
        : command_(command), collector_(*command.collector), environment_(environment), name_(command.Name()) {}

    std::optional<int> Plan(const std::vector<std::string>& words);
    std::optional<int> OpenJournal();
    std::optional<int> OpenOutputs();
    std::optional<int> BeginRecording();
    std::optional<int> Collect();
    void EndRecording();
    int Report();

private:
    bool Resume(std::string* error);
    void Observe(const MemoryWindow::Change& change);
    int UsageError(const std::string& message) const {
        std::cerr << "corvanta " << name_ << ": " << message << "\n";
        return 2;
    }
    int Failure(const std::string& message) const {
        std::cerr << "corvanta " << name_ << ": " << message << "\n";
        return 1;
    }

    const Command& command_;
    const Collector& collector_;
    Environment& environment_;
    const std::string name_;
    std::string error_;

    CommandLine line_;
    OutputOptions output_;
    std::optional<std::string> journalPath_;
    bool resume_ = false;
    Window window_;
    std::unique_ptr<Journal> journal_;
    Resumed resumed_;
    // Declared in this order so the signal watcher goes before the outputs whose temporary files
    // it removes, the feed before its writer and the writer before its journal.
    std::unique_ptr<ResultWriter> results_;
    std::unique_ptr<ResultWriter> tasks_;
    StopSource stop_;
    std::unique_ptr<StopOnSignal> signals_;
    bool streamed_ = false;
    long long session_ = 0;
    std::unique_ptr<JournalWriter> writer_;
    std::unique_ptr<JournalFeed> feed_;
    bool journalFailed_ = false;
    bool showProgress_ = false;
    int taskCount_ = 0;
    std::unique_ptr<ProgressBar> bar_;
};

// The options, the tab's controls they set, and the files the run names.
std::optional<int> CollectorRun::Plan(const std::vector<std::string>& words) {
    std::vector<OptionSpec> known = command_.options;
    known.insert(known.end(), CommonOptions().begin(), CommonOptions().end());
    if (!line_.Parse(words, known, &error_)) {
        std::cerr << "corvanta " << name_ << ": " << error_ << "\n\n" << Usage(command_);
        return 2;
    }
    if (line_.Has("help")) {
        std::cout << Usage(command_);
        return 0;
    }
    if (!OutputFromLine(line_, output_, &error_) ||
        !NumberOption(line_, "retry-pause-ms", 0, 600000, environment_.config.retryPauseMs, &error_)) {
        return UsageError(error_);
    }

    DeclareMainWindow(window_, environment_.config.shortLinkHost);
    if (!command_.prepare(line_, window_, environment_, &error_)) return UsageError(error_);
    journalPath_ = line_.Value("journal");
    resume_ = line_.Has("resume");
    if (resume_ && !journalPath_) return UsageError("--resume needs --journal FILE");
    if (resume_ && !command_.resumes) {
        return UsageError("--resume works with shop; " + name_ + " collects every task again");
    }
    if (resume_ && line_.Has("input")) return UsageError("--resume takes its tasks from the journal, not from --input");
    std::vector<RunFile> files = {{"--output", output_.path}};
    if (const auto path = line_.Value("tasks")) files.push_back({"--tasks", *path});
    if (journalPath_) files.push_back({"--journal", *journalPath_});
    if (const auto path = line_.Value("input")) files.push_back({"--input", *path, /*written=*/false});
    if (const auto clash = FindFileClash(files)) return UsageError(*clash);
    return std::nullopt;
}

// The journal, and with --resume the run it goes on with.
std::optional<int> CollectorRun::OpenJournal() {
    if (!journalPath_) return std::nullopt;
    std::string note;
    journal_ = Journal::Open(PathFromUtf8(*journalPath_), &error_, &note);
    if (!note.empty()) std::cerr << "corvanta " << name_ << ": " << note << "\n";
    if (!journal_ || (resume_ && !Resume(&error_))) return Failure(error_);
    return std::nullopt;
}

bool CollectorRun::Resume(std::string* error) {
    const std::vector<JournalSession> sessions = journal_->Sessions();
    auto last = sessions.rbegin();
    // A run killed before its task list reached the journal left nothing to go on with.
    while (last != sessions.rend() && (last->feature != collector_.name || last->tasks == 0)) ++last;
    if (last == sessions.rend()) {
        *error = "no run of " + name_ + " to resume in " + Utf8FromPath(journal_->Path());
        return false;
    }
    resumed_.session = *last;
    SessionReadBack how;
    how.keeps = collector_.skipped;
    how.results = [this](std::vector<Row> rows, std::vector<int> tasks) {
        std::move(rows.begin(), rows.end(), std::back_inserter(resumed_.results));
        resumed_.resultTasks.insert(resumed_.resultTasks.end(), tasks.begin(), tasks.end());
        return true;
    };
    ReadSessionBack(*journal_, *last, how, resumed_.tasks);
    // The kept rows, numbered from the first row on, replace the session's result list.
    JournalBatch batch;
    batch.clearedLists.push_back(last->resultList);
    for (std::size_t index = 0; index < resumed_.results.size(); ++index) {
        batch.Put(last->resultList, static_cast<int>(index), resumed_.resultTasks[index], resumed_.results[index]);
    }
    return journal_->Commit(last->id, batch, error) && journal_->ReopenSession(last->id, error);
}

// The outputs are opened before anything is asked of the platform, so a path that cannot be
// written costs no run.
std::optional<int> CollectorRun::OpenOutputs() {
    results_ =
        std::make_unique<ResultWriter>(output_, collector_.resultList, window_.ColumnTitles(collector_.resultList));
    if (const auto tasksPath = line_.Value("tasks")) {
        OutputOptions taskOutput = output_;
        taskOutput.path = *tasksPath;
        tasks_ =
            std::make_unique<ResultWriter>(taskOutput, collector_.taskList, window_.ColumnTitles(collector_.taskList));
    }
    // The stop handler is in place before the outputs exist, and each temporary file is in its
    // list as soon as it is made: a stop at any moment leaves none behind.
    signals_ = std::make_unique<StopOnSignal>(window_, stop_);
    const bool opened = results_->Open(&error_);
    signals_->RemoveOnAbort(results_->TemporaryPath());
    if (!opened || (tasks_ && !tasks_->Open(&error_))) return Failure(error_);
    if (tasks_) signals_->RemoveOnAbort(tasks_->TemporaryPath());

    // A result list apart from the task list can grow without end: its rows go straight out.
    // The others are the inputs themselves, filled in by the run, and are written at the end.
    streamed_ = collector_.resultList != collector_.taskList;
    if (streamed_) window_.StreamRows(collector_.resultList, [this](const Row& cells) { results_->Add(cells); });
    // The rows kept from the resumed run go out first, under their own numbers.
    for (Row& cells : resumed_.results) window_.AppendRow(collector_.resultList, std::move(cells), /*numbered=*/false);
    return std::nullopt;
}

// The journal's session: a new one, or the resumed run's, fed from the lists as they change.
std::optional<int> CollectorRun::BeginRecording() {
    if (!journal_) return std::nullopt;
    session_ = resumed_.session.id;
    if (session_ == 0) {
        session_ = journal_->BeginSession(collector_.name, SettingsText(collector_, line_), collector_.taskList,
                                          collector_.resultList, &error_);
    }
    if (session_ == 0) return Failure(error_);
    // A journal that cannot be written stops the run: the user asked for rows that last.
    writer_ = std::make_unique<JournalWriter>(*journal_, session_, [this](const std::string&) { stop_.RequestStop(); });
    feed_ = std::make_unique<JournalFeed>(
        *writer_, JournalFeed::Lists{std::string(collector_.taskList), std::string(collector_.resultList),
                                     collector_.statusColumn, collector_.isFinal});
    return std::nullopt;
}

void CollectorRun::Observe(const MemoryWindow::Change& change) {
    if (feed_) feed_->Observe(change);
    if (change.kind == MemoryWindow::Change::Kind::RowAppended && change.control == collector_.taskList) ++taskCount_;
    if (change.kind != MemoryWindow::Change::Kind::CellSet || change.control != collector_.taskList ||
        change.column != collector_.statusColumn) {
        return;
    }
    if (!collector_.isFinal(change.text)) return;
    // The paste fills the task list first; the bar starts once the tasks are known.
    if (!bar_) bar_ = std::make_unique<ProgressBar>(name_, taskCount_, showProgress_);
    bar_->Advance();
}

// The inputs (or the resumed run's tasks) pasted into the task list, and the collector over them.
std::optional<int> CollectorRun::Collect() {
    showProgress_ = !line_.Has("quiet") && StandardErrorIsTerminal();
    window_.SetObserver([this](const MemoryWindow::Change& change) { Observe(change); });

    std::string inputs;
    if (resume_) {
        for (const Row& task : resumed_.tasks) inputs += CellOf(task, collector_.keyColumn) + "\n";
    } else if (!ReadInputs(line_, command_.inputsNoun, inputs, &error_)) {
        return UsageError(error_);
    }
    window_.SetClipboardText(inputs);
    // From the first request on, a signal keeps the rows; the final write included.
    signals_->Arm();
    const ScopedStopToken scoped(stop_.Token());
    auto port = window_.PortFor(stop_.Token());
    command_.paste(*port, environment_.config);
    // The finished tasks get their cells back, so the collector skips them as the window does.
    if (resume_ && port->RowCount(collector_.taskList) == static_cast<int>(resumed_.tasks.size())) {
        for (std::size_t row = 0; row < resumed_.tasks.size(); ++row) {
            const Row& cells = resumed_.tasks[row];
            if (!collector_.skipped(cells)) continue;
            for (std::size_t column = 0; column < cells.size(); ++column) {
                if (static_cast<int>(column) == collector_.keyColumn || column == 0) continue;
                port->SetCell(collector_.taskList, static_cast<int>(row), static_cast<int>(column), cells[column]);
            }
        }
    }
    // The task list is in the journal before the first request: a run killed at once can still
    // be resumed.
    if (feed_) {
        feed_->Flush();
        writer_->Sync();
    }
    command_.collect(*port, environment_.config);
    return std::nullopt;
}

// The last rows into the journal, and the session ended: clean unless the run was stopped.
void CollectorRun::EndRecording() {
    if (feed_) feed_->Flush();
    if (writer_) writer_->Close();
    if (writer_ && writer_->Failed()) {
        journalFailed_ = true;
        std::cerr << "corvanta " << name_ << ": the journal could not be written (" << writer_->Failure()
                  << "); the run was stopped, and every page written to the journal before is kept\n";
    } else if (journal_ && !journal_->EndSession(session_, /*clean=*/!stop_.StopRequested(), &error_)) {
        journalFailed_ = true;
        std::cerr << "corvanta " << name_ << ": " << error_ << "\n";
    }
    window_.SetObserver(nullptr);
    window_.StreamRows(collector_.resultList, nullptr);
    if (bar_) bar_->Finish();
}

// The outputs finished, a summary line per task and the failures on standard error.
int CollectorRun::Report() {
    int status = 0;
    if (!streamed_) {
        for (const Row& row : window_.Rows(collector_.resultList)) results_->Add(row);
    }
    if (!results_->Finish(&error_)) status = Failure(error_);
    const std::vector<Row> taskRows = window_.Rows(collector_.taskList);
    if (tasks_) {
        for (const Row& row : taskRows) tasks_->Add(row);
        if (!tasks_->Finish(&error_)) status = Failure(error_);
    }
    const std::vector<std::string> titles = window_.ColumnTitles(collector_.taskList);
    for (const Row& row : taskRows) std::cerr << SummaryLine(command_, titles, row) << "\n";
    for (const Row& row : taskRows) {
        if (!command_.succeeded(row)) {
            std::cerr << "failed: " << CellOf(row, collector_.keyColumn) << ": " << command_.outcome(row) << "\n";
            status = 1;
        }
    }
    if (stop_.StopRequested() || journalFailed_) {
        if (!journalFailed_) std::cerr << "corvanta " << name_ << ": stopped\n";
        status = 1;
    }
    return status;
}

}  // namespace

bool IsCollectorCommand(const std::string& name) { return FindCommand(name) != nullptr; }

std::vector<CommandSummary> CollectorCommandsSummary() {
    std::vector<CommandSummary> summaries;
    for (const Command& command : Commands()) summaries.push_back({command.Name(), command.summary});
    return summaries;
}

int RunCollectorCommand(const std::string& name, const std::vector<std::string>& words, Environment& environment) {
    CollectorRun run(*FindCommand(name), environment);
    if (const auto status = run.Plan(words)) return *status;
    if (const auto status = run.OpenJournal()) return *status;
    if (const auto status = run.OpenOutputs()) return *status;
    if (const auto status = run.BeginRecording()) return *status;
    if (const auto status = run.Collect()) return *status;
    run.EndRecording();
    return run.Report();
}

}  // namespace corvanta::cli
