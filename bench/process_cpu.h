#pragma once
// CPU seconds of the whole process (every thread, the software rasteriser's
// included), for benchmarks whose work runs mostly off the calling thread.
#include <sys/resource.h>

inline double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
