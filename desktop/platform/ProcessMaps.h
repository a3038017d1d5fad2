#pragma once

#include <climits>
#include <cstdint>

// The process's memory map as the kernel lists it in /proc/self/maps, read
// with open/read/close only, so a signal handler may use it.
namespace ProcessMaps {

// The file mapped at an address and where that file's first mapping starts
// (its load base: offsets from it are what addr2line expects).
struct Module {
    std::uintptr_t base = 0;
    char path[PATH_MAX] = {};
};

// False when the address lies in no mapping of a file (anonymous memory, the
// heap, a thread's stack, or no mapping at all); `module` is then cleared.
bool findModule(std::uintptr_t address, Module& module);

// The text after the last '/' of a path.
const char* fileName(const char* path);

// Copies the whole map to a descriptor; false when it cannot be read or written.
bool copyTo(int fd);

} // namespace ProcessMaps
