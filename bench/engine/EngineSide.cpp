/*
 * Places the benchmark's calls through the engine's own SipAccount and SipCall, so that runCalls
 * can time and measure them exactly as it does the bare pjsua side. runEngine starts the engine
 * with a UDP transport and creates an account. Because the account posts nothing without a
 * listener, runEngine polls pjsua until the registration reaches 200. It then records the stack
 * description and runs the calls through an EngineSide. EngineSide pumps events and waits on a
 * CallRecorder, which is installed as SipCall's global listener for as long as the side exists.
 */
#include "Sides.h"

#include "EngineHarness.h"
#include "Logger.h"
#include "Recorders.h"
#include "SipAccount.h"
#include "SipCall.h"
#include "SipEngine.h"
#include "StackDescription.h"

#include <pjsua-lib/pjsua.h>

#include <cstdio>

namespace callbench {

namespace {

using namespace orbivoice;
using namespace std::chrono;

class EngineSide : public CallSide {
public:
    EngineSide(testsupport::EventPump& pump, SipAccount& account, const std::string& target)
        : pump_(pump)
        , account_(account)
        , target_(target)
    {
        // From here on every call's events reach recorder_; the destructor removes it again before
        // recorder_ is destroyed.
        SipCall::setGlobalListener(&recorder_);
    }
    ~EngineSide() override { SipCall::setGlobalListener(nullptr); }

    double placeCall() override
    {
        const auto start = steady_clock::now();
        const int id = account_.makeCall(target_);
        // A negative id, or no confirmed state within 10 s, counts as a failed call, and runCalls
        // then stops the run.
        if (id < 0 || !pump_.pumpUntil([&] { return recorder_.reached(id, CallStateConfirmed); }, seconds(10)))
            return -1;
        // Timing stops at the confirmed state, before the hangup, so teardown never counts in the
        // set-up figure.
        const double ms = duration<double, std::milli>(steady_clock::now() - start).count();
        SipCall::hangupCall(id, 200);
        const bool ended = pump_.pumpUntil([&] { return recorder_.reached(id, CallStateDisconnected); }, seconds(10));
        // Emptied after each call, so the recorder's vectors do not grow with the call count and
        // show up in the memory readings.
        recorder_.statuses.clear();
        recorder_.mediaEvents.clear();
        recorder_.threads.clear();
        return ended ? ms : -1;
    }

    void idle(milliseconds duration) override { pump_.pumpFor(duration); }

private:
    testsupport::EventPump& pump_;
    testsupport::CallRecorder recorder_;
    SipAccount& account_;
    std::string target_;
};

} // namespace

bool runEngine(const RunOptions& options, const Peers& peers, RunResult& result)
{
    // The engine's own log lines are formatted as in the app, then dropped.
    Logger::instance().setCallback([](LogLevel, const std::string&, const std::string&) {});
    testsupport::EventPump pump; // the GUI thread's part, from the start as in the app
    SipEngine& engine = SipEngine::instance();
    if (!engine.initialize(kUserAgent) || !engine.createTransport(TransportUdp, 0)) {
        std::fprintf(stderr, "the engine did not start\n");
        return false;
    }
    AccountConfig config;
    config.username = kUser;
    config.server = peers.registrar;
    SipAccount account;
    // Without a listener the account posts nothing: its state is polled.
    const auto registered = [] {
        pjsua_acc_info info;
        return pjsua_acc_get_info(pjsua_acc_get_default(), &info) == PJ_SUCCESS && info.status == PJSIP_SC_OK;
    };
    bool created = account.create(config);
    // Checks every 10 ms while pumping events; once 10 s have passed, created turns false and the
    // loop ends as a failure.
    for (const auto deadline = steady_clock::now() + seconds(10); created && !registered();) {
        if (steady_clock::now() > deadline)
            created = false;
        pump.pumpFor(milliseconds(10));
    }
    if (!created) {
        std::fprintf(stderr, "the engine's account did not register\n");
        return false;
    }
    result.stack = describeStack(pjsua_acc_get_default(), peers.registrar);

    bool completed = false;
    {
        EngineSide side(pump, account, peers.target);
        completed = runCalls(side, options, result);
        // The account is destroyed while the side and the pump still exist, and 200 ms of pumping
        // lets the events this posts run before the engine shuts down.
        account.destroy();
        side.idle(milliseconds(200));
    }
    engine.shutdown();
    return completed;
}

} // namespace callbench
