#include "CallRun.h"

#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>

namespace callbench {

namespace {

// Memory is read after this long without calls: longer than pjsip keeps a
// finished call's transactions (Timer K, 5 s, for its BYE; Timer D, 32 s, only
// after a failed INVITE) and than the account's keep-alive interval (25 s).
// The last call's dialog is freed only on the stack's next activity, which,
// with no call following, is that keep-alive.
const auto kQuietBeforeReading = std::chrono::seconds(33);

// Anonymous resident memory (heap, malloc's arenas, thread stacks). Library
// code paged in from its file counts in the resident set too, once, whenever
// a rarely taken path first runs; it is no memory a call holds.
long long anonymousResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stoll(line.substr(8)) * 1024; // "RssAnon:   1234 kB"
    }
    return 0;
}

} // namespace

MemoryReading readMemory()
{
    malloc_trim(0);
    const struct mallinfo2 heap = mallinfo2();
    MemoryReading reading;
    reading.heapInUse = static_cast<long long>(heap.uordblks + heap.hblkhd);
    reading.residentAfterTrim = anonymousResidentBytes();
    return reading;
}

bool runCalls(CallSide& side, const RunOptions& options, RunResult& result)
{
    result.setupMs.clear();
    result.setupMs.reserve(static_cast<size_t>(options.calls - options.warmUpCalls));
    const auto pause = std::chrono::milliseconds(options.pauseMs);
    for (int n = 1; n <= options.calls; ++n) {
        const double ms = side.placeCall();
        if (ms < 0) {
            std::fprintf(stderr, "call %d did not complete\n", n);
            return false;
        }
        side.idle(pause);
        if (n > options.warmUpCalls)
            result.setupMs.push_back(ms);
        if (n == options.warmUpCalls || n == options.calls) {
            side.idle(kQuietBeforeReading);
            (n == options.warmUpCalls ? result.afterWarmUp : result.atEnd) = readMemory();
        }
    }
    return true;
}

bool writeResult(const RunResult& result, const std::string& path)
{
    std::ofstream out(path);
    out << "stack " << result.stack << "\n";
    out << "heap " << result.afterWarmUp.heapInUse << " " << result.atEnd.heapInUse << "\n";
    out << "rss " << result.afterWarmUp.residentAfterTrim << " " << result.atEnd.residentAfterTrim << "\n";
    out << "setup_ms";
    for (double ms : result.setupMs)
        out << " " << ms;
    out << "\n";
    return static_cast<bool>(out.flush());
}

bool readResult(const std::string& path, RunResult& result)
{
    std::ifstream in(path);
    std::string line;
    int fields = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "stack") {
            result.stack = line.size() > 6 ? line.substr(6) : std::string();
            ++fields;
        } else if (key == "heap") {
            words >> result.afterWarmUp.heapInUse >> result.atEnd.heapInUse;
            fields += static_cast<bool>(words);
        } else if (key == "rss") {
            words >> result.afterWarmUp.residentAfterTrim >> result.atEnd.residentAfterTrim;
            fields += static_cast<bool>(words);
        } else if (key == "setup_ms") {
            result.setupMs.clear();
            for (double ms; words >> ms;)
                result.setupMs.push_back(ms);
            fields += !result.setupMs.empty();
        }
    }
    return fields == 4;
}

} // namespace callbench
