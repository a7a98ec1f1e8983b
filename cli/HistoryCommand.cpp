/*
 * Runs one history action from start to end: the words are parsed and checked first, then the
 * journal is opened, a run is picked, and the action lists, exports or deletes. Usage errors
 * return 2 before the journal is touched; later failures return 1. Messages go to standard error,
 * so standard output carries only the table, the CSV or requested help.
 */
#include "cli/HistoryCommand.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/CommandLine.h"
#include "cli/ResultOutput.h"
#include "cli/StopSignals.h"
#include "collect/ListColumns.h"
#include "journal/Journal.h"
#include "platform/MemoryWindow.h"
#include "platform/Utf8Path.h"

namespace corvanta::cli {

namespace {

namespace fs = std::filesystem;

const std::vector<OptionSpec>& HistoryOptions() {
    static const std::vector<OptionSpec> options = {
        {"journal", true, "FILE", "the journal (default: the program's, in the data folder)"},
        {"session", true, "N", "the run to export or delete, by its number in the list (export: default the last)"},
        {"output", true, "FILE", "export: write the CSV to FILE (default: standard output)"},
        {"utf8", false, "", "export: CSV in UTF-8 instead of GB18030"},
        {"help", false, "", "show this help"},
    };
    return options;
}

std::string Usage() {
    return "usage: corvanta history list|export|delete [options]\n\n"
           "The runs kept in the results journal: list them (date, command, tasks, result rows, and clean,\n"
           "stopped or unfinished), export one run's result list as CSV like the window's export, or delete one.\n\n" +
           DescribeOptions(HistoryOptions());
}

// "clean": the run went to its end; "stopped": it was stopped (its tasks may be unfinished);
// "unfinished": it never ended (a crash, a kill, a journal that could not be written).
const char* State(const JournalSession& session) {
    if (session.clean) return "clean";
    return session.ended.empty() ? "unfinished" : "stopped";
}

// `journal` null: there is none yet, so there are no runs.
int List(Journal* journal) {
    // The title line comes before the null check, so a script reading the table gets it even when
    // there is no journal.
    std::cout << "session\tstarted\tfeature\ttasks\trows\tstate\n";
    if (!journal) return 0;
    for (const JournalSession& session : journal->Sessions()) {
        std::cout << session.id << '\t' << session.started << '\t' << session.feature << '\t' << session.tasks << '\t'
                  << session.rows << '\t' << State(session) << '\n';
    }
    return 0;
}

// Streams one run's rows through a ResultWriter, whose format stays at the default, CSV. The
// window serves only to supply the column titles of the run's list.
int Export(Journal& journal, const JournalSession& session, const CommandLine& line, StopOnSignal& signals) {
    MemoryWindow window;
    DeclareMainWindow(window);
    OutputOptions output;
    output.path = line.ValueOr("output", "-");
    output.utf8 = line.Has("utf8");
    ResultWriter writer(output, session.resultList, window.ColumnTitles(session.resultList));
    std::string error;
    if (!writer.Open(&error)) {
        std::cerr << "corvanta history: " << error << "\n";
        return 1;
    }
    // This has to follow Open, which creates the temporary file; the path is empty when the output
    // is written directly.
    signals.RemoveOnAbort(writer.TemporaryPath());
    // The callback returns true even after a failed write: the writer then holds the remaining
    // rows in memory, and Finish reports the failure.
    journal.ReadRows(session.id, session.resultList, [&](const JournalRow& row) {
        writer.Add(row.cells);
        return true;
    });
    // Finish returns false even when it managed to save the rows in a rescue file, so the status
    // is still 1 and the message says where they are.
    if (!writer.Finish(&error)) {
        std::cerr << "corvanta history: " << error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int RunHistoryCommand(const std::vector<std::string>& words, bool demo) {
    if (words.empty() || words[0] == "--help") {
        (words.empty() ? std::cerr : std::cout) << Usage();
        return words.empty() ? 2 : 0;
    }
    const std::string action = words[0];
    CommandLine line;
    std::string error;
    if (!line.Parse({words.begin() + 1, words.end()}, HistoryOptions(), &error)) {
        std::cerr << "corvanta history: " << error << "\n\n" << Usage();
        return 2;
    }
    // Tested before the action is checked, so `history foo --help` prints the usage and returns 0.
    if (line.Has("help")) {
        std::cout << Usage();
        return 0;
    }
    if (action != "list" && action != "export" && action != "delete") {
        std::cerr << "corvanta history: unknown action " << action << "; list, export or delete\n";
        return 2;
    }
    // Zero means that no --session was given, which works because the lowest number accepted is 1.
    // The delete check and the choice of run below both rely on it.
    long long id = 0;
    if (!NumberOption(line, "session", 1, 1LL << 62, id, &error)) {
        std::cerr << "corvanta history: " << error << "\n";
        return 2;
    }
    // Export may fall back to the last run, but a deletion must name its run.
    if (action == "delete" && id == 0) {
        std::cerr << "corvanta history: delete needs --session N\n";
        return 2;
    }
    // A stop ends the command at once; an export's temporary file goes with it, so the output
    // keeps what it held.
    MemoryWindow window;
    StopSource stop;
    StopOnSignal signals(window, stop);
    const fs::path path =
        PathFromUtf8(line.ValueOr("journal", Utf8FromPath(demo ? Journal::DemoPath() : Journal::DefaultPath())));
    std::error_code code;
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and goes on to OpenExisting instead of being shown as an empty list.
    if (action == "list" && !fs::exists(fs::symlink_status(path, code))) return List(nullptr);
    // These commands only read, or delete what exists: a damaged journal is left as it is.
    const std::unique_ptr<Journal> journal = Journal::OpenExisting(path, &error);
    if (!journal) {
        std::cerr << "corvanta history: " << error << "\n";
        return 1;
    }
    if (action == "list") return List(journal.get());

    std::optional<JournalSession> session;
    // Without a number the last entry of Sessions() is taken; an unknown number or an empty
    // journal leaves `session` unset, which is reported below.
    if (id != 0) {
        session = journal->Session(id);
    } else if (auto sessions = journal->Sessions(); !sessions.empty()) {
        session = sessions.back();
    }
    if (!session) {
        std::cerr << "corvanta history: " << (id != 0 ? "no run " + std::to_string(id) : std::string("no run"))
                  << " in " << Utf8FromPath(journal->Path()) << "\n";
        return 1;
    }
    if (action == "export") return Export(*journal, *session, line, signals);
    if (!journal->DeleteSession(session->id, &error)) {
        std::cerr << "corvanta history: " << error << "\n";
        return 1;
    }
    std::cerr << "deleted run " << session->id << " (" << session->started << ", " << session->feature << ")\n";
    return 0;
}

}  // namespace corvanta::cli
