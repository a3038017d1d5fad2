// Start-up of the real program beside two bare windows of the same Qt, all on
// one private Xvfb in the same run: the time from exec to the first frame
// painted into the window (seen from outside, on the X server), and the
// resident memory once the process has gone idle.
//
// The yardsticks: the barest Qt Quick window (no Qt Quick Controls), and an
// application window of Qt Quick Controls with one button, which is what the
// program's window is built from. The targets are given against both.
//
//   startup_bench [runs [program...]]
//
// runs: starts of each, after one warm-up start of each (default 10).
// program: further builds of the program to measure in the same run, each
// beside the others (an older build, say); the targets are given for the
// program of this build.

#include "PeerProcess.h"
#include "ProcessUsage.h"
#include "X11Probe.h"
#include "XvfbSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using testsupport::PeerProcess;
using testsupport::X11Probe;
using testsupport::XvfbSession;

namespace {

constexpr double kStartRatioTarget = 1.3;
constexpr double kMemoryMarginTargetMb = 30.0;

struct Program {
    std::string name;
    std::string path;
    std::string title;
};

struct Sample {
    double startMs = 0;
    double idleRssMb = 0;
    // Of the resident memory: the process's own (heap, stacks, GL buffers)
    // and the mapped files (libraries, fonts), the latter partly shared.
    double idleAnonMb = 0;
    double idleFileMb = 0;
};

// Resident memory once it has stayed within 256 kB for two seconds (at most
// twenty seconds of watching).
long idleResidentKb(pid_t pid)
{
    std::vector<long> samples;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const long now = bench::residentKb(pid);
        if (now < 0)
            return -1;
        samples.push_back(now);
        if (samples.size() >= 10) {
            const auto last = samples.end() - 10;
            const auto [low, high] = std::minmax_element(last, samples.end());
            if (*high - *low <= 256)
                return now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return samples.empty() ? -1 : samples.back();
}

bool measure(const Program& program, const std::string& display, const std::string& logDir, Sample& sample)
{
    const auto exec = std::chrono::steady_clock::now();
    PeerProcess process({ program.path }, logDir + "/" + std::to_string(std::hash<std::string> {}(program.name)) + ".log");
    X11Probe probe(display);
    XWindowId window = 0;
    const auto deadline = exec + std::chrono::seconds(30);
    while (true) {
        window = probe.findTopLevel(program.title);
        if (window && probe.showsPaint(window))
            break;
        if (std::chrono::steady_clock::now() > deadline || process.waitForExit(std::chrono::milliseconds(0)) >= 0) {
            std::fprintf(stderr, "%s showed no window:\n%s\n", program.name.c_str(), process.output().c_str());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sample.startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - exec).count();
    sample.idleRssMb = idleResidentKb(process.pid()) / 1024.0;
    sample.idleAnonMb = bench::statusKb(process.pid(), "RssAnon") / 1024.0;
    sample.idleFileMb = bench::statusKb(process.pid(), "RssFile") / 1024.0;

    probe.requestClose(window);
    if (process.waitForExit(std::chrono::seconds(15)) != 0)
        std::fprintf(stderr, "%s did not end cleanly on close\n", program.name.c_str());
    return sample.idleRssMb > 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::vector<double> field(const std::vector<Sample>& samples, double Sample::*member)
{
    std::vector<double> values;
    for (const Sample& sample : samples)
        values.push_back(sample.*member);
    return values;
}

void printRow(const std::string& name, const std::vector<Sample>& samples)
{
    const std::vector<double> starts = field(samples, &Sample::startMs);
    const std::vector<double> memory = field(samples, &Sample::idleRssMb);
    std::printf("%-30s start to first frame: median %6.1f ms (min %6.1f, max %6.1f)   "
                "idle RSS: median %6.1f MB (min %6.1f, max %6.1f; own %5.1f, files %5.1f)\n",
                name.c_str(), median(starts), *std::min_element(starts.begin(), starts.end()),
                *std::max_element(starts.begin(), starts.end()), median(memory),
                *std::min_element(memory.begin(), memory.end()), *std::max_element(memory.begin(), memory.end()),
                median(field(samples, &Sample::idleAnonMb)), median(field(samples, &Sample::idleFileMb)));
}

void printTargets(const char* yardstick, const std::vector<Sample>& base, const std::vector<Sample>& real)
{
    const double ratio = median(field(real, &Sample::startMs)) / median(field(base, &Sample::startMs));
    const double extraMb = median(field(real, &Sample::idleRssMb)) - median(field(base, &Sample::idleRssMb));
    std::printf("against the %s:\n", yardstick);
    std::printf("  start: %.2fx (target at most %.1fx): %s\n", ratio, kStartRatioTarget,
                ratio <= kStartRatioTarget ? "met" : "MISSED");
    std::printf("  idle memory: + %.1f MB (target at most + %.0f MB): %s\n", extraMb, kMemoryMarginTargetMb,
                extraMb <= kMemoryMarginTargetMb ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    const std::string home = testsupport::makeTempDir("startup-bench");
    // A user of our own: the program's settings, store and crash folder.
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    // The yardsticks draw the way the program does: it picks Qt Quick's
    // software renderer unless QT_QUICK_BACKEND says otherwise.
    const char* renderer = std::getenv("QT_QUICK_BACKEND");
    if (!renderer || !*renderer)
        setenv("QT_QUICK_BACKEND", "software", 1);

    XvfbSession session;
    if (!session.ready()) {
        std::fprintf(stderr, "No X server:\n%s\n", session.output().c_str());
        return 1;
    }
    setenv("DISPLAY", session.display().c_str(), 1);

    std::vector<Program> programs {
        { "bare Qt Quick window", TELVANTA_BARE_WINDOW, "Bare Qt Quick window" },
        { "bare Qt Quick Controls window", TELVANTA_BARE_CONTROLS_WINDOW, "Bare Qt Quick Controls window" },
        { "Telvanta", TELVANTA_EXECUTABLE, "Telvanta" },
    };
    for (int i = 2; i < argc; ++i)
        programs.push_back({ argv[i], argv[i], "Telvanta" });
    std::vector<std::vector<Sample>> samples(programs.size());

    // One start of each first: the files come into the page cache, the
    // program makes its store and key.
    for (const Program& program : programs) {
        Sample warmUp;
        if (!measure(program, session.display(), home, warmUp))
            return 1;
    }
    for (int run = 0; run < runs; ++run) {
        for (size_t i = 0; i < programs.size(); ++i) {
            Sample sample;
            if (!measure(programs[i], session.display(), home, sample))
                return 1;
            samples[i].push_back(sample);
        }
    }

    std::printf("%d starts of each on Xvfb %s, in turn, Qt Quick renderer \"%s\"\n", runs,
                session.display().c_str(), std::getenv("QT_QUICK_BACKEND"));
    for (size_t i = 0; i < programs.size(); ++i)
        printRow(programs[i].name, samples[i]);
    printTargets("bare Qt Quick window", samples[0], samples[2]);
    printTargets("bare Qt Quick Controls window", samples[1], samples[2]);
    return 0;
}
