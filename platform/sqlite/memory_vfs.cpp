// SQLite's files in a MemoryFileSystem, so that the box store meets the same power cuts as the
// file back-end. The layer behaves as SQLite's own Unix one does where durability is concerned:
// content is durable once the file is synced, and the directory is synced after a journal or
// log is first synced and, when SQLite asks, after one is deleted. Locks and the log's shared
// index are kept per file name for the connections of this process.

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/sqlite/memory_vfs.h"

namespace tessary::platform {

namespace fs = std::filesystem;

namespace {

// The file locks of one file name: how many connections read, and who writes.
struct FileLocks {
    // A connection that goes on to write keeps its own count here, so a value of 1 under a writer
    // means that no other reader is left.
    int shared = 0;
    // Holders are known by the address of their OpenFile, which is compared and never followed.
    const void* reserved = nullptr;
    const void* pending = nullptr;
    const void* exclusive = nullptr;
};

// The log's shared index of one database: memory regions and its eight lock slots.
struct SharedIndex {
    // Each region is its own allocation: the vector may move its pointers when it grows, but the
    // addresses already handed to SQLite stay valid.
    std::vector<std::unique_ptr<char[]>> regions;
    // Counts the open files attached to the index, not the regions; the last one to leave removes
    // it from the layer's map.
    int references = 0;
    std::array<int, SQLITE_SHM_NLOCK> shared{};
    std::array<const void*, SQLITE_SHM_NLOCK> exclusive{};
};

struct Layer;

// What SQLite holds as an open file: the sqlite3_file header first, then this layer's state,
// built in SQLite's own storage by xOpen and destroyed by xClose.
struct OpenFile {
    sqlite3_file base;
    Layer* layer = nullptr;
    fs::path path;
    std::shared_ptr<MemoryFileSystem::Node> node;
    // The level this file holds now. After a refused try for exclusive it stays at pending, so
    // that the next try goes on from there.
    int lock = SQLITE_LOCK_NONE;
    // Set while the name of a new journal or log may not be durable yet; the first complete sync
    // clears it.
    bool syncDirectoryOnSync = false;
    bool deleteOnClose = false;
    // Null until the first xShmMap, and again after xShmUnmap.
    std::shared_ptr<SharedIndex> index;
    // This connection's own part of the index's slot counts, so that it gives back exactly what it
    // took.
    std::array<bool, SQLITE_SHM_NLOCK> sharedSlots{};
    std::array<bool, SQLITE_SHM_NLOCK> exclusiveSlots{};
};

struct Layer {
    MemoryFileSystem& files;
    std::string name;
    sqlite3_vfs vfs{};
    std::map<fs::path, FileLocks> locks;
    std::map<fs::path, std::shared_ptr<SharedIndex>> indexes;
    int anonymous = 0;
};

OpenFile& of(sqlite3_file* file) {
    // The cast holds because `base` is the first member, which puts both objects at one address.
    return *reinterpret_cast<OpenFile*>(file);
}
Layer& layerOf(sqlite3_vfs* vfs) {
    return *static_cast<Layer*>(vfs->pAppData);
}
sqlite3_vfs& system() {
    // This layer registers without becoming the default, so the default found here is another
    // layer and the forwarding calls below do not come back to themselves.
    return *sqlite3_vfs_find(nullptr);
}
fs::path directoryOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

int xClose(sqlite3_file* file) {
    OpenFile& f = of(file);
    // A nameless temporary file has an empty path and nothing to remove; its content goes with the
    // last reference to its node.
    if (f.deleteOnClose && !f.path.empty()) f.layer->files.remove(f.path);
    f.~OpenFile();
    return SQLITE_OK;
}

int xRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    OpenFile& f = of(file);
    if (!f.layer->files.powerOn()) return SQLITE_IOERR_READ;
    const std::string& data = f.node->data;
    const auto start = static_cast<std::size_t>(offset);
    const std::size_t want = static_cast<std::size_t>(amount);
    const std::size_t got = start < data.size() ? std::min(want, data.size() - start) : 0;
    if (got > 0) std::memcpy(out, data.data() + start, got);
    if (got == want) return SQLITE_OK;
    // SQLite requires the missing part of a short read to be zeroed. Reading 16 bytes at offset 96
    // of a 100-byte file copies 4, clears 12 and reports a short read.
    std::memset(static_cast<char*>(out) + got, 0, want - got);
    return SQLITE_IOERR_SHORT_READ;
}

int xWrite(sqlite3_file* file, const void* bytes, int amount, sqlite3_int64 offset) {
    OpenFile& f = of(file);
    return f.layer->files.write(*f.node, static_cast<std::uint64_t>(offset),
                                static_cast<const char*>(bytes), static_cast<std::size_t>(amount))
               ? SQLITE_OK
               : SQLITE_IOERR_WRITE;
}

int xTruncate(sqlite3_file* file, sqlite3_int64 size) {
    OpenFile& f = of(file);
    return f.layer->files.truncate(*f.node, static_cast<std::uint64_t>(size))
               ? SQLITE_OK
               : SQLITE_IOERR_TRUNCATE;
}

int xSync(sqlite3_file* file, int) {
    OpenFile& f = of(file);
    if (!f.layer->files.sync(*f.node)) return SQLITE_IOERR_FSYNC;
    // The content is synced before the directory, and the flag is cleared only when both succeed,
    // so that a failed directory sync is tried again at the next call.
    if (f.syncDirectoryOnSync) {
        if (!f.layer->files.syncDirectory(directoryOf(f.path))) return SQLITE_IOERR_DIR_FSYNC;
        f.syncDirectoryOnSync = false;
    }
    return SQLITE_OK;
}

int xFileSize(sqlite3_file* file, sqlite3_int64* size) {
    OpenFile& f = of(file);
    if (!f.layer->files.powerOn()) return SQLITE_IOERR_FSTAT;
    *size = static_cast<sqlite3_int64>(f.node->data.size());
    return SQLITE_OK;
}

int xLock(sqlite3_file* file, int level) {
    OpenFile& f = of(file);
    // Asking for a level already held changes nothing; without this a second shared request would
    // count one reader twice.
    if (f.lock >= level) return SQLITE_OK;
    if (!f.layer->files.powerOn()) return SQLITE_IOERR_LOCK;
    FileLocks& locks = f.layer->locks[f.path];
    const void* me = &f;
    if (level == SQLITE_LOCK_SHARED) {
        // A pending writer turns new readers away as an exclusive one does, or a steady flow of
        // readers could keep it waiting for ever.
        if ((locks.pending != nullptr && locks.pending != me) ||
            (locks.exclusive != nullptr && locks.exclusive != me))
            return SQLITE_BUSY;
        ++locks.shared;
        f.lock = SQLITE_LOCK_SHARED;
        return SQLITE_OK;
    }
    if (level == SQLITE_LOCK_RESERVED) {
        if (locks.reserved != nullptr && locks.reserved != me) return SQLITE_BUSY;
        locks.reserved = me;
        f.lock = SQLITE_LOCK_RESERVED;
        return SQLITE_OK;
    }
    // Exclusive, by way of pending: no new reader comes in while the others leave.
    if (locks.pending != nullptr && locks.pending != me) return SQLITE_BUSY;
    locks.pending = me;
    f.lock = SQLITE_LOCK_PENDING;
    // The caller's own shared lock is one of the count. With two readers the writer gets busy but
    // keeps pending; once the other reader leaves, the count is 1 and the same request succeeds.
    if (locks.shared > 1) return SQLITE_BUSY;
    locks.exclusive = me;
    f.lock = SQLITE_LOCK_EXCLUSIVE;
    return SQLITE_OK;
}

int xUnlock(sqlite3_file* file, int level) {
    OpenFile& f = of(file);
    if (f.lock <= level) return SQLITE_OK;
    FileLocks& locks = f.layer->locks[f.path];
    const void* me = &f;
    if (locks.exclusive == me) locks.exclusive = nullptr;
    if (locks.pending == me) locks.pending = nullptr;
    // Exclusive and pending go on any step down, while reserved goes only below its own level.
    // From exclusive to shared, the connection stays counted as a reader.
    if (level < SQLITE_LOCK_RESERVED && locks.reserved == me) locks.reserved = nullptr;
    if (level == SQLITE_LOCK_NONE && f.lock >= SQLITE_LOCK_SHARED) --locks.shared;
    f.lock = level;
    return SQLITE_OK;
}

int xCheckReservedLock(sqlite3_file* file, int* out) {
    OpenFile& f = of(file);
    // The caller's own locks count too. SQLite asks this to tell a journal in use by a live writer
    // from one left behind by a crash.
    const FileLocks& locks = f.layer->locks[f.path];
    *out = locks.reserved != nullptr || locks.pending != nullptr || locks.exclusive != nullptr;
    return SQLITE_OK;
}

int xFileControl(sqlite3_file*, int, void*) {
    // Tells SQLite that the request is not handled here, so that it falls back on its own
    // behaviour.
    return SQLITE_NOTFOUND;
}

int xSectorSize(sqlite3_file*) {
    return 4096;
}

// As the Unix layer by default: writing one part of a sector never damages the rest.
int xDeviceCharacteristics(sqlite3_file*) {
    return SQLITE_IOCAP_POWERSAFE_OVERWRITE;
}

int xShmMap(sqlite3_file* file, int region, int regionSize, int extend, void volatile** out) {
    OpenFile& f = of(file);
    if (!f.layer->files.powerOn()) return SQLITE_IOERR_SHMMAP;
    // Only the first mapping of an open file attaches it to the index and counts it; later calls
    // find it attached.
    if (!f.index) {
        auto& index = f.layer->indexes[f.path];
        if (!index) index = std::make_shared<SharedIndex>();
        f.index = index;
        ++f.index->references;
    }
    auto& regions = f.index->regions;
    const auto wanted = static_cast<std::size_t>(region);
    if (regions.size() <= wanted) {
        // Without leave to extend, a region that does not exist is no error: the null pointer
        // tells SQLite that there is none yet.
        if (extend == 0) {
            *out = nullptr;
            return SQLITE_OK;
        }
        while (regions.size() <= wanted) {
            // The closing parentheses zero the memory, as SQLite expects of a new region. With one
            // region present, asking for region 2 makes regions 1 and 2.
            auto memory = std::unique_ptr<char[]>(
                new (std::nothrow) char[static_cast<std::size_t>(regionSize)]());
            if (!memory) return SQLITE_NOMEM;
            regions.push_back(std::move(memory));
        }
    }
    *out = regions[wanted].get();
    return SQLITE_OK;
}

int xShmLock(sqlite3_file* file, int offset, int n, int flags) {
    OpenFile& f = of(file);
    if (!f.index) return SQLITE_IOERR_SHMLOCK;
    SharedIndex& index = *f.index;
    const void* me = &f;
    const auto first = static_cast<std::size_t>(offset);
    // The range is half open: offset 3 with n 5 covers slots 3 to 7.
    const auto last = first + static_cast<std::size_t>(n);
    if ((flags & SQLITE_SHM_UNLOCK) != 0) {
        // Releases whatever this connection holds in the range, of either kind, and leaves slots
        // it does not hold alone.
        for (std::size_t i = first; i < last; ++i) {
            if (f.exclusiveSlots[i]) index.exclusive[i] = nullptr;
            if (f.sharedSlots[i]) --index.shared[i];
            f.exclusiveSlots[i] = f.sharedSlots[i] = false;
        }
        return SQLITE_OK;
    }
    if ((flags & SQLITE_SHM_SHARED) != 0) {
        // All slots are checked before one is taken, here and for exclusive below, so that a
        // refusal leaves no partial lock behind.
        for (std::size_t i = first; i < last; ++i)
            if (index.exclusive[i] != nullptr && index.exclusive[i] != me) return SQLITE_BUSY;
        for (std::size_t i = first; i < last; ++i)
            if (!f.sharedSlots[i]) {
                f.sharedSlots[i] = true;
                ++index.shared[i];
            }
        return SQLITE_OK;
    }
    for (std::size_t i = first; i < last; ++i) {
        // Its own shared hold does not stand in a connection's way: a count of 2 that includes it
        // leaves 1 other, which is busy; a count of 1 leaves none.
        const int others = index.shared[i] - (f.sharedSlots[i] ? 1 : 0);
        if ((index.exclusive[i] != nullptr && index.exclusive[i] != me) || others > 0)
            return SQLITE_BUSY;
    }
    for (std::size_t i = first; i < last; ++i) {
        index.exclusive[i] = me;
        f.exclusiveSlots[i] = true;
    }
    return SQLITE_OK;
}

void xShmBarrier(sqlite3_file*) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

int xShmUnmap(sqlite3_file* file, int) {
    OpenFile& f = of(file);
    if (!f.index) return SQLITE_OK;
    // Every slot goes back before the index is let go, or the other connections would find them
    // held by a file that has left.
    xShmLock(file, 0, SQLITE_SHM_NLOCK, SQLITE_SHM_UNLOCK | SQLITE_SHM_SHARED);
    // The index is rebuilt from the log by the next connection, as after a crash.
    if (--f.index->references == 0) f.layer->indexes.erase(f.path);
    f.index.reset();
    return SQLITE_OK;
}

// Version 2 includes the shared-memory methods that the write-ahead log needs. The two null
// entries belong to version 3, memory-mapped reading, which SQLite does not call at this version.
const sqlite3_io_methods kMethods = {
    2,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    nullptr,
    nullptr,
};

int xOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    Layer& layer = layerOf(vfs);
    // SQLite calls xClose after a failed open unless pMethods is null, so the table is set only at
    // the end, when the object is complete.
    file->pMethods = nullptr;
    auto* f = new (file) OpenFile{};
    f->layer = &layer;
    if (name != nullptr) {
        // Normalised because locks and indexes are kept by path: "a/./box" and "a/box" must meet
        // at one entry.
        f->path = fs::path(name).lexically_normal();
        f->node = layer.files.open(f->path, (flags & SQLITE_OPEN_CREATE) != 0,
                                   (flags & SQLITE_OPEN_EXCLUSIVE) != 0);
    } else if (layer.files.powerOn()) {
        // A temporary file of SQLite's own, known to nobody else.
        f->node = std::make_shared<MemoryFileSystem::Node>();
    }
    if (!f->node) {
        f->~OpenFile();
        return SQLITE_CANTOPEN;
    }
    f->deleteOnClose = (flags & SQLITE_OPEN_DELETEONCLOSE) != 0;
    // The main database is not among these kinds, so syncing it never syncs the directory.
    f->syncDirectoryOnSync =
        (flags & SQLITE_OPEN_CREATE) != 0 &&
        (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL)) != 0;
    if (outFlags != nullptr) *outFlags = flags;
    file->pMethods = &kMethods;
    return SQLITE_OK;
}

int xDelete(sqlite3_vfs* vfs, const char* name, int syncDirectory) {
    Layer& layer = layerOf(vfs);
    const fs::path path = fs::path(name).lexically_normal();
    // Asked first, so that a file system without power reports a failed delete and not a missing
    // file.
    if (!layer.files.powerOn()) return SQLITE_IOERR_DELETE;
    if (!layer.files.exists(path)) return SQLITE_IOERR_DELETE_NOENT;
    if (!layer.files.remove(path)) return SQLITE_IOERR_DELETE;
    if (syncDirectory != 0 && !layer.files.syncDirectory(directoryOf(path)))
        return SQLITE_IOERR_DIR_FSYNC;
    return SQLITE_OK;
}

// As the Unix layer: a file of no bytes does not count as there.
int xAccess(sqlite3_vfs* vfs, const char* name, int, int* out) {
    // The kind of access asked about is ignored: existence, reading and writing get one answer.
    Layer& layer = layerOf(vfs);
    const auto node = layer.files.open(fs::path(name), false);
    *out = node && !node->data.empty();
    return SQLITE_OK;
}

int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    // The name is passed on as given, with no working directory put before it; xOpen and xDelete
    // normalise it themselves.
    sqlite3_snprintf(size, out, "%s", name);
    return SQLITE_OK;
}

void* xDlOpen(sqlite3_vfs*, const char* name) {
    // This call and the forwarding ones below hand over the system layer's own sqlite3_vfs,
    // because its functions may look for their data in it.
    return system().xDlOpen(&system(), name);
}
void xDlError(sqlite3_vfs*, int size, char* out) {
    system().xDlError(&system(), size, out);
}
void (*xDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return system().xDlSym(&system(), handle, symbol);
}
void xDlClose(sqlite3_vfs*, void* handle) {
    system().xDlClose(&system(), handle);
}
int xRandomness(sqlite3_vfs*, int size, char* out) {
    return system().xRandomness(&system(), size, out);
}
int xSleep(sqlite3_vfs*, int microseconds) {
    return system().xSleep(&system(), microseconds);
}
int xCurrentTime(sqlite3_vfs*, double* out) {
    return system().xCurrentTime(&system(), out);
}
int xGetLastError(sqlite3_vfs*, int, char*) {
    return 0;
}
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return system().xCurrentTimeInt64(&system(), out);
}

class Registered final : public SqliteMemoryFiles {
  public:
    explicit Registered(MemoryFileSystem& files) : layer_{files, nextName(), {}, {}, {}, 0} {
        sqlite3_vfs& v = layer_.vfs;
        v.iVersion = 2;
        // SQLite allocates this many bytes for each file, and xOpen builds an OpenFile in them, so
        // it must be the full size.
        v.szOsFile = static_cast<int>(sizeof(OpenFile));
        v.mxPathname = 1024;
        // The name and pAppData point into this object, which therefore must stay where it is;
        // copying is deleted below.
        v.zName = layer_.name.c_str();
        v.pAppData = &layer_;
        v.xOpen = xOpen;
        v.xDelete = xDelete;
        v.xAccess = xAccess;
        v.xFullPathname = xFullPathname;
        v.xDlOpen = xDlOpen;
        v.xDlError = xDlError;
        v.xDlSym = xDlSym;
        v.xDlClose = xDlClose;
        v.xRandomness = xRandomness;
        v.xSleep = xSleep;
        v.xCurrentTime = xCurrentTime;
        v.xGetLastError = xGetLastError;
        v.xCurrentTimeInt64 = xCurrentTimeInt64;
        // The zero keeps the system's layer as the default: only connections that ask for this
        // name come here.
        sqlite3_vfs_register(&v, 0);
    }
    // Open files keep a plain pointer to layer_, so connections through this layer must be closed
    // before it is destroyed.
    ~Registered() override { sqlite3_vfs_unregister(&layer_.vfs); }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;

    const char* name() const override { return layer_.name.c_str(); }

  private:
    static std::string nextName() {
        // SQLite finds layers by name, so each gets a number of its own, starting with
        // "tessary-memory-1"; the atomic counter keeps them distinct across threads.
        static std::atomic<int> next{0};
        return "tessary-memory-" + std::to_string(++next);
    }
    Layer layer_;
};

}  // namespace

std::unique_ptr<SqliteMemoryFiles> registerSqliteMemoryFiles(MemoryFileSystem& files) {
    // Harmless when SQLite is already initialised. The result keeps a reference to `files`, which
    // must outlive it.
    sqlite3_initialize();
    return std::make_unique<Registered>(files);
}

}  // namespace tessary::platform
