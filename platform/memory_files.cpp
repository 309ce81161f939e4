/*
 * Imitates a disk in memory, keeping what is visible apart from what would survive a power cut. A
 * node holds its current and its synced bytes, and names live in a visible and a durable map:
 * sync() settles bytes, syncDirectory() settles names, and cutPower() falls back to what was
 * settled. The primitives that change files pass through tick(), which counts them and can cut the
 * power at a chosen one. An atomic save runs the shared replace procedure on these primitives
 * through Steps, so a test can interrupt it at any counted step.
 */
#include "platform/memory_files.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace tessary::platform {

namespace fs = std::filesystem;

namespace {

// Works on the text alone: "a/./b" and "a/x/../b" both become "a/b". Links and the working
// directory play no part, so a relative and an absolute path remain different files.
fs::path key(const fs::path& path) {
    return path.lexically_normal();
}

// A bare name such as "save" belongs to ".", so syncing "." covers it.
fs::path directoryOf(const fs::path& normal) {
    return normal.has_parent_path() ? normal.parent_path() : fs::path(".");
}

Status powerIsOff(const std::string& path) {
    return Status::ioError(path + ": input/output error: the power is off");
}

// Six characters from a running number, as a temporary name's own part.
std::string sixCharacters(std::uint64_t n) {
    // Base 36, padded with zeros: 35 gives "00000z" and 36 gives "000010". Only the six lowest
    // digits are kept.
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out(6, '0');
    for (int i = 5; i >= 0 && n != 0; --i, n /= 36)
        out[static_cast<std::size_t>(i)] = kDigits[n % 36];
    return out;
}

}  // namespace

// Shares ownership of the set of locked directories, so a lock may outlive the file system that
// gave it. It cannot be copied, as the first copy destroyed would free the directory for both.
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

// The save's steps on the primitives, with the faults a test switches on.
class MemoryFileSystem::Steps final : public ReplaceSteps {
  public:
    explicit Steps(MemoryFileSystem& files) : files_(files) {}

    Result<std::string> createTemporary(const std::string& prefix) override {
        for (;;) {
            const std::string name = prefix + sixCharacters(files_.temporaries_++);
            if (!files_.powerOn()) return powerIsOff(name);
            // A taken name moves on to the next number. The counter belongs to the file system, so
            // it carries on from one save to the next.
            if (files_.entries_.count(key(name)) != 0) continue;
            node_ = files_.open(name, true, true);
            // The name was just found free, so a null node here can only mean that the power is
            // off or was cut by this very step.
            if (!node_) return powerIsOff(name);
            name_ = name;
            return name;
        }
    }
    Status write(const std::string& content) override {
        // Injected faults return before the primitive is called, so they change nothing and do not
        // count as operations.
        if (files_.faults.write) return Status::ioError(name_ + ": write failed: injected fault");
        return files_.write(*node_, 0, content.data(), content.size());
    }
    Status sync() override {
        if (files_.faults.fsync) return Status::ioError(name_ + ": fsync failed: injected fault");
        return files_.sync(*node_);
    }
    Status close() override {
        // Lets go of the node, which lives on under its name. write() and sync() use it unchecked,
        // so they must come before this.
        node_.reset();
        return Status::ok();
    }
    Status rename(const std::string& from, const fs::path& to) override {
        if (files_.faults.rename) return Status::ioError(from + ": rename failed: injected fault");
        return files_.rename(from, to);
    }
    Status syncDirectory(const fs::path& dir) override { return files_.syncDirectory(dir); }
    void remove(const std::string& name) override { files_.remove(name); }

  private:
    MemoryFileSystem& files_;
    std::shared_ptr<Node> node_;
    std::string name_;
};

bool MemoryFileSystem::tick() {
    if (powerOff_) return false;
    ++operations_;
    // The power goes before the counted operation takes effect, so that operation fails. After
    // cutPowerAfter(3) two more succeed and the third is lost.
    if (cutAt_ && operations_ >= *cutAt_) {
        cutPower();
        return false;
    }
    return true;
}

void MemoryFileSystem::cutPowerAfter(std::uint64_t operations) {
    // Counted from now, and 0 is taken as 1: the earliest cut is at the next operation.
    cutAt_ = operations_ + std::max<std::uint64_t>(operations, 1);
}

void MemoryFileSystem::cutPower() {
    cutAt_.reset();
    if (powerOff_) return;
    powerOff_ = true;
    // Names not settled by syncDirectory() vanish, and a file removed or renamed since then is
    // back under its old name.
    entries_ = durableEntries_;
    // Nodes are shared with whoever has them open, so those holders see the bytes roll back too.
    for (auto& [path, node] : entries_)
        node->data = node->synced;
}

void MemoryFileSystem::restorePower() {
    cutAt_.reset();
    powerOff_ = false;
}

std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::open(const fs::path& path, bool create,
                                                               bool exclusive) {
    if (powerOff_) return nullptr;
    const fs::path k = key(path);
    const auto it = entries_.find(k);
    // Opening an existing file changes nothing and is not counted; only creating one is. Null
    // stands for several cases: power off, a file that exists when exclusive, or one that is
    // missing and not to be created.
    if (it != entries_.end()) return exclusive ? nullptr : it->second;
    if (!create || !tick()) return nullptr;
    auto node = std::make_shared<Node>();
    entries_[k] = node;
    return node;
}

Status MemoryFileSystem::write(Node& node, std::uint64_t offset, const char* bytes,
                               std::size_t size) {
    if (!tick()) return powerIsOff("write");
    const auto end = static_cast<std::size_t>(offset) + size;
    // A write past the end fills the gap with zero bytes: 2 bytes at offset 5 of a 3-byte file
    // make it 7 long, with zeros at 3 and 4.
    if (node.data.size() < end) node.data.resize(end, '\0');
    std::copy(bytes, bytes + size, node.data.begin() + static_cast<std::ptrdiff_t>(offset));
    return Status::ok();
}

Status MemoryFileSystem::truncate(Node& node, std::uint64_t size) {
    if (!tick()) return powerIsOff("truncate");
    node.data.resize(static_cast<std::size_t>(size), '\0');
    return Status::ok();
}

Status MemoryFileSystem::sync(Node& node) {
    if (!tick()) return powerIsOff("fsync");
    node.synced = node.data;
    return Status::ok();
}

Status MemoryFileSystem::rename(const fs::path& from, const fs::path& to) {
    const auto it = entries_.find(key(from));
    // A cut in tick() replaces the map and leaves `it` invalid, so the function must return before
    // using it. Renaming a missing file still counts as an operation.
    if (!tick()) return powerIsOff(from.string());
    if (it == entries_.end())
        return Status::notFound(from.string() + ": rename failed: no such file");
    std::shared_ptr<Node> node = it->second;
    entries_.erase(it);
    // Takes the place of any file already at the target. Only the visible name changes; the
    // durable one waits for syncDirectory().
    entries_[key(to)] = std::move(node);
    return Status::ok();
}

Status MemoryFileSystem::remove(const fs::path& path) {
    const auto it = entries_.find(key(path));
    if (!tick()) return powerIsOff(path.string());
    if (it == entries_.end())
        return Status::notFound(path.string() + ": remove failed: no such file");
    entries_.erase(it);
    return Status::ok();
}

Status MemoryFileSystem::syncDirectory(const fs::path& dir) {
    if (!tick()) return powerIsOff(dir.string());
    const fs::path d = key(dir);
    // Dropping the directory's old names first is what makes removals durable. Only direct entries
    // are covered, so a rename between directories needs both synced, and the bytes still survive
    // only as far as sync() settled them.
    std::erase_if(durableEntries_,
                  [&d](const auto& entry) { return directoryOf(entry.first) == d; });
    for (const auto& [path, node] : entries_)
        if (directoryOf(path) == d) durableEntries_[path] = node;
    return Status::ok();
}

Result<std::string> MemoryFileSystem::readFile(const fs::path& path, std::size_t limit) {
    if (powerOff_) return powerIsOff(path.string());
    const auto it = entries_.find(key(path));
    if (it == entries_.end()) return Status::notFound(path.string() + ": cannot be opened");
    // Comes after the lookup, so a missing file is still reported as not found while the read
    // fault is on.
    if (faults.read) return Status::ioError(path.string() + ": cannot be opened");
    if (it->second->data.size() > limit) return tooLarge(path.string(), limit);
    return it->second->data;
}

Status MemoryFileSystem::writeFileAtomically(const fs::path& path, const std::string& content) {
    Steps steps(*this);
    return replaceAtomically(steps, key(path), content);
}

std::optional<fs::path> MemoryFileSystem::moveAside(const fs::path& path) {
    if (faults.moveAside || powerOff_) return std::nullopt;
    if (entries_.count(key(path)) == 0) return std::nullopt;
    // Tries numbered names until one is free, so an earlier damaged copy is not overwritten.
    for (int n = 1;; ++n) {
        const fs::path target = key(damagedName(path, n));
        if (entries_.count(target) != 0) continue;
        if (!rename(path, target)) return std::nullopt;
        return target;
    }
}

bool MemoryFileSystem::exists(const fs::path& path) {
    return !powerOff_ && entries_.count(key(path)) != 0;
}

// Its own saves leave nothing behind; a fixture (or a power cut) may have left a dead
// process's temporaries.
void MemoryFileSystem::removeTemporaries(const fs::path& path) {
    const std::string prefix = key(path).string() + ".tmp.";
    // Names are gathered first, since remove() erases from the map being walked.
    std::vector<fs::path> found;
    for (const auto& [name, node] : entries_) {
        const std::string text = name.string();
        // Needs exactly six characters after the prefix: for "save", "save.tmp.00000z" matches and
        // "save.tmp.1" does not.
        if (text.size() == prefix.size() + 6 && text.compare(0, prefix.size(), prefix) == 0)
            found.push_back(name);
    }
    for (const fs::path& name : found)
        remove(name);
}

Result<std::unique_ptr<DirectoryLock>> MemoryFileSystem::lockDirectory(const fs::path& dir) {
    const fs::path k = key(dir);
    // The insertion fails if the normalised path is already in the set, so another spelling of the
    // same directory is refused as well.
    if (!locked_->insert(k).second) return Status::busy(kLockHeld);
    return std::unique_ptr<DirectoryLock>(std::make_unique<Lock>(locked_, k));
}

// Places a file as if it had long been on the disk: bytes and name are durable at once and survive
// a cut. It is not counted, so it does not bring a planned cut nearer, and it works with the power
// off.
void MemoryFileSystem::put(const fs::path& path, std::string content) {
    auto node = std::make_shared<Node>();
    node->synced = content;
    node->data = std::move(content);
    entries_[key(path)] = node;
    durableEntries_[key(path)] = std::move(node);
}

// Copies the visible contents, including bytes and names that a power cut would undo.
std::map<fs::path, std::string> MemoryFileSystem::files() const {
    std::map<fs::path, std::string> out;
    for (const auto& [path, node] : entries_)
        out[path] = node->data;
    return out;
}

}  // namespace tessary::platform
