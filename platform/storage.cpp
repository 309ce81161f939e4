#include "platform/storage.h"

#include <fcntl.h>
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

// Closes a POSIX descriptor on every path out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

std::string errnoText() {
    return std::strerror(errno);
}

}  // namespace

Status RealFileSystem::writeFileAtomically(const fs::path& path, const std::string& content) {
    const fs::path temporary = path.string() + ".tmp";
    {
        Descriptor out{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
        if (out.fd < 0)
            return Status::error(temporary.string() + ": cannot be written: " + errnoText());
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = ::write(out.fd, content.data() + done, content.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                const Status failed =
                    Status::error(temporary.string() + ": write failed: " + errnoText());
                ::unlink(temporary.c_str());
                return failed;
            }
            done += static_cast<std::size_t>(n);
        }
        if (::fsync(out.fd) != 0) {
            const Status failed =
                Status::error(temporary.string() + ": fsync failed: " + errnoText());
            ::unlink(temporary.c_str());
            return failed;
        }
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const Status failed = Status::error(path.string() + ": rename failed: " + errnoText());
        ::unlink(temporary.c_str());
        return failed;
    }
    // Make the rename itself durable.
    Descriptor dir{::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
    return Status::ok();
}

std::optional<fs::path> RealFileSystem::moveAside(const fs::path& path) {
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        fs::path target = path.string() + ".damaged";
        if (n > 1) target += "." + std::to_string(n);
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

bool RealFileSystem::exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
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
