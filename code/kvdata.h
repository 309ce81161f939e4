#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/status.h"
#include "platform/storage.h"
#include "platform/target.h"
#include "platform/trace.h"
#include "platform/value.h"

namespace tessary {

// The persistent key-value store of the game: one flat table of string keys. Changes stay in
// memory until `save`. The back-end is chosen once from the build target: a JSON file
// ("userSettings.json") on `windows`, the device's box "userSettings" everywhere else.
class KvData {
  public:
    // Opens the target's back-end in `documents` (created when missing); `boxes` is where the
    // device keeps its boxes.
    KvData(platform::Target target, const std::filesystem::path& documents,
           platform::FileSystem& files, platform::BoxStores& boxes, platform::Trace& trace);
    // Runs on a given store (tests); `backend` names it in the trace.
    KvData(std::unique_ptr<platform::BoxStore> store, std::string backend, platform::Trace& trace);

    void setIfNew(const std::string& key, const platform::Value& value);
    platform::Value get(const std::string& key) const;
    void set(const std::string& key, const platform::Value& value);
    void increment(const std::string& key, double amount);
    // Writes the store and traces `save`. A failure is logged and leaves the last good save on
    // disk; the in-memory values stay, so a later save writes them all. Callers may ignore the
    // answer (the game never reports a failed save to the player).
    platform::Status save();

    const std::string& backend() const { return backend_; }

  private:
    std::unique_ptr<platform::BoxStore> store_;
    std::string backend_;  // "box" or "file"
    platform::Trace& trace_;
};

// The file back-end on its own, for tests: "userSettings.json" in `documents`, read once here.
// A file that does not decode is moved aside ("userSettings.json.damaged", numbered when taken)
// and the store then runs without a table: `get` answers 0, changes are ignored and `save`
// writes "null".
std::unique_ptr<platform::BoxStore> openJsonFileStore(const std::filesystem::path& documents,
                                                      platform::FileSystem& files,
                                                      platform::Trace& trace);

}  // namespace tessary
