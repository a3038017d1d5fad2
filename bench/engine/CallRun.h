#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace callbench {

struct RunOptions {
    int calls = 1000;      // sequential calls per run
    int warmUpCalls = 200; // memory is compared from here to the last call; timing too
    int pauseMs = 40;      // between a call's end and the next call
};

struct MemoryReading {
    long long heapInUse = 0;        // bytes malloc has handed out and not got back
    long long residentAfterTrim = 0; // anonymous bytes resident once malloc_trim(0) gave back what it could
};

// malloc_trim(0), then glibc's mallinfo2 (every arena, mmapped blocks
// included) and the anonymous resident memory (RssAnon of /proc/self/status).
MemoryReading readMemory();

// One way of placing calls to the peer: through the engine or bare pjsua.
class CallSide {
public:
    virtual ~CallSide() = default;
    // Places a call, waits for it to be confirmed, hangs it up and waits for
    // its end. Milliseconds from placing to confirmed, or -1 on failure.
    virtual double placeCall() = 0;
    // Lets the stack's events run for `duration`.
    virtual void idle(std::chrono::milliseconds duration) = 0;
};

struct RunResult {
    std::string stack; // describeStack() of the side, to check both are set up alike
    std::vector<double> setupMs; // calls after the warm-up
    MemoryReading afterWarmUp;
    MemoryReading atEnd;
};

// The same loop for both sides: the calls with the pause between them, and
// memory read after the warm-up and after the last call, each time once the
// stack has let go of the calls so far. False (reason on stderr) when a call fails.
bool runCalls(CallSide& side, const RunOptions& options, RunResult& result);

bool writeResult(const RunResult& result, const std::string& path);
bool readResult(const std::string& path, RunResult& result);

} // namespace callbench
