/*
 * End-to-end test that the engine's RTCP switch reaches new call streams. A sipp callee answers
 * with SDP naming a media port, and an RtcpListener bound on that port plus one records each
 * compound RTCP packet's types on its own thread. The fixture sets the switch once before
 * EngineTest::SetUp and once after it, so the four cases cover both agreeing and changed settings.
 * The test waits for a periodic sender report, checks its SDES against the later setting, then
 * hangs up.
 */
#include "EngineTest.h"
#include "Recorders.h"
#include "SipAccount.h"
#include "SipCall.h"
#include "SippPeer.h"

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace orbivoice;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Listens on the far end's RTCP port and records the packet types (200 SR,
// 201 RR, 202 SDES, 203 BYE) of every compound packet that arrives.
class RtcpListener {
public:
    // Binds loopback UDP. bound() reports a failed bind instead of throwing. The 100 ms receive
    // timeout lets run() notice stop_ even when no packet arrives.
    explicit RtcpListener(int port)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        timeval timeout { 0, 100000 };
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        thread_ = std::thread([this] { run(); });
    }
    // stop_ is set first, and the thread leaves within one receive timeout. It is joined before
    // close so run() never reads a closed descriptor.
    ~RtcpListener()
    {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    bool bound() const { return bound_; }

    // Returns a copy taken under the lock, so the caller can iterate while the listener thread
    // keeps appending.
    std::vector<std::vector<int>> packets()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return packets_;
    }

private:
    void run()
    {
        unsigned char buffer[2048];
        while (!stop_) {
            const ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
            std::vector<int> types;
            // Walks the compound packet header by header. Byte 1 is the type, and bytes 2-3 give
            // the length in 32-bit words minus one. A length of 6 moves on 4*(6+1) = 28 bytes. A
            // timeout or error (n <= 0) yields no types.
            for (ssize_t at = 0; n > 0 && at + 4 <= n; at += 4 * (((buffer[at + 2] << 8) | buffer[at + 3]) + 1))
                types.push_back(buffer[at + 1]);
            // Receives that time out or hold no full header are not recorded.
            if (!types.empty()) {
                std::lock_guard<std::mutex> lock(mutex_);
                packets_.push_back(types);
            }
        }
    }

    int fd_ = -1;
    bool bound_ = false;
    // Atomic because the destructor writes it on one thread while run() reads it on another.
    std::atomic<bool> stop_ { false };
    std::mutex mutex_;
    std::vector<std::vector<int>> packets_;
    std::thread thread_;
};

bool contains(const std::vector<int>& types, int type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

struct RtcpCase {
    const char* name;
    bool enabledAtStart; // media configuration
    bool enabledAtCall;  // stream hook
};

std::ostream& operator<<(std::ostream& os, const RtcpCase& c) { return os << c.name; }

class RtcpSwitch : public EngineTest, public ::testing::WithParamInterface<RtcpCase> {
protected:
    void SetUp() override
    {
        // The value set before the base SetUp and the one set after it differ in the mixed cases.
        // The test's expectations follow the second value.
        SipEngine::instance().setRtcpEnabled(GetParam().enabledAtStart);
        EngineTest::SetUp();
        SipEngine::instance().setRtcpEnabled(GetParam().enabledAtCall);
    }
};

} // namespace

// The switch reaches each new stream: its periodic sender reports carry SDES
// only while RTCP is on. (pjsua itself still sends one SDES when the stream
// starts and a BYE when it stops, whatever the stream's setting.)
TEST_P(RtcpSwitch, PeriodicReportsCarrySdesOnlyWhenEnabled)
{
    const RtcpCase& c = GetParam();
    // RTP uses an even port with RTCP on the next one, so the free port is rounded down to even:
    // 40001 becomes 40000, and the listener takes 40001.
    const int mediaPort = freeLocalPort() & ~1;
    RtcpListener rtcp(mediaPort + 1);
    ASSERT_TRUE(rtcp.bound());
    SippPeer callee("invite_answer_sdp.xml", { { "media_port", std::to_string(mediaPort) } });
    ASSERT_TRUE(callee.ready()) << callee.output();

    CallRecorder calls;
    SipCall::setGlobalListener(&calls);
    SipAccount account;
    // The account gets its own free port, separate from the media port.
    ASSERT_TRUE(account.create(accountConfig("127.0.0.1:" + std::to_string(freeLocalPort()))));
    const int id = account.makeCall(callee.uri("callee"));
    ASSERT_TRUE(pump.pumpUntil([&] { return calls.reached(id, CallStateConfirmed); }, 10s));

    // The first periodic report follows about five seconds after the start.
    std::vector<int> report;
    // The pump keeps dispatching while this polls, and the last packet that opens with a sender
    // report (200) is kept. The assertion below reports a timeout.
    pump.pumpUntil([&] {
        for (const std::vector<int>& packet : rtcp.packets())
            if (packet.front() == 200)
                report = packet;
        return !report.empty();
    }, 8s);
    ASSERT_FALSE(report.empty()) << "no sender report arrived";
    // SDES must appear exactly when the call-time setting is on, whatever the start setting was.
    EXPECT_EQ(contains(report, 202), c.enabledAtCall);
    // BYE belongs only to stream shutdown, so a periodic report must not carry it.
    EXPECT_FALSE(contains(report, 203));

    ASSERT_TRUE(SipCall::hangupCall(id, 200));
    ASSERT_TRUE(pump.pumpUntil([&] { return calls.reached(id, CallStateDisconnected); }, 10s));
    // An exit code of 0 means sipp's answering scenario ran to its end.
    EXPECT_EQ(callee.finish(5s), 0);
    // Cleared because the recorder goes out of scope when the test ends.
    SipCall::setGlobalListener(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, RtcpSwitch,
                         ::testing::Values(RtcpCase { "on", true, true }, RtcpCase { "off_from_start", false, false },
                                           RtcpCase { "off_for_new_streams", true, false },
                                           RtcpCase { "on_for_new_streams", false, true }),
                         [](const ::testing::TestParamInfo<RtcpCase>& info) { return std::string(info.param.name); });
