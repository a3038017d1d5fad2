// A remote peer that floods, lies or speaks out of turn must never stop the
// engine, and must get the answer a user agent owes it.
#include "EngineTest.h"
#include "Recorders.h"
#include "SipAccount.h"
#include "SipCall.h"
#include "SippPeer.h"
#include "UdpSipSocket.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

#ifndef PJSIP_UDP_SO_RCVBUF_SIZE
#error "pjproject lacks the build settings of scripts/setup.sh: run it again"
#endif

using namespace orbivoice;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Answers every incoming call at once, as a user who picks up immediately.
struct AnsweringRecorder : AccountRecorder {
    bool answer = false;
    void onIncomingCall(int callId, const std::string& uri, const std::string& contact) override
    {
        AccountRecorder::onIncomingCall(callId, uri, contact);
        if (answer)
            SipCall::answerCall(callId, 200, false);
    }
};

class HostilePeerTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SipCall::setGlobalListener(&calls);
        // Registers with a port where nobody listens: the peers below see
        // nothing but what they ask for.
        account = std::make_unique<SipAccount>();
        account->setListener(&events);
        ASSERT_TRUE(account->create(accountConfig("127.0.0.1:" + std::to_string(freeLocalPort()))));
    }
    void TearDown() override
    {
        SipCall::setGlobalListener(nullptr);
        account.reset();
        EngineTest::TearDown();
    }

    static std::string engineUdp() { return "127.0.0.1:" + std::to_string(enginePort(TransportUdp)); }

    // How many calls reached `state`; call ids are reused, so events are counted.
    int callsReaching(int state) const
    {
        int count = 0;
        for (const CallRecorder::Status& s : calls.statuses)
            count += s.state == state ? 1 : 0;
        return count;
    }

    // Forgets what the recorders saw so far.
    void forgetEvents()
    {
        pump.runPending();
        calls.statuses.clear();
        events.incoming.clear();
    }

    // An OPTIONS over UDP gets its 200: the engine is alive and answering.
    bool answersOptions()
    {
        UdpSipSocket peer(enginePort(TransportUdp));
        const std::string callId = "alive-" + std::to_string(peer.port());
        peer.send(peer.request("OPTIONS", enginePort(TransportUdp), callId));
        const std::optional<UdpSipSocket::Response> response = peer.responseTo(callId);
        return response && response->code == 200;
    }

    // A MESSAGE from `peer`; its answer's status, or 0 when none came.
    int sendMessage(UdpSipSocket& peer, const std::string& callId, const std::string& body,
                    std::optional<size_t> contentLength = std::nullopt)
    {
        peer.send(peer.request("MESSAGE", enginePort(TransportUdp), callId, std::string(), body, contentLength));
        const std::optional<UdpSipSocket::Response> response = peer.responseTo(callId);
        return response ? response->code : 0;
    }

    // Sends a last, small MESSAGE and pumps until it arrives: everything the
    // engine was going to deliver before it has been delivered by then.
    void deliverSentinel(UdpSipSocket& peer)
    {
        ASSERT_EQ(sendMessage(peer, "sentinel-" + std::to_string(peer.port()), "sentinel"), 200);
        ASSERT_TRUE(pump.pumpUntil([&] { return !events.messages.empty() && events.messages.back().body == "sentinel"; },
                                   5s));
    }

    // The receive buffer of the engine's SIP UDP socket, as the kernel reports it.
    static long engineUdpReceiveBuffer()
    {
        for (int fd = 0; fd < 1024; ++fd) {
            sockaddr_in address {};
            socklen_t length = sizeof(address);
            int type = 0;
            socklen_t typeLength = sizeof(type);
            if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET
                || ntohs(address.sin_port) != enginePort(TransportUdp)
                || ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_DGRAM)
                continue;
            int size = 0;
            socklen_t sizeLength = sizeof(size);
            ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &sizeLength);
            return size;
        }
        return -1;
    }

    static long systemReceiveBufferLimit()
    {
        std::ifstream file("/proc/sys/net/core/rmem_max");
        long limit = 0;
        file >> limit;
        return limit;
    }

    CallRecorder calls;
    AnsweringRecorder events;
    std::unique_ptr<SipAccount> account;
};

} // namespace

TEST_F(HostilePeerTest, FailedChecksInsidePjprojectReturnAnError)
{
    // Without NDEBUG these checks abort the process; some of them (a full
    // socket table) are in reach of a remote peer.
    pjsua_call_info info;
    EXPECT_EQ(pjsua_call_get_info(PJSUA_MAX_CALLS, &info), PJ_EINVAL);
    EXPECT_EQ(pjsua_call_get_max_count(), 8u) << "the engine's call limit is not cut";
}

TEST_F(HostilePeerTest, InviteCancelBurstLeavesTheEngineAnswering)
{
    // 40 unauthenticated INVITE + CANCEL rounds within half a second: each
    // round opens and closes the call's media sockets.
    SippPeer burst("invite_cancel.xml", {}, SippPeer::Transport::Udp, 40, 30, { "-r", "80", engineUdp() });
    ASSERT_TRUE(burst.ready()) << burst.output();
    EXPECT_EQ(burst.finish(40s), 0) << burst.output();
    EXPECT_TRUE(answersOptions());

    forgetEvents();
    events.answer = true;
    SippPeer caller("call_hang_up.xml", {}, SippPeer::Transport::Udp, 1, 20, { engineUdp() });
    ASSERT_TRUE(caller.ready()) << caller.output();
    EXPECT_TRUE(pump.pumpUntil([&] { return callsReaching(CallStateDisconnected) == 1; }, 20s));
    EXPECT_EQ(callsReaching(CallStateConfirmed), 1) << "a call after the burst is answered";
    EXPECT_EQ(caller.finish(10s), 0) << caller.output();
}

TEST_F(HostilePeerTest, ThreeHundredUnpacedCallsComplete)
{
    // As fast as sipp can place them, four at a time: every call's sockets are
    // opened and closed while the slots of the previous ones are still held.
    events.answer = true;
    SippPeer callers("call_hang_up.xml", {}, SippPeer::Transport::Udp, 300, 90,
                     { "-r", "1000", "-l", "4", engineUdp() });
    ASSERT_TRUE(callers.ready()) << callers.output();
    EXPECT_TRUE(pump.pumpUntil([&] { return callsReaching(CallStateDisconnected) >= 300; }, 90s))
        << callsReaching(CallStateDisconnected) << " calls ended";
    EXPECT_EQ(callsReaching(CallStateConfirmed), 300);
    EXPECT_EQ(callers.finish(10s), 0) << callers.output();
    EXPECT_TRUE(answersOptions());
}

TEST_F(HostilePeerTest, EightSimultaneousCallsAreAnsweredAndANinthIsBusy)
{
    events.answer = true;
    SippPeer callers("call_until_bye.xml", {}, SippPeer::Transport::Udp, 8, 40, { "-r", "1000", "-l", "8", engineUdp() });
    ASSERT_TRUE(callers.ready()) << callers.output();
    ASSERT_TRUE(pump.pumpUntil([&] { return callsReaching(CallStateConfirmed) == 8; }, 20s))
        << callsReaching(CallStateConfirmed) << " calls answered";
    EXPECT_EQ(callsReaching(CallStateDisconnected), 0) << "all eight at the same time";

    SippPeer ninth("invite_expect.xml", { { "status", "486" } }, SippPeer::Transport::Udp, 1, 10, { engineUdp() });
    // It may be over before it could be seen listening: its exit status tells.
    EXPECT_EQ(ninth.finish(15s), 0) << "a ninth call is refused as busy, not dropped\n" << ninth.output();

    std::set<int> ids;
    for (const CallRecorder::Status& s : calls.statuses)
        if (s.state == CallStateConfirmed)
            ids.insert(s.callId);
    ASSERT_EQ(ids.size(), 8u);
    for (int id : ids)
        EXPECT_TRUE(SipCall::hangupCall(id, 200));
    EXPECT_TRUE(pump.pumpUntil([&] { return callsReaching(CallStateDisconnected) == 8; }, 10s));
    EXPECT_EQ(callers.finish(10s), 0) << callers.output();
}

TEST_F(HostilePeerTest, OutOfDialogRequestsGetTheAnswerTheyAreOwed)
{
    struct Case {
        const char* method;
        const char* headers;
        int code;
    };
    const Case cases[] = {
        // Requests that only make sense inside a dialog or a subscription:
        // no match here.
        { "BYE", "", 481 },
        { "INFO", "", 481 },
        { "UPDATE", "", 481 },
        { "PRACK", "RAck: 1 1 INVITE\r\n", 481 },
        { "NOTIFY", "Event: dialog\r\nSubscription-State: active\r\n", 481 },
        { "NOTIFY", "", 481 },
        // Known methods this user agent does not take outside a dialog.
        { "REFER", "Refer-To: <sip:bob@127.0.0.1>\r\n", 405 },
        { "PUBLISH", "Event: presence\r\n", 405 },
        { "REGISTER", "", 405 },
        // Methods nobody here knows; method names are case-sensitive.
        { "FROBNICATE", "", 501 },
        { "refer", "", 501 },
    };
    UdpSipSocket peer(enginePort(TransportUdp));
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const std::string callId = "ood-" + std::to_string(++round) + "-" + std::to_string(peer.port());
        peer.send(peer.request(c.method, enginePort(TransportUdp), callId, c.headers));
        const std::optional<UdpSipSocket::Response> response = peer.responseTo(callId);
        ASSERT_TRUE(response) << "no answer";
        EXPECT_EQ(response->code, c.code) << response->text;
        if (c.code == 405) {
            const std::string allow = response->header("Allow");
            EXPECT_NE(allow.find("INVITE"), std::string::npos) << allow;
            EXPECT_NE(allow.find("MESSAGE"), std::string::npos) << allow;
            EXPECT_EQ(allow.find(c.method), std::string::npos) << "the refused method is not offered: " << allow;
        }
    }

    // An ACK is never answered: the answer to an OPTIONS sent behind it comes
    // first and alone.
    const std::string ackId = "ood-ack-" + std::to_string(peer.port());
    const std::string optionsId = "ood-options-" + std::to_string(peer.port());
    peer.send(peer.request("ACK", enginePort(TransportUdp), ackId));
    peer.send(peer.request("OPTIONS", enginePort(TransportUdp), optionsId));
    std::optional<std::string> datagram;
    while ((datagram = peer.receive(5s))) {
        EXPECT_EQ(datagram->find(ackId), std::string::npos) << *datagram;
        if (datagram->find(optionsId) != std::string::npos)
            break;
    }
    EXPECT_TRUE(datagram) << "the OPTIONS behind the ACK was answered";
}

TEST_F(HostilePeerTest, LargeMessageIsDeliveredWholeOrRefusedNeverCut)
{
    UdpSipSocket peer(enginePort(TransportUdp));
    const std::string large = std::string(6000 - 4, 'a') + "tail";
    EXPECT_EQ(sendMessage(peer, "large-" + std::to_string(peer.port()), large), 200);

    // Beyond what the engine takes in one datagram: refused as too large.
    const std::string huge = std::string(40000 - 4, 'b') + "tail";
    EXPECT_EQ(sendMessage(peer, "huge-" + std::to_string(peer.port()), huge), 513);

    deliverSentinel(peer);
    ASSERT_EQ(events.messages.size(), 2u);
    EXPECT_EQ(events.messages[0].body.size(), large.size());
    EXPECT_EQ(events.messages[0].body, large);
    EXPECT_EQ(events.messages[1].body, "sentinel");
}

TEST_F(HostilePeerTest, BodyShorterThanItsContentLengthIsRefused)
{
    UdpSipSocket peer(enginePort(TransportUdp));
    EXPECT_EQ(sendMessage(peer, "short-" + std::to_string(peer.port()), std::string(50, 'c'), 100), 400);
    EXPECT_EQ(sendMessage(peer, "exact-" + std::to_string(peer.port()), std::string(50, 'd'), 50), 200);
    deliverSentinel(peer);
    ASSERT_EQ(events.messages.size(), 2u);
    EXPECT_EQ(events.messages[0].body, std::string(50, 'd'));
}

TEST_F(HostilePeerTest, BurstOfMessagesIsNotLost)
{
    // The kernel grants a socket at most net.core.rmem_max (doubled for its
    // bookkeeping); stock Debian allows 208 KiB, a third of this burst.
    const long granted = 2 * std::min<long>(PJSIP_UDP_SO_RCVBUF_SIZE, systemReceiveBufferLimit());
    ASSERT_EQ(engineUdpReceiveBuffer(), granted) << "the SIP socket has the receive buffer it asks for";

    // 500 MESSAGEs as fast as one socket can send them; they queue in the
    // engine's receive buffer while it works through them.
    UdpSipSocket peer(enginePort(TransportUdp));
    const size_t burst = 500;
    for (size_t i = 0; i < burst; ++i) {
        const std::string body = "message " + std::to_string(i) + " " + std::string(200, 'm');
        peer.send(peer.request("MESSAGE", enginePort(TransportUdp), "burst-" + std::to_string(i) + "-" + std::to_string(peer.port()),
                               std::string(), body));
    }
    // Delivered as they come; done when all are in or none came for a while.
    size_t delivered = 0;
    while (events.messages.size() < burst) {
        delivered = events.messages.size();
        if (!pump.pumpUntil([&] { return events.messages.size() > delivered; }, 3s))
            break;
    }
    delivered = events.messages.size();
    EXPECT_GT(delivered, burst / 2) << delivered << " of " << burst << " delivered";
    // About 1.3 KiB of buffer per queued datagram of this size.
    if (granted >= static_cast<long>(burst) * 2048) {
        EXPECT_GE(delivered, burst * 98 / 100) << delivered << " of " << burst << " delivered with a buffer of "
                                              << granted << " bytes";
    }
}

TEST_F(HostilePeerTest, TcpConnectFloodLeavesTheEngineAnswering)
{
    // 400 connections opened and dropped as fast as the engine takes them: a
    // dropped connection keeps its socket slot for half a second, so this
    // needs far more slots than the 64 of pjproject's default build.
    const int tcpPort = enginePort(TransportTcp);
    sockaddr_in engine {};
    engine.sin_family = AF_INET;
    engine.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    engine.sin_port = htons(static_cast<uint16_t>(tcpPort));
    const int flood = 400;
    int connected = 0;
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (connected < flood && std::chrono::steady_clock::now() < end) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&engine), sizeof(engine)) == 0 || errno == EINPROGRESS) {
            // A full accept queue leaves the handshake pending; it is dropped then.
            pollfd waiting { fd, POLLOUT, 0 };
            if (::poll(&waiting, 1, 50) == 1)
                ++connected;
        }
        ::close(fd);
    }
    EXPECT_EQ(connected, flood) << "the engine kept accepting";
    EXPECT_TRUE(answersOptions());

    // Over TCP too, once the slots of the dropped connections are free again.
    SippPeer caller("call_hang_up.xml", {}, SippPeer::Transport::Tcp, 1, 20,
                    { "127.0.0.1:" + std::to_string(tcpPort) });
    ASSERT_TRUE(caller.ready()) << caller.output();
    events.answer = true;
    EXPECT_TRUE(pump.pumpUntil([&] { return callsReaching(CallStateDisconnected) == 1; }, 20s));
    EXPECT_EQ(callsReaching(CallStateConfirmed), 1);
    EXPECT_EQ(caller.finish(10s), 0) << caller.output();
}
