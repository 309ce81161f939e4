// The floor of a durable whole-file save: the 202 keys as JSON, written to a new temporary file,
// flushed to disk, renamed over the old file, and the directory flushed.
//
//   floor_json_save DIR [SAVES]      (default 1000 saves)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "floor_save_common.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: floor_json_save DIR [SAVES]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int saves = argc > 2 ? std::atoi(argv[2]) : 1000;
    const std::string file = dir + "/floor.json";
    const std::string temporary = file + ".tmp";
    const auto keys = floors::storeKeys();
    const bool ok = floors::timeSaves(saves, [&](int round) {
        std::string json = "{";
        for (const std::string& key : keys) {
            if (json.size() > 1) json += ',';
            json += '"' + key + "\":" + std::to_string(round);
        }
        json += '}';
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        bool written = ::write(fd, json.data(), json.size()) == static_cast<ssize_t>(json.size());
        written = ::fsync(fd) == 0 && written;
        written = ::close(fd) == 0 && written;
        if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) return false;
        const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) return false;
        const bool synced = ::fsync(dirFd) == 0;
        ::close(dirFd);
        return synced;
    });
    ::unlink(file.c_str());
    return ok ? 0 : 1;
}
