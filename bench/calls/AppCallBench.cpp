// The real program through a hundred audio calls, as its user makes them, on
// a private Xvfb: the dial screen's call button, then the call screen's
// hang-up button, clicked with real X input, each call answered by a local
// auto-answering pjsua peer. Beside it in the same run, pjproject's pjsua
// sample app places and hangs up the same calls on its console to a peer of
// the same kind. For each: the resident memory growth per call after a
// warm-up, and the CPU share during one more call of each, both held
// connected at the same time.
//
//   app_call_bench [calls]   (default 100, at least 21)

#include "Caller.h"
#include "PeerProcess.h"
#include "PjsuaPeer.h"
#include "ProcessUsage.h"
#include "SampleAppCaller.h"
#include "TalkingTone.h"
#include "TelvantaCaller.h"
#include "XvfbSession.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace std::chrono;

namespace {

constexpr int kWarmUpCalls = 20;
constexpr seconds kConnectedCall(30);
constexpr double kGrowthTargetKb = 60.0;
constexpr double kCpuRatioTarget = 2.0;
// pjlib frees a closed socket's ioqueue slot only after 500 ms; a short
// pause between calls keeps back-to-back calls from exhausting the slots.
constexpr milliseconds kPauseBetweenCalls(300);
// pjsip keeps each finished INVITE transaction for Timer D (32 s over UDP):
// memory is read once those of the calls so far have gone.
constexpr seconds kTimerD(33);

// The number dialled: the peer answers any user part.
const char* const kNumber = "2000";

struct Result {
    long rssAfterWarmUpKb = 0;
    long rssAfterLastKb = 0;
    double cpuShare = 0;       // of one core, during the connected call
    double serverCpuShare = 0; // the X server's, during the same time
};

// The calls one by one, the memory read after the warm-up and after the last.
bool callRepeatedly(bench::Caller& caller, int calls, Result& result)
{
    for (int call = 1; call <= calls; ++call) {
        if (!caller.placeCall() || !caller.endCall())
            return false;
        std::this_thread::sleep_for(kPauseBetweenCalls);
        if (call == kWarmUpCalls || call == calls) {
            std::this_thread::sleep_for(kTimerD);
            (call == kWarmUpCalls ? result.rssAfterWarmUpKb : result.rssAfterLastKb) = bench::residentKb(caller.pid());
        }
        if (call % 10 == 0)
            std::fprintf(stderr, "%s: %d calls\n", caller.name(), call);
    }
    return true;
}

// One more call of each, both held connected over the same time of the same
// machine, while their CPU time (and the X server's) is counted.
bool holdConnected(bench::Caller& app, bench::Caller& sample, pid_t serverPid, Result& appResult, Result& sampleResult)
{
    if (!app.placeCall() || !sample.placeCall())
        return false;
    const auto start = steady_clock::now();
    const double appStart = bench::cpuSeconds(app.pid());
    const double sampleStart = bench::cpuSeconds(sample.pid());
    const double serverStart = bench::cpuSeconds(serverPid);
    std::this_thread::sleep_for(kConnectedCall);
    const double appEnd = bench::cpuSeconds(app.pid());
    const double sampleEnd = bench::cpuSeconds(sample.pid());
    const double serverEnd = bench::cpuSeconds(serverPid);
    const double wall = duration<double>(steady_clock::now() - start).count();
    appResult.cpuShare = (appEnd - appStart) / wall;
    appResult.serverCpuShare = (serverEnd - serverStart) / wall;
    sampleResult.cpuShare = (sampleEnd - sampleStart) / wall;
    return app.endCall() && sample.endCall();
}

double growthPerCallKb(const Result& result, int calls)
{
    return static_cast<double>(result.rssAfterLastKb - result.rssAfterWarmUpKb) / (calls - kWarmUpCalls);
}

void printRow(const char* name, const Result& result, int calls, bool withServer)
{
    std::printf("%-18s %10ld kB %12ld kB %9.1f kB %10.2f %%", name, result.rssAfterWarmUpKb, result.rssAfterLastKb,
                growthPerCallKb(result, calls), 100.0 * result.cpuShare);
    if (withServer)
        std::printf("   (X server %.2f %%)", 100.0 * result.serverCpuShare);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    const int calls = argc > 1 ? std::max(kWarmUpCalls + 1, std::atoi(argv[1])) : 100;

    // A user of our own: the program's settings, store and crash folder.
    const std::string home = testsupport::makeTempDir("app-call-bench");
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    QCoreApplication application(argc, argv); // where the account is saved

    testsupport::XvfbSession session;
    if (!session.ready()) {
        std::fprintf(stderr, "No X server:\n%s\n", session.output().c_str());
        return 1;
    }
    setenv("DISPLAY", session.display().c_str(), 1);

    // One auto-answering peer each, which is also the account's registrar,
    // talking into every call it answers.
    const std::string tone = home + "/talking.wav";
    if (!bench::writeTalkingTone(tone)) {
        std::fprintf(stderr, "Cannot write %s\n", tone.c_str());
        return 1;
    }
    testsupport::PjsuaPeer::Options talking;
    talking.extraArgs = { "--play-file=" + tone, "--auto-play" };
    testsupport::PjsuaPeer appPeer(talking);
    testsupport::PjsuaPeer samplePeer(talking);
    if (!appPeer.ready() || !samplePeer.ready()) {
        std::fprintf(stderr, "A pjsua peer did not come up:\n%s\n%s\n", appPeer.output().c_str(),
                     samplePeer.output().c_str());
        return 1;
    }

    bench::TelvantaCaller telvanta(session.display(), appPeer.hostPort(), home);
    bench::SampleAppCaller sampleApp(samplePeer.hostPort(), home);
    Result app;
    Result sample;
    const auto report = [](const bench::Caller& caller) {
        std::fprintf(stderr, "%s\n", caller.failure().c_str());
        return 1;
    };
    if (!telvanta.start(kNumber))
        return report(telvanta);
    if (!sampleApp.start(kNumber))
        return report(sampleApp);
    if (!callRepeatedly(telvanta, calls, app))
        return report(telvanta);
    if (!callRepeatedly(sampleApp, calls, sample))
        return report(sampleApp);
    if (!holdConnected(telvanta, sampleApp, session.serverPid(), app, sample))
        return report(!telvanta.failure().empty() ? static_cast<const bench::Caller&>(telvanta) : sampleApp);

    std::printf("\n%d audio calls each to a local auto-answering pjsua peer (Telvanta on Xvfb %s), then one more of "
                "each held connected for %lld s at the same time\n",
                calls, session.display().c_str(), static_cast<long long>(kConnectedCall.count()));
    std::printf("%-18s %13s %15s %12s %12s\n", "", ("RSS call " + std::to_string(kWarmUpCalls)).c_str(),
                ("RSS call " + std::to_string(calls)).c_str(), "per call", "CPU");
    printRow("Telvanta", app, calls, true);
    printRow("pjsua sample app", sample, calls, false);

    const double growth = growthPerCallKb(app, calls);
    std::printf("growth per call after %d calls: %.1f kB (target at most %.0f kB): %s\n", kWarmUpCalls, growth,
                kGrowthTargetKb, growth <= kGrowthTargetKb ? "met" : "MISSED");
    const double ratio = sample.cpuShare > 0 ? app.cpuShare / sample.cpuShare : 0;
    std::printf("CPU in the connected call: %.2fx the sample app's (target at most %.1fx): %s\n", ratio,
                kCpuRatioTarget, sample.cpuShare > 0 && ratio <= kCpuRatioTarget ? "met" : "MISSED");
    return 0;
}
