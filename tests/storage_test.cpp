// The SQLite box: damaged database files are kept aside with their bytes and a fresh box takes
// their place, a good file that is only busy is never touched, and a save is one transaction.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <optional>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/memory_files.h"
#include "platform/sqlite/box_store.h"
#include "platform/storage.h"
#include "platform/trace.h"
#include "tests/files.h"

namespace tessary::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBox = "userSettings";

using testing::readFile;

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A second connection to the database, as another process would have.
struct Connection {
    explicit Connection(const fs::path& file) {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        db.reset(raw);
    }
    bool exec(const std::string& sql) {
        return sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The first column of the first row, as text ("" for none).
    std::string column(const std::string& sql) {
        std::string out;
        sqlite3_exec(
            db.get(), sql.c_str(),
            [](void* text, int, char** values, char**) {
                if (values[0] != nullptr) *static_cast<std::string*>(text) = values[0];
                return 1;
            },
            &out, nullptr);
        return out;
    }
    struct Closer {
        void operator()(sqlite3* d) const { sqlite3_close(d); }
    };
    std::unique_ptr<sqlite3, Closer> db;
};

class SqliteBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        trace_.keepInMemory(true);
        trace_.setConsole(false);
    }

    fs::path database() const { return dir_ / "userSettings.sqlite"; }
    std::unique_ptr<BoxStore> open() { return openSqliteBox(database(), kBox, files_, trace_); }
    // The trace written since the last call.
    std::string newTrace() {
        std::string lines = trace_.recent().substr(traceSeen_);
        traceSeen_ = trace_.recent().size();
        return lines;
    }
    // A good database with the store's 202 keys, as bytes.
    std::string fullDatabase() {
        {
            auto box = open();
            for (int i = 0; i < 202; ++i)
                box->set("level" + std::to_string(i) + "PuzzlesCompleted", i);
            EXPECT_TRUE(box->save().isOk());
        }
        std::string bytes = readFile(database());
        fs::remove(database());
        newTrace();
        return bytes;
    }
    // The fresh box in place of a damaged file keeps what it saves, and the next run opens it
    // without complaint.
    void expectAWorkingFreshBox(BoxStore& box) {
        EXPECT_EQ(box.get("coins"), Value());
        EXPECT_EQ(box.get("level1PuzzlesCompleted"), Value());
        box.set("coins", 3);
        ASSERT_TRUE(box.save().isOk());
        EXPECT_EQ(open()->get("coins"), Value(3));
        EXPECT_EQ(newTrace().find("\"ev\":\"log\""), std::string::npos) << trace_.recent();
    }

    const testing::TempDir dir_{"tessary-storage-"};
    VirtualClock clock_{0};
    Trace trace_{clock_};
    RealFileSystem files_;
    std::size_t traceSeen_ = 0;
};

TEST_F(SqliteBoxTest, ADamagedFileIsKeptAsideWithItsBytesAndAFreshBoxTakesItsPlace) {
    std::mt19937 random(7);
    std::string noise(8192, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string full = fullDatabase();
    ASSERT_GT(full.size(), 8192u) << "the store spans several pages";
    std::string pageLost = full;
    pageLost.replace(4096, 4096, 4096, '\0');
    // SQLite reads such a file but refuses every write to it.
    std::string unwritable = full;
    unwritable[18] = 3;

    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"text", "{\"coins\": 120, \"level01Sc"},
        {"random bytes", noise},
        {"the header of a database and then noise", std::string("SQLite format 3\0", 16) + noise},
        {"a database cut to its header", full.substr(0, 100)},
        {"a database cut to its first page", full.substr(0, 4096)},
        {"a database cut in the middle of a page", full.substr(0, full.size() - 1000)},
        {"a database with a page zeroed", pageLost},
        {"a database whose header asks for a format that cannot be written", unwritable},
        // Found by fuzzing: a record that makes SQLite run out of memory while it is checked.
        {"a database that runs SQLite out of memory",
         readFile(fs::path(TESSARY_SOURCE_DIR) /
                  "tests/fuzz/corpus/box_store/out-of-memory.sqlite")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path());
        fs::create_directory(dir_.path());
        writeBytes(database(), c.bytes);
        auto box = open();
        EXPECT_EQ(readFile(dir_ / "userSettings.sqlite.damaged"), c.bytes);
        const std::string log = newTrace();
        EXPECT_NE(log.find("damaged"), std::string::npos) << log;
        EXPECT_NE(log.find("userSettings.sqlite.damaged"), std::string::npos) << log;
        expectAWorkingFreshBox(*box);
        EXPECT_FALSE(fs::exists(dir_ / "userSettings.sqlite.damaged.2"));
    }
}

// A database whose box has another shape cannot be used as the box: it could not be read (other
// columns), or every save would fail or lose its rows (no key to update a value by, a key of
// another type, a column or check that refuses the rows, a trigger). It is kept aside like a
// damaged one, and the fresh box saves.
TEST_F(SqliteBoxTest, ABoxOfAnotherShapeIsKeptAside) {
    const struct {
        const char* name;
        const char* schema;
    } cases[] = {
        {"other columns",
         "CREATE TABLE userSettings(name TEXT, amount INTEGER);"
         "INSERT INTO userSettings VALUES('coins', 10);"},
        {"no primary key",
         "CREATE TABLE userSettings(key TEXT, kind INTEGER, value);"
         "INSERT INTO userSettings VALUES('coins', 2, 10);"},
        {"a whole-number key",
         "CREATE TABLE userSettings(key INTEGER PRIMARY KEY, kind INTEGER NOT NULL, value);"
         "INSERT INTO userSettings VALUES(1, 2, 10);"},
        {"an extra column that must hold something",
         "CREATE TABLE userSettings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value,"
         " stamp INTEGER NOT NULL);"
         "INSERT INTO userSettings VALUES('coins', 2, 10, 0);"},
        {"a check",
         "CREATE TABLE userSettings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value"
         " CHECK(typeof(value) = 'integer'));"},
        {"a trigger",
         "CREATE TABLE \"userSettings\"(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
         " value);"
         "CREATE TRIGGER refuse BEFORE INSERT ON userSettings BEGIN SELECT RAISE(ABORT, 'no'); "
         "END;"},
        {"another index",
         "CREATE TABLE \"userSettings\"(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
         " value);"
         "CREATE UNIQUE INDEX one_of_a_kind ON userSettings(kind);"},
        {"no rowid",
         "CREATE TABLE userSettings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)"
         " WITHOUT ROWID;"},
        {"only another table", "CREATE TABLE other(a);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path());
        fs::create_directory(dir_.path());
        {
            Connection other(database().string() + ".new");
            ASSERT_TRUE(other.exec(c.schema));
        }
        fs::rename(database().string() + ".new", database());
        const std::string bytes = readFile(database());
        auto box = open();
        EXPECT_EQ(readFile(dir_ / "userSettings.sqlite.damaged"), bytes);
        const std::string log = newTrace();
        EXPECT_EQ(log.find("not an error"), std::string::npos) << log;
        expectAWorkingFreshBox(*box);
    }
}

// SQLite takes a file of no bytes for an empty database (it is what a first run leaves when it
// stops before its first write): the box opens in place and nothing is set aside.
TEST_F(SqliteBoxTest, AZeroLengthFileIsAnEmptyDatabase) {
    writeBytes(database(), "");
    auto box = open();
    EXPECT_FALSE(fs::exists(dir_ / "userSettings.sqlite.damaged"));
    EXPECT_EQ(newTrace().find("\"ev\":\"log\""), std::string::npos) << trace_.recent();
    expectAWorkingFreshBox(*box);
    EXPECT_FALSE(fs::exists(dir_ / "userSettings.sqlite.damaged"));
}

// The bytes of a box whose key index has lost two of its table's three rows: each page is whole,
// so the quick check passes, but an update looks its key up in the index, misses it and adds a
// second row that a later run may read in place of the new one. Built from two boxes of one
// shape: the first one's pages with the second one's index page.
std::string boxWithAnIndexThatMissesRows(const fs::path& dir) {
    std::string pages[2];
    const char* rows[2] = {"('coins', 2, 120), ('numWins', 2, 3), ('sound', 1, 1)",
                           "('coins', 2, 120), ('sound', 1, 1)"};
    for (int i = 0; i < 2; ++i) {
        const fs::path file = dir / ("part" + std::to_string(i));
        {
            Connection c(file);
            EXPECT_TRUE(
                c.exec("PRAGMA page_size = 512; CREATE TABLE \"userSettings\"(key TEXT PRIMARY "
                       "KEY NOT NULL, kind INTEGER NOT NULL, value); INSERT INTO userSettings "
                       "VALUES " +
                       std::string(rows[i])));
            EXPECT_EQ(c.column("SELECT rootpage FROM sqlite_schema WHERE type = 'index'"), "3");
        }
        pages[i] = readFile(file);
        fs::remove(file);
    }
    return pages[0].substr(0, 1024) + pages[1].substr(1024, 512) + pages[0].substr(1536);
}

TEST_F(SqliteBoxTest, AnIndexThatMissesRowsIsDamageAndSavesComeBack) {
    const std::string bytes = boxWithAnIndexThatMissesRows(dir_.path());
    writeBytes(database(), bytes);
    {
        Connection check(database());
        ASSERT_EQ(check.column("PRAGMA quick_check"), "ok") << "the fixture passes the quick check";
        ASSERT_NE(check.column("PRAGMA integrity_check"), "ok");
    }
    ASSERT_EQ(readFile(database()), bytes);
    {
        auto box = open();
        EXPECT_EQ(readFile(dir_ / "userSettings.sqlite.damaged"), bytes);
        EXPECT_NE(newTrace().find("missing from index"), std::string::npos);
        // Two wins, each saved.
        for (int win = 1; win <= 2; ++win) {
            box->increment("numWins", 1);
            box->increment("coins", 10);
            ASSERT_TRUE(box->save().isOk());
        }
    }
    auto next = open();
    EXPECT_EQ(next->get("numWins"), Value(2));
    EXPECT_EQ(next->get("coins"), Value(20));
}

// The file goes bad under a running game (here, another program overwrites the table's first
// page, and another connection's write makes the game read it again): the save that meets the
// damage sets the file aside with its write-ahead log and the log's index, and writes every value
// the game holds into a fresh box. Nothing of the run is lost.
TEST_F(SqliteBoxTest, DamageMetByASaveIsSetAsideAndTheFreshBoxGetsEveryValue) {
    auto box = open();
    for (int i = 0; i < 202; ++i)
        box->set("key" + std::to_string(i), i);
    ASSERT_TRUE(box->save().isOk());
    {
        Connection other(database());
        ASSERT_TRUE(other.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        {
            std::fstream file(database(), std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(4096);
            const std::string garbage(4096, '\xff');
            file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        }
        ASSERT_TRUE(other.exec("PRAGMA user_version = 7"));
    }
    ASSERT_TRUE(fs::exists(dir_ / "userSettings.sqlite-wal"));
    ASSERT_TRUE(fs::exists(dir_ / "userSettings.sqlite-shm"));
    newTrace();

    box->set("coins", 5);
    const Status saved = box->save();
    ASSERT_TRUE(saved.isOk()) << saved.message();
    const std::string log = newTrace();
    EXPECT_NE(log.find("damaged"), std::string::npos) << log;
    for (const char* aside : {"userSettings.sqlite.damaged", "userSettings.sqlite-wal.damaged",
                              "userSettings.sqlite-shm.damaged"})
        EXPECT_TRUE(fs::exists(dir_ / aside)) << aside;
    EXPECT_EQ(readFile(dir_ / "userSettings.sqlite.damaged").substr(4096, 4096),
              std::string(4096, '\xff'))
        << "kept with its bytes as they were";

    box->set("coins", 6);
    ASSERT_TRUE(box->save().isOk()) << "the fresh box takes the next saves";
    box.reset();
    auto next = open();
    EXPECT_EQ(next->get("coins"), Value(6));
    for (int i = 0; i < 202; ++i)
        ASSERT_EQ(next->get("key" + std::to_string(i)), Value(i)) << i;
    EXPECT_EQ(newTrace().find("\"ev\":\"log\""), std::string::npos) << trace_.recent();
}

// A damaged file's write-ahead log and log index belong to it: they go aside with it, and none
// is left for the fresh box to pick up. (SQLite itself may rewrite the index, which is rebuilt
// from the log anyway, and deletes a journal whose header is not one.)
TEST_F(SqliteBoxTest, ADamagedFileGoesAsideWithItsLogAndIndex) {
    writeBytes(database(), "not a database");
    writeBytes(dir_ / "userSettings.sqlite-wal", "the old log");
    writeBytes(dir_ / "userSettings.sqlite-shm", "the old index");
    writeBytes(dir_ / "userSettings.sqlite-journal", "the old journal");
    auto box = open();
    EXPECT_EQ(readFile(dir_ / "userSettings.sqlite.damaged"), "not a database");
    EXPECT_EQ(readFile(dir_ / "userSettings.sqlite-wal.damaged"), "the old log");
    EXPECT_TRUE(fs::exists(dir_ / "userSettings.sqlite-shm.damaged"));
    for (const char* companion : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(database().string() + companion)) << companion;
    EXPECT_NE(newTrace().find("userSettings.sqlite.damaged"), std::string::npos);
    expectAWorkingFreshBox(*box);
}

TEST_F(SqliteBoxTest, EarlierDamagedFilesAreKeptAndTheNewOneIsNumbered) {
    writeBytes(dir_ / "userSettings.sqlite.damaged", "first");
    writeBytes(dir_ / "userSettings.sqlite.damaged.2", "second");
    writeBytes(database(), "third");
    auto box = open();
    EXPECT_EQ(readFile(dir_ / "userSettings.sqlite.damaged"), "first");
    EXPECT_EQ(readFile(dir_ / "userSettings.sqlite.damaged.2"), "second");
    EXPECT_EQ(readFile(dir_ / "userSettings.sqlite.damaged.3"), "third");
    EXPECT_NE(newTrace().find("userSettings.sqlite.damaged.3"), std::string::npos);
    expectAWorkingFreshBox(*box);
}

// A name that is taken only by a link to nowhere is still taken: renaming over it would lose
// the link, and with it whatever someone kept there.
TEST_F(SqliteBoxTest, MovingAsideSkipsADanglingLink) {
    fs::create_symlink(dir_ / "nowhere", dir_ / "userSettings.sqlite.damaged");
    writeBytes(database(), "not a database");
    files_.moveAside(database());
    EXPECT_TRUE(fs::is_symlink(dir_ / "userSettings.sqlite.damaged"));
    EXPECT_EQ(readFile(dir_ / "userSettings.sqlite.damaged.2"), "not a database");
}

// A good database that another connection holds locked for writing: it is not the file's fault,
// so the file stays where it is. The box still reads it (readers go beside a writer in the
// write-ahead log), and its saves fail while the lock lasts, the values kept in memory.
TEST_F(SqliteBoxTest, ALockedDatabaseIsNeverMovedAside) {
    {
        auto box = open();
        box->set("coins", 42);
        ASSERT_TRUE(box->save().isOk());
    }
    const std::string bytes = readFile(database());
    newTrace();
    {
        Connection other(database());
        ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));
        auto box = open();
        EXPECT_FALSE(fs::exists(dir_ / "userSettings.sqlite.damaged"));
        EXPECT_EQ(box->get("coins"), Value(42));
        box->set("coins", 1);
        EXPECT_EQ(box->get("coins"), Value(1));
        EXPECT_FALSE(box->save().isOk());
        ASSERT_TRUE(other.exec("ROLLBACK"));
    }
    EXPECT_EQ(readFile(database()), bytes);
    EXPECT_EQ(open()->get("coins"), Value(42));
}

// A save writes every changed key in one transaction: when one row is refused, the rows before
// it are rolled back too, and the changes wait in memory for the next save.
TEST_F(SqliteBoxTest, ASaveIsOneTransaction) {
    auto box = open();
    box->set("a1", 1);
    box->set("a2", 1);
    ASSERT_TRUE(box->save().isOk());

    Connection other(database());
    ASSERT_TRUE(
        other.exec("CREATE TRIGGER refuse BEFORE INSERT ON userSettings "
                   "WHEN NEW.key = 'poison' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // Changed keys are written in key order: "a1" and "a2" reach the table before "poison".
    box->set("a1", 2);
    box->set("a2", 2);
    box->set("poison", 2);
    box->set("z", 2);
    const Status failed = box->save();
    ASSERT_FALSE(failed.isOk());
    EXPECT_NE(failed.message().find("refused"), std::string::npos) << failed.message();
    // Read through the other connection: a box with a trigger in it would not be opened.
    EXPECT_EQ(other.column("SELECT group_concat(key || '=' || value) FROM userSettings"),
              "a1=1.0,a2=1.0");

    ASSERT_TRUE(other.exec("DROP TRIGGER refuse"));
    ASSERT_TRUE(box->save().isOk());
    auto again = open();
    for (const char* key : {"a1", "a2", "poison", "z"})
        EXPECT_EQ(again->get(key), Value(2)) << key;
}

// A save writes a temporary file of its own, created exclusively: a link planted under a
// temporary name is never followed, and a file already there is never truncated.
TEST(RealFileSystemSave, NeverWritesThroughAPlantedName) {
    const testing::TempDir dir{"tessary-save-"};
    const fs::path save = dir / "userSettings.json";
    const fs::path victim = dir / "victim";
    writeBytes(victim, "keep me");
    for (const char* planted : {"userSettings.json.tmp", "userSettings.json.tmp.XXXXXX"})
        fs::create_symlink(victim, dir / planted);
    RealFileSystem files;
    ASSERT_TRUE(files.writeFileAtomically(save, "{\"coins\": 1}").isOk());
    EXPECT_EQ(readFile(save), "{\"coins\": 1}");
    EXPECT_EQ(readFile(victim), "keep me");
    ASSERT_TRUE(files.writeFileAtomically(save, "{\"coins\": 2}").isOk());
    EXPECT_EQ(readFile(save), "{\"coins\": 2}");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 4u) << "the save, the victim and the two links: no temporary file left";
}

// Holds the process's file size limit at `bytes` (and ignores the signal the kernel sends past
// it) while it lives: a write past it fails, for every user, root included.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit before_{};
    void (*previous_)(int) = SIG_DFL;
};

// A save that fails on the disk after its temporary file was made (the write is refused, or the
// rename, a folder being in the save's place) removes that file again and leaves the save as it
// was.
TEST(RealFileSystemSave, AFailedSaveLeavesNoTemporaryFile) {
    const struct {
        const char* step;
        bool folderInPlace;
    } cases[] = {{"write", false}, {"rename", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const testing::TempDir dir{"tessary-failed-save-"};
        const fs::path save = dir / "userSettings.json";
        if (c.folderInPlace) {
            fs::create_directory(save);
            writeBytes(save / "inside", "kept");
        } else {
            writeBytes(save, "{\"coins\": 1}");
        }
        RealFileSystem files;
        const Status failed = [&] {
            std::optional<FileSizeLimit> full;
            if (!c.folderInPlace) full.emplace(4);
            return files.writeFileAtomically(save, "{\"coins\": 2}");
        }();
        ASSERT_FALSE(failed.isOk());
        EXPECT_NE(failed.message().find(std::string(c.step) + " failed"), std::string::npos)
            << failed.message();
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"userSettings.json"});
        if (c.folderInPlace)
            EXPECT_EQ(readFile(save / "inside"), "kept");
        else
            EXPECT_EQ(readFile(save), "{\"coins\": 1}");
    }
}

// What a save that died mid-way leaves beside its file goes; nothing else does, and a link under
// such a name goes without what it points at.
TEST(FileSystemTemporaries, OnlyTheTemporariesOfThatSaveAreRemoved) {
    const testing::TempDir dir{"tessary-temporaries-"};
    const fs::path save = dir / "userSettings.json";
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {"userSettings.json.tmp.a1B2c3", true},
        {"userSettings.json.tmp.XXXXXX", true},
        {"userSettings.json", false},
        {"userSettings.json.damaged", false},
        {"userSettings.json.tmp", false},
        {"userSettings.json.tmp.a1B2c3d", false},
        {"userSettings.sqlite.tmp.a1B2c3", false},
        {"XuserSettings.json.tmp.a1B2c3", false},
    };
    RealFileSystem real;
    platform::MemoryFileSystem memory;
    const fs::path victim = dir / "victim";
    writeBytes(victim, "keep me");
    fs::create_symlink(victim, dir / "userSettings.json.tmp.linked");
    for (const auto& c : cases) {
        writeBytes(dir / c.name, c.name);
        memory.put(dir / c.name, c.name);
    }
    real.removeTemporaries(save);
    memory.removeTemporaries(save);
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
        EXPECT_EQ(memory.exists(dir / c.name), !c.removed) << c.name;
    }
    EXPECT_FALSE(fs::is_symlink(dir / "userSettings.json.tmp.linked"));
    EXPECT_EQ(readFile(victim), "keep me");
}

// One holder at a time; the lock is free again once its holder lets go (the kernel does the same
// for a process that dies, the descriptor being closed with it).
TEST(FileSystemLock, OneHolderAtATimeOnBothBackends) {
    const testing::TempDir dir{"tessary-lock-"};
    RealFileSystem real;
    platform::MemoryFileSystem memory;
    for (FileSystem* files : {static_cast<FileSystem*>(&real), static_cast<FileSystem*>(&memory)}) {
        auto first = files->lockDirectory(dir.path());
        ASSERT_TRUE(first.isOk()) << first.status().message();
        auto second = files->lockDirectory(dir.path());
        ASSERT_FALSE(second.isOk());
        EXPECT_EQ(second.status().code(), platform::StatusCode::Busy);
        first = platform::Status::error("let go");
        EXPECT_TRUE(files->lockDirectory(dir.path()).isOk());
    }
}

// A lock file that cannot be opened or locked for any reason but another holder is an error of
// its own, naming the file: the game must not take it for a free folder, nor for a held one.
TEST(FileSystemLock, ALockFileThatCannotBeUsedIsAnErrorNamingIt) {
    const struct {
        const char* name;
        std::function<void(const fs::path& lock)> make;
    } cases[] = {
        {"a folder", [](const fs::path& lock) { fs::create_directory(lock); }},
        {"a link to a file",
         [](const fs::path& lock) {
             writeBytes(lock.string() + ".target", "");
             fs::create_symlink(lock.string() + ".target", lock);
         }},
        {"a link to nowhere",
         [](const fs::path& lock) { fs::create_symlink(lock.string() + ".nowhere", lock); }},
        {"a pipe", [](const fs::path& lock) { ::mkfifo(lock.c_str(), 0600); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::TempDir dir{"tessary-lock-"};
        const fs::path lock = dir / kLockFileName;
        c.make(lock);
        RealFileSystem files;
        const auto taken = files.lockDirectory(dir.path());
        ASSERT_FALSE(taken.isOk());
        EXPECT_NE(taken.status().code(), platform::StatusCode::Busy);
        EXPECT_NE(taken.status().message().find(lock.string()), std::string::npos)
            << taken.status().message();
    }
}

}  // namespace
}  // namespace tessary::platform
