// A counting operator new for the benchmarks: every form ends in the one counted here, which also
// tells, off Windows, whether the allocation came from the program itself or from a library.
#include "AllocationCount.h"

#include <cstdlib>
#include <cstring>
#include <new>

#ifndef _WIN32
#include <dlfcn.h>
#include <execinfo.h>
#endif

namespace {

uint64_t gMade = 0, gOutside = 0;

#ifndef _WIN32
// Where a code address lies: the program, the C++ or C library, or elsewhere.
enum class Place { Program, Runtime, Elsewhere };

Place placeOf(void* address) {
    static void* program = [] {
        Dl_info self{};
        dladdr(reinterpret_cast<void*>(&placeOf), &self);
        return self.dli_fbase;
    }();
    Dl_info info{};
    if (!dladdr(address, &info)) return Place::Elsewhere;
    if (info.dli_fbase == program) return Place::Program;
    const char* name = info.dli_fname ? info.dli_fname : "";
    static const char* const runtimes[] = {"libstdc++", "libc.so", "libgcc_s"};
    for (const char* runtime : runtimes)
        if (std::strstr(name, runtime)) return Place::Runtime;
    return Place::Elsewhere;
}

__attribute__((noinline)) bool fromOutsideProgram() {
    static bool inside = false;  // backtrace itself may allocate the first time
    if (inside) return false;
    inside = true;
    void* frames[16];
    const int n = backtrace(frames, 16);
    bool outside = false;
    // Frame 0 is here and frame 1 is counted(); the operator comes next.
    for (int i = 3; i < n; ++i) {
        const Place p = placeOf(frames[i]);
        if (p == Place::Runtime) continue;
        outside = p == Place::Elsewhere;
        break;
    }
    inside = false;
    return outside;
}
#endif

__attribute__((noinline)) void* counted(std::size_t size) {
    ++gMade;
#ifndef _WIN32
    if (fromOutsideProgram()) ++gOutside;
#endif
    if (void* p = std::malloc(size > 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace allocations {

uint64_t made() { return gMade; }
uint64_t madeOutsideProgram() { return gOutside; }

// A DLL links its own C++ library statically and allocates past this counter.
bool seesPlugin() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

}  // namespace allocations

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
