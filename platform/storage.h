#pragma once

#include <cstddef>
#include <filesystem>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/result.h"
#include "platform/status.h"
#include "platform/value.h"

namespace tessary::platform {

class Trace;

// The documents directory: `override` when given, else $XDG_DATA_HOME/tessary, else
// ~/.local/share/tessary. Only the path: `ensureDirectory` creates it.
std::filesystem::path documentsDirectory(const std::optional<std::filesystem::path>& override);
// Creates `dir` (and its parents) when missing; an error says why it cannot be.
Status ensureDirectory(const std::filesystem::path& dir);

// Held while a process owns a directory; letting go of the object releases it.
class DirectoryLock {
  public:
    virtual ~DirectoryLock() = default;
};

// The file inside a locked directory that carries the lock.
inline constexpr const char* kLockFileName = "tessary.lock";
// The message of `lockDirectory`'s Busy error, when another process holds the lock.
inline constexpr const char* kLockHeld = "held by another process";

// The n-th name a damaged file is moved to: "<path>.damaged", then "<path>.damaged.2", ...
std::filesystem::path damagedName(const std::filesystem::path& path, int n);

// Whole-file reads hold the file in memory: each kind of file has a size it never needs to pass,
// so that a huge or endless file is refused with a message instead of exhausting memory.
inline constexpr std::size_t kMiB = 1024 * 1024;
inline constexpr std::size_t kMaxSaveBytes = 4 * kMiB;            // the JSON save (a few KB)
inline constexpr std::size_t kMaxContentBytes = 1 * kMiB;         // a level or theme file
inline constexpr std::size_t kMaxFontDescriptorBytes = 4 * kMiB;  // a bitmap font's descriptor
inline constexpr std::size_t kMaxScriptBytes = 16 * kMiB;         // a runner script

// The message of a read refused for its size: "PATH: is larger than N bytes".
Status tooLarge(const std::string& path, std::size_t limit);

// Reads a whole stream of bytes (a file, a pipe, a device) up to `limit` bytes; longer content
// is refused without being held, and a failure to allocate is an error, not an exception.
Result<std::string> readBounded(std::istream& in, const std::string& name, std::size_t limit);

// The steps of replacing a file whole (see FileSystem::writeFileAtomically), so that the real
// disk and the one in memory run the very same sequence and a test of one holds for both.
class ReplaceSteps {
  public:
    virtual ~ReplaceSteps() = default;
    // Creates a new, empty file of its own whose name starts with `prefix` (never one that
    // exists, never through a link) and keeps it open; returns its name.
    virtual Result<std::string> createTemporary(const std::string& prefix) = 0;
    virtual Status write(const std::string& content) = 0;
    // Makes the open file's content durable.
    virtual Status sync() = 0;
    virtual Status close() = 0;
    virtual Status rename(const std::string& from, const std::filesystem::path& to) = 0;
    // Makes the directory's entries (a rename into it) durable.
    virtual Status syncDirectory(const std::filesystem::path& dir) = 0;
    virtual void remove(const std::string& name) = 0;
};

// Writes a temporary file beside `path`, makes it durable, renames it over `path` and makes the
// directory durable. On failure the temporary file is gone and `path` is as it was.
Status replaceAtomically(ReplaceSteps& steps, const std::filesystem::path& path,
                         const std::string& content);

// Every save's temporary file is named this, then six characters of its own.
std::string temporaryPrefix(const std::filesystem::path& path);

// Whole-file access for the game's own files, so that tests can fail a read or a write.
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // The whole content, or why there is none: NotFound when nothing is at `path` (a first
    // run), Invalid for what is not a file or is larger than `limit` bytes, IoError when it is
    // there and cannot be read (permissions, the disk, memory).
    virtual Result<std::string> readFile(const std::filesystem::path& path, std::size_t limit) = 0;
    // Writes a temporary file of its own beside `path`, flushes it to disk, renames it over
    // `path` and flushes the directory: afterwards the file holds either the old or the new
    // content, whole, and success means the new content survives a crash.
    virtual Status writeFileAtomically(const std::filesystem::path& path,
                                       const std::string& content) = 0;
    // Renames `path` to "<path>.damaged" (or ".damaged.2", ".3", ... when taken); returns the
    // new name.
    virtual std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path) = 0;
    virtual bool exists(const std::filesystem::path& path) = 0;
    // Removes the temporary files that saves of `path` left behind when their process died
    // mid-way (a link under such a name goes, not what it points at). Only for the holder of
    // the directory's lock, while none of its own saves is under way.
    virtual void removeTemporaries(const std::filesystem::path& path) = 0;
    // Takes the exclusive lock of `dir` for as long as the returned object lives. Fails at once
    // with Busy (and the message kLockHeld) while another process holds it; the lock of a
    // process that died is free again. Any other failure (the lock file is a folder, a link, a
    // pipe, cannot be written) is an error of another kind naming the file.
    virtual Result<std::unique_ptr<DirectoryLock>> lockDirectory(
        const std::filesystem::path& dir) = 0;
};

class RealFileSystem final : public FileSystem {
  public:
    Result<std::string> readFile(const std::filesystem::path& path, std::size_t limit) override;
    Status writeFileAtomically(const std::filesystem::path& path,
                               const std::string& content) override;
    std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path) override;
    bool exists(const std::filesystem::path& path) override;
    void removeTemporaries(const std::filesystem::path& path) override;
    Result<std::unique_ptr<DirectoryLock>> lockDirectory(const std::filesystem::path& dir) override;
};

// A named key-value box that survives between runs once saved. Changes stay in memory until
// `save`, which writes every changed key in one transaction.
class BoxStore {
  public:
    virtual ~BoxStore() = default;
    // Stores only where the key holds nothing.
    virtual void setIfNew(const std::string& key, const Value& value) = 0;
    virtual Value get(const std::string& key) const = 0;
    virtual void set(const std::string& key, const Value& value) = 0;
    // Stored number (0 when absent) plus amount.
    virtual void increment(const std::string& key, double amount) = 0;
    virtual Status save() = 0;
};

// A box kept in memory only (tests, and the fallback when no database can be opened).
class MemoryBoxStore : public BoxStore {
  public:
    void setIfNew(const std::string& key, const Value& value) override;
    Value get(const std::string& key) const override;
    void set(const std::string& key, const Value& value) override;
    void increment(const std::string& key, double amount) override;
    Status save() override;
    const std::map<std::string, Value>& entries() const { return entries_; }
    int saves() const { return saves_; }

  protected:
    std::map<std::string, Value> entries_;
    int saves_ = 0;
};

// Where the device keeps the game's boxes: each back-end supplies the technology (a database on
// the desktop and in the browser, memory in tests), so that the game never names it.
class BoxStores {
  public:
    virtual ~BoxStores() = default;
    // The box `boxName` kept in `documents`, read whole. Never null: a box that cannot be kept
    // on disk lives in memory for the run, its saves fail, and the trace says why.
    virtual std::unique_ptr<BoxStore> open(const std::filesystem::path& documents,
                                           const std::string& boxName, FileSystem& files,
                                           Trace& trace) = 0;
};

// Boxes in memory only, one fresh box per `open` (tests, and back-ends with nothing to keep).
class MemoryBoxStores final : public BoxStores {
  public:
    std::unique_ptr<BoxStore> open(const std::filesystem::path& documents,
                                   const std::string& boxName, FileSystem& files,
                                   Trace& trace) override;
};

}  // namespace tessary::platform
