#pragma once

#include <memory>

#include "platform/memory_files.h"

namespace tessary::platform {

// An SQLite file layer over a MemoryFileSystem: the box's database, journal and write-ahead log
// live there, with its power cuts, and the log's shared index in memory. Registered with SQLite
// while this lives; pass `name()` to openSqliteBox.
class SqliteMemoryFiles {
  public:
    virtual ~SqliteMemoryFiles() = default;
    virtual const char* name() const = 0;
};
std::unique_ptr<SqliteMemoryFiles> registerSqliteMemoryFiles(MemoryFileSystem& files);

}  // namespace tessary::platform
