// Call set-up through the engine beside bare pjsua set up the same way.
//
// Each run registers with a sipp registrar, places sequential audio calls to
// an auto-answering pjsua peer and hangs each up, all on 127.0.0.1 with peers
// of its own, in a process of its own (pjsua allows one stack per process,
// and a run must not inherit the heap of another). Runs come in pairs, engine
// and bare pjsua, the order alternating from pair to pair. Per run: median
// and 99th percentile from placing a call to its confirmed state, and
// per-call growth from the end of the warm-up to the last call of the heap
// in use (mallinfo2) and of the anonymous resident memory (RssAnon) after
// malloc_trim(0). Targets: the engine's median at most 1.10 times bare
// pjsua's; its per-call growth at most bare pjsua's + 10%.
//
//   call_setup_bench [--calls N] [--warm-up N] [--pairs N] [--pause-ms N]
//
// defaults 1000 calls, 200 of them warm-up, 3 pairs, 40 ms between calls.
// The pause keeps each call apart from the previous one's teardown (its BYE
// transaction lingers 5 s). Back to back (--pause-ms 0), several hundred
// dialogs linger at once and pjsip's recycled dialog and listener entries
// keep growing towards that count, on both sides alike: the growth then
// measures the load, not what a call costs. (A pjlib built with the select
// ioqueue's default of 64 sockets, each held 500 ms after closing, needs the
// pause too: back-to-back calls run out of sockets after some 30 calls.)

#include "CallRun.h"
#include "PeerProcess.h"
#include "PjsuaPeer.h"
#include "SippPeer.h"
#include "Sides.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace callbench;

namespace {

const char* const kUsage = "usage: call_setup_bench [--calls N] [--warm-up N] [--pairs N] [--pause-ms N]\n";

struct Arguments {
    RunOptions run;
    int pairs = 3;
    std::string side;   // set in a run's own process: "engine" or "bare"
    std::string result; // where that process writes its result
};

bool parse(int argc, char** argv, Arguments& args)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        char* end = nullptr;
        const long number = std::strtol(value, &end, 10);
        const bool isNumber = *value && !*end;
        if (name == "--calls" && isNumber)
            args.run.calls = static_cast<int>(number);
        else if (name == "--warm-up" && isNumber)
            args.run.warmUpCalls = static_cast<int>(number);
        else if (name == "--pairs" && isNumber)
            args.pairs = static_cast<int>(number);
        else if (name == "--pause-ms" && isNumber)
            args.run.pauseMs = static_cast<int>(number);
        else if (name == "--side")
            args.side = value;
        else if (name == "--result")
            args.result = value;
        else
            return false;
    }
    return argc % 2 == 1 && args.run.warmUpCalls >= 1 && args.run.calls > args.run.warmUpCalls
        && args.pairs >= 1 && args.run.pauseMs >= 0;
}

// In a run's own process: one side's calls against peers of its own.
int runSide(const Arguments& args)
{
    testsupport::SippPeer registrar("register_status.xml", { { "status", "200" } });
    testsupport::PjsuaPeer peer;
    if (!registrar.ready() || !peer.ready()) {
        std::fprintf(stderr, "A local peer did not start:\n%s\n%s\n", registrar.output().c_str(),
                     peer.output().c_str());
        return 1;
    }
    const Peers peers { registrar.hostPort(), peer.uri("bench") };
    RunResult result;
    const bool completed = args.side == "engine" ? runEngine(args.run, peers, result)
                                                 : runBare(args.run, peers, result);
    if (!completed) {
        const std::string output = peer.output();
        std::fprintf(stderr, "--- the peer's last output:\n%s\n",
                     output.substr(output.size() > 4000 ? output.size() - 4000 : 0).c_str());
        return 1;
    }
    return writeResult(result, args.result) ? 0 : 1;
}

std::string ownExecutable()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// Starts this program for one side and waits for its result.
bool runInOwnProcess(const Arguments& args, const std::string& side, const std::string& dir, int pair,
                     RunResult& result)
{
    const std::string stem = dir + "/" + side + "-" + std::to_string(pair);
    const std::vector<std::string> argv = {
        ownExecutable(), "--side", side, "--result", stem + ".result",
        "--calls", std::to_string(args.run.calls), "--warm-up", std::to_string(args.run.warmUpCalls),
        "--pause-ms", std::to_string(args.run.pauseMs),
    };
    std::fprintf(stderr, "pair %d: %s run...\n", pair, side.c_str());
    const auto started = std::chrono::steady_clock::now();
    testsupport::PeerProcess process(argv, stem + ".log");
    // Two waits for Timer D, and a generous bound per call.
    const auto bound = std::chrono::seconds(180) + std::chrono::milliseconds(args.run.calls * (args.run.pauseMs + 200));
    const int status = process.waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(bound));
    if (status != 0 || !readResult(stem + ".result", result)) {
        const std::string output = process.output();
        std::fprintf(stderr, "pair %d: the %s run failed (exit status %d); its last output:\n%s\n", pair,
                     side.c_str(), status, output.substr(output.size() > 6000 ? output.size() - 6000 : 0).c_str());
        return false;
    }
    std::fprintf(stderr, "pair %d: %s run done in %.0f s\n", pair, side.c_str(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return true;
}

struct Figures {
    double median = 0;
    double p99 = 0;
    double heapPerCall = 0;     // bytes
    double residentPerCall = 0; // bytes
};

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(q * (values.size() - 1) + 0.5))];
}

Figures figuresOf(const RunResult& run, const RunOptions& options)
{
    const double calls = options.calls - options.warmUpCalls;
    Figures f;
    f.median = quantile(run.setupMs, 0.5);
    f.p99 = quantile(run.setupMs, 0.99);
    f.heapPerCall = static_cast<double>(run.atEnd.heapInUse - run.afterWarmUp.heapInUse) / calls;
    f.residentPerCall = static_cast<double>(run.atEnd.residentAfterTrim - run.afterWarmUp.residentAfterTrim) / calls;
    return f;
}

struct Spread {
    double median, min, max;
};

Spread spreadOf(const std::vector<Figures>& runs, double Figures::*field)
{
    std::vector<double> values;
    for (const Figures& f : runs)
        values.push_back(f.*field);
    return { quantile(values, 0.5), *std::min_element(values.begin(), values.end()),
             *std::max_element(values.begin(), values.end()) };
}

void printSpread(const char* what, const char* unit, const Spread& engine, const Spread& bare)
{
    std::printf("%-30s engine %8.2f %s (%.2f .. %.2f)   bare pjsua %8.2f %s (%.2f .. %.2f)\n", what, engine.median,
                unit, engine.min, engine.max, bare.median, unit, bare.min, bare.max);
}

// At most bare pjsua's growth plus a tenth of it.
bool growthWithinTarget(double engine, double bare)
{
    return engine <= bare + 0.1 * std::fabs(bare);
}

const char* verdict(bool met, const Spread& engine, const Spread& bare)
{
    if (met)
        return "met";
    // Allocator noise differs from run to run: say when the pairs' ranges
    // of the two sides overlap, so that a miss inside the noise shows as one.
    return engine.min <= bare.max && bare.min <= engine.max ? "MISSED (the two sides' ranges overlap)" : "MISSED";
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!parse(argc, argv, args)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!args.side.empty())
        return runSide(args);

    const std::string dir = testsupport::makeTempDir("call-bench");
    std::vector<Figures> engine, bare;
    std::vector<std::string> stacks;
    for (int pair = 1; pair <= args.pairs; ++pair) {
        // Alternating order, so that a drift of the machine's load weighs on both.
        const bool engineFirst = pair % 2 == 1;
        for (const char* side : { engineFirst ? "engine" : "bare", engineFirst ? "bare" : "engine" }) {
            RunResult result;
            if (!runInOwnProcess(args, side, dir, pair, result))
                return 1;
            (std::strcmp(side, "engine") == 0 ? engine : bare).push_back(figuresOf(result, args.run));
            stacks.push_back(std::string(side) + ": " + result.stack);
        }
    }
    for (const std::string& stack : stacks) {
        if (stack.substr(stack.find(':')) != stacks.front().substr(stacks.front().find(':'))) {
            std::fprintf(stderr, "the runs' pjsua set-ups differ; bare pjsua must be set up as the engine is:\n");
            for (const std::string& s : stacks)
                std::fprintf(stderr, "  %s\n", s.c_str());
            return 1;
        }
    }

    const int measured = args.run.calls - args.run.warmUpCalls;
    std::printf("\nCall set-up: %d sequential audio calls per run, calls %d to %d measured, %d ms between calls,\n"
                "%d pairs of runs, each run in a process of its own.\n"
                "pjsua set-up of every run: %s\n\n",
                args.run.calls, args.run.warmUpCalls + 1, args.run.calls, args.run.pauseMs, args.pairs,
                stacks.front().substr(stacks.front().find(':') + 2).c_str());
    std::printf("%-5s %-11s %11s %9s %14s %28s\n", "pair", "side", "median ms", "p99 ms", "heap B/call",
                "anon RSS B/call after trim");
    for (int pair = 0; pair < args.pairs; ++pair) {
        for (const auto& [name, runs] : { std::pair<const char*, const std::vector<Figures>&>("engine", engine),
                                          std::pair<const char*, const std::vector<Figures>&>("bare pjsua", bare) }) {
            const Figures& f = runs[static_cast<size_t>(pair)];
            std::printf("%-5d %-11s %11.3f %9.3f %14.2f %28.2f\n", pair + 1, name, f.median, f.p99, f.heapPerCall,
                        f.residentPerCall);
        }
    }

    std::vector<double> ratios;
    for (size_t i = 0; i < engine.size(); ++i)
        ratios.push_back(engine[i].median / bare[i].median);
    const double ratio = quantile(ratios, 0.5);
    const Spread engineHeap = spreadOf(engine, &Figures::heapPerCall);
    const Spread bareHeap = spreadOf(bare, &Figures::heapPerCall);
    const Spread engineResident = spreadOf(engine, &Figures::residentPerCall);
    const Spread bareResident = spreadOf(bare, &Figures::residentPerCall);

    std::printf("\nOver the pairs: median (lowest .. highest)\n");
    printSpread("median set-up", "ms", spreadOf(engine, &Figures::median), spreadOf(bare, &Figures::median));
    printSpread("p99 set-up", "ms", spreadOf(engine, &Figures::p99), spreadOf(bare, &Figures::p99));
    printSpread("heap in use growth per call", "B ", engineHeap, bareHeap);
    printSpread("anon RSS growth per call", "B ", engineResident, bareResident);
    std::printf("(RSS comes in pages: one page over %d calls is %.1f B a call)\n\n", measured,
                static_cast<double>(sysconf(_SC_PAGESIZE)) / measured);

    const bool timingMet = ratio < 1.10;
    const bool heapMet = growthWithinTarget(engineHeap.median, bareHeap.median);
    const bool residentMet = growthWithinTarget(engineResident.median, bareResident.median);
    std::printf("median ratio engine/bare: %.3f (%.3f .. %.3f); target < 1.10: %s\n", ratio,
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                timingMet ? "met" : "MISSED");
    std::printf("heap in use growth per call, engine at most bare pjsua's + 10%%: %s\n",
                verdict(heapMet, engineHeap, bareHeap));
    std::printf("anon RSS growth per call, engine at most bare pjsua's + 10%%: %s\n",
                verdict(residentMet, engineResident, bareResident));
    return 0;
}
