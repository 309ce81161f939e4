// The key-value store on both back-ends, on the real file system: the operations, values kept
// across runs, the file back-end's loading rules (string flags, "null", files that do not decode)
// and saves that cannot be written.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "code/kvdata.h"
#include "fakes.h"
#include "files.h"
#include "platform/clock.h"
#include "platform/memory_files.h"
#include "platform/sqlite/box_store.h"
#include "platform/storage.h"
#include "platform/trace.h"

namespace tessary {
namespace {

using namespace std::string_literals;

namespace fs = std::filesystem;
using platform::Value;
using testing::readFile;

struct Backend {
    const char* target;
    const char* name;  // as KvData names it
    const char* file;  // what it keeps in the documents directory
};
constexpr Backend kFileBackend{"windows", "file", "userSettings.json"};
constexpr Backend kBoxBackend{"none", "box", "userSettings.sqlite"};

void PrintTo(const Backend& b, std::ostream* os) {
    *os << b.name;
}
std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param.name;
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A documents directory of its own, and the trace and file system a run is opened with. Each
// `open` is one run of the game on that directory.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        trace_.keepInMemory(true);
        trace_.setConsole(false);
    }

    std::unique_ptr<KvData> open(const Backend& backend, const fs::path& documents) {
        return std::make_unique<KvData>(testing::targetNamed(backend.target), documents, files_,
                                        *boxes_, trace_);
    }
    // The trace written since the last call.
    std::string newTrace() {
        std::string lines = trace_.recent().substr(traceSeen_);
        traceSeen_ = trace_.recent().size();
        return lines;
    }

    const testing::TempDir dir_{"tessary-kvdata-"};
    platform::VirtualClock clock_{0};
    platform::Trace trace_{clock_};
    testing::FaultyFileSystem files_;
    std::unique_ptr<platform::BoxStores> boxes_ = platform::makeSqliteBoxStores();
    std::size_t traceSeen_ = 0;
};

class KvDataBothBackends : public StoreTest, public ::testing::WithParamInterface<Backend> {};

// What a sequence of operations leaves in one key, the same on both back-ends; it must read the
// same before the save and in the next run.
struct OperationCase {
    const char* name;
    std::function<void(KvData&)> operations;
    Value expected;  // of the key "k"
};

TEST_P(KvDataBothBackends, OperationsGiveTheSameValueInMemoryAndInTheNextRun) {
    const std::vector<OperationCase> cases{
        {"setIfNew stores on an absent key", [](KvData& d) { d.setIfNew("k", 5); }, 5},
        {"setIfNew keeps a stored value",
         [](KvData& d) {
             d.setIfNew("k", 1);
             d.setIfNew("k", 2);
         },
         1},
        {"setIfNew keeps false",
         [](KvData& d) {
             d.set("k", false);
             d.setIfNew("k", true);
         },
         false},
        {"setIfNew keeps 0",
         [](KvData& d) {
             d.set("k", 0);
             d.setIfNew("k", 9);
         },
         0},
        {"setIfNew keeps the empty string",
         [](KvData& d) {
             d.set("k", "");
             d.setIfNew("k", "x");
         },
         ""},
        {"setIfNew keeps a value saved before",
         [](KvData& d) {
             d.set("k", false);
             d.save();
             d.setIfNew("k", true);
         },
         false},
        {"set replaces, with another kind too",
         [](KvData& d) {
             d.set("k", 3);
             d.set("k", "three");
         },
         "three"},
        {"increment on an absent key stores the amount", [](KvData& d) { d.increment("k", 4); }, 4},
        {"increment adds negative and fractional amounts",
         [](KvData& d) {
             d.set("k", 10);
             d.increment("k", -3);
             d.increment("k", 0.5);
         },
         7.5},
        {"increment adds to a value saved before",
         [](KvData& d) {
             d.set("k", 10);
             d.save();
             d.increment("k", 5);
         },
         15},
        {"set to nothing removes the key",
         [](KvData& d) {
             d.set("k", 1);
             d.set("k", Value());
         },
         Value()},
        {"set to nothing removes a key saved before",
         [](KvData& d) {
             d.set("k", 1);
             d.save();
             d.set("k", Value());
         },
         Value()},
        {"setIfNew stores on a removed key",
         [](KvData& d) {
             d.set("k", 1);
             d.save();
             d.set("k", Value());
             d.setIfNew("k", 2);
         },
         2},
        {"a key never set is absent", [](KvData& d) { d.set("other", 1); }, Value()},
    };
    int n = 0;
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path documents = dir_ / std::to_string(++n);
        {
            auto data = open(GetParam(), documents);
            c.operations(*data);
            EXPECT_EQ(data->get("k"), c.expected) << "before the save";
            ASSERT_TRUE(data->save().isOk());
        }
        EXPECT_EQ(open(GetParam(), documents)->get("k"), c.expected) << "in the next run";
    }
    EXPECT_EQ(newTrace().find("\"ev\":\"log\""), std::string::npos) << trace_.recent();
}

TEST_P(KvDataBothBackends, EveryKindOfValueIsReadBackEqualInTheNextRun) {
    const std::vector<Value> values{
        true,
        false,
        0,
        1,
        -1,
        1600,
        0.1,
        -2.5,
        1.0 / 3.0,
        1e-300,
        1.7976931348623157e308,
        9007199254740992.0,      // 2^53: the largest whole numbers a double holds exactly
        -9223372036854775808.0,  // -2^63
        9223372036854775808.0,   // 2^63: whole, but beyond a 64-bit integer
        1e19,
        "",
        "none",
        "say \"hi\" \\ back",
        "line\nbreak\ttab",
        "ünïcødé € 😀",
        std::string("nul\0byte", 8),
        "True",
        "0",
    };
    {
        auto data = open(GetParam(), dir_.path());
        for (std::size_t i = 0; i < values.size(); ++i)
            data->set("key" + std::to_string(i), values[i]);
        ASSERT_TRUE(data->save().isOk());
    }
    {
        auto again = open(GetParam(), dir_.path());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(again->get("key" + std::to_string(i)), values[i]) << "key" << i;
    }
    // Once closed, the store leaves its own file and nothing else: no temporary file, and the
    // box's write-ahead log folded into the database.
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{GetParam().file});
}

// The file back-end reads the strings "true" and "false" as booleans, whether they were set in
// this run or found in the file; the box returns every string as it is.
TEST_P(KvDataBothBackends, OnlyTheFileReadsTrueAndFalseStringsAsBooleans) {
    const bool file = std::string(GetParam().name) == "file";
    struct Row {
        const char* stored;
        Value fromFile;
    };
    const std::vector<Row> rows{
        {"true", true},     {"false", false}, {"TRUE", "TRUE"}, {"False", "False"},
        {"true ", "true "}, {"1", "1"},       {"", ""},         {"yes", "yes"},
    };
    {
        auto data = open(GetParam(), dir_.path());
        for (const Row& r : rows) {
            data->set(std::string("k") + r.stored, r.stored);
            EXPECT_EQ(data->get(std::string("k") + r.stored), file ? r.fromFile : Value(r.stored))
                << "'" << r.stored << "' before the save";
        }
        ASSERT_TRUE(data->save().isOk());
    }
    auto again = open(GetParam(), dir_.path());
    for (const Row& r : rows)
        EXPECT_EQ(again->get(std::string("k") + r.stored), file ? r.fromFile : Value(r.stored))
            << "'" << r.stored << "' in the next run";
}

// Holds the process's file size limit at the present size of `file` (and ignores the signal the
// kernel sends past it) while it lives: writes that would grow the file fail, for every user,
// root included.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(const fs::path& file) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = static_cast<rlim_t>(fs::file_size(file));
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

// A save that cannot be written: it fails with a message, the previous save stays whole on disk,
// and the values stay in memory, so that the next save that can be written keeps them all. The
// box's obstacle is one the kernel enforces for every user (root included): its write-ahead log
// may not grow. The file back-end's temporary names are its own, so its file system fails the
// write instead.
TEST_P(KvDataBothBackends, ASaveThatCannotBeWrittenKeepsTheLastSaveAndTheNextSaveWritesAll) {
    const bool file = std::string(GetParam().name) == "file";
    const fs::path log = dir_ / (std::string(GetParam().file) + "-wal");
    {
        auto data = open(GetParam(), dir_.path());
        data->set("coins", 5);
        data->set("sound", true);
        ASSERT_TRUE(data->save().isOk());

        if (file) files_.failWrites = true;
        data->set("coins", 9);
        data->set("sound", false);
        data->set("newsTag", "n1");
        const platform::Status failed = [&] {
            std::optional<FileSizeLimit> full;
            if (!file) full.emplace(log);
            return data->save();
        }();
        ASSERT_FALSE(failed.isOk());
        EXPECT_NE(failed.message().find(file ? "injected write failure" : "disk I/O error"),
                  std::string::npos)
            << failed.message();
        EXPECT_NE(newTrace().find("save failed (" + std::string(GetParam().name) + ")"),
                  std::string::npos);
        EXPECT_EQ(data->get("coins"), Value(9)) << "the change stays in memory";

        files_.failWrites = false;
        {
            auto meanwhile = open(GetParam(), dir_.path());
            EXPECT_EQ(meanwhile->get("coins"), Value(5)) << "the last good save is whole";
            EXPECT_EQ(meanwhile->get("sound"), Value(true));
            EXPECT_EQ(meanwhile->get("newsTag"), Value());
        }
        ASSERT_TRUE(data->save().isOk());
    }
    auto again = open(GetParam(), dir_.path());
    EXPECT_EQ(again->get("coins"), Value(9));
    EXPECT_EQ(again->get("sound"), Value(false));
    EXPECT_EQ(again->get("newsTag"), Value("n1"));
    EXPECT_EQ(newTrace().find("damaged"), std::string::npos) << "nothing was moved aside";
}

// A documents directory that cannot even be created (its parent is a file): the run goes on in
// memory and every save fails with a reason.
TEST_P(KvDataBothBackends, ADocumentsDirectoryThatCannotBeCreatedLeavesTheRunInMemory) {
    writeBytes(dir_ / "plain", "a file, not a directory");
    auto data = open(GetParam(), dir_ / "plain" / "documents");
    EXPECT_EQ(data->get("coins"), Value());
    data->set("coins", 3);
    data->increment("coins", 2);
    EXPECT_EQ(data->get("coins"), Value(5));
    for (int i = 0; i < 2; ++i) {
        const platform::Status saved = data->save();
        EXPECT_FALSE(saved.isOk());
        EXPECT_FALSE(saved.message().empty());
    }
    EXPECT_NE(trace_.recent().find("cannot be created"), std::string::npos) << trace_.recent();
    EXPECT_EQ(readFile(dir_ / "plain"), "a file, not a directory");
}

INSTANTIATE_TEST_SUITE_P(Backends, KvDataBothBackends, ::testing::Values(kFileBackend, kBoxBackend),
                         backendName);

// ---- The file back-end's own rules ----

class KvDataFile : public StoreTest {
  protected:
    fs::path file() const { return dir_ / "userSettings.json"; }
    std::unique_ptr<KvData> open() { return StoreTest::open(kFileBackend, dir_.path()); }
};

TEST_F(KvDataFile, AFirstRunSavesAnObjectWithExactlyTheKeysSet) {
    {
        auto data = open();
        EXPECT_EQ(data->get("coins"), Value());
        data->set("coins", 40);
        data->set("sound", false);
        data->set("newsTag", "n2");
        data->set("gone", 1);
        data->set("gone", Value());
        ASSERT_TRUE(data->save().isOk());
    }
    const nlohmann::json saved = nlohmann::json::parse(readFile(file()));
    EXPECT_EQ(saved, nlohmann::json({{"coins", 40}, {"sound", false}, {"newsTag", "n2"}}));
    EXPECT_EQ(newTrace().find("\"ev\":\"log\""), std::string::npos);
}

// The file is compact JSON in key order, as the JSON library writes it, whatever the keys and
// strings hold: quotes, backslashes, control characters, other scripts and bytes that are not
// UTF-8 (those become U+FFFD).
TEST_F(KvDataFile, TheFileIsTheLibrarysCompactJsonOfTheTable) {
    const std::vector<std::pair<std::string, Value>> entries{
        {"plain", Value("n2")},
        {"quote\"and\\slash", Value("say \"hi\" \\ there")},
        {"tab\there", Value("line\nbreak\x01")},
        {"wörter", Value("数字")},
        {"broken", Value(std::string("a\xff\xfe") + "b")},
        {"delete", Value(std::string(1, '\x7f'))},
        {"big", Value(9007199254740993.0)},
        {"fraction", Value(-0.125)},
        {"negative", Value(-40)},
        {"flag", Value(true)},
    };
    {
        auto data = open();
        for (const auto& [key, value] : entries)
            data->set(key, value);
        ASSERT_TRUE(data->save().isOk());
    }
    const std::string text = readFile(file());
    EXPECT_EQ(text, nlohmann::json::parse(text).dump()) << "compact, in key order";
    auto again = open();
    EXPECT_EQ(again->get("quote\"and\\slash"), Value("say \"hi\" \\ there"));
    EXPECT_EQ(again->get("wörter"), Value("数字"));
    EXPECT_EQ(again->get("broken"), Value("a\uFFFD\uFFFDb"));
    EXPECT_EQ(again->get("fraction"), Value(-0.125));
}

TEST_F(KvDataFile, ExactlyNullLoadsAnEmptyTable) {
    writeBytes(file(), "null");
    {
        auto data = open();
        EXPECT_EQ(data->get("coins"), Value()) << "absent, not the 0 of a missing table";
        data->set("coins", 7);
        EXPECT_EQ(data->get("coins"), Value(7));
        ASSERT_TRUE(data->save().isOk());
    }
    EXPECT_EQ(nlohmann::json::parse(readFile(file())), nlohmann::json({{"coins", 7}}));
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"userSettings.json"});
    EXPECT_EQ(newTrace().find("\"ev\":\"log\""), std::string::npos);
}

// Content that does not decode to an object: the bytes are kept aside, the run has no table
// (every key reads 0, changes are ignored, the save writes "null") and the next run starts from
// an empty table.
TEST_F(KvDataFile, ContentThatIsNotAnObjectIsKeptAsideAndTheRunHasNoTable) {
    struct Case {
        const char* name;
        std::string content;
    };
    const std::vector<Case> cases{
        {"empty", ""},
        {"torn in the middle", "{\"coins\": 120, \"level01Sc"},
        {"garbage", "\x89PNG\r\n\x1a\n\0\xff\xfe junk"s},
        {"two objects", "{\"coins\": 1}{\"coins\": 2}"},
        {"an array", "[1, 2, 3]"},
        {"a number", "42"},
        {"a string", "\"coins\""},
        {"null and a newline", "null\n"},
        {"null after a blank", " null"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path documents = dir_ / std::to_string(++n);
        const fs::path json = documents / "userSettings.json";
        fs::create_directory(documents);
        writeBytes(json, c.content);
        {
            auto data = StoreTest::open(kFileBackend, documents);
            EXPECT_FALSE(fs::exists(json));
            EXPECT_EQ(readFile(documents / "userSettings.json.damaged"), c.content);
            EXPECT_NE(newTrace().find("userSettings.json.damaged"), std::string::npos);

            data->set("coins", 5);
            data->setIfNew("sound", true);
            data->increment("numWins", 1);
            for (const char* key : {"coins", "sound", "numWins", "never"})
                EXPECT_EQ(data->get(key), Value(0)) << key;
            ASSERT_TRUE(data->save().isOk());
            EXPECT_EQ(readFile(json), "null");
            ASSERT_TRUE(data->save().isOk()) << "a second save of the run";
            EXPECT_EQ(readFile(json), "null");
        }
        auto next = StoreTest::open(kFileBackend, documents);
        EXPECT_EQ(next->get("coins"), Value());
        next->set("coins", 2);
        EXPECT_EQ(next->get("coins"), Value(2));
        EXPECT_EQ(newTrace().find("\"ev\":\"log\""), std::string::npos)
            << "the next run loads quietly";
        EXPECT_EQ(namesIn(documents),
                  (std::vector<std::string>{"userSettings.json", "userSettings.json.damaged"}));
    }
}

TEST_F(KvDataFile, ASecondDamagedFileDoesNotReplaceTheFirst) {
    writeBytes(file(), "{\"coins\"");
    open();
    writeBytes(file(), "[\"again\"]");
    open();
    EXPECT_EQ(readFile(dir_ / "userSettings.json.damaged"), "{\"coins\"");
    EXPECT_EQ(readFile(dir_ / "userSettings.json.damaged.2"), "[\"again\"]");
}

// Members of a kind the game never writes are dropped one by one; the rest of the table loads.
TEST_F(KvDataFile, MembersOfOtherKindsAreIgnoredAndTheRestLoads) {
    writeBytes(file(), R"({"coins": 7, "list": [1], "object": {"a": 1}, "nothing": null,
                           "sound": "false", "newsTag": "n3"})");
    {
        auto data = open();
        EXPECT_EQ(data->get("coins"), Value(7));
        EXPECT_EQ(data->get("sound"), Value(false));
        EXPECT_EQ(data->get("newsTag"), Value("n3"));
        for (const char* key : {"list", "object", "nothing"})
            EXPECT_EQ(data->get(key), Value()) << key;
        const std::string log = newTrace();
        for (const char* key : {"'list'", "'object'", "'nothing'"})
            EXPECT_NE(log.find(key), std::string::npos) << key;
        EXPECT_FALSE(fs::exists(dir_ / "userSettings.json.damaged"));
        ASSERT_TRUE(data->save().isOk());
    }
    EXPECT_EQ(nlohmann::json::parse(readFile(file())),
              nlohmann::json({{"coins", 7}, {"sound", "false"}, {"newsTag", "n3"}}));
}

// A save that is there but cannot be read (no permission, a failing disk, a folder in its place)
// is neither moved nor saved over: once it can be read again, its progress is all there. The
// run plays from an empty table in memory, and every save says why it is refused.
TEST_F(KvDataFile, AnUnreadableFileIsLeftAsItIsAndNeverSavedOver) {
    const std::string saved = "{\"coins\": 300}";
    platform::MemoryFileSystem files;
    files.put(file(), saved);
    files.faults.read = true;
    {
        KvData data(platform::Target::Windows, dir_.path(), files, *boxes_, trace_);
        EXPECT_EQ(data.get("coins"), Value());
        data.set("coins", 4);
        EXPECT_EQ(data.get("coins"), Value(4)) << "the run keeps its progress in memory";
        const platform::Status refused = data.save();
        EXPECT_FALSE(refused.isOk());
        EXPECT_NE(refused.message().find("cannot be read"), std::string::npos) << refused.message();
    }
    EXPECT_EQ(files.files(), (std::map<fs::path, std::string>{{file(), saved}}));
    files.faults.read = false;
    EXPECT_EQ(KvData(platform::Target::Windows, dir_.path(), files, *boxes_, trace_).get("coins"),
              Value(300));

    // The same on disk, with a folder in the file's place.
    fs::create_directory(file());
    writeBytes(file() / "inside", "kept");
    auto data = open();
    data->set("coins", 4);
    EXPECT_FALSE(data->save().isOk());
    EXPECT_EQ(readFile(file() / "inside"), "kept");
    EXPECT_FALSE(fs::exists(dir_ / "userSettings.json.damaged"));
}

// When a damaged file cannot be moved aside, no save of that run may overwrite it.
TEST_F(KvDataFile, ADamagedFileThatCannotBeMovedAsideIsNeverOverwritten) {
    const std::string damaged = "{\"coins\": 300, \"numW";
    platform::MemoryFileSystem files;
    files.put(file(), damaged);
    files.faults.moveAside = true;
    KvData data(platform::Target::Windows, dir_.path(), files, *boxes_, trace_);
    EXPECT_EQ(data.get("coins"), Value(0));
    data.set("coins", 1);
    for (int i = 0; i < 2; ++i) {
        const platform::Status saved = data.save();
        EXPECT_FALSE(saved.isOk());
        EXPECT_NE(saved.message().find("not overwritten"), std::string::npos) << saved.message();
    }
    EXPECT_EQ(files.files(), (std::map<fs::path, std::string>{{file(), damaged}}));
}

// A save that fails at any of its steps (the file system refuses the write, the flush or the
// rename) changes nothing stored; memory keeps every change, and the next save writes them all.
TEST_F(KvDataFile, AFailedSaveLeavesTheFileAndTheNextSaveWritesEveryChange) {
    using Faults = platform::MemoryFileSystem::Faults;
    const struct {
        const char* step;
        Faults faults;
    } cases[] = {
        {"write", {.write = true}},
        {"fsync", {.fsync = true}},
        {"rename", {.rename = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        platform::MemoryFileSystem files;
        {
            KvData data(platform::Target::Windows, dir_.path(), files, *boxes_, trace_);
            data.set("coins", 5);
            ASSERT_TRUE(data.save().isOk());
            const auto good = files.files();

            data.set("coins", 9);
            data.set("sound", false);
            files.faults = c.faults;
            const platform::Status failed = data.save();
            EXPECT_FALSE(failed.isOk());
            EXPECT_NE(failed.message().find(std::string(c.step) + " failed"), std::string::npos)
                << failed.message();
            EXPECT_NE(newTrace().find("save failed (file): "), std::string::npos);
            EXPECT_EQ(files.files(), good);
            EXPECT_EQ(data.get("coins"), Value(9));

            files.faults = {};
            ASSERT_TRUE(data.save().isOk());
        }
        KvData again(platform::Target::Windows, dir_.path(), files, *boxes_, trace_);
        EXPECT_EQ(again.get("coins"), Value(9));
        EXPECT_EQ(again.get("sound"), Value(false));
    }
}

}  // namespace
}  // namespace tessary
