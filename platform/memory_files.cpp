#include "platform/memory_files.h"

#include <iterator>
#include <utility>

namespace tessary::platform {

namespace fs = std::filesystem;

class MemoryFileSystem::Lock final : public DirectoryLock {
  public:
    Lock(std::shared_ptr<std::set<fs::path>> locked, fs::path dir)
        : locked_(std::move(locked)), dir_(std::move(dir)) {}
    ~Lock() override { locked_->erase(dir_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    std::shared_ptr<std::set<fs::path>> locked_;
    fs::path dir_;
};

std::optional<std::string> MemoryFileSystem::readFile(const fs::path& path) {
    if (faults.read) return std::nullopt;
    const auto it = files_.find(path.lexically_normal());
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

Status MemoryFileSystem::writeFileAtomically(const fs::path& path, const std::string& content) {
    const std::string temporary = path.string() + ".tmp";
    if (faults.write) return Status::error(temporary + ": write failed: injected fault");
    if (faults.fsync) return Status::error(temporary + ": fsync failed: injected fault");
    if (faults.rename) return Status::error(path.string() + ": rename failed: injected fault");
    files_[path.lexically_normal()] = content;
    return Status::ok();
}

std::optional<fs::path> MemoryFileSystem::moveAside(const fs::path& path) {
    if (faults.moveAside) return std::nullopt;
    const auto it = files_.find(path.lexically_normal());
    if (it == files_.end()) return std::nullopt;
    for (int n = 1;; ++n) {
        const fs::path target = damagedName(path, n).lexically_normal();
        if (files_.count(target) != 0) continue;
        files_[target] = std::move(it->second);
        files_.erase(it);
        return target;
    }
}

bool MemoryFileSystem::exists(const fs::path& path) {
    return files_.count(path.lexically_normal()) != 0;
}

// Its own saves leave nothing behind; a fixture may have put a dead process's temporaries.
void MemoryFileSystem::removeTemporaries(const fs::path& path) {
    const std::string prefix = path.lexically_normal().string() + ".tmp.";
    for (auto it = files_.begin(); it != files_.end();) {
        const std::string name = it->first.string();
        const bool temporary =
            name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
        it = temporary ? files_.erase(it) : std::next(it);
    }
}

Result<std::unique_ptr<DirectoryLock>> MemoryFileSystem::lockDirectory(const fs::path& dir) {
    const fs::path key = dir.lexically_normal();
    if (!locked_->insert(key).second) return Status::error(kLockHeld);
    return std::unique_ptr<DirectoryLock>(std::make_unique<Lock>(locked_, key));
}

void MemoryFileSystem::put(const fs::path& path, std::string content) {
    files_[path.lexically_normal()] = std::move(content);
}

}  // namespace tessary::platform
