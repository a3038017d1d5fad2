// Start-up of the real program beside a bare Qt Quick window of the same Qt,
// both on one private Xvfb in the same run: the time from exec to the first
// frame painted into the window (seen from outside, on the X server), and the
// resident memory once the process has gone idle.
//
//   startup_bench [runs]   (default 10, after one warm-up start of each)

#include "PeerProcess.h"
#include "X11Probe.h"
#include "XvfbSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
    const char* name;
    std::string path;
    std::string title;
};

struct Sample {
    double startMs = 0;
    double idleRssMb = 0;
};

long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Resident memory once it has stayed within 256 kB for two seconds (at most
// twenty seconds of watching).
long idleResidentKb(pid_t pid)
{
    std::vector<long> samples;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const long now = residentKb(pid);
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
    PeerProcess process({ program.path }, logDir + "/" + program.name + ".log");
    X11Probe probe(display);
    XWindowId window = 0;
    const auto deadline = exec + std::chrono::seconds(30);
    while (true) {
        window = probe.findTopLevel(program.title);
        if (window && probe.showsPaint(window))
            break;
        if (std::chrono::steady_clock::now() > deadline || process.waitForExit(std::chrono::milliseconds(0)) >= 0) {
            std::fprintf(stderr, "%s showed no window:\n%s\n", program.name, process.output().c_str());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sample.startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - exec).count();
    sample.idleRssMb = idleResidentKb(process.pid()) / 1024.0;

    probe.requestClose(window);
    if (process.waitForExit(std::chrono::seconds(15)) != 0)
        std::fprintf(stderr, "%s did not end cleanly on close\n", program.name);
    return sample.idleRssMb > 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printRow(const char* name, const std::vector<Sample>& samples)
{
    std::vector<double> starts;
    std::vector<double> memory;
    for (const Sample& sample : samples) {
        starts.push_back(sample.startMs);
        memory.push_back(sample.idleRssMb);
    }
    std::printf("%-22s start to first frame: median %7.1f ms (min %7.1f, max %7.1f)   idle RSS: median %6.1f MB\n",
                name, median(starts), *std::min_element(starts.begin(), starts.end()),
                *std::max_element(starts.begin(), starts.end()), median(memory));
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

    XvfbSession session;
    if (!session.ready()) {
        std::fprintf(stderr, "No X server:\n%s\n", session.output().c_str());
        return 1;
    }
    setenv("DISPLAY", session.display().c_str(), 1);

    const Program bare { "bare Qt Quick window", TELVANTA_BARE_WINDOW, "Bare Qt Quick window" };
    const Program real { "Telvanta", TELVANTA_EXECUTABLE, "Telvanta" };
    std::vector<Sample> bareSamples;
    std::vector<Sample> realSamples;

    // One start of each first: the files come into the page cache, the
    // program makes its store and key.
    Sample warmUp;
    if (!measure(bare, session.display(), home, warmUp) || !measure(real, session.display(), home, warmUp))
        return 1;
    for (int run = 0; run < runs; ++run) {
        Sample sample;
        if (!measure(bare, session.display(), home, sample))
            return 1;
        bareSamples.push_back(sample);
        if (!measure(real, session.display(), home, sample))
            return 1;
        realSamples.push_back(sample);
    }

    std::printf("%d starts of each on Xvfb %s, alternating\n", runs, session.display().c_str());
    printRow(bare.name, bareSamples);
    printRow(real.name, realSamples);

    auto starts = [](const std::vector<Sample>& samples) {
        std::vector<double> values;
        for (const Sample& sample : samples)
            values.push_back(sample.startMs);
        return median(values);
    };
    auto memory = [](const std::vector<Sample>& samples) {
        std::vector<double> values;
        for (const Sample& sample : samples)
            values.push_back(sample.idleRssMb);
        return median(values);
    };
    const double ratio = starts(realSamples) / starts(bareSamples);
    const double extraMb = memory(realSamples) - memory(bareSamples);
    std::printf("start: %.2fx the bare window (target at most %.1fx): %s\n", ratio, kStartRatioTarget,
                ratio <= kStartRatioTarget ? "met" : "MISSED");
    std::printf("idle memory: bare window + %.1f MB (target at most + %.0f MB): %s\n", extraMb, kMemoryMarginTargetMb,
                extraMb <= kMemoryMarginTargetMb ? "met" : "MISSED");
    return 0;
}
