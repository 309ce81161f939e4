#pragma once

#include <cstdint>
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
//
// It also keeps what a disk would still hold after a power cut: a file's content as of its last
// fsync, and a directory's entries as of the directory's last fsync. `cutPowerAfter` schedules a
// cut; at the cut every write that was not made durable is dropped (unsynced content, files
// created, renamed or removed since their directory's last fsync), and every later operation
// fails until `restorePower`, as for a process that lost its machine.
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

    Result<std::string> readFile(const std::filesystem::path& path, std::size_t limit) override;
    Status writeFileAtomically(const std::filesystem::path& path,
                               const std::string& content) override;
    std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path) override;
    bool exists(const std::filesystem::path& path) override;
    void removeTemporaries(const std::filesystem::path& path) override;
    Result<std::unique_ptr<DirectoryLock>> lockDirectory(const std::filesystem::path& dir) override;

    // Puts a file in place as it is, durable, outside the save path (a fixture's starting state).
    void put(const std::filesystem::path& path, std::string content);
    // Every file and its present content.
    std::map<std::filesystem::path, std::string> files() const;

    // The primitive operations, as a program sees them through open files; each changing one
    // counts towards a scheduled power cut. A file's content is reached through its node, which
    // stays valid (as an open descriptor does) when the file is renamed or removed.
    struct Node {
        std::string data;    // what reads see
        std::string synced;  // what survives a power cut
    };
    // The file at `path`, created empty when `create` is set and it is missing; nothing when
    // it is missing (or created exclusively and present: `exclusive`), or the power is off.
    std::shared_ptr<Node> open(const std::filesystem::path& path, bool create,
                               bool exclusive = false);
    Status write(Node& node, std::uint64_t offset, const char* bytes, std::size_t size);
    Status truncate(Node& node, std::uint64_t size);
    Status sync(Node& node);
    Status rename(const std::filesystem::path& from, const std::filesystem::path& to);
    Status remove(const std::filesystem::path& path);
    Status syncDirectory(const std::filesystem::path& dir);
    bool powerOn() const { return !powerOff_; }

    // The cut comes instead of the `operations`-th changing operation from now (1: the next).
    void cutPowerAfter(std::uint64_t operations);
    // Cuts at once (if no scheduled cut came first).
    void cutPower();
    void restorePower();
    // Whether the scheduled cut has come.
    bool powerWasCut() const { return powerOff_; }
    // Changing operations so far: a test measures a save with it to aim its cuts.
    std::uint64_t operations() const { return operations_; }

  private:
    class Lock;
    class Steps;
    // Counts one changing operation; false when the power is (now) off.
    bool tick();

    std::map<std::filesystem::path, std::shared_ptr<Node>> entries_;
    // The entries as a power cut leaves them: each directory's as of its last fsync.
    std::map<std::filesystem::path, std::shared_ptr<Node>> durableEntries_;
    std::uint64_t operations_ = 0;
    std::optional<std::uint64_t> cutAt_;
    bool powerOff_ = false;
    std::uint64_t temporaries_ = 0;
    // Directories locked now; shared with the lock objects so that they may outlive this.
    std::shared_ptr<std::set<std::filesystem::path>> locked_ =
        std::make_shared<std::set<std::filesystem::path>>();
};

}  // namespace tessary::platform
