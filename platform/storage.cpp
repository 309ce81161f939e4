#include "platform/storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <variant>

#include "platform/trace.h"

namespace tessary::platform {

namespace fs = std::filesystem;

fs::path documentsDirectory(const std::optional<fs::path>& override) {
    if (override) return *override;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/')
        return fs::path(xdg) / "tessary";
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr && *home != '\0' ? home : ".") / ".local" / "share" / "tessary";
}

Status ensureDirectory(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return Status::error(dir.string() + ": cannot be created: " + ec.message());
    if (!fs::is_directory(dir, ec)) return Status::error(dir.string() + ": is not a directory");
    return Status::ok();
}

std::optional<std::string> RealFileSystem::readFile(const fs::path& path) {
    // A directory opens as a stream on Linux and then reads as nothing: not a file to read.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return buffer.str();
}

namespace {

// Saves are readable by the player's other programs, as any document.
constexpr mode_t kFileMode = 0644;

// Closes a POSIX descriptor on every path out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Every save's temporary file is named this, then six characters of mkostemp's.
std::string temporaryPrefix(const fs::path& path) {
    return path.filename().string() + ".tmp.";
}

}  // namespace

Status RealFileSystem::writeFileAtomically(const fs::path& path, const std::string& content) {
    // A temporary name of its own for every save, created exclusively: two savers never write
    // into one file, and a link planted under a temporary name is never followed.
    std::string name = (path.parent_path() / temporaryPrefix(path)).string() + "XXXXXX";
    Descriptor out{::mkostemp(name.data(), O_CLOEXEC)};
    if (out.fd < 0) return systemError("create", name);
    const auto failWith = [&name](const char* operation) {
        Status failed = systemError(operation, name);
        ::unlink(name.c_str());
        return failed;
    };
    if (::fchmod(out.fd, kFileMode) != 0) return failWith("chmod");
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(out.fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failWith("write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(out.fd) != 0) return failWith("fsync");
    if (::close(out.fd) != 0) {
        out.fd = -1;
        return failWith("close");
    }
    out.fd = -1;
    if (::rename(name.c_str(), path.c_str()) != 0) return failWith("rename");
    // The rename is durable only once the directory is: until then a crash may bring back the
    // old file, so a save that cannot make it so has failed.
    const std::string parent = path.parent_path().empty() ? "." : path.parent_path().string();
    Descriptor dir{::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) return systemError("open", parent);
    if (::fsync(dir.fd) != 0) return systemError("fsync", parent);
    return Status::ok();
}

fs::path damagedName(const fs::path& path, int n) {
    std::string name = path.string();
    name += ".damaged";
    if (n > 1) {
        name += '.';
        name += std::to_string(n);
    }
    return name;
}

std::optional<fs::path> RealFileSystem::moveAside(const fs::path& path) {
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        const fs::path target = damagedName(path, n);
        // A name that is taken (a dangling link included) or cannot be checked is skipped:
        // rename would silently replace an earlier damaged file.
        const fs::file_status status = fs::symlink_status(target, ec);
        if (ec && ec != std::errc::no_such_file_or_directory) return std::nullopt;
        if (fs::exists(status)) continue;
        fs::rename(path, target, ec);
        if (ec) return std::nullopt;
        return target;
    }
    return std::nullopt;
}

namespace {

// An flock held on an open descriptor: the kernel lets go when the descriptor closes, also when
// the process dies, so a game that was killed never blocks the next one.
class FlockLock final : public DirectoryLock {
  public:
    explicit FlockLock(int fd) : fd_(fd) {}
    ~FlockLock() override { ::close(fd_); }
    FlockLock(const FlockLock&) = delete;
    FlockLock& operator=(const FlockLock&) = delete;

  private:
    int fd_;
};

}  // namespace

Result<std::unique_ptr<DirectoryLock>> RealFileSystem::lockDirectory(const fs::path& dir) {
    const std::string file = (dir / kLockFileName).string();
    Descriptor lock{::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode)};
    if (lock.fd < 0) return systemError("open", file);
    if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return Status::error(kLockHeld);
        return systemError("lock", file);
    }
    auto held = std::make_unique<FlockLock>(lock.fd);
    lock.fd = -1;
    return std::unique_ptr<DirectoryLock>(std::move(held));
}

bool RealFileSystem::exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

void RealFileSystem::removeTemporaries(const fs::path& path) {
    const std::string prefix = temporaryPrefix(path);
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Never a directory: a save makes none.
        std::error_code typeError;
        if (it->symlink_status(typeError).type() == fs::file_type::directory) continue;
        ::unlink(it->path().c_str());
    }
}

void MemoryBoxStore::setIfNew(const std::string& key, const Value& value) {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.isAbsent()) entries_[key] = value;
}

Value MemoryBoxStore::get(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? Value() : it->second;
}

void MemoryBoxStore::set(const std::string& key, const Value& value) {
    entries_[key] = value;
}

void MemoryBoxStore::increment(const std::string& key, double amount) {
    entries_[key] = Value(get(key).number() + amount);
}

Status MemoryBoxStore::save() {
    ++saves_;
    return Status::ok();
}

}  // namespace tessary::platform
