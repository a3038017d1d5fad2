/*
 * Reads another process's kernel counters from /proc by pid: named kB lines of its status file,
 * and user plus kernel CPU time from its stat line, converted from clock ticks to seconds. Each
 * call opens and parses the file anew, so nothing is shared between calls.
 */
#include "ProcessUsage.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace bench {

long statusKb(pid_t pid, const std::string& name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // A prefix test at position 0. The colon stops a name from matching a longer name that
        // starts with it.
        if (line.rfind(name + ":", 0) == 0)
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    }
    return -1;
}

long residentKb(pid_t pid)
{
    return statusKb(pid, "VmRSS");
}

double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return -1;
    // The command name (field 2) is in parentheses and may hold blanks; the
    // fields after it are plain numbers: state is field 3, utime 14, stime 15.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Adding 2 skips the parenthesis and the blank after it, so the stream starts at field 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long userTicks = 0;
    long long systemTicks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14)
            userTicks = std::atoll(field.c_str());
        else if (number == 15)
            systemTicks = std::atoll(field.c_str());
    }
    // Ticks are turned into seconds with the kernel's ticks per second. For example, 180 user plus
    // 70 system ticks at 100 per second is 2.5 s.
    return static_cast<double>(userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace bench
