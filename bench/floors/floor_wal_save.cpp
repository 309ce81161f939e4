// The floor of a durable SQLite save: the 202 keys upserted in one transaction into a table of
// the box's shape, in WAL journal mode with synchronous FULL, the statement prepared once.
//
//   floor_wal_save [--without-rowid] DIR [SAVES]      (default 1000 saves)
//
// --without-rowid keeps the same columns in a WITHOUT ROWID table, whose rows live in the primary
// key's own b-tree: an upsert finds and rewrites one b-tree instead of the key's index and the
// table beside it.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "floor_save_common.h"

int main(int argc, char** argv) {
    const bool withoutRowid = argc > 1 && std::string(argv[1]) == "--without-rowid";
    if (withoutRowid) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: floor_wal_save [--without-rowid] DIR [SAVES]\n");
        return 2;
    }
    const std::string file =
        std::string(argv[1]) + (withoutRowid ? "/floor-without-rowid.sqlite" : "/floor.sqlite");
    const int saves = argc > 2 ? std::atoi(argv[2]) : 1000;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return 1;
    const auto exec = [db](const char* sql) {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL") ||
        !exec(withoutRowid ? "CREATE TABLE IF NOT EXISTS box(key TEXT PRIMARY KEY NOT NULL, kind "
                             "INTEGER NOT NULL, value) WITHOUT ROWID"
                           : "CREATE TABLE IF NOT EXISTS box(key TEXT PRIMARY KEY NOT NULL, kind "
                             "INTEGER NOT NULL, value)"))
        return 1;
    sqlite3_stmt* upsert = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO box(key, kind, value) VALUES(?1, ?2, ?3) ON "
                           "CONFLICT(key) DO UPDATE SET kind = ?2, value = ?3",
                           -1, &upsert, nullptr) != SQLITE_OK)
        return 1;
    const auto keys = floors::storeKeys();
    const bool ok = floors::timeSaves(saves, [&](int round) {
        if (!exec("BEGIN IMMEDIATE")) return false;
        for (const std::string& key : keys) {
            sqlite3_reset(upsert);
            sqlite3_bind_text(upsert, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(upsert, 2, 2);
            sqlite3_bind_double(upsert, 3, round);
            if (sqlite3_step(upsert) != SQLITE_DONE) {
                exec("ROLLBACK");
                return false;
            }
        }
        return exec("COMMIT");
    });
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    for (const char* suffix : {"", "-wal", "-shm"})
        ::unlink((file + suffix).c_str());
    return ok ? 0 : 1;
}
