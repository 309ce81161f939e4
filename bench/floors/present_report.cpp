// A library preloaded (LD_PRELOAD) into the game or a floor to see, from outside the program,
// when it presents frames and when its writes reach the disk, with no change to the program:
//
//   "present NS CPU_NS"   after every SDL_RenderPresent returns
//   "synced NS"           after every fsync or fdatasync returns
//
// on stderr, NS being CLOCK_MONOTONIC nanoseconds and CPU_NS the user and system time of every
// thread of the process so far (the renderer's rasterising threads included). Each line is one
// write(2), so it never interleaves with the program's own lines.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bench/process_time.h"

struct SDL_Renderer;

namespace {

using tessary::bench::monotonicNs;
using tessary::bench::processCpuNs;

void say(const char* text, int length) {
    if (length > 0) (void)!::write(2, text, static_cast<std::size_t>(length));
}

// The next definition of `name` after this library's, as a function of type F.
template <typename F>
F next(const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    F f = nullptr;
    static_assert(sizeof f == sizeof found);
    std::memcpy(&f, &found, sizeof f);
    return f;
}

// Reports a flush that has just returned `result`, and passes it on.
int synced(int result) {
    char line[48];
    say(line, std::snprintf(line, sizeof line, "synced %lld\n", monotonicNs()));
    return result;
}

}  // namespace

extern "C" {

void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static const Present real = next<Present>("SDL_RenderPresent");
    real(renderer);
    char line[64];
    say(line,
        std::snprintf(line, sizeof line, "present %lld %lld\n", monotonicNs(), processCpuNs()));
}

int fsync(int fd) {
    using Sync = int (*)(int);
    static const Sync real = next<Sync>("fsync");
    return synced(real(fd));
}

int fdatasync(int fd) {
    using Sync = int (*)(int);
    static const Sync real = next<Sync>("fdatasync");
    return synced(real(fd));
}
}
