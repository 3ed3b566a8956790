// The process's minor page faults so far, where the system counts them for a process.
#pragma once

#include <cstdint>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace pagefaults {

inline bool counted() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

inline uint64_t minor() {
#ifdef _WIN32
    return 0;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_minflt);
#endif
}

}  // namespace pagefaults
