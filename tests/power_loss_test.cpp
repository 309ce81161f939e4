// Power cuts on both store back-ends: a run saves the 202-key store in a loop on a file system
// in memory that keeps only what was made durable, and the power goes at a random operation
// (while the store opens, in a save, between saves). After every cut the store must open
// cleanly and hold the last save that reported success, or the one in flight, never older
// values and never a mix of two saves.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "code/kvdata.h"
#include "platform/clock.h"
#include "platform/memory_files.h"
#include "platform/sqlite/box_store.h"
#include "platform/sqlite/memory_vfs.h"
#include "platform/storage.h"
#include "platform/trace.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using platform::Value;

const fs::path kDocuments = "/documents";
constexpr int kOtherKeys = 201;
constexpr int kSavesPerRun = 5;

std::string otherKey(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "value%03d", i);
    return name;
}

struct PowerCase {
    const char* backend;
    int cuts;
    unsigned seed;
};

void PrintTo(const PowerCase& c, std::ostream* os) {
    *os << c.backend << " (" << c.cuts << " cuts, seed " << c.seed << ")";
}

class PowerLossTest : public ::testing::TestWithParam<PowerCase> {
  protected:
    void SetUp() override {
        trace_.keepInMemory(true);
        trace_.setConsole(false);
    }

    std::unique_ptr<platform::BoxStore> open() {
        if (std::string(GetParam().backend) == "file")
            return openJsonFileStore(kDocuments, files_, trace_);
        return platform::openSqliteBox(kDocuments / "userSettings.sqlite", "userSettings", files_,
                                       trace_, layer_->name());
    }

    // One run of the game: opens the store and saves up to kSavesPerRun rounds, each raising the
    // counter and setting every other key to it; stops at the first failed save. Returns the
    // last counter whose save succeeded (`before` when none did).
    long long run(long long before) {
        auto store = open();
        long long completed = before;
        for (int round = 0; round < kSavesPerRun; ++round) {
            store->increment("counter", 1);
            const double counter = store->get("counter").number();
            for (int i = 1; i <= kOtherKeys; ++i)
                store->set(otherKey(i), counter);
            if (!store->save()) break;
            completed = static_cast<long long>(counter);
        }
        return completed;
    }

    platform::MemoryFileSystem files_;
    std::unique_ptr<platform::SqliteMemoryFiles> layer_ =
        platform::registerSqliteMemoryFiles(files_);
    platform::VirtualClock clock_{0};
    platform::Trace trace_{clock_};
};

TEST_P(PowerLossTest, EveryCutLeavesTheLastCompletedSaveWhole) {
    const PowerCase& c = GetParam();
    // How many changing operations a whole run takes, so that the cuts fall anywhere in one.
    long long completed = run(0);
    ASSERT_EQ(completed, kSavesPerRun);
    const std::uint64_t before = files_.operations();
    completed = run(completed);
    ASSERT_EQ(completed, 2 * kSavesPerRun);
    const std::uint64_t perRun = files_.operations() - before;
    ASSERT_GT(perRun, 0u);
    // The box runs in its write-ahead log here as on a disk (its header says so), so that the
    // cuts meet the log.
    if (std::string(c.backend) == "box") {
        ASSERT_EQ(files_.files().at(kDocuments / "userSettings.sqlite").substr(18, 2), "\2\2");
    }

    std::mt19937 random(c.seed);
    std::uniform_int_distribution<std::uint64_t> cutAt(1, perRun + perRun / 10);
    int inFlightLanded = 0, cutInARun = 0, losses = 0;
    for (int cut = 0; cut < c.cuts; ++cut) {
        SCOPED_TRACE("cut " + std::to_string(cut));
        files_.cutPowerAfter(cutAt(random));
        const long long reported = run(completed);
        if (files_.powerWasCut())
            ++cutInARun;
        else
            files_.cutPower();
        files_.restorePower();

        const std::size_t traceBefore = trace_.recent().size();
        auto store = open();
        // A clean open logs nothing: nothing damaged, nothing moved aside.
        ASSERT_EQ(trace_.recent().substr(traceBefore), "");
        for (const auto& [path, content] : files_.files())
            ASSERT_EQ(path.string().find(".damaged"), std::string::npos) << path;
        const Value counter = store->get("counter");
        ASSERT_TRUE(counter.isNumber());
        const auto found = static_cast<long long>(counter.number());
        if (found < reported) ++losses;
        ASSERT_GE(found, reported) << "a completed save was lost";
        ASSERT_LE(found, reported + 1);
        if (found == reported + 1) ++inFlightLanded;
        for (int i = 1; i <= kOtherKeys; ++i)
            ASSERT_EQ(store->get(otherKey(i)), Value(static_cast<double>(found))) << otherKey(i);
        completed = found;
    }
    EXPECT_EQ(losses, 0);
    // The cuts were aimed inside runs, and the saves went on growing between them.
    EXPECT_GE(cutInARun, c.cuts * 3 / 4);
    EXPECT_GT(completed, c.cuts);
    std::cout << c.backend << ": " << c.cuts << " power cuts (" << cutInARun << " inside a run, "
              << inFlightLanded << " with the save in flight kept), " << losses
              << " losses, last counter " << completed << "\n";
}

INSTANTIATE_TEST_SUITE_P(Backends, PowerLossTest,
                         ::testing::Values(PowerCase{"box", 1000, 20261225},
                                           PowerCase{"file", 1000, 20261226}),
                         [](const auto& info) { return std::string(info.param.backend); });

}  // namespace
}  // namespace tessary
