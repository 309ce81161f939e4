#include <sqlite3.h>

#include <cstring>
#include <set>
#include <string>
#include <variant>

#include "platform/storage.h"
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

class SqliteBoxStore final : public MemoryBoxStore {
  public:
    SqliteBoxStore(Database db, std::string table) : db_(std::move(db)), table_(std::move(table)) {}

    // Prepares the statements every save uses, once for the connection. A box table of another
    // shape (no key to upsert on, say) fails here, at open, rather than on every save.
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
        if (dirty_.empty()) return Status::ok();
        if (!upsert_ || !remove_) return Status::error("box save failed: no statements");
        if (!exec("BEGIN IMMEDIATE")) return lastError("save");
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
        dirty_.clear();
        return Status::ok();
    }

  private:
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

  public:
    // Whether the last failure was the file's own fault rather than its surroundings'.
    bool damagedByLastError() const {
        return !environmentalError(sqlite3_extended_errcode(db_.get()));
    }

  private:
    Status rollback(const char* what) {
        Status failed = lastError(what);
        exec("ROLLBACK");
        return failed;
    }

    // Statements go before the connection they belong to.
    Database db_;
    std::string table_;
    Statement upsert_;
    Statement remove_;
    std::set<std::string> dirty_;
};

// A store whose saves always fail: no database could be had, the run keeps its values in memory.
class UnsavedBoxStore final : public MemoryBoxStore {
  public:
    explicit UnsavedBoxStore(std::string reason) : reason_(std::move(reason)) {}
    Status save() override {
        ++saves_;
        return Status::error(reason_);
    }

  private:
    std::string reason_;
};

bool validBoxName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Why a database could not be used, and whether the file itself is at fault.
struct OpenFailure {
    std::string message;
    // The file is not a database, is corrupt, or holds a box of another shape: it can be
    // replaced by a fresh one once moved aside. Otherwise (busy, locked, out of space or memory,
    // an I/O or permission error) the file may be perfectly good and is left where it is.
    bool damaged = false;
};

OpenFailure failureOf(sqlite3* db) {
    return {sqlite3_errmsg(db), !environmentalError(sqlite3_extended_errcode(db))};
}

// Opens the database and checks that it is whole; the failure names what is wrong.
std::variant<Database, OpenFailure> openChecked(const fs::path& file, const std::string& table) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK)
        return OpenFailure{raw != nullptr ? sqlite3_errmsg(raw) : "cannot open", false};
    sqlite3_busy_timeout(db.get(), 2000);
    // Every later statement would fail on a damaged file; find out now.
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK)
        return failureOf(db.get());
    Statement owned(check);
    const int step = sqlite3_step(check);
    if (step != SQLITE_ROW) return failureOf(db.get());
    const auto* answer = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    if (answer == nullptr || std::string(answer) != "ok")
        return OpenFailure{answer != nullptr ? answer : "integrity check failed", true};
    owned.reset();
    const std::string create = "CREATE TABLE IF NOT EXISTS \"" + table +
                               "\"(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";
    if (sqlite3_exec(db.get(), create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return failureOf(db.get());
    return db;
}

}  // namespace

std::unique_ptr<BoxStore> openSqliteBox(const fs::path& databaseFile, const std::string& boxName,
                                        FileSystem& files, Trace& trace) {
    if (!validBoxName(boxName)) {
        trace.log("box name '" + boxName + "' is not a plain identifier");
        return std::make_unique<UnsavedBoxStore>("invalid box name");
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto opened = openChecked(databaseFile, boxName);
        if (auto* db = std::get_if<Database>(&opened)) {
            auto store = std::make_unique<SqliteBoxStore>(std::move(*db), boxName);
            Status loaded = store->load();
            if (loaded) loaded = store->prepareStatements();
            if (loaded) {
                store->useWriteAheadLog();
                return store;
            }
            opened = OpenFailure{loaded.message(), store->damagedByLastError()};
            store.reset();
        }
        const OpenFailure& problem = std::get<OpenFailure>(opened);
        if (attempt == 0 && problem.damaged && files.exists(databaseFile)) {
            // Keep the player's bytes: move the damaged file aside, then start a fresh box. A
            // journal or write-ahead log left beside it belongs to the old file; moved along, it
            // cannot be applied to (or deleted by) the fresh database. The log's index (-shm) is
            // rebuilt from the log, and goes along so that nothing of the old file stays.
            auto aside = files.moveAside(databaseFile);
            trace.log(
                databaseFile.string() + ": damaged (" + problem.message + "); " +
                (aside ? "moved to " + aside->string() : std::string("could not be moved aside")));
            if (!aside) break;
            for (const char* suffix : {"-journal", "-wal", "-shm"}) {
                const fs::path companion = databaseFile.string() + suffix;
                if (files.exists(companion) && !files.moveAside(companion))
                    trace.log(companion.string() + ": could not be moved aside");
            }
            continue;
        }
        trace.log(databaseFile.string() + ": cannot be used (" + problem.message +
                  "); progress is kept in memory only for this run");
        break;
    }
    return std::make_unique<UnsavedBoxStore>(databaseFile.string() + ": no database");
}

}  // namespace tessary::platform
