#pragma once

#include <string>

#include <sys/types.h>

namespace bench {

// What the kernel counts for another process, read from /proc.

// One "Name:   1234 kB" line of /proc/<pid>/status, or -1 (no such line, or
// the process is gone).
long statusKb(pid_t pid, const std::string& name);

// Resident memory (VmRSS), or -1 when the process is gone.
long residentKb(pid_t pid);

// CPU time used so far in user and kernel mode, or -1 when the process is gone.
double cpuSeconds(pid_t pid);

} // namespace bench
