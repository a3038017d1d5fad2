#pragma once

#include "Caller.h"
#include "LogFollower.h"

#include <memory>
#include <string>

namespace testsupport {
class PeerProcess;
}

namespace bench {

// pjproject's pjsua sample app as a user drives it on its console: "m" and
// the address to call, "h" to hang up. Its account registers at `server`, as
// Telvanta's does, its bridge runs at Telvanta's clock rate on the null sound
// device, and PCMU comes first in its offer (Telvanta's first codec), so both
// carry the same media.
class SampleAppCaller : public Caller {
public:
    SampleAppCaller(const std::string& server, const std::string& logDir);
    ~SampleAppCaller() override;

    // Starts it and waits for its console and its registration.
    bool start(const std::string& number);

    const char* name() const override { return "pjsua sample app"; }
    pid_t pid() const override;
    bool placeCall() override;
    bool endCall() override;

private:
    template <typename Condition>
    bool waitFor(Condition condition, const std::string& what);
    bool fail(const std::string& what);

    std::string server_;
    std::string logPath_;
    std::string target_;
    std::unique_ptr<testsupport::PeerProcess> process_;
    LogFollower log_;
    int callsPlaced_ = 0;
};

} // namespace bench
