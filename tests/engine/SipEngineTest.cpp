/*
 * Tests the SipEngine singleton on top of pjsua. Lifecycle tests start and stop the engine
 * repeatedly, check refusals before start and run a post-init hook. The RunningEngine fixture
 * starts the engine with one UDP transport and shuts it down afterwards. Its helpers query pjsua
 * directly for a local account and the audio codec priorities. On that running engine the tests
 * check transports, codec priority clamping, MESSAGE delivery to a sipp peer and recipient
 * rejection. The STUN tests use stub servers to show that the server is read only when the stack
 * starts.
 */
#include "LogCapture.h"
#include "PjsuaText.h"
#include "ResolvConf.h"
#include "SipEngine.h"
#include "SippPeer.h"
#include "StunServerStub.h"

#include <gtest/gtest.h>
#include <pjsua-lib/pjsua.h>

#include <map>

#if ORBIVOICE_SRTP_USES_NSS
#include <nss.h>
#endif

using namespace orbivoice;
using testsupport::LogCapture;
using testsupport::SippPeer;

namespace {

// MessageReachesPeerWithBodyUnchanged looks for this exact value in the User-Agent header on the
// wire.
const char* const kUserAgent = "Telvanta/1.1.4";

class RunningEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture's UDP transport is the first transport, which localAccount and the transport
        // count test rely on.
        ASSERT_TRUE(SipEngine::instance().initialize(kUserAgent));
        ASSERT_TRUE(SipEngine::instance().createTransport(TransportUdp, 0));
    }
    void TearDown() override { SipEngine::instance().shutdown(); }

    // A local pjsua account on the UDP transport, enough to send MESSAGE from.
    int localAccount()
    {
        // Stays PJSUA_INVALID_ID if the add fails; the EXPECT records the failure and the test
        // carries on.
        pjsua_acc_id acc = PJSUA_INVALID_ID;
        EXPECT_EQ(pjsua_acc_add_local(0, PJ_TRUE, &acc), PJ_SUCCESS);
        return acc;
    }

    std::map<std::string, int> audioCodecPriorities()
    {
        // count goes in as the buffer size and comes back as the number filled. The map is keyed
        // by full codec id, such as PCMU/8000/1.
        pjsua_codec_info codecs[64];
        unsigned count = 64;
        EXPECT_EQ(pjsua_enum_codecs(codecs, &count), PJ_SUCCESS);
        std::map<std::string, int> priorities;
        for (unsigned i = 0; i < count; ++i)
            priorities[toString(codecs[i].codec_id)] = codecs[i].priority;
        return priorities;
    }
};

} // namespace

TEST(SipEngineLifecycle, StartsAndStopsTwice)
{
    SipEngine& engine = SipEngine::instance();
    // Two rounds show that a stopped engine starts again and logs the same lines.
    for (int round = 0; round < 2; ++round) {
        LogCapture capture;
        ASSERT_TRUE(engine.initialize(kUserAgent));
        EXPECT_TRUE(engine.isInitialized());
        EXPECT_TRUE(capture.contains("SipEngine: SIP engine initialized successfully"));
        // As many as the machine's resolv.conf names, or the public pair.
        const size_t systemCount = systemNameServers().size();
        // The count from the system resolv.conf, or 2 when that yields no servers.
        const size_t nameServers = systemCount > 0 ? systemCount : 2;
        EXPECT_TRUE(capture.contains("SipEngine: RFC 3263 DNS resolver configured with " + std::to_string(nameServers)
                                     + " nameserver(s)"));
        EXPECT_TRUE(capture.contains("SipEngine: Video encoder format: landscape 640x480@15fps"));

        capture.clear();
        // A second initialize returns true and logs nothing.
        EXPECT_TRUE(engine.initialize(kUserAgent)) << "a second start is a no-op";
        EXPECT_TRUE(capture.lines().empty());

        engine.shutdown();
        EXPECT_FALSE(engine.isInitialized());
        EXPECT_TRUE(capture.contains("SipEngine: SIP engine shut down"));
        capture.clear();
        // A second shutdown is silent.
        engine.shutdown();
        EXPECT_TRUE(capture.lines().empty()) << "the stack is destroyed once";
    }
}

#if ORBIVOICE_SRTP_USES_NSS
// libsrtp (on NSS) would otherwise start and stop NSS for each cipher it makes:
// its self-tests at the start, and each SRTP session of a call.
TEST(SipEngineLifecycle, NssStaysStartedWhileTheStackRuns)
{
    SipEngine& engine = SipEngine::instance();
    // NSS must be down before the first start, so each round also shows that shutdown stops it.
    ASSERT_FALSE(NSS_IsInitialized());
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(engine.initialize(kUserAgent));
        EXPECT_TRUE(NSS_IsInitialized()) << "round " << round;
        engine.shutdown();
        EXPECT_FALSE(NSS_IsInitialized()) << "round " << round;
    }
}
#endif

TEST(SipEngineLifecycle, RefusesWorkBeforeStart)
{
    LogCapture capture;
    SipEngine& engine = SipEngine::instance();
    // Before initialize, these calls return false and log why; setCodecPriority, by contrast, logs
    // nothing.
    EXPECT_FALSE(engine.createTransport(TransportUdp, 0));
    EXPECT_TRUE(capture.contains("SipEngine: Cannot create transport: engine not initialized"));
    EXPECT_FALSE(engine.sendMessage(0, "sip:a@127.0.0.1", "hi"));
    EXPECT_TRUE(capture.contains("SipEngine: Cannot send message: engine not initialized"));
    capture.clear();
    engine.setCodecPriority("PCMU/8000", 10);
    EXPECT_TRUE(capture.lines().empty()) << "a priority while stopped is ignored silently";
}

TEST(SipEngineLifecycle, PostInitHookChoosesRenderDeviceForLaterAccounts)
{
    SipEngine& engine = SipEngine::instance();
    // Starts at -2 and is reset to -2 at the end, so later tests see the same value.
    EXPECT_EQ(engine.videoRenderDevice(), -2);
    bool hookRan = false;
    engine.setPostInitHook([&] {
        hookRan = true;
        engine.setVideoRenderDevice(3); // takes no lock, so legal inside the hook
    });
    LogCapture capture;
    ASSERT_TRUE(engine.initialize(kUserAgent));
    EXPECT_TRUE(hookRan);
    EXPECT_EQ(engine.videoRenderDevice(), 3);
    EXPECT_TRUE(capture.contains("SipEngine: Running post-init hook..."));
    EXPECT_TRUE(capture.contains("SipEngine: Video render device set to 3"));
    engine.shutdown();
    // Cleared so later initialize calls do not run this hook.
    engine.setPostInitHook(nullptr);
    engine.setVideoRenderDevice(-2);
}

TEST_F(RunningEngine, CreatesTransportsOfEachTypeOnFreePorts)
{
    LogCapture capture;
    ASSERT_TRUE(SipEngine::instance().createTransport(TransportTcp, 0));
    ASSERT_TRUE(SipEngine::instance().createTransport(TransportTls, 0));
    // Counting the fixture's UDP transport, the TLS one is the third created and logs type=2 and
    // id=2. The logged port is the requested 0, not the bound one.
    EXPECT_TRUE(capture.contains("SipEngine: Transport created (type=2, port=0, id=2)"));

    pjsua_transport_id ids[16];
    unsigned count = 16;
    ASSERT_EQ(pjsua_enum_transports(ids, &count), PJ_SUCCESS);
    // Transports are enumerated in creation order, matching the expected types below.
    ASSERT_EQ(count, 3u);
    const pjsip_transport_type_e expected[] = { PJSIP_TRANSPORT_UDP, PJSIP_TRANSPORT_TCP, PJSIP_TRANSPORT_TLS };
    for (unsigned i = 0; i < count; ++i) {
        pjsua_transport_info info;
        ASSERT_EQ(pjsua_transport_get_info(ids[i], &info), PJ_SUCCESS);
        EXPECT_EQ(info.type, expected[i]);
        EXPECT_NE(pj_sockaddr_get_port(&info.local_addr), 0) << "port 0 binds a real port";
    }

    // Values outside the enum are refused and logged, and no transport is created for them.
    EXPECT_FALSE(SipEngine::instance().createTransport(static_cast<Transport>(3), 0));
    EXPECT_FALSE(SipEngine::instance().createTransport(static_cast<Transport>(-1), 0));
    EXPECT_TRUE(capture.contains("SipEngine: Unknown transport type 3"));
    EXPECT_TRUE(capture.contains("SipEngine: Unknown transport type -1"));
    count = 16;
    ASSERT_EQ(pjsua_enum_transports(ids, &count), PJ_SUCCESS);
    EXPECT_EQ(count, 3u) << "no transport for an unknown type";
}

TEST_F(RunningEngine, ClampsCodecPriorities)
{
    struct Case {
        int requested;
        int stored;
    };
    // pjmedia moves a codec set to 255 to the front and then stores it as 254.
    for (const Case c : { Case { 300, 254 }, Case { -5, 0 }, Case { 128, 128 }, Case { 255, 254 }, Case { 0, 0 } }) {
        SipEngine::instance().setCodecPriority("PCMU/8000", c.requested);
        // operator[] reads 0 for a codec missing from the list.
        EXPECT_EQ(audioCodecPriorities()["PCMU/8000/1"], c.stored) << "requested " << c.requested;
    }
    // pjsua matches by prefix, so the short identifier reaches opus/48000/2.
    SipEngine::instance().setCodecPriority("opus/48000", 77);
    EXPECT_EQ(audioCodecPriorities()["opus/48000/2"], 77);

    // A video identifier matches no audio codec: nothing changes.
    const auto before = audioCodecPriorities();
    SipEngine::instance().setCodecPriority("H264/97", 1);
    SipEngine::instance().setCodecPriority("VP8/90000", 1);
    EXPECT_EQ(audioCodecPriorities(), before);
}

TEST_F(RunningEngine, MessageReachesPeerWithBodyUnchanged)
{
    // sendMessage returns true for both answers, so its result does not depend on the final
    // response.
    for (const char* status : { "200", "404" }) {
        SippPeer peer("respond.xml", { { "method", "MESSAGE" }, { "status", status } });
        ASSERT_TRUE(peer.ready()) << peer.output();
        // The body mixes LF and CRLF to show that line endings are sent unchanged.
        const std::string body = "line one\nline two\r\nthree";
        ASSERT_TRUE(SipEngine::instance().sendMessage(localAccount(), peer.uri("bob"), body));
        // finish() returning 0 means sipp received the MESSAGE and sent the chosen status.
        EXPECT_EQ(peer.finish(), 0) << "sipp saw the MESSAGE and answered " << status;
        const std::string wire = peer.messages();
        EXPECT_NE(wire.find("MESSAGE " + peer.uri("bob") + " SIP/2.0"), std::string::npos) << wire;
        EXPECT_NE(wire.find("Content-Type: text/plain;charset=UTF-8"), std::string::npos);
        EXPECT_NE(wire.find(body), std::string::npos) << "body sent unchanged";
        EXPECT_NE(wire.find("User-Agent: Telvanta/1.1.4"), std::string::npos);
    }
}

TEST_F(RunningEngine, RefusesRecipientsWithLineBreaksOrNul)
{
    const int acc = localAccount();
    // Each recipient carries CR, LF or NUL. The last one is built with an explicit length of 19,
    // 17 characters plus the NUL and x, so both survive.
    for (const std::string& to : { std::string("sip:bob@127.0.0.1\n"), std::string("sip:bob@127.0.0.1\r"),
                                   std::string("sip:bob@127.0.0.1\r\nX-Evil: 1"),
                                   std::string("sip:bob@127.0.0.1\0x", 19) }) {
        LogCapture capture;
        EXPECT_FALSE(SipEngine::instance().sendMessage(acc, to, "hi"));
        EXPECT_TRUE(capture.contains("SipEngine: Rejected message: invalid characters in URI"));
    }
}

TEST_F(RunningEngine, StunServerSetWhileRunningWaitsForTheNextStart)
{
    LogCapture capture;
    // While running, a new server is logged and then a warning follows, which is why exactly two
    // lines appear.
    SipEngine::instance().setStunServer("stun.example.com:3478");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(capture.contains("SipEngine: STUN server set: stun.example.com:3478"));
    EXPECT_EQ(lines[1].level, LogLevel::Warning);
    EXPECT_TRUE(capture.contains("SipEngine: STUN server change takes effect after restart"));
    // Cleared so later tests start without a STUN server.
    SipEngine::instance().setStunServer("");
}

// The server given before the start is in pjsua's configuration: pjsua checks
// it at start-up and asks it for the UDP transport's public address.
TEST(SipEngineStun, ServerGivenBeforeStartReceivesBindingRequests)
{
    testsupport::StunServerStub stun;
    ASSERT_TRUE(stun.ready());
    SipEngine& engine = SipEngine::instance();
    LogCapture capture;
    // Nothing runs yet, so no restart warning is logged.
    engine.setStunServer(stun.address());
    EXPECT_FALSE(capture.contains("STUN server change takes effect after restart")) << "nothing runs yet";
    ASSERT_TRUE(engine.initialize(kUserAgent));
    ASSERT_TRUE(engine.createTransport(TransportUdp, 0));
    // The stub must see at least one binding request within ten seconds of the UDP transport being
    // created.
    EXPECT_TRUE(stun.waitForBindingRequests(1, std::chrono::seconds(10)));
    EXPECT_TRUE(capture.contains("SipEngine: STUN server: " + stun.address()));
    engine.shutdown();
    engine.setStunServer("");
}

TEST(SipEngineStun, ServerChangeReachesPjsuaAtTheRestart)
{
    testsupport::StunServerStub first;
    testsupport::StunServerStub second;
    ASSERT_TRUE(first.ready() && second.ready());
    SipEngine& engine = SipEngine::instance();

    engine.setStunServer(first.address());
    ASSERT_TRUE(engine.initialize(kUserAgent));
    ASSERT_TRUE(engine.createTransport(TransportUdp, 0));
    ASSERT_TRUE(first.waitForBindingRequests(1, std::chrono::seconds(10)));

    // The running stack keeps the first server, so the new transport must not reach the second
    // stub.
    engine.setStunServer(second.address());
    ASSERT_TRUE(engine.createTransport(TransportUdp, 0));
    EXPECT_EQ(second.bindingRequests(), 0) << "a running stack keeps the server it started with";

    engine.shutdown();
    ASSERT_TRUE(engine.initialize(kUserAgent));
    ASSERT_TRUE(engine.createTransport(TransportUdp, 0));
    EXPECT_TRUE(second.waitForBindingRequests(1, std::chrono::seconds(10)));

    // Cleared: the next stack has no STUN server. A UDP transport waits for
    // the stack's STUN check, so a request would have arrived by now.
    engine.shutdown();
    // Totals taken before clearing; any query from the next stack to either stub would raise the
    // sum.
    const int before = first.bindingRequests() + second.bindingRequests();
    engine.setStunServer("");
    ASSERT_TRUE(engine.initialize(kUserAgent));
    ASSERT_TRUE(engine.createTransport(TransportUdp, 0));
    EXPECT_EQ(first.bindingRequests() + second.bindingRequests(), before);
    engine.shutdown();
}
