#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/sqlite/box_store.h"
#include "platform/trace.h"

namespace tessary::platform {

namespace fs = std::filesystem;

namespace {

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Value kinds as stored in the kind column.
enum StoredKind { kBoolean = 1, kNumber = 2, kString = 3 };

// Failures of the surroundings (busy, locked, out of space or memory, I/O, permissions) rather
// than of the file: a database that fails this way may be perfectly good.
bool environmentalError(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

// Whether SQLite can still allocate: a database of its own in memory takes a megabyte.
bool memoryIsAvailable() {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
    Database probe(raw);
    return opened == SQLITE_OK &&
           sqlite3_exec(probe.get(), "CREATE TABLE t(a); INSERT INTO t VALUES(randomblob(1000000))",
                        nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Whether a failure is the file's own fault rather than its surroundings'. A damaged file can
// also make SQLite run out of memory (a record that claims a huge size): while memory is there
// for anything else, that is the file's fault too.
bool fileAtFault(int code) {
    if ((code & 0xff) == SQLITE_NOMEM) return memoryIsAvailable();
    return !environmentalError(code);
}

// Damage to the file itself, met after it opened (on a read or a save).
bool damageError(int code) {
    if ((code & 0xff) == SQLITE_NOMEM) return memoryIsAvailable();
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

bool validBoxName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// The one table statement this store has ever made, as SQLite keeps it in the schema.
std::string tableStatement(const std::string& table) {
    return "CREATE TABLE \"" + table +
           "\"(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";
}

// SQLite's failure `code` as a Status. Corrupt when `damaged`: the file is not a database, is
// corrupt, or holds a box of another shape, and can be replaced by a fresh one once moved aside.
// Otherwise (busy, locked, out of space or memory, an I/O or permission error) the file may be
// perfectly good and is left where it is.
Status statusOf(int code, std::string message, bool damaged) {
    if (damaged) return Status::corrupt(std::move(message));
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
        return Status::busy(std::move(message));
    if (environmentalError(code)) return Status::ioError(std::move(message));
    return Status::error(std::move(message));
}

// Why a database could not be used, from the connection's last error.
Status failureOf(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    return statusOf(code, sqlite3_errmsg(db), fileAtFault(code));
}

// Closes a connection leaving its files as they are: no checkpoint folds the write-ahead log
// into a damaged file that is about to be kept aside.
void closeAsItIs(Database& db) {
    if (!db) return;
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.reset();
}

// The first column of every row of `sql`, or the failure.
Result<std::vector<std::string>> rowsOf(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return failureOf(db);
    Statement statement(raw);
    std::vector<std::string> rows;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        rows.emplace_back(text != nullptr ? text : "");
    }
    if (rc != SQLITE_DONE) return failureOf(db);
    return rows;
}

// Whether the schema holds the box table exactly as this store makes it (columns, types, key,
// constraints) with its key index and nothing else of its own (no trigger, view, other index
// or table; SQLite's statistics tables may be there). True: a new database, with nothing in it.
Result<bool> checkSchema(sqlite3* db, const std::string& table) {
    auto rows = rowsOf(db,
                       "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || "
                       "coalesce(sql, '-') FROM sqlite_schema "
                       "WHERE NOT (type = 'table' AND name LIKE 'sqlite\\_stat%' ESCAPE '\\')");
    if (!rows) return rows.error();
    std::vector<std::string> found = std::move(rows).value();
    if (found.empty()) return true;
    std::vector<std::string> expected{
        "table " + table + " " + table + " " + tableStatement(table),
        "index sqlite_autoindex_" + table + "_1 " + table + " -",
    };
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    if (found == expected) return false;
    for (const std::string& row : found)
        if (std::find(expected.begin(), expected.end(), row) == expected.end())
            return Status::corrupt("the box has another shape: " + row);
    return Status::corrupt("the box has another shape: its table or key index is missing");
}

// The file format a database's header says its writer needs (byte 18): 1 or 2 for the journal
// or the write-ahead log. SQLite reads a file that asks for more, but will not write to it.
int headerWriteVersion(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr)
        return 0;
    unsigned char header[20] = {};
    if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK) return 0;
    return header[18];
}

// Opens the database and checks that it is whole and holds the box as this store makes it;
// creates the box in a new database. The failure names what is wrong.
Result<Database> openChecked(const fs::path& file, const std::string& table, const char* vfs) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
    Database db(raw);
    if (rc != SQLITE_OK)
        return statusOf(rc, raw != nullptr ? sqlite3_errmsg(raw) : "cannot open", false);
    sqlite3_busy_timeout(db.get(), 2000);
    // Every later statement could fail, or quietly lose what it writes, on a damaged file: the
    // whole check (every page, and every index against its table) finds out now.
    auto answer = rowsOf(db.get(), "PRAGMA integrity_check");
    if (!answer) {
        closeAsItIs(db);
        return answer.error();
    }
    const std::vector<std::string>& lines = answer.value();
    if (lines.empty() || lines.front() != "ok") {
        closeAsItIs(db);
        return Status::corrupt(lines.empty() ? "integrity check failed" : lines.front());
    }
    // Every save to such a file would fail: this store writes no format that asks for it, so its
    // header is damaged (or comes from another program).
    if (const int version = headerWriteVersion(db.get()); version > 2) {
        closeAsItIs(db);
        return Status::corrupt("its header asks for file format " + std::to_string(version) +
                               ", which cannot be written");
    }
    const Result<bool> empty = checkSchema(db.get(), table);
    if (!empty) {
        closeAsItIs(db);
        return empty.error();
    }
    if (*empty && sqlite3_exec(db.get(), tableStatement(table).c_str(), nullptr, nullptr,
                               nullptr) != SQLITE_OK) {
        Status failed = failureOf(db.get());
        closeAsItIs(db);
        return failed;
    }
    return db;
}

class SqliteBoxStore final : public MemoryBoxStore {
  public:
    SqliteBoxStore(fs::path file, std::string table, FileSystem& files, Trace& trace,
                   const char* vfs)
        : file_(std::move(file)),
          table_(std::move(table)),
          vfs_(vfs != nullptr ? std::optional<std::string>(vfs) : std::nullopt),
          files_(files),
          trace_(trace) {}

    ~SqliteBoxStore() override { disconnect(); }
    SqliteBoxStore(const SqliteBoxStore&) = delete;
    SqliteBoxStore& operator=(const SqliteBoxStore&) = delete;

    // Opens the box and reads it whole; a damaged file is kept aside and a fresh box takes its
    // place. When no database can be had, the store keeps its values in memory for the run.
    void open() {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const Status problem = connect(true);
            if (problem) return;
            entries_.clear();
            if (attempt == 0 && problem.code() == StatusCode::Corrupt && files_.exists(file_)) {
                if (setAside(problem.message())) continue;
                break;
            }
            trace_.log(file_.string() + ": cannot be used (" + problem.message() +
                       "); progress is kept in memory only for this run");
            break;
        }
        unusable_ = file_.string() + ": no database";
    }

    // Keeps the values in memory for the run and fails every save with `reason`.
    void refuse(std::string reason) { unusable_ = std::move(reason); }

    void setIfNew(const std::string& key, const Value& value) override {
        if (get(key).isAbsent()) set(key, value);
    }
    void set(const std::string& key, const Value& value) override {
        MemoryBoxStore::set(key, value);
        dirty_.insert(key);
    }
    void increment(const std::string& key, double amount) override {
        MemoryBoxStore::increment(key, amount);
        dirty_.insert(key);
    }

    Status save() override {
        ++saves_;
        if (!db_) return Status::error(unusable_);
        if (dirty_.empty()) return Status::ok();
        Status written = write();
        if (written.code() == StatusCode::Corrupt) {
            // The file went bad under the running game. Its bytes are kept aside and a fresh
            // box is given every value this run holds, so that nothing earned is lost.
            const std::string problem = written.message();
            disconnect(true);
            if (!setAside(problem)) {
                unusable_ = file_.string() + ": damaged and could not be moved aside";
                return Status::error(problem);
            }
            if (const Status failed = connect(false); !failed) {
                unusable_ = file_.string() + ": no fresh database (" + failed.message() + ")";
                trace_.log(unusable_ + "; progress is kept in memory only for this run");
                disconnect();
                return Status::error(unusable_);
            }
            for (const auto& [key, value] : entries_)
                dirty_.insert(key);
            written = write();
        }
        if (written) dirty_.clear();
        return written;
    }

  private:
    // Opens the file (loading its values when `load`), or says why it cannot be used.
    Status connect(bool load) {
        Result<Database> opened = openChecked(file_, table_, vfs_ ? vfs_->c_str() : nullptr);
        if (!opened) return opened.error();
        db_ = std::move(opened).value();
        Status ready = load ? this->load() : Status::ok();
        if (ready) ready = prepareStatements();
        if (!ready) {
            const int code = sqlite3_extended_errcode(db_.get());
            Status failed = statusOf(code, ready.message(), fileAtFault(code));
            disconnect(true);
            return failed;
        }
        useWriteAheadLog();
        return Status::ok();
    }

    // Closes the connection; `asItIs` for a damaged file, whose log stays unapplied.
    void disconnect(bool asItIs = false) {
        // Statements go before the connection they belong to.
        upsert_.reset();
        remove_.reset();
        if (asItIs)
            closeAsItIs(db_);
        else
            db_.reset();
    }

    // Moves the damaged file aside with the files that belong to it: a journal or write-ahead
    // log left beside it would be applied to (or deleted by) a fresh database, and the log's
    // index (-shm) goes along so that nothing of the old file stays. False when the file, or one
    // of its companions, stays in place: then no fresh box may be opened there.
    bool setAside(const std::string& problem) {
        auto aside = files_.moveAside(file_);
        trace_.log(
            file_.string() + ": damaged (" + problem + "); " +
            (aside ? "moved to " + aside->string() : std::string("could not be moved aside")));
        if (!aside) return false;
        bool all = true;
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const fs::path companion = file_.string() + suffix;
            if (files_.exists(companion) && !files_.moveAside(companion)) {
                trace_.log(companion.string() + ": could not be moved aside");
                all = false;
            }
        }
        return all;
    }

    // Prepares the statements every save uses, once for the connection.
    Status prepareStatements() {
        upsert_ = prepare("INSERT INTO \"" + table_ +
                          "\"(key, kind, value) VALUES(?1, ?2, ?3) "
                          "ON CONFLICT(key) DO UPDATE SET kind = ?2, value = ?3");
        if (!upsert_) return lastError("prepare");
        remove_ = prepare("DELETE FROM \"" + table_ + "\" WHERE key = ?1");
        if (!remove_) return lastError("prepare");
        return Status::ok();
    }

    // A write-ahead log: a save appends its pages to the log and flushes that one file, where a
    // rollback journal needs the journal and the database flushed, and the journal deleted, on
    // every commit. With synchronous FULL every commit is on the disk before the save returns,
    // so a crash still leaves the old or the new state. Switched on only once the file is known
    // to be a good box: the switch rewrites the file's header, and a damaged file is kept aside
    // with its bytes as they were. Where the switch cannot be made (a file system that cannot
    // share memory between connections, another connection in a transaction) SQLite stays in
    // its rollback journal, which is slower and as safe; synchronous FULL is its default.
    void useWriteAheadLog() {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
    }

    Status load() {
        Statement select = prepare("SELECT key, kind, value FROM \"" + table_ + "\"");
        if (!select) return lastError("read");
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
            const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
            const int kind = sqlite3_column_int(select.get(), 1);
            Value value;
            if (kind == kBoolean) value = Value(sqlite3_column_int(select.get(), 2) != 0);
            if (kind == kNumber) value = Value(sqlite3_column_double(select.get(), 2));
            if (kind == kString) {
                const auto* text =
                    reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 2));
                const int bytes = sqlite3_column_bytes(select.get(), 2);
                value = Value(text != nullptr ? std::string(text, static_cast<std::size_t>(bytes))
                                              : std::string());
            }
            if (key != nullptr) entries_[key] = value;
        }
        return rc == SQLITE_DONE ? Status::ok() : lastError("read");
    }

    // Writes every changed key in one transaction. Corrupt when the file turned out damaged.
    Status write() {
        if (!exec("BEGIN IMMEDIATE")) return failed("save");
        sqlite3_stmt* upsert = upsert_.get();
        sqlite3_stmt* remove = remove_.get();
        for (const std::string& key : dirty_) {
            const Value value = get(key);
            // A key set to nothing holds nothing after the next run too, not an empty string.
            if (value.isAbsent()) {
                sqlite3_reset(remove);
                sqlite3_bind_text(remove, 1, key.c_str(), static_cast<int>(key.size()),
                                  SQLITE_TRANSIENT);
                if (sqlite3_step(remove) != SQLITE_DONE) return rollback("save");
                continue;
            }
            sqlite3_reset(upsert);
            sqlite3_bind_text(upsert, 1, key.c_str(), static_cast<int>(key.size()),
                              SQLITE_TRANSIENT);
            if (value.isBool()) {
                sqlite3_bind_int(upsert, 2, kBoolean);
                sqlite3_bind_int(upsert, 3, value.boolean() ? 1 : 0);
            } else if (value.isNumber()) {
                sqlite3_bind_int(upsert, 2, kNumber);
                sqlite3_bind_double(upsert, 3, value.number());
            } else {
                sqlite3_bind_int(upsert, 2, kString);
                const std::string& s = value.string();
                sqlite3_bind_text(upsert, 3, s.c_str(), static_cast<int>(s.size()),
                                  SQLITE_TRANSIENT);
            }
            if (sqlite3_step(upsert) != SQLITE_DONE) return rollback("save");
        }
        if (!exec("COMMIT")) return rollback("save");
        return Status::ok();
    }

    Statement prepare(const std::string& sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            return nullptr;
        return Statement(raw);
    }
    bool exec(const char* sql) {
        return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    Status lastError(const char* what) {
        return Status::error(std::string("box ") + what + " failed: " + sqlite3_errmsg(db_.get()));
    }
    // The failure of a save, Corrupt when it was the file's damage.
    Status failed(const char* what) {
        const int code = sqlite3_extended_errcode(db_.get());
        return statusOf(code, lastError(what).message(), damageError(code));
    }
    Status rollback(const char* what) {
        Status error = failed(what);
        exec("ROLLBACK");
        return error;
    }

    fs::path file_;
    std::string table_;
    std::optional<std::string> vfs_;
    FileSystem& files_;
    Trace& trace_;
    // Statements go before the connection they belong to.
    Database db_;
    Statement upsert_;
    Statement remove_;
    std::set<std::string> dirty_;
    // Why saves fail, when there is no database.
    std::string unusable_;
};

}  // namespace

std::unique_ptr<BoxStore> openSqliteBox(const fs::path& databaseFile, const std::string& boxName,
                                        FileSystem& files, Trace& trace, const char* vfs) {
    auto store = std::make_unique<SqliteBoxStore>(databaseFile, boxName, files, trace, vfs);
    if (validBoxName(boxName)) {
        store->open();
    } else {
        trace.log("box name '" + boxName + "' is not a plain identifier");
        store->refuse("invalid box name");
    }
    return store;
}

namespace {

class SqliteBoxStores final : public BoxStores {
  public:
    std::unique_ptr<BoxStore> open(const fs::path& documents, const std::string& boxName,
                                   FileSystem& files, Trace& trace) override {
        return openSqliteBox(documents / (boxName + ".sqlite"), boxName, files, trace);
    }
};

}  // namespace

std::unique_ptr<BoxStores> makeSqliteBoxStores() {
    return std::make_unique<SqliteBoxStores>();
}

}  // namespace tessary::platform
