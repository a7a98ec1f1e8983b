#include "cli/StoreCommands.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>

#include "cli/CommandLine.h"
#include "cli/FileClash.h"
#include "cli/ProgressBar.h"
#include "cli/ResultOutput.h"
#include "cli/SavedSecret.h"
#include "cli/StopSignals.h"
#include "collect/ListColumns.h"
#include "journal/StoreJournal.h"
#include "net/PastedLines.h"
#include "platform/Console.h"
#include "platform/Utf8Path.h"
#include "secrets/SecretStore.h"
#include "store/FlashSaleCancellation.h"
#include "store/FlashSaleCreation.h"
#include "store/FlashSaleListing.h"
#include "store/ShopWrite.h"
#include "store/ShopWritePlan.h"
#include "store/StoreControls.h"
#include "store/StoreProductListing.h"
#include "store/StoreSession.h"

namespace corvanta::cli {

namespace {

using namespace store;

using Worker = void (*)(WindowPort&, const StoreConfig&, const StoreSession&);
using LoggedWorker = void (*)(WindowPort&, const StoreConfig&, const StoreSession&, StoreWriteLog*);

struct StoreJob;

// The options every subcommand's run reads before anything is opened.
struct StoreOptions {
    int pauseMs = 0;
    int discount = 0;  // flash-create's
};

struct StoreCommand {
    std::string name;
    std::string summary;
    std::vector<OptionSpec> options = {};
    std::string_view list = {};        // the list written out
    std::string_view inputsNoun = {};  // what --input holds, for the note on a terminal
    int defaultPauseMs = 0;            // --pause-ms when it is not given
    // Reads the subcommand's own options, before the session or any file is read; false with
    // *error (a usage error). Null: it has none to read.
    bool (*readOptions)(const CommandLine& line, StoreOptions& options, std::string* error) = nullptr;
    // The run once the output is open; its exit status.
    int (*run)(StoreJob& job) = nullptr;
};

const std::vector<OptionSpec>& StoreCommonOptions() {
    static const std::vector<OptionSpec> options = [] {
        std::vector<OptionSpec> all = {
            {"cookie-file", true, "FILE", "the store session's cookie text (default: the one the program saved)"}};
        all.insert(all.end(), RunOptions().begin(), RunOptions().end());
        return all;
    }();
    return options;
}

// The session: --cookie-file, the simulated merchant in demo mode, else what the window saved.
bool ReadSession(const CommandLine& line, const Environment& environment, std::string& cookie, std::string* error) {
    const auto session = ReadSavedSecret(line, "cookie-file", environment.demoStoreCookie, SecretStore::kCookie, error);
    if (!session) return false;
    cookie = *session;
    if (cookie.empty()) {
        *error = "no store session: log in with 登录店铺 in the program first, or give --cookie-file";
        return false;
    }
    return true;
}

// One line of IDs per row; blanks around an ID are dropped.
std::vector<std::string> ReadIds(const std::string& text) {
    std::vector<std::string> ids;
    for (std::string line : PastedLines(text)) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        ids.push_back(std::move(line));
    }
    return ids;
}

bool Confirm(const std::string& plan, bool yes, std::string* error) {
    std::cerr << plan << "\n";
    if (yes) return true;
    if (!StandardInputIsTerminal()) {
        *error = "standard input is not a terminal: confirm with --yes";
        return false;
    }
    std::cerr << "continue? [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    if (answer == "y" || answer == "Y" || answer == "yes") return true;
    *error = "not confirmed; nothing was sent";
    return false;
}

class StoreRun {
public:
    StoreRun(const StoreCommand& command, const CommandLine& line, const Environment& environment, std::string cookie,
             const ResultWriter& output)
        : command_(command), environment_(environment), session_(std::move(cookie)) {
        DeclareMainWindow(window_);
        signals_.RemoveOnAbort(output.TemporaryPath());
        showProgress_ = !line.Has("quiet") && StandardErrorIsTerminal();
    }
    MemoryWindow& Window() { return window_; }
    // The final write keeps what the run got, like the run itself.
    void KeepOnSignal() { signals_.Arm(); }
    bool Stopped() const { return stop_.StopRequested(); }

    // Runs a shop-writing worker with its record (the journal, when there is one), and ends the
    // journal's session: clean when the run went to its end with no outcome left unknown.
    void RunWrites(LoggedWorker worker, const ShopWriteKind& kind, StoreRunJournal* journal) {
        StoreRunLog log(window_.PortFor(), kind.list, kind.statusColumn, journal, stop_.Token(),
                        window_.Rows(kind.list));
        Run([&](WindowPort& port, const StoreConfig& config,
                const StoreSession& session) { worker(port, config, session, &log); },
            kind.list, kind.statusColumn);
        std::string error;
        if (!log.End(Stopped(), &error)) std::cerr << "corvanta store " << command_.name << ": " << error << "\n";
    }

    // Runs a worker to its end (or to a stop signal); with `statusColumn`, a progress bar over the
    // rows of `list` counts the statuses written.
    void Run(const std::function<void(WindowPort&, const StoreConfig&, const StoreSession&)>& worker,
             std::string_view list = {}, int statusColumn = -1) {
        std::unique_ptr<ProgressBar> bar;
        if (statusColumn >= 0) {
            bar = std::make_unique<ProgressBar>(command_.name, window_.RowCount(list), showProgress_);
            window_.SetObserver([&](const MemoryWindow::Change& change) {
                if (change.kind == MemoryWindow::Change::Kind::CellSet && change.control == list &&
                    change.column == statusColumn) {
                    bar->Advance();
                }
            });
        }
        signals_.Arm();
        {
            const ScopedStopToken scoped(stop_.Token());
            auto port = window_.PortFor(stop_.Token());
            worker(*port, environment_.store, session_);
        }
        // A question may follow: a signal there ends the program, with nothing sent.
        signals_.Disarm();
        window_.SetObserver(nullptr);
        if (bar) bar->Finish();
    }

private:
    const StoreCommand& command_;
    const Environment& environment_;
    StoreSession session_;
    MemoryWindow window_;
    StopSource stop_;
    // From the first request to the last byte of the output (a second signal ends at once).
    StopOnSignal signals_{window_, stop_};
    bool showProgress_ = false;
};

// The journal of a writing run: a new session over the rows, or the unfinished one it goes on
// with (its rows then fill the list). Null, with *error, when the journal cannot be used: the
// run does not start.
std::unique_ptr<StoreRunJournal> OpenRunJournal(const StoreCommand& command, const CommandLine& line,
                                                std::unique_ptr<Journal>& journal, MemoryWindow& window,
                                                std::string_view settings, std::string* error) {
    std::string note;
    journal = Journal::Open(PathFromUtf8(*line.Value("journal")), error, &note);
    if (!note.empty()) std::cerr << "corvanta store " << command.name << ": " << note << "\n";
    if (!journal) return nullptr;
    if (line.Has("resume")) {
        StoreRunJournal::Rows rows;
        auto resumed = StoreRunJournal::Resume(*journal, command.name, rows, nullptr, error);
        if (!resumed) return nullptr;
        const ShopWriteKind& kind = command.list == kProductList ? kFlashCreateKind : kFlashCancelKind;
        for (auto& cells : rows) {
            cells.resize(static_cast<std::size_t>(kind.columns));
            window.AppendRow(command.list, std::move(cells), /*numbered=*/false);
        }
        return resumed;
    }
    return StoreRunJournal::Begin(*journal, command.name, command.list, window.Rows(command.list), settings, error);
}

// Rows of `list` whose status is not `done` (prefix), as "ID: status" lines.
std::vector<std::string> FailedRows(const MemoryWindow& window, std::string_view list, int idColumn, int statusColumn,
                                    std::string_view done) {
    std::vector<std::string> failed;
    for (const auto& row : window.Rows(list)) {
        const std::string& status = row[static_cast<std::size_t>(statusColumn)];
        if (status.rfind(done, 0) != 0) {
            failed.push_back(row[static_cast<std::size_t>(idColumn)] + ": " + (status.empty() ? "未处理" : status));
        }
    }
    return failed;
}

// Fills the list the task works on: the listing's rows with --all, else the IDs of --input.
bool PrepareRows(const CommandLine& line, std::string_view what, StoreRun& run, Worker listing, std::string_view list,
                 int idColumn, int columns, bool numberFromZero, std::string* error) {
    if (line.Has("all")) {
        if (line.Value("input")) {
            *error = "--all and --input exclude each other";
            return false;
        }
        run.Run(listing);
        return true;
    }
    std::string text;
    if (!ReadInputs(line, what, text, error)) return false;
    int index = 0;
    for (std::string& id : ReadIds(text)) {
        std::vector<std::string> cells(static_cast<std::size_t>(columns));
        cells[static_cast<std::size_t>(idColumn)] = std::move(id);
        if (numberFromZero) cells[0] = std::to_string(index++);
        run.Window().AppendRow(list, std::move(cells), !numberFromZero);
    }
    return true;
}

// Writes the list out (the output was opened before the run); the notices and failures are
// listed whatever became of the output.
int Finish(const StoreCommand& command, StoreRun& run, ResultWriter& output, const std::vector<std::string>& failed) {
    MemoryWindow& window = run.Window();
    run.KeepOnSignal();
    std::string error;
    for (const auto& row : window.Rows(command.list)) output.Add(row);
    const bool written = output.Finish(&error);
    if (!written) std::cerr << "corvanta store " << command.name << ": " << error << "\n";
    for (const std::string& notice : window.Notices())
        std::cerr << "corvanta store " << command.name << ": " << notice << "\n";
    for (const std::string& failure : failed) std::cerr << "failed: " << failure << "\n";
    if (run.Stopped()) std::cerr << "corvanta store " << command.name << ": stopped\n";
    return written && failed.empty() && window.Notices().empty() && !run.Stopped() ? 0 : 1;
}

// No row to act on: nothing is sent, no run is journaled, and the user is told why.
int NothingToDo(const StoreCommand& command, StoreRun& run, ResultWriter& output, std::string_view rows) {
    std::cerr << "corvanta store " << command.name << ": no " << rows
              << " to act on, nothing sent (give their IDs, one per line, or --all)\n";
    return Finish(command, run, output, {});
}

// What a subcommand works with once the common options are read and the output is open.
struct StoreJob {
    const StoreCommand& command;
    const CommandLine& line;
    StoreOptions options;
    StoreRun& run;
    ResultWriter& output;
    // Declared in this order so the run's record goes before its journal.
    std::unique_ptr<Journal> journal;
    std::unique_ptr<StoreRunJournal> runJournal;

    MemoryWindow& Window() { return run.Window(); }
    bool Resume() const { return line.Has("resume"); }
    int UsageError(const std::string& message) const {
        std::cerr << "corvanta store " << command.name << ": " << message << "\n";
        return 2;
    }
    // Opened, and the run recorded, before anything is sent: a journal that cannot be written
    // costs no write to the shop. True without --journal.
    bool OpenJournal(std::string_view settings) {
        if (!line.Value("journal")) return true;
        std::string error;
        runJournal = OpenRunJournal(command, line, journal, Window(), settings, &error);
        if (runJournal) return true;
        std::cerr << "corvanta store " << command.name << ": " << error << "\n";
        return false;
    }
};

bool ReadDiscount(const CommandLine& line, StoreOptions& options, std::string* error) {
    const auto box = line.Value("discount");
    if (!box) {
        *error = "--discount is required (a whole percent from 1 to 99)";
        return false;
    }
    const std::optional<int> discount = DiscountPercent(*box);
    if (!discount) {
        *error = DiscountMessage(*box);
        return false;
    }
    options.discount = *discount;
    return true;
}

int RunProducts(StoreJob& job) {
    job.run.Run(StoreProductListing);
    return Finish(job.command, job.run, job.output, {});
}

int RunFlashList(StoreJob& job) {
    job.run.Run(FlashSaleListing);
    return Finish(job.command, job.run, job.output, {});
}

// A subcommand that writes to the shop: how it fills its list, and what a row written says.
struct ShopWrites {
    const ShopWriteKind& kind;
    Worker listing;  // the rows of --all
    int idColumn;
    bool numberFromZero;
    std::string_view rowsNoun;  // "products", when there are none to act on
    LoggedWorker worker;
    std::string_view done;  // the status of a row written (its start)
};

// Fills the list (or takes the journal's unfinished run), records the run, asks with `plan` and
// writes; `settings` go with a new session.
int RunShopWrites(StoreJob& job, const ShopWrites& writes, const std::string& settings,
                  const std::function<std::string(MemoryWindow&)>& plan) {
    MemoryWindow& window = job.Window();
    const std::string_view list = writes.kind.list;
    std::string error;
    if (job.Resume()) {
        if (!job.OpenJournal({})) return 1;
    } else if (!PrepareRows(job.line, job.command.inputsNoun, job.run, writes.listing, list, writes.idColumn,
                            writes.kind.columns, writes.numberFromZero, &error)) {
        return job.UsageError(error);
    }
    if (!window.Notices().empty() || job.run.Stopped()) return Finish(job.command, job.run, job.output, {});
    if (window.RowCount(list) == 0) return NothingToDo(job.command, job.run, job.output, writes.rowsNoun);
    if (!job.Resume() && !job.OpenJournal(settings)) return 1;
    if (!Confirm(plan(window), job.line.Has("yes"), &error)) return job.UsageError(error);
    job.run.RunWrites(writes.worker, writes.kind, job.runJournal.get());
    return Finish(job.command, job.run, job.output,
                  FailedRows(window, list, writes.idColumn, writes.kind.statusColumn, writes.done));
}

int RunFlashCreate(StoreJob& job) {
    const int discount = job.options.discount;
    job.Window().SetText(kDiscountBox, std::to_string(discount));
    job.Window().SetText(kCreationPauseBox, std::to_string(job.options.pauseMs));
    const ShopWrites writes{.kind = kFlashCreateKind,
                            .listing = StoreProductListing,
                            .idColumn = kProductId,
                            .numberFromZero = false,
                            .rowsNoun = "products",
                            .worker = FlashSaleCreation,
                            .done = kCreated};
    return RunShopWrites(job, writes, "discount=" + std::to_string(discount), [discount](MemoryWindow& window) {
        const int rows = window.RowCount(kProductList);
        const std::string example = FlashSalePriceExample(window.Cell(kProductList, 0, kProductPrice), discount);
        return "flash-create: a flash sale for " + std::to_string(rows) + " products at " + std::to_string(discount) +
               "% of each SKU's price (at least 1 yuan off" + (example.empty() ? "" : "; first row: " + example) +
               "), " + "running 24 hours, with half of each product's stock" +
               (discount < kLowDiscountPercent ? "\n" + std::string(kLowDiscountWarning) : "");
    });
}

int RunFlashCancel(StoreJob& job) {
    job.Window().SetText(kCancellationPauseBox, std::to_string(job.options.pauseMs));
    const ShopWrites writes{.kind = kFlashCancelKind,
                            .listing = FlashSaleListing,
                            .idColumn = kSaleId,
                            .numberFromZero = true,
                            .rowsNoun = "flash sales",
                            .worker = FlashSaleCancellation,
                            .done = kCancelled};
    return RunShopWrites(job, writes, {}, [](MemoryWindow& window) {
        return "flash-cancel: cancel " + std::to_string(window.RowCount(kFlashSaleList)) + " flash sales";
    });
}

// The options of a subcommand that writes to the shop after its `own`, worded for its rows.
std::vector<OptionSpec> ShopWriteOptions(std::vector<OptionSpec> own, const std::string& ids, const std::string& all,
                                         const std::string& pause, const std::string& write) {
    own.insert(
        own.end(),
        {{"input", true, "FILE", ids + ", one a line (default: standard input)"},
         {"all", false, "", all + " instead of a list of IDs"},
         {"pause-ms", true, "N", pause},
         {"journal", true, "FILE", "record every " + write + " in the journal FILE before and after its request"},
         {"resume", false, "",
          "go on with the journal's unfinished run: rows done are skipped, rows whose outcome is unknown are "
          "checked with the console first"},
         {"yes", false, "", "do not ask for confirmation"}});
    return own;
}

const std::vector<StoreCommand>& StoreCommands() {
    static const std::vector<StoreCommand> commands = {
        {.name = "products", .summary = "list the products of the own shop", .list = kProductList, .run = RunProducts},
        {.name = "flash-create",
         .summary = "create a flash sale for products of the own shop",
         .options = ShopWriteOptions(
             {{"discount", true, "N", "flash-sale price as a whole percent of each SKU's price, 1 to 99 (required)"}},
             "product IDs", "every product of the shop", "pause after each product (default 0)", "creation"),
         .list = kProductList,
         .inputsNoun = "product IDs",
         .readOptions = ReadDiscount,
         .run = RunFlashCreate},
        {.name = "flash-list", .summary = "list the running flash sales", .list = kFlashSaleList, .run = RunFlashList},
        {.name = "flash-cancel",
         .summary = "cancel flash sales",
         .options = ShopWriteOptions({}, "flash-sale IDs", "every running flash sale",
                                     "pause after each cancellation (default 1000)", "cancellation"),
         .list = kFlashSaleList,
         .inputsNoun = "flash-sale IDs",
         .defaultPauseMs = 1000,
         .run = RunFlashCancel},
    };
    return commands;
}

std::string Usage(const StoreCommand& command) {
    return "usage: corvanta [--demo] store " + command.name + " [options]\n\n" + command.summary + ".\n\n" +
           DescribeOptions(command.options) + DescribeOptions(StoreCommonOptions());
}

std::string GeneralStoreUsage() {
    return "usage: corvanta [--demo] store products|flash-create|flash-list|flash-cancel [options]\n\n" +
           DescribeCommands(StoreCommandsSummary()) + "Every subcommand takes --help.\n";
}

}  // namespace

std::vector<CommandSummary> StoreCommandsSummary() {
    std::vector<CommandSummary> summaries;
    for (const StoreCommand& command : StoreCommands()) summaries.push_back({"store " + command.name, command.summary});
    return summaries;
}

int RunStoreCommand(const std::vector<std::string>& words, Environment& environment) {
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        (words.empty() ? std::cerr : std::cout) << GeneralStoreUsage();
        return words.empty() ? 2 : 0;
    }
    const StoreCommand* found = nullptr;
    for (const StoreCommand& command : StoreCommands()) {
        if (command.name == words[0]) found = &command;
    }
    if (found == nullptr) {
        std::cerr << "corvanta store: unknown subcommand " << words[0] << "\n\n" << GeneralStoreUsage();
        return 2;
    }
    const StoreCommand& command = *found;
    std::vector<OptionSpec> known = command.options;
    known.insert(known.end(), StoreCommonOptions().begin(), StoreCommonOptions().end());
    CommandLine line;
    std::string error;
    const auto usageError = [&](const std::string& message) {
        std::cerr << "corvanta store " << command.name << ": " << message << "\n";
        return 2;
    };
    if (!line.Parse(std::vector<std::string>(words.begin() + 1, words.end()), known, &error)) {
        std::cerr << "corvanta store " << command.name << ": " << error << "\n\n" << Usage(command);
        return 2;
    }
    if (line.Has("help")) {
        std::cout << Usage(command);
        return 0;
    }
    OutputOptions outputOptions;
    StoreOptions options;
    options.pauseMs = command.defaultPauseMs;
    if (!OutputFromLine(line, outputOptions, &error) ||
        !NumberOption(line, "retry-pause-ms", 0, 600000, environment.store.retryPauseMs, &error) ||
        !NumberOption(line, "pause-ms", 0, 3600 * 1000, options.pauseMs, &error)) {
        return usageError(error);
    }
    const auto journalPath = line.Value("journal");
    if (line.Has("resume")) {
        if (!journalPath) return usageError("--resume needs --journal FILE");
        if (line.Has("input") || line.Has("all")) return usageError("--resume takes its rows from the journal");
    }
    {
        std::vector<RunFile> files = {{"--output", outputOptions.path}};
        if (journalPath) files.push_back({"--journal", *journalPath});
        if (const auto input = line.Value("input")) files.push_back({"--input", *input, false});
        if (const auto clash = FindFileClash(files)) return usageError(*clash);
    }
    if (command.readOptions && !command.readOptions(line, options, &error)) return usageError(error);
    std::string cookie;
    if (!ReadSession(line, environment, cookie, &error)) return usageError(error);
    // Opened before anything is sent, so a path that cannot be written costs nothing.
    ResultWriter output(outputOptions, command.list, ColumnTitles(command.list));
    if (!output.Open(&error)) {
        std::cerr << "corvanta store " << command.name << ": " << error << "\n";
        return 1;
    }

    StoreRun run(command, line, environment, std::move(cookie), output);
    StoreJob job{command, line, options, run, output, nullptr, nullptr};
    return command.run(job);
}

}  // namespace corvanta::cli
