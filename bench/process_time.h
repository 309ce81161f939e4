// The clocks the benchmarks and their floors read: wall time, and the CPU time of the whole
// process, which a renderer rasterising on threads of its own makes far larger than the main
// thread's. Header-only, with no library behind it, so that the floors and the preloaded
// reporting library can use it too.

#pragma once

#include <sys/resource.h>

#include <ctime>

namespace tessary::bench {

// CLOCK_MONOTONIC, in nanoseconds.
inline long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// User and system time of every thread of the process so far, in nanoseconds.
inline long long processCpuNs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval& t) {
        return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_usec * 1000LL;
    };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// The same in milliseconds.
inline double processCpuMs() {
    return static_cast<double>(processCpuNs()) / 1e6;
}

}  // namespace tessary::bench
