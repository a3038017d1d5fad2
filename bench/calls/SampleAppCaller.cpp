/*
 * Drives the pjsua console program by writing commands to its standard input and judges each step
 * from its log file, which waitFor rereads every 2 ms until a condition holds, 20 s pass or the
 * process ends. Calls are told apart by cumulative counts: call n counts as connected once the log
 * holds n confirmation lines, and as ended once it holds n disconnection lines. start must succeed
 * before placeCall and endCall, which must alternate.
 */
#include "SampleAppCaller.h"

#include "PeerProcess.h"

#include <chrono>
#include <thread>

namespace bench {

namespace {

constexpr std::chrono::seconds kStepTimeout(20);

const char* const kConfirmed = "state changed to CONFIRMED";
const char* const kDisconnected = "is DISCONNECTED";

} // namespace

SampleAppCaller::SampleAppCaller(const std::string& server, const std::string& logDir)
    : server_(server)
    , logPath_(logDir + "/pjsua-sample-app.log")
    , log_(logPath_)
{
}

SampleAppCaller::~SampleAppCaller()
{
    if (process_)
        process_->sendLine("q");
}

pid_t SampleAppCaller::pid() const
{
    return process_ ? process_->pid() : -1;
}

template <typename Condition>
bool SampleAppCaller::waitFor(Condition condition, const std::string& what)
{
    const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
    while (true) {
        log_.update();
        if (condition())
            return true;
        // A non-negative result from a zero-length waitForExit is taken as the program having
        // exited, so a crash fails at once rather than after the full timeout.
        if (std::chrono::steady_clock::now() > deadline || process_->waitForExit(std::chrono::milliseconds(0)) >= 0)
            return fail(what);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool SampleAppCaller::fail(const std::string& what)
{
    log_.update();
    failure_ = "pjsua sample app: " + what + " (log " + logPath_ + "):\n" + log_.tail();
    return false;
}

bool SampleAppCaller::start(const std::string& number)
{
    target_ = "sip:" + number + "@" + server_;
    // stdbuf: its console is a file here, which would be block-buffered.
    process_ = std::make_unique<testsupport::PeerProcess>(
        std::vector<std::string> {
            "stdbuf", "-oL", "-eL", TELVANTA_PJSUA_APP, "--null-audio", "--clock-rate=16000",
            "--add-codec=PCMU/8000", "--local-port=" + std::to_string(testsupport::freeLocalPort()),
            "--rtp-port=" + std::to_string(testsupport::freeLocalPort()), "--ip-addr=127.0.0.1",
            "--bound-addr=127.0.0.1", "--id=sip:1000@127.0.0.1", "--registrar=sip:" + server_, "--realm=*",
            "--username=1000", "--password=secret", "--log-level=3", "--app-log-level=3" },
        logPath_);
    // Ready only when the command menu has been printed and a registration has also succeeded.
    return waitFor([&] { return log_.count("Call Commands") > 0 && log_.count("registration success, status=200") > 0; },
                   "did not start and register");
}

bool SampleAppCaller::placeCall()
{
    process_->sendLine("m");
    // The address follows "m" on a line of its own, as the console asks for it.
    process_->sendLine(target_);
    const int placed = ++callsPlaced_;
    return waitFor([&] { return log_.count(kConfirmed) >= placed; },
                   "call " + std::to_string(placed) + " did not connect");
}

bool SampleAppCaller::endCall()
{
    process_->sendLine("h");
    return waitFor([&] { return log_.count(kDisconnected) >= callsPlaced_; },
                   "call " + std::to_string(callsPlaced_) + " did not end");
}

} // namespace bench
