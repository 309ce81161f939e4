#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/storage.h"

namespace tessary::platform {

// A file system held in memory, on an equal footing with the real one: the same contract,
// including the all-or-nothing save, and faults that a test switches on to fail one step of it.
class MemoryFileSystem final : public FileSystem {
  public:
    // The steps that can be made to fail. A failed write, fsync or rename leaves the file as
    // it was; a failed read answers nothing.
    struct Faults {
        bool read = false;
        bool write = false;
        bool fsync = false;
        bool rename = false;
        bool moveAside = false;
    };
    Faults faults;

    std::optional<std::string> readFile(const std::filesystem::path& path) override;
    Status writeFileAtomically(const std::filesystem::path& path,
                               const std::string& content) override;
    std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path) override;
    bool exists(const std::filesystem::path& path) override;
    void removeTemporaries(const std::filesystem::path& path) override;
    Result<std::unique_ptr<DirectoryLock>> lockDirectory(const std::filesystem::path& dir) override;

    // Puts a file in place as it is, outside the save path (a fixture's starting state).
    void put(const std::filesystem::path& path, std::string content);
    const std::map<std::filesystem::path, std::string>& files() const { return files_; }

  private:
    class Lock;
    std::map<std::filesystem::path, std::string> files_;
    // Directories locked now; shared with the lock objects so that they may outlive this.
    std::shared_ptr<std::set<std::filesystem::path>> locked_ =
        std::make_shared<std::set<std::filesystem::path>>();
};

}  // namespace tessary::platform
