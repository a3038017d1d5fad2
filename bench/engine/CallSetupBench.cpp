// Places N sequential audio calls to a local auto-answering pjsua peer and
// hangs each up: first through the engine (SipAccount::makeCall, events via
// the dispatcher), then with bare pjsua calls on a fresh stack in the same
// process. Prints median and 99th percentile of makeCall -> confirmed, and
// the resident memory after call 20 and after call N of each run.
//
//   call_setup_bench [calls]     (default 200)

#include "EngineHarness.h"
#include "Logger.h"
#include "PjsuaPeer.h"
#include "Recorders.h"
#include "SipAccount.h"
#include "SipCall.h"
#include "SipEngine.h"

#include <pjsua-lib/pjsua.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace orbivoice;
using namespace std::chrono;

namespace {

const int kWarmUpCalls = 5;
const int kMemoryMark = 20;
// pjlib frees closed sockets' ioqueue slots after a delay (500 ms); without a
// pause, back-to-back calls would exhaust the select ioqueue's 64 slots.
const auto kPauseBetweenCalls = milliseconds(40);

// pjsip keeps each finished INVITE transaction for Timer D (32 s over UDP);
// memory is read once those of the calls so far have expired.
const auto kTimerD = seconds(33);

long heapInUseKb()
{
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Stats {
    double median;
    double p99;
};

Stats summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * (ms.size() - 1) + 0.5))]; };
    return { at(0.5), at(0.99) };
}

struct Memory {
    long rssKb = 0;
    long heapKb = 0;
};

struct Run {
    std::vector<double> setupMs;
    Memory atMark;
    Memory atEnd;
};

Run runEngine(int calls, const std::string& target)
{
    Run run;
    testsupport::EventPump pump;
    testsupport::CallRecorder recorder;
    SipCall::setGlobalListener(&recorder);
    SipEngine& engine = SipEngine::instance();
    engine.initialize("Telvanta/1.1.4");
    engine.createTransport(TransportUdp, 0);

    AccountConfig config;
    config.username = "bench";
    config.server = "127.0.0.1:9"; // nobody registers; calls go straight to the peer
    SipAccount account;
    account.create(config);

    for (int i = 0; i < kWarmUpCalls + calls; ++i) {
        const auto start = steady_clock::now();
        const int id = account.makeCall(target);
        if (id < 0 || !pump.pumpUntil([&] { return recorder.reached(id, CallStateConfirmed); }, seconds(10))) {
            std::fprintf(stderr, "engine call %d did not confirm\n", i);
            std::exit(1);
        }
        const double ms = duration<double, std::milli>(steady_clock::now() - start).count();
        SipCall::hangupCall(id, 200);
        pump.pumpUntil([&] { return recorder.reached(id, CallStateDisconnected); }, seconds(10));
        pump.pumpFor(kPauseBetweenCalls);
        recorder.statuses.clear();
        recorder.mediaEvents.clear();
        recorder.threads.clear();
        if (i >= kWarmUpCalls) {
            run.setupMs.push_back(ms);
            const int n = i - kWarmUpCalls + 1;
            if (n == kMemoryMark || n == calls) {
                pump.pumpFor(kTimerD);
                (n == kMemoryMark ? run.atMark : run.atEnd) = Memory { residentKb(), heapInUseKb() };
            }
        }
    }
    account.destroy();
    pump.pumpFor(milliseconds(200));
    engine.shutdown();
    SipCall::setGlobalListener(nullptr);
    return run;
}

// Bare pjsua: its own callback signals the confirmed and disconnected states.
std::mutex bareMutex;
std::condition_variable bareWake;
pjsip_inv_state bareState = PJSIP_INV_STATE_NULL;

void onBareCallState(pjsua_call_id id, pjsip_event*)
{
    pjsua_call_info info;
    pjsua_call_get_info(id, &info);
    std::lock_guard<std::mutex> lock(bareMutex);
    bareState = info.state;
    bareWake.notify_all();
}

bool waitBare(pjsip_inv_state state)
{
    std::unique_lock<std::mutex> lock(bareMutex);
    return bareWake.wait_for(lock, seconds(10), [&] { return bareState == state; });
}

Run runBare(int calls, const std::string& target)
{
    pjsua_create();
    pjsua_config config;
    pjsua_config_default(&config);
    config.max_calls = 8;
    config.cb.on_call_state = &onBareCallState;
    pjsua_logging_config logging;
    pjsua_logging_config_default(&logging);
    logging.level = logging.console_level = 1;
    pjsua_media_config media;
    pjsua_media_config_default(&media);
    media.clock_rate = 16000;
    pjsua_init(&config, &logging, &media);
    pjsua_transport_config transport;
    pjsua_transport_config_default(&transport);
    pjsua_transport_id tid;
    pjsua_transport_create(PJSIP_TRANSPORT_UDP, &transport, &tid);
    pjsua_start();
    pjsua_set_null_snd_dev();
    pjsua_acc_id acc;
    pjsua_acc_add_local(tid, PJ_TRUE, &acc);

    Run run;
    pj_str_t uri = pj_str(const_cast<char*>(target.c_str()));
    for (int i = 0; i < kWarmUpCalls + calls; ++i) {
        {
            std::lock_guard<std::mutex> lock(bareMutex);
            bareState = PJSIP_INV_STATE_NULL;
        }
        pjsua_call_setting setting;
        pjsua_call_setting_default(&setting);
        setting.vid_cnt = 0;
        const auto start = steady_clock::now();
        pjsua_call_id id;
        if (pjsua_call_make_call(acc, &uri, &setting, nullptr, nullptr, &id) != PJ_SUCCESS
            || !waitBare(PJSIP_INV_STATE_CONFIRMED)) {
            std::fprintf(stderr, "bare call %d did not confirm\n", i);
            std::exit(1);
        }
        const double ms = duration<double, std::milli>(steady_clock::now() - start).count();
        pjsua_call_hangup(id, 200, nullptr, nullptr);
        waitBare(PJSIP_INV_STATE_DISCONNECTED);
        std::this_thread::sleep_for(kPauseBetweenCalls);
        if (i >= kWarmUpCalls) {
            run.setupMs.push_back(ms);
            const int n = i - kWarmUpCalls + 1;
            if (n == kMemoryMark || n == calls) {
                std::this_thread::sleep_for(kTimerD);
                (n == kMemoryMark ? run.atMark : run.atEnd) = Memory { residentKb(), heapInUseKb() };
            }
        }
    }
    pjsua_destroy();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    const int calls = argc > 1 ? std::max(kMemoryMark, std::atoi(argv[1])) : 200;
    Logger::instance().setCallback([](LogLevel, const std::string&, const std::string&) {}); // quiet
    testsupport::PjsuaPeer peer;
    const std::string target = peer.uri("bench");

    const Run engine = runEngine(calls, target);
    const Run bare = runBare(calls, target);

    const Stats e = summarise(engine.setupMs);
    const Stats b = summarise(bare.setupMs);
    std::printf("\n%d sequential calls, makeCall -> confirmed (ms)\n", calls);
    std::printf("%-12s %10s %10s\n", "", "median", "p99");
    std::printf("%-12s %10.3f %10.3f\n", "engine", e.median, e.p99);
    std::printf("%-12s %10.3f %10.3f\n", "bare pjsua", b.median, b.p99);
    std::printf("median ratio engine/bare: %.3f (target < 1.10)\n", e.median / b.median);
    const auto memory = [&](const char* name, const Run& run) {
        std::printf("%-12s resident %6ld KB after call %d, %6ld KB after call %d: growth %5ld KB;"
                    " heap in use growth %5ld KB\n",
                    name, run.atMark.rssKb, kMemoryMark, run.atEnd.rssKb, calls, run.atEnd.rssKb - run.atMark.rssKb,
                    run.atEnd.heapKb - run.atMark.heapKb);
    };
    std::printf("memory (read %lld s after the marked call, once its transactions expired; target growth < 200 KB)\n",
                static_cast<long long>(kTimerD.count()));
    memory("engine", engine);
    memory("bare pjsua", bare);
    return 0;
}
