#pragma once
// The results journal: every task row and result row of a run, kept in an SQLite file as the
// rows arrive, so that a crash, a power cut or a closed window loses at most the page being
// collected. A run is a session; its lists can be read back list by list, row by row, which is
// all a restore needs (the command line's --resume, the window's history).
//
// One Journal is one open connection; it is not shared between threads (the writer thread owns
// its own, JournalWriter). Secrets never reach it: only list rows and the settings text the
// caller builds go in, and no list holds a token or a cookie.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace corvanta {

struct JournalSession {
    long long id = 0;
    std::string started;  // "YYYY-MM-DD HH:MM:SS", local time
    std::string ended;    // empty while the run is going on, or when it never ended cleanly
    bool clean = false;   // went to its end (not stopped, not ended by a crash or a kill)
    std::string feature;  // "shop", "pool", ...
    std::string settings;
    std::string taskList, resultList;  // the lists' object names
    long long tasks = 0, rows = 0;     // task rows, result rows
    bool restoreDeclined = false;      // the user chose not to restore it when it was offered
};

// One row as read back: a task row (task = -1) or a result row with the task row it came from
// (-1 when unknown).
struct JournalRow {
    std::string list;
    int row = 0;
    int task = -1;
    std::vector<std::string> cells;
};

// What one transaction writes: a page of results with its task row, or one task's outcome.
// Cells are encoded as they are put, one string a row: a page costs the worker few allocations.
struct JournalBatch {
    struct Write {
        std::size_t list;  // index into lists
        int row;
        int task;           // -1 for a task row
        std::string cells;  // EncodeCells
    };
    std::vector<std::string> lists;
    std::vector<std::string> clearedLists;  // applied first
    std::vector<Write> writes;              // inserted or replaced by (list, row)

    void Put(std::string_view list, int row, int task, const std::vector<std::string>& cells);
    bool Empty() const { return clearedLists.empty() && writes.empty(); }
};

class Journal {
public:
    // The version of the file this program writes (PRAGMA user_version).
    static constexpr int kVersion = 2;

    // Opens or creates the journal at `path` (mode 0600, WAL). A file written by a newer
    // program is refused; an older one is brought up to date; a file that is no journal or is
    // damaged is renamed aside ("FILE.corrupt-YYYYMMDD-HHMMSS") and a new one started, with
    // *note naming the renamed file. Null with *error when the journal cannot be used.
    // OpenExisting is for commands that only read: a missing journal is not created and a
    // damaged one is left as it is (null, with *error saying so and how to recover).
    static std::unique_ptr<Journal> OpenExisting(const std::filesystem::path& path, std::string* error);
    static std::unique_ptr<Journal> Open(const std::filesystem::path& path, std::string* error,
                                         std::string* note = nullptr);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // The journal of the program's data folder, the window's and the command line's default.
    static std::filesystem::path DefaultPath();
    // Demo mode's journal: the simulated runs stay out of the user's own history.
    static std::filesystem::path DemoPath();

    // Sessions. Begin returns the new session's id, 0 with *error on failure.
    long long BeginSession(std::string_view feature, std::string_view settings, std::string_view taskList,
                           std::string_view resultList, std::string* error);
    bool EndSession(long long id, bool clean, std::string* error);
    // Marks an ended session as going on again (a resumed run), to be offered again if it
    // does not end.
    bool ReopenSession(long long id, std::string* error);
    // The user chose not to restore the session when the program offered it at start.
    bool DeclineRestore(long long id, std::string* error);
    std::vector<JournalSession> Sessions();  // oldest first
    std::optional<JournalSession> Session(long long id);
    bool DeleteSession(long long id, std::string* error);

    // The rows of one list of a session in row order; `visit` returns false to stop early.
    void ReadRows(long long session, std::string_view list, const std::function<bool(const JournalRow&)>& visit);
    // One transaction: all of the batches or nothing.
    bool Commit(long long session, std::span<const JournalBatch> batches, std::string* error);
    bool Commit(long long session, const JournalBatch& batch, std::string* error) {
        return Commit(session, std::span<const JournalBatch>(&batch, 1), error);
    }

    const std::filesystem::path& Path() const { return path_; }

    // Whether each commit waits for the disk (the default). Without it a commit still survives
    // the program being killed at any moment (the system holds it), but the last ones may be
    // lost to a power cut; the database itself stays whole either way.
    bool SetFlushEachCommit(bool flush, std::string* error);

private:
    Journal(sqlite3* db, std::filesystem::path path);
    bool Execute(const char* sql, std::string* error);

    sqlite3* db_;
    std::filesystem::path path_;
};

// Cells as one blob and back: each cell is its byte length in decimal, ':' and its bytes.
std::string EncodeCells(const std::vector<std::string>& cells);
void EncodeCells(const std::vector<std::string>& cells, std::string& blob);
bool DecodeCells(std::string_view blob, std::vector<std::string>& cells);

}  // namespace corvanta
