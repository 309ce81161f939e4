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
#include <new>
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
    if (ec)
        return Status::withCode(codeOfSystemError(ec.value()),
                                dir.string() + ": cannot be created: " + ec.message());
    if (!fs::is_directory(dir, ec)) return Status::invalid(dir.string() + ": is not a directory");
    return Status::ok();
}

Status tooLarge(const std::string& path, std::size_t limit) {
    return Status::invalid(path + ": is larger than " + std::to_string(limit) + " bytes");
}

Result<std::string> readBounded(std::istream& in, const std::string& name, std::size_t limit) {
    std::string content;
    try {
        // In steps, so that a stream with no end (a device, an endless pipe) stops at the limit.
        constexpr std::size_t kStep = 64 * 1024;
        std::string chunk(kStep, '\0');
        while (in) {
            in.read(chunk.data(), static_cast<std::streamsize>(kStep));
            const auto got = static_cast<std::size_t>(in.gcount());
            if (content.size() + got > limit) return tooLarge(name, limit);
            content.append(chunk.data(), got);
        }
    } catch (const std::bad_alloc&) {
        return Status::ioError(name + ": cannot be read: out of memory");
    }
    if (in.bad()) return Status::ioError(name + ": cannot be read");
    return content;
}

Result<std::string> RealFileSystem::readFile(const fs::path& path, std::size_t limit) {
    // A directory opens as a stream on Linux and then reads as nothing: not a file to read.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec)
        return Status::withCode(codeOfSystemError(ec.value()),
                                path.string() + ": cannot be opened: " + ec.message());
    if (!fs::is_regular_file(status)) return Status::invalid(path.string() + ": is not a file");
    // Refused before a byte is read; the bounded read below also stops a file that grows.
    if (const auto size = fs::file_size(path, ec); !ec && size > limit)
        return tooLarge(path.string(), limit);
    std::ifstream in(path, std::ios::binary);
    if (!in) return systemError("open", path.string());
    return readBounded(in, path.string(), limit);
}

std::string temporaryPrefix(const fs::path& path) {
    return path.filename().string() + ".tmp.";
}

Status replaceAtomically(ReplaceSteps& steps, const fs::path& path, const std::string& content) {
    Result<std::string> created =
        steps.createTemporary((path.parent_path() / temporaryPrefix(path)).string());
    if (!created) return created.error();
    const std::string& name = created.value();
    const auto failWith = [&](Status failed) {
        steps.close();
        steps.remove(name);
        return failed;
    };
    if (Status s = steps.write(content); !s) return failWith(s);
    if (Status s = steps.sync(); !s) return failWith(s);
    if (Status s = steps.close(); !s) return failWith(s);
    if (Status s = steps.rename(name, path); !s) return failWith(s);
    // The rename is durable only once the directory is: until then a crash may bring back the
    // old file, so a save that cannot make it so has failed.
    return steps.syncDirectory(path.parent_path().empty() ? fs::path(".") : path.parent_path());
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

class PosixReplaceSteps final : public ReplaceSteps {
  public:
    Result<std::string> createTemporary(const std::string& prefix) override {
        // A temporary name of its own for every save, created exclusively: two savers never
        // write into one file, and a link planted under a temporary name is never followed.
        name_ = prefix + "XXXXXX";
        out_.fd = ::mkostemp(name_.data(), O_CLOEXEC);
        if (out_.fd < 0) return systemError("create", name_);
        if (::fchmod(out_.fd, kFileMode) != 0) {
            Status failed = systemError("chmod", name_);
            close();
            remove(name_);
            return failed;
        }
        return name_;
    }
    Status write(const std::string& content) override {
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = ::write(out_.fd, content.data() + done, content.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return systemError("write", name_);
            }
            done += static_cast<std::size_t>(n);
        }
        return Status::ok();
    }
    Status sync() override {
        return ::fsync(out_.fd) == 0 ? Status::ok() : systemError("fsync", name_);
    }
    Status close() override {
        if (out_.fd < 0) return Status::ok();
        const int fd = out_.fd;
        out_.fd = -1;
        return ::close(fd) == 0 ? Status::ok() : systemError("close", name_);
    }
    Status rename(const std::string& from, const fs::path& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0 ? Status::ok() : systemError("rename", from);
    }
    Status syncDirectory(const fs::path& dir) override {
        Descriptor d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (d.fd < 0) return systemError("open", dir.string());
        if (::fsync(d.fd) != 0) return systemError("fsync", dir.string());
        return Status::ok();
    }
    void remove(const std::string& name) override { ::unlink(name.c_str()); }

  private:
    std::string name_;
    Descriptor out_;
};

}  // namespace

Status RealFileSystem::writeFileAtomically(const fs::path& path, const std::string& content) {
    PosixReplaceSteps steps;
    return replaceAtomically(steps, path, content);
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
    // Never through a link, and never blocking on a pipe put in its place.
    Descriptor lock{
        ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kFileMode)};
    if (lock.fd < 0) return systemError("open", file);
    struct stat info {};
    if (::fstat(lock.fd, &info) != 0) return systemError("stat", file);
    if (!S_ISREG(info.st_mode)) return Status::invalid(file + ": is not a regular file");
    if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return Status::busy(kLockHeld);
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

std::unique_ptr<BoxStore> MemoryBoxStores::open(const fs::path& /*documents*/,
                                                const std::string& /*boxName*/,
                                                FileSystem& /*files*/, Trace& /*trace*/) {
    return std::make_unique<MemoryBoxStore>();
}

}  // namespace tessary::platform
