#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/storage.h"
#include "platform/trace.h"

namespace tessary::platform {

// The box in an SQLite database file. The file is checked whole when it opens, and its table
// must have exactly the shape this store creates. A file that is not a database, a damaged one
// or one of another shape is moved aside ("<file>.damaged", numbered when taken) with its
// journal, write-ahead log and log index, and the box starts empty; the reason is logged. Damage
// met by a later save is handled the same way, and the fresh box is then given every value the
// store holds, so that nothing of the run is lost. When no database can be opened at all, the
// box lives in memory for the run and saves fail. `vfs` names the SQLite file layer to go
// through (nullptr: the system's own).
std::unique_ptr<BoxStore> openSqliteBox(const std::filesystem::path& databaseFile,
                                        const std::string& boxName, FileSystem& files, Trace& trace,
                                        const char* vfs = nullptr);

// The desktop's and the browser's boxes: box NAME is the database "NAME.sqlite" in the
// documents directory.
std::unique_ptr<BoxStores> makeSqliteBoxStores();

}  // namespace tessary::platform
