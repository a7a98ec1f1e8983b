/*
 * Stores run sessions and the rows of their lists in an SQLite file, so that an unfinished session
 * can be read back later. Open and OpenExisting pass the file through Prepare, which brings it to
 * the current version, and hand out a Journal only if that succeeds. BeginSession then gives the
 * id under which Commit stores batches of rows, and EndSession marks the session as over. The
 * cells of a row travel as one blob, written by EncodeCells through JournalBatch::Put and read by
 * DecodeCells in ReadRows. The methods share one connection, and a process-wide set remembers
 * which files were already checked.
 */
#include "journal/Journal.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/AtomicFile.h"
#include "platform/LocalTime.h"
#include "platform/StandardPaths.h"
#include "platform/Utf8Path.h"

namespace corvanta {

namespace fs = std::filesystem;

namespace {

// Each step brings a file from version i to i + 1, in one transaction with the version bump.
constexpr const char* kMigrations[] = {
    // 0 -> 1: the first journal.
    "CREATE TABLE sessions(id INTEGER PRIMARY KEY AUTOINCREMENT, started TEXT NOT NULL, ended TEXT,"
    " clean INTEGER NOT NULL DEFAULT 0, feature TEXT NOT NULL, settings TEXT NOT NULL,"
    " task_list TEXT NOT NULL, result_list TEXT NOT NULL);"
    "CREATE TABLE rows(session INTEGER NOT NULL, list TEXT NOT NULL, row INTEGER NOT NULL,"
    " task INTEGER NOT NULL, cells BLOB NOT NULL, PRIMARY KEY(session, list, row)) WITHOUT ROWID;",
    // 1 -> 2: an unfinished session the user chose not to restore is not offered again.
    "ALTER TABLE sessions ADD COLUMN restore_declined INTEGER NOT NULL DEFAULT 0;",
};
// Prepare uses the file's version as an index into kMigrations, so a new step and a higher
// kVersion must come together.
static_assert(std::size(kMigrations) == Journal::kVersion);

std::string LocalTime(const char* format) { return FormatLocalTime(std::time(nullptr), format); }

// A statement that finalises itself.
class Statement {
public:
    // A failed prepare is kept in rc_ and comes out of Step, so callers chain their Bind calls and
    // test only the result of Step.
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return rc_ == SQLITE_OK; }
    Statement& Bind(int index, long long value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text during the call. BeginSession and EndSession
    // need that: the time string they bind is a temporary that is gone before Step runs.
    Statement& Bind(int index, std::string_view text) {
        // An empty view may have no data at all, which SQLite would store as NULL.
        sqlite3_bind_text(stmt_, index, text.data() == nullptr ? "" : text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    // A row without cells arrives here as an empty std::string, whose data pointer is not null, so
    // it is stored as a blob of length zero and meets the NOT NULL rule of the cells column.
    Statement& BindBlob(int index, std::string_view bytes) {
        sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int Step() { return stmt_ ? sqlite3_step(stmt_) : rc_; }
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so Commit
    // calls this before each reuse.
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    long long Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    // NULL reads as an empty string, which is how the ended column of an unfinished session
    // reaches Sessions. The byte count comes from SQLite, so a zero byte inside the text does not
    // cut it short.
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    // The view points into memory SQLite owns and ends with the next Step, Reset or the statement
    // itself. SQLite returns a null pointer for a blob of length zero, which becomes an empty view
    // here.
    std::string_view Blob(int column) const {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return bytes ? std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                     : std::string_view();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

// The low byte is the primary result code; extended codes add detail above it.
// SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff is 11, SQLITE_CORRUPT.
bool IsDamage(int rc) { return (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT; }

std::string Failure(sqlite3* db, const fs::path& path) { return Utf8FromPath(path) + ": " + sqlite3_errmsg(db); }

// The file exists owner-only before SQLite opens it; its WAL and shared-memory files take the
// same mode.
bool PrepareFile(const fs::path& path, std::string* error) {
    std::error_code code;
    // The data folder is the program's to make; a folder the user named must exist, as for any
    // output.
    const bool ours = path == Journal::DefaultPath() || path == Journal::DemoPath();
    // Runs before the file is looked at, since CreateOwnerOnly below needs the folder to be there.
    if (ours && !MakeOwnerOnlyFolder(path.parent_path(), error)) return false;
    // A journal that exists is not opened here: closing any descriptor of a database file drops
    // every lock this process holds on it, those of its open connections too, and another
    // program could then fold the write-ahead log into the file and remove it under them.
    const fs::file_status status = fs::symlink_status(path, code);
    if (!fs::exists(status)) return CreateOwnerOnly(path, error);
    // The status is that of the name itself, not of a link's target, so a symbolic link is turned
    // down here, even one that points to a regular file. The opening calls follow the same rule
    // with SQLITE_OPEN_NOFOLLOW.
    if (!fs::is_regular_file(status)) {
        *error = Utf8FromPath(path) + " is not a regular file";
        return false;
    }
    constexpr fs::perms kOthers = fs::perms::group_all | fs::perms::others_all;
    // Takes away only the group and other bits and leaves the owner's: a file with mode 0644
    // becomes 0600.
    if ((status.permissions() & kOthers) != fs::perms::none) {
        fs::permissions(path, kOthers, fs::perm_options::remove, code);
    }
    return true;
}

// Renames the file and its companions aside; the name of the renamed journal, empty on failure.
fs::path SetAside(const fs::path& path) {
    // The companions get the same new stem, as in "journal.sqlite.corrupt-...-wal", so SQLite
    // still finds the log beside the renamed journal. Left under the old name, they would lie next
    // to the new journal, which they do not belong to.
    const fs::path aside = fs::path(path).concat(".corrupt-" + LocalTime("%Y%m%d-%H%M%S"));
    std::error_code code;
    fs::rename(path, aside, code);
    if (code) return {};
    for (const char* companion : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(fs::path(path).concat(companion), ignored)) {
            fs::rename(fs::path(path).concat(companion), fs::path(aside).concat(companion), ignored);
        }
    }
    return aside;
}

// Damaged lets Open rename the file aside and start again; Failed covers the other errors, such as
// a lock that stays taken or a newer version, where the file must stay in place.
enum class Opening { Ready, Damaged, Failed };

// The whole-file check reads every page (about a second for a million rows), and the window
// opens the journal at every run start: a file is checked once per process. Damage that comes
// later still shows as an error of the statement that meets it.
std::mutex checkedMutex;
std::set<std::string> checkedFiles;

// The key is the path tidied as text only: "a/./j" and "a/j" are one entry, but a relative and an
// absolute name of the same file are two, which merely costs a second check.
bool CheckedBefore(const fs::path& path) {
    const std::lock_guard lock(checkedMutex);
    return checkedFiles.contains(Utf8FromPath(path.lexically_normal()));
}

void RememberChecked(const fs::path& path) {
    const std::lock_guard lock(checkedMutex);
    checkedFiles.insert(Utf8FromPath(path.lexically_normal()));
}

Opening Prepare(sqlite3* db, const fs::path& path, std::string* error) {
    int version = 0;
    {
        // This is the first read of the file, so content that is no database shows up here. A
        // newly created empty file reads as version 0 and goes through every migration. The block
        // ends the statement before the journal mode is changed below.
        Statement query(db, "PRAGMA user_version");
        const int rc = query.Step();
        if (IsDamage(rc)) return Opening::Damaged;
        if (rc != SQLITE_ROW) {
            *error = Failure(db, path);
            return Opening::Failed;
        }
        version = static_cast<int>(query.Int(0));
    }
    // Tested before anything is written, so a file from a newer program keeps its journal mode and
    // its tables.
    if (version > Journal::kVersion) {
        *error = Utf8FromPath(path) + " was written by a newer version of this program (journal version " +
                 std::to_string(version) + ", this program reads up to " + std::to_string(Journal::kVersion) +
                 "); it is left as it is";
        return Opening::Failed;
    }
    char* message = nullptr;
    // Runs one or more statements and stops at the first that fails. On failure the text goes to
    // *error and SQLite's message is freed, ready for the next call.
    const auto run = [&](const std::string& sql) {
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            *error = Utf8FromPath(path) + ": " + (message ? message : sqlite3_errstr(rc));
            sqlite3_free(message);
            message = nullptr;
        }
        return rc;
    };
    // Programs creating the journal together all switch it to write-ahead logging; SQLite
    // refuses one of two such switches at once without waiting (either could be the one to wait
    // for), so the refused one tries again.
    int rc = run("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    // Up to 500 pauses of 10 ms, about five seconds, the same patience as the busy timeout set by
    // the callers. Write-ahead logging stays recorded in the file, while synchronous holds for
    // this connection only and must be set at every opening.
    for (int attempt = 0; (rc & 0xff) == SQLITE_BUSY && attempt < 500; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rc = run("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    }
    if (rc == SQLITE_OK) error->clear();  // a refusal that a later attempt made good
    if (IsDamage(rc)) return Opening::Damaged;
    if (rc != SQLITE_OK) return Opening::Failed;
    while (version < Journal::kVersion) {
        // Another program may be bringing the same file up to date at this moment (two windows
        // started together): the version is read again under the write lock, so each step runs once.
        rc = run("BEGIN IMMEDIATE;");
        // Say two programs both read version 0. The first takes the lock, runs step 0 and commits;
        // the second then gets the lock, reads 1 here and goes on with step 1 instead of creating
        // the tables twice.
        if (rc == SQLITE_OK) {
            Statement again(db, "PRAGMA user_version");
            rc = again.Step();
            if (rc == SQLITE_ROW) {
                version = static_cast<int>(again.Int(0));
                rc = SQLITE_OK;
            }
        }
        // If the other program has already finished the work, nothing runs, the empty transaction
        // is committed and the loop ends.
        if (rc == SQLITE_OK && version < Journal::kVersion) {
            rc = run(std::string(kMigrations[version]) + "PRAGMA user_version=" + std::to_string(version + 1) + ";");
            ++version;
        }
        if (rc == SQLITE_OK) rc = run("COMMIT;");
        if (rc != SQLITE_OK) {
            // Goes to sqlite3_exec directly, not through run, so that a message already in *error
            // is not replaced when there is no transaction to roll back.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return IsDamage(rc) ? Opening::Damaged : Opening::Failed;
        }
    }
    if (CheckedBefore(path)) return Opening::Ready;
    Statement check(db, "PRAGMA quick_check");
    rc = check.Step();
    // quick_check answers with the single row "ok" or with rows that describe problems, so the
    // first row is enough to decide.
    if (IsDamage(rc) || (rc == SQLITE_ROW && check.Text(0) != "ok")) return Opening::Damaged;
    if (rc != SQLITE_ROW) {
        *error = Failure(db, path);
        return Opening::Failed;
    }
    // Only a file that passed is remembered; a damaged one is checked again at the next opening.
    RememberChecked(path);
    return Opening::Ready;
}

}  // namespace

// Appends each cell as its length in bytes, a colon and the bytes: {"ab", "", "x:1"} becomes
// "2:ab0:3:x:1". As the length says where a cell ends, cells may hold colons, line breaks or zero
// bytes without escaping.
void EncodeCells(const std::vector<std::string>& cells, std::string& blob) {
    std::size_t size = 0;
    // Four extra bytes leave room for a colon and three digits. It is an estimate; longer cells
    // just make the string grow.
    for (const std::string& cell : cells) size += cell.size() + 4;
    blob.reserve(blob.size() + size);
    char digits[24];
    for (const std::string& cell : cells) {
        const auto end = std::to_chars(digits, digits + sizeof digits, cell.size()).ptr;
        blob.append(digits, end);
        blob += ':';
        blob += cell;
    }
}

std::string EncodeCells(const std::vector<std::string>& cells) {
    std::string blob;
    EncodeCells(cells, blob);
    return blob;
}

// Each list name is stored once and the writes refer to it by index, so names already in lists
// must keep their places. The cells are encoded right away, and the caller may change its vector
// afterwards.
void JournalBatch::Put(std::string_view list, int row, int task, const std::vector<std::string>& cells) {
    std::size_t index = 0;
    while (index < lists.size() && lists[index] != list) ++index;
    if (index == lists.size()) lists.emplace_back(list);
    writes.push_back({index, row, task, {}});
    EncodeCells(cells, writes.back().cells);
}

// Reverses EncodeCells. For "2:ab0:" it reads 2, drops "2:", takes "ab", then reads 0 and adds an
// empty cell. An empty blob is a row without cells and succeeds. On false, cells may already hold
// the cells before the bad spot.
bool DecodeCells(std::string_view blob, std::vector<std::string>& cells) {
    cells.clear();
    while (!blob.empty()) {
        std::size_t size = 0;
        const auto [end, code] = std::from_chars(blob.data(), blob.data() + blob.size(), size);
        // Rejects a missing or overflowing length, and digits that run to the end of the blob or
        // are not followed by a colon. Testing for the end first keeps *end from being read past
        // the data.
        if (code != std::errc() || end == blob.data() + blob.size() || *end != ':') return false;
        blob.remove_prefix(static_cast<std::size_t>(end - blob.data()) + 1);
        // A length greater than what is left means a truncated or altered blob; substr alone would
        // quietly return a shorter cell.
        if (size > blob.size()) return false;
        cells.emplace_back(blob.substr(0, size));
        blob.remove_prefix(size);
    }
    return true;
}

fs::path Journal::DefaultPath() { return UserDataDir() / "journal.sqlite"; }

fs::path Journal::DemoPath() { return UserDataDir() / "demo" / "journal.sqlite"; }

// Takes ownership of the connection, which the destructor closes. Both opening functions construct
// a Journal only after Prepare returned Ready.
Journal::Journal(sqlite3* db, fs::path path) : db_(db), path_(std::move(path)) {}

Journal::~Journal() { sqlite3_close_v2(db_); }

// For callers that want to read an existing journal: it neither creates a file nor renames a
// damaged one. Prepare still runs, so an older file is migrated and switched to write-ahead
// logging.
std::unique_ptr<Journal> Journal::OpenExisting(const fs::path& path, std::string* error) {
    std::error_code code;
    const fs::file_status status = fs::symlink_status(path, code);
    if (!fs::exists(status)) {
        *error = Utf8FromPath(path) + ": no journal";
        return nullptr;
    }
    if (!fs::is_regular_file(status)) {
        *error = Utf8FromPath(path) + " is not a regular file";
        return nullptr;
    }
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(Utf8FromPath(path).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        *error = Utf8FromPath(path) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // SQLite usually hands out a connection even when opening fails, since it carries the
        // message. It must be closed, and only after that message has been copied.
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    const Opening opening = Prepare(db, path, error);
    if (opening == Opening::Ready) return std::unique_ptr<Journal>(new Journal(db, path));
    sqlite3_close_v2(db);
    if (opening == Opening::Damaged) {
        *error = Utf8FromPath(path) +
                 " is damaged; it was left as it is. The next run that uses it renames it aside (" +
                 Utf8FromPath(path) +
                 ".corrupt-...) and starts a new journal; the runs in it can still be read "
                 "with sqlite3's .recover";
    }
    return nullptr;
}

// The first round may find the file damaged, rename it aside and loop; the second round then
// creates a fresh journal under the free name. Any other failure ends the call at once, and so
// does damage in the second round.
std::unique_ptr<Journal> Journal::Open(const fs::path& path, std::string* error, std::string* note) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::error_code code;
        // Noted before PrepareFile, which creates a missing file; afterwards a new journal could
        // not be told from one that was already there.
        const bool existed = fs::exists(fs::symlink_status(path, code));
        // A journal this call created and could not set up goes again, with whatever companion
        // files it got (a name at the length limit leaves no room for "-journal"): a failed
        // start leaves nothing behind.
        const auto removeCreated = [&] {
            if (existed) return;
            for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
                fs::path file = path;
                file += suffix;
                fs::remove(file, code);
            }
        };
        if (!PrepareFile(path, error)) return nullptr;
        sqlite3* db = nullptr;
        const int rc =
            sqlite3_open_v2(Utf8FromPath(path).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (rc != SQLITE_OK) {
            *error = Utf8FromPath(path) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
            sqlite3_close_v2(db);
            removeCreated();
            return nullptr;
        }
        sqlite3_busy_timeout(db, 5000);
        const Opening opening = Prepare(db, path, error);
        if (opening == Opening::Ready) return std::unique_ptr<Journal>(new Journal(db, path));
        // Closed before the file is removed or renamed, so that this connection is finished with
        // the file and its companions by then.
        sqlite3_close_v2(db);
        if (opening == Opening::Failed) removeCreated();
        if (opening == Opening::Failed || attempt > 0) {
            if (opening == Opening::Damaged) *error = Utf8FromPath(path) + " is damaged and could not be set aside";
            return nullptr;
        }
        const fs::path aside = SetAside(path);
        if (aside.empty()) {
            *error = Utf8FromPath(path) + " is no readable journal and could not be renamed aside";
            return nullptr;
        }
        if (note)
            *note = Utf8FromPath(path) + " was no readable journal; it was renamed " + Utf8FromPath(aside) +
                    " and a new journal started";
    }
    return nullptr;
}

// Prepare starts every connection with FULL, which syncs the write-ahead log at each commit. With
// NORMAL a power loss may take the latest commits, but the file stays consistent.
bool Journal::SetFlushEachCommit(bool flush, std::string* error) {
    return Execute(flush ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", error);
}

// The error pointer may be null: the rollbacks pass nullptr so that the message of the original
// failure survives.
bool Journal::Execute(const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    if (error) *error = Utf8FromPath(path_) + ": " + (message ? message : sqlite3_errmsg(db_));
    sqlite3_free(message);
    return false;
}

// Returns the new id, or 0 on failure, which is no valid id as AUTOINCREMENT starts at 1 and does
// not reuse the ids of deleted sessions. The columns left out keep ended NULL and clean 0, so a
// session cut off by a crash stays marked as unfinished.
long long Journal::BeginSession(std::string_view feature, std::string_view settings, std::string_view taskList,
                                std::string_view resultList, std::string* error) {
    Statement insert(db_, "INSERT INTO sessions(started, feature, settings, task_list, result_list) VALUES(?,?,?,?,?)");
    insert.Bind(1, LocalTime("%Y-%m-%d %H:%M:%S"))
        .Bind(2, feature)
        .Bind(3, settings)
        .Bind(4, taskList)
        .Bind(5, resultList);
    if (insert.Step() != SQLITE_DONE) {
        *error = Failure(db_, path_);
        return 0;
    }
    // SQLite keeps this value per connection, so a session started by another program at the same
    // moment does not disturb it.
    return sqlite3_last_insert_rowid(db_);
}

// The end time is set whether or not the run ended cleanly; clean tells the two apart. An id that
// matches no session changes nothing and still returns true.
bool Journal::EndSession(long long id, bool clean, std::string* error) {
    Statement update(db_, "UPDATE sessions SET ended = ?, clean = ? WHERE id = ?");
    update.Bind(1, LocalTime("%Y-%m-%d %H:%M:%S")).Bind(2, clean ? 1 : 0).Bind(3, id);
    if (update.Step() == SQLITE_DONE) return true;
    *error = Failure(db_, path_);
    return false;
}

// Puts the three marks back to what BeginSession leaves, undoing both EndSession and
// DeclineRestore. The stored rows stay, so further commits under the same id add to them or
// replace them.
bool Journal::ReopenSession(long long id, std::string* error) {
    Statement update(db_, "UPDATE sessions SET ended = NULL, clean = 0, restore_declined = 0 WHERE id = ?");
    update.Bind(1, id);
    if (update.Step() == SQLITE_DONE) return true;
    *error = Failure(db_, path_);
    return false;
}

// Sets the mark only; the session and its rows stay readable.
bool Journal::DeclineRestore(long long id, std::string* error) {
    Statement update(db_, "UPDATE sessions SET restore_declined = 1 WHERE id = ?");
    update.Bind(1, id);
    if (update.Step() == SQLITE_DONE) return true;
    *error = Failure(db_, path_);
    return false;
}

// Lists the sessions by ascending id. The two counts look up rows by session and list, the leading
// columns of that table's primary key, so they need not scan the whole table.
std::vector<JournalSession> Journal::Sessions() {
    std::vector<JournalSession> sessions;
    Statement query(db_,
                    "SELECT id, started, ended, clean, feature, settings, task_list, result_list,"
                    " (SELECT count(*) FROM rows WHERE session = s.id AND list = s.task_list),"
                    " (SELECT count(*) FROM rows WHERE session = s.id AND list = s.result_list),"
                    " restore_declined FROM sessions AS s ORDER BY id");
    while (query.Step() == SQLITE_ROW) {
        // The values are matched by position: column numbers follow the SELECT and their order
        // follows the fields of JournalSession, so a new column has to be added in both places.
        sessions.push_back({query.Int(0), query.Text(1), query.Text(2), query.Int(3) != 0, query.Text(4), query.Text(5),
                            query.Text(6), query.Text(7), query.Int(8), query.Int(9), query.Int(10) != 0});
    }
    return sessions;
}

// Reads all sessions with their row counts to find one, so fetch it once and keep it when several
// fields are needed.
std::optional<JournalSession> Journal::Session(long long id) {
    for (JournalSession& session : Sessions()) {
        if (session.id == id) return std::move(session);
    }
    return std::nullopt;
}

// The schema has no foreign key to remove the rows along with the session, so both deletes share
// one transaction; otherwise a failure between them could leave a session stripped of its rows.
bool Journal::DeleteSession(long long id, std::string* error) {
    if (!Execute("BEGIN IMMEDIATE", error)) return false;
    Statement rows(db_, "DELETE FROM rows WHERE session = ?");
    Statement session(db_, "DELETE FROM sessions WHERE id = ?");
    if (rows.Bind(1, id).Step() != SQLITE_DONE || session.Bind(1, id).Step() != SQLITE_DONE) {
        *error = Failure(db_, path_);
        // The message is taken before this, because a further statement replaces what
        // sqlite3_errmsg reports.
        Execute("ROLLBACK", nullptr);
        return false;
    }
    return Execute("COMMIT", error);
}

// Calls visit in ascending row order until it returns false. One JournalRow is reused for the
// whole loop, so a visitor must copy what it wants to keep.
void Journal::ReadRows(long long session, std::string_view list, const std::function<bool(const JournalRow&)>& visit) {
    Statement query(db_, "SELECT row, task, cells FROM rows WHERE session = ? AND list = ? ORDER BY row");
    query.Bind(1, session).Bind(2, list);
    JournalRow row;
    row.list = std::string(list);
    while (query.Step() == SQLITE_ROW) {
        row.row = static_cast<int>(query.Int(0));
        row.task = static_cast<int>(query.Int(1));
        // A row whose blob does not decode is skipped and the rows after it are still delivered.
        // Decoding copies the cells out before the next Step invalidates the blob.
        if (!DecodeCells(query.Blob(2), row.cells)) continue;
        if (!visit(row)) break;
    }
}

// Writes the batches in one transaction: either all of them are stored or none. With nothing to
// write it returns true without taking the write lock.
bool Journal::Commit(long long session, std::span<const JournalBatch> batches, std::string* error) {
    if (std::all_of(batches.begin(), batches.end(), [](const JournalBatch& batch) { return batch.Empty(); })) {
        return true;
    }
    // Takes the write lock at the start, so waiting for another program happens here, for up to
    // the five seconds of the busy timeout, and not halfway through the rows.
    if (!Execute("BEGIN IMMEDIATE", error)) return false;
    bool ok = true;
    {
        Statement clear(db_, "DELETE FROM rows WHERE session = ? AND list = ?");
        Statement insert(db_, "INSERT OR REPLACE INTO rows(session, list, row, task, cells) VALUES(?,?,?,?,?)");
        for (const JournalBatch& batch : batches) {
            // A batch's clears run before its writes, and batches run in order. If the first batch
            // writes row 5 of a list and the second clears that list and writes row 0, only row 0
            // remains.
            for (const std::string& list : batch.clearedLists) {
                if (!ok) break;
                clear.Reset();
                ok = clear.Bind(1, session).Bind(2, list).Step() == SQLITE_DONE;
            }
            // A row already stored under the same session, list and number is replaced, so the
            // last write wins and repeating a batch adds no duplicates.
            for (const JournalBatch::Write& write : batch.writes) {
                if (!ok) break;
                insert.Reset();
                ok = insert.Bind(1, session)
                         .Bind(2, batch.lists[write.list])
                         .Bind(3, write.row)
                         .Bind(4, write.task)
                         .BindBlob(5, write.cells)
                         .Step() == SQLITE_DONE;
            }
        }
    }
    // Reached after the block above has finalised both statements. If COMMIT itself fails, Execute
    // has already filled *error, and the rollback below ends the transaction so that the next
    // Commit can begin its own.
    if (ok && Execute("COMMIT", error)) return true;
    if (!ok) *error = Failure(db_, path_);
    Execute("ROLLBACK", nullptr);
    return false;
}

}  // namespace corvanta
