// The cost of the store's disk work on both back-ends, on the real file system with every flush
// to disk: one `save` of the full 202-key store (the progress model saves after every change),
// and the progress model's `init` at start-up on an empty store (a first run) and on a full one.
//
// Each benchmark runs a fixed 1,000 iterations and times every one on its own: a save waits for
// the disk, so the median and the worst case say more than the mean. The counters median_ms,
// p99_ms and max_ms are those times; the Time column is the mean. The store lives in a new
// directory under $TESSARY_BENCH_DIR (else the system's temporary directory), which should be on
// the disk the game would use: a memory file system makes the flushes free.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "code/content.h"
#include "code/kvanalytics.h"
#include "code/kvdata.h"
#include "code/kvsound.h"
#include "code/settings.h"
#include "floors/floor_save_common.h"
#include "platform/clock.h"
#include "platform/storage.h"
#include "platform/trace.h"
#include "tests/content_fixture.h"
#include "tests/fakes.h"

namespace {

namespace fs = std::filesystem;
using namespace tessary;

constexpr int kIterations = 1000;

// The build targets that select each back-end.
constexpr platform::Target kFileTarget = platform::Target::Windows;
constexpr platform::Target kBoxTarget = platform::Target::None;

// A documents directory of its own, removed afterwards.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        const char* chosen = std::getenv("TESSARY_BENCH_DIR");
        const fs::path parent =
            chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::temp_directory_path();
        std::string pattern = (parent / "tessary-kvbench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool ok() const { return !path_.empty(); }
    const fs::path& path() const { return path_; }
    // Removes what the store left, for a run on an empty store.
    void empty() const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(path_, ec))
            fs::remove_all(entry.path(), ec);
    }

  private:
    fs::path path_;
};

// The time of every iteration; reported as the median, the 99th percentile and the worst.
class IterationTimes {
  public:
    IterationTimes() { ms_.reserve(kIterations); }
    // Times `work` as one iteration of `state`.
    template <typename Work>
    void time(benchmark::State& state, Work&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        ms_.push_back(elapsed.count() * 1000);
    }
    void report(benchmark::State& state) {
        if (ms_.empty()) return;
        std::sort(ms_.begin(), ms_.end());
        const std::size_t n = ms_.size();
        const double median = n % 2 == 1 ? ms_[n / 2] : (ms_[n / 2 - 1] + ms_[n / 2]) / 2;
        state.counters["median_ms"] = median;
        state.counters["p99_ms"] = ms_[std::min(n - 1, (n * 99 + 99) / 100 - 1)];
        state.counters["max_ms"] = ms_.back();
    }

  private:
    std::vector<double> ms_;
};

// One run of the game's store and progress model on a documents directory: the store is opened
// (and loaded) when this is made, as at start-up.
struct Run {
    Run(tessary::testing::TestRuntime& rt, platform::Target target, const fs::path& documents)
        : trace(clock),
          data(target, documents, files, rt.runtime.boxes(), trace),
          sound(target, rt.runtime.mixer(), rt.runtime.eventSounds()),
          analytics(target, rt.runtime.analytics()),
          settings(target, data, sound, analytics, rt.runtime.leaderboard()) {}

    platform::VirtualClock clock{0};
    platform::Trace trace;
    platform::RealFileSystem files;
    KvData data;
    KvSound sound;
    KvAnalytics analytics;
    Settings settings;
};

// What changes before each timed save.
enum class Change {
    OneKey,   // one counter, as after most of the game's operations
    AllKeys,  // every one of the 202 keys
};

void BM_Save(benchmark::State& state, platform::Target target, Change change) {
    ScratchDirectory dir;
    if (!dir.ok()) {
        state.SkipWithError("no scratch directory");
        return;
    }
    tessary::testing::TestRuntime rt(platform::DeviceInfo{target});
    rt.runtime.trace().keepInMemory(false);
    Run run(rt, target, dir.path());
    if (const platform::Status ready = run.settings.init(tessary::testing::validContent());
        !ready) {
        state.SkipWithError(ready.message().c_str());
        return;
    }
    const std::vector<std::string> keys = floors::storeKeys();
    for (const std::string& key : keys)
        if (run.data.get(key).isAbsent()) {
            state.SkipWithError(("init left " + key + " absent").c_str());
            return;
        }

    IterationTimes times;
    int round = 0;
    bool failed = false;
    for (auto _ : state) {
        ++round;
        if (change == Change::OneKey) {
            run.data.increment("numWins", 1);
        } else {
            for (const std::string& key : keys)
                run.data.set(key, round);
        }
        times.time(state, [&] { failed = !run.data.save() || failed; });
    }
    if (failed) state.SkipWithError("a save failed");
    times.report(state);
    state.counters["keys"] = static_cast<double>(keys.size());
}

// Which store `init` meets.
enum class Store {
    Empty,  // a first run: every key is written with its default
    Full,   // a later run: every key is there already
};

void BM_Init(benchmark::State& state, platform::Target target, Store store) {
    ScratchDirectory dir;
    if (!dir.ok()) {
        state.SkipWithError("no scratch directory");
        return;
    }
    tessary::testing::TestRuntime rt(platform::DeviceInfo{target});
    rt.runtime.trace().keepInMemory(false);
    if (store == Store::Full) {
        Run first(rt, target, dir.path());
        if (!first.settings.init(tessary::testing::validContent())) {
            state.SkipWithError("the first init failed");
            return;
        }
    }
    const LoadedContent content = tessary::testing::validContent();
    IterationTimes times;
    bool failed = false;
    for (auto _ : state) {
        // Outside the timing: a new run opens the store, and init gets its own records.
        if (store == Store::Empty) dir.empty();
        auto run = std::make_unique<Run>(rt, target, dir.path());
        LoadedContent records = content;
        times.time(state, [&] { failed = !run->settings.init(std::move(records)) || failed; });
        failed = failed || run->data.get("level40IsCompleted").isAbsent();
    }
    if (failed) state.SkipWithError("init failed");
    times.report(state);
}

// Each iteration is timed on its own, so that the median and the worst can be told.
void timedOneByOne(benchmark::internal::Benchmark* b) {
    b->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Save, file_one_key_changed, kFileTarget, Change::OneKey)->Apply(timedOneByOne);
BENCHMARK_CAPTURE(BM_Save, file_all_keys_changed, kFileTarget, Change::AllKeys)
    ->Apply(timedOneByOne);
BENCHMARK_CAPTURE(BM_Save, box_one_key_changed, kBoxTarget, Change::OneKey)->Apply(timedOneByOne);
BENCHMARK_CAPTURE(BM_Save, box_all_keys_changed, kBoxTarget, Change::AllKeys)->Apply(timedOneByOne);
BENCHMARK_CAPTURE(BM_Init, file_empty_store, kFileTarget, Store::Empty)->Apply(timedOneByOne);
BENCHMARK_CAPTURE(BM_Init, file_full_store, kFileTarget, Store::Full)->Apply(timedOneByOne);
BENCHMARK_CAPTURE(BM_Init, box_empty_store, kBoxTarget, Store::Empty)->Apply(timedOneByOne);
BENCHMARK_CAPTURE(BM_Init, box_full_store, kBoxTarget, Store::Full)->Apply(timedOneByOne);

}  // namespace
