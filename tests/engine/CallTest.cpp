/*
 * Engine tests for SipCall covering outgoing, incoming, refused and cancelled calls, SRTP across
 * two engine stacks, hold and mute, DTMF, blind transfer and messages, against pjsua peers and
 * scripted peers. Each test's CallRecorder is set as the process-wide call listener in SetUp and
 * removed in TearDown before the account and the engine go. waitForState pumps the poster so that
 * queued call events reach the recorders. Registry and conference-bridge state are read with
 * pump.pollUntil straight from SipCall and pjsua. expectAllOnPumpThread checks that every listener
 * event arrived on the pump's thread.
 */
#include "EngineTest.h"
#include "PjsuaPeer.h"
#include "Recorders.h"
#include "SipAccount.h"
#include "SipCall.h"
#include "SippPeer.h"

#include <algorithm>

using namespace orbivoice;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// An engine account whose server is the far end, so that short targets
// complete to it; the process-wide call listener records every call event.
class CallTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Set before any call exists, so no call event of the test is posted without a listener.
        SipCall::setGlobalListener(&calls);
    }
    void TearDown() override
    {
        // Removed first, so events from destroying the account and stopping the engine no longer
        // reach the recorder.
        SipCall::setGlobalListener(nullptr);
        account.reset();
        EngineTest::TearDown();
    }

    // The account registers with `server`; by default a port where nobody
    // listens, so that a scripted peer sees nothing but the call itself.
    void createAccount(const std::string& server = "127.0.0.1:" + std::to_string(freeLocalPort()))
    {
        // Replacing the pointer destroys any earlier account, which lets loop tests create a fresh
        // one each pass.
        account = std::make_unique<SipAccount>();
        account->setListener(&events);
        ASSERT_TRUE(account->create(accountConfig(server)));
    }

    bool waitForState(int callId, int state, std::chrono::milliseconds timeout = 10s)
    {
        // calls.reached looks at recorded events, so the pump must run for the state to show up at
        // all.
        return pump.pumpUntil([&] { return calls.reached(callId, state); }, timeout);
    }

    // The disconnection is delivered before pjsua's thread removes the entry,
    // so the registry may still hold the call for a moment.
    bool leavesRegistry(int callId)
    {
        return pump.pollUntil([&] { return SipCall::find(callId) == nullptr; }, 2s);
    }

    // An outgoing audio call to a peer that answers at once, confirmed.
    int confirmedCallTo(PjsuaPeer& peer)
    {
        // The peer is also the account's server, so the call's target resolves to it.
        createAccount(peer.hostPort());
        const int id = account->makeCall(peer.uri("bob"));
        EXPECT_GE(id, 0);
        EXPECT_TRUE(waitForState(id, CallStateConfirmed));
        // Also waits up to 5 s for the first media event, so the audio port is in place for the
        // bridge checks; a missing event is not asserted here.
        pump.pumpUntil([&] { return !calls.mediaEvents.empty(); }, 5s);
        return id;
    }

    // Whether the call's audio runs through an SRTP transport that has keys.
    static bool audioEncrypted(int callId)
    {
        pjmedia_transport_info info;
        pjmedia_transport_info_init(&info);
        // Without media transport info, the call counts as unencrypted.
        if (pjsua_call_get_med_transport_info(callId, 0, &info) != PJ_SUCCESS)
            return false;
        const auto* srtp
            = static_cast<const pjmedia_srtp_info*>(pjmedia_transport_info_get_spc_info(&info, PJMEDIA_TRANSPORT_TYPE_SRTP));
        return srtp && srtp->active;
    }

    // Whether the microphone (bridge port 0) feeds the call's audio once
    // the bridge has applied every connection change asked for so far.
    bool microphoneReachesCall(int callId)
    {
        EXPECT_TRUE(bridgeCaughtUp(callId)) << "the bridge never applied the sentinel change";
        // Port 0 is the microphone; the result reads the bridge only after bridgeCaughtUp has
        // ensured every earlier change was applied.
        return bridgeConnects(0, audioSlot(callId));
    }

    // The bridge applies connection changes on its clock, in the order they
    // were asked for. A change of our own, once seen, is a sentinel behind
    // all earlier ones: the call's speaker path is taken away until that
    // shows, then put back.
    bool bridgeCaughtUp(int callId)
    {
        const pjsua_conf_port_id slot = audioSlot(callId);
        // An invalid slot or a refused disconnect means the sentinel cannot be set, and the check
        // fails.
        if (slot < 0 || pjsua_conf_disconnect(slot, 0) != PJ_SUCCESS)
            return false;
        // Once the call's link to port 0 has gone, every change requested before the disconnect
        // has been applied too.
        if (!pump.pollUntil([&] { return !bridgeConnects(slot, 0); }, 5s))
            return false;
        // Puts the speaker path back and waits for the bridge to show it, so the call's audio is
        // as before the check.
        return pjsua_conf_connect(slot, 0) == PJ_SUCCESS && pump.pollUntil([&] { return bridgeConnects(slot, 0); }, 5s);
    }

    static pjsua_conf_port_id audioSlot(int callId)
    {
        pjsua_call_info info;
        if (pjsua_call_get_info(callId, &info) != PJ_SUCCESS || info.media_cnt == 0)
            return PJSUA_INVALID_ID;
        // Media index 0 is read as the call's audio stream.
        return info.media[0].stream.aud.conf_slot;
    }

    void expectAllOnPumpThread()
    {
        // Every call event and account event of the test must have come on the pump's thread.
        for (std::thread::id thread : calls.threads)
            EXPECT_EQ(thread, pump.thread());
        for (std::thread::id thread : events.threads)
            EXPECT_EQ(thread, pump.thread());
    }

    // Holds the call states, statuses and media events of every call in the test.
    CallRecorder calls;
    AccountRecorder events;
    // Owned here so TearDown can destroy it after the call listener is removed and before the
    // engine stops.
    std::unique_ptr<SipAccount> account;
};

} // namespace

TEST_F(CallTest, OutgoingCallAnsweredThenHungUpHere)
{
    PjsuaPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output();
    const int id = confirmedCallTo(peer);
    EXPECT_TRUE(logs.contains("SipCall: Outgoing call created: id=" + std::to_string(id) + " dest=" + peer.uri("bob")
                              + " video=no"));
    CallInfo info;
    ASSERT_TRUE(SipCall::getCallInfo(id, info));
    EXPECT_EQ(info.state, CallStateConfirmed);
    EXPECT_EQ(info.direction, 1);
    // A snapshot of a call in progress has lastStatus 0.
    EXPECT_EQ(info.lastStatus, 0) << "a live snapshot carries no SIP status";

    ASSERT_TRUE(SipCall::hangupCall(id, 603));
    ASSERT_TRUE(waitForState(id, CallStateDisconnected));
    const std::vector<int> states = calls.states(id);
    // The states must begin at calling, end at disconnected and never go backward in numeric
    // order.
    EXPECT_EQ(states.front(), CallStateCalling);
    EXPECT_EQ(states.back(), CallStateDisconnected);
    EXPECT_TRUE(std::is_sorted(states.begin(), states.end())) << "states arrive in order";
    EXPECT_TRUE(leavesRegistry(id)) << "an ended call leaves the registry";
    // Once the call has left the registry, info and hangup report the id as unknown.
    EXPECT_FALSE(SipCall::getCallInfo(id, info));
    EXPECT_FALSE(SipCall::hangupCall(id, 603));
    EXPECT_TRUE(peer.waitForOutput("is DISCONNECTED"));
    expectAllOnPumpThread();
}

// libsrtp's crypto library stays started while the stack runs and stops with
// it: SRTP works in the first stack and again in the next one.
TEST_F(CallTest, SrtpCallsInTwoStacksOneAfterTheOther)
{
    PjsuaPeer::Options options;
    options.extraArgs = { "--use-srtp=2", "--srtp-secure=0" };
    PjsuaPeer peer(options);
    ASSERT_TRUE(peer.ready()) << peer.output();

    for (int stack = 0; stack < 2; ++stack) {
        SCOPED_TRACE("stack " + std::to_string(stack));
        if (stack > 0) {
            // The account from the first stack is destroyed before shutdown, and a fresh one is
            // made for the new stack.
            account.reset();
            SipEngine::instance().shutdown();
            calls.statuses.clear(); // the next stack numbers its calls from 0 again
            startEngine(trustedCa());
        }
        AccountConfig config = accountConfig(peer.hostPort());
        // Mandatory SRTP, with a peer started with SRTP as well, so a confirmed call must be
        // encrypted.
        config.srtpPolicy = SrtpMandatory;
        account = std::make_unique<SipAccount>();
        account->setListener(&events);
        ASSERT_TRUE(account->create(config));
        const int id = account->makeCall(peer.uri("bob"));
        ASSERT_GE(id, 0);
        ASSERT_TRUE(waitForState(id, CallStateConfirmed)) << peer.output();
        EXPECT_TRUE(audioEncrypted(id));
        // The peer's own line can come a little after ours.
        EXPECT_TRUE(pump.pollUntil([&] { return peer.count("state changed to CONFIRMED") == stack + 1; }, 10s))
            << peer.output();
        ASSERT_TRUE(SipCall::hangupCall(id, 603));
        ASSERT_TRUE(waitForState(id, CallStateDisconnected));
        EXPECT_TRUE(leavesRegistry(id));
    }
}

TEST_F(CallTest, EventsQueuedForAListenerThatHasGoneAreDropped)
{
    PjsuaPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output();
    createAccount(peer.hostPort());
    const int id = account->makeCall(peer.uri("bob"));
    ASSERT_GE(id, 0);
    // A call event is queued but not yet delivered when the listener goes away.
    ASSERT_TRUE(pump.waitForQueued(1, 10s)) << "no call event was queued";

    // The listener goes (as the call controller does when it is deleted)
    // while its events still wait in the queue: none may reach it.
    SipCall::setGlobalListener(nullptr);
    ASSERT_TRUE(pump.drain());
    EXPECT_TRUE(calls.statuses.empty());
    EXPECT_TRUE(calls.mediaEvents.empty());

    // Restored so the hangup's disconnect can be observed.
    SipCall::setGlobalListener(&calls);
    ASSERT_TRUE(SipCall::hangupCall(id, 200));
    EXPECT_TRUE(waitForState(id, CallStateDisconnected));
}

TEST_F(CallTest, OutgoingCallEndedByTheFarEnd)
{
    PjsuaPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output();
    const int id = confirmedCallTo(peer);
    peer.hangupAll();
    ASSERT_TRUE(waitForState(id, CallStateDisconnected));
    // The far end's BYE ends the call, and the last recorded status carries 200.
    EXPECT_EQ(calls.statuses.back().code, 200);
    EXPECT_TRUE(leavesRegistry(id));
}

TEST_F(CallTest, RingingCallCancelledHere)
{
    PjsuaPeer::Options options;
    // The peer answers with 180 and never with 200, so the call stays in the early state until it
    // is cancelled.
    options.autoAnswer = 180;
    PjsuaPeer peer(options);
    ASSERT_TRUE(peer.ready()) << peer.output();
    createAccount(peer.hostPort());
    const int id = account->makeCall(peer.uri("bob"));
    ASSERT_TRUE(waitForState(id, CallStateEarly));
    const auto early = std::find_if(calls.statuses.begin(), calls.statuses.end(),
                                    [](const CallRecorder::Status& s) { return s.state == CallStateEarly; });
    // The early state's status code is the 180 that the peer sent.
    EXPECT_EQ(early->code, 180);
    ASSERT_TRUE(SipCall::hangupCall(id, 603));
    ASSERT_TRUE(waitForState(id, CallStateDisconnected));
    // The peer ends with 487, which shows a CANCEL was sent rather than a BYE.
    EXPECT_TRUE(peer.waitForOutput("is DISCONNECTED [reason=487")) << "the INVITE was cancelled";
}

TEST_F(CallTest, RefusedCallsReportTheirStatus)
{
    struct Case {
        const char* status;
        const char* text;
    };
    for (const Case c : { Case { "486", "Refused" }, Case { "603", "Refused" } }) {
        SippPeer callee("invite_reject.xml", { { "status", c.status } });
        ASSERT_TRUE(callee.ready()) << callee.output();
        // The default server is a port where nobody listens, so the scripted callee sees only the
        // INVITE.
        createAccount();
        const int id = account->makeCall(callee.uri("bob"));
        ASSERT_GE(id, 0);
        ASSERT_TRUE(waitForState(id, CallStateDisconnected));
        EXPECT_EQ(calls.statuses.back().code, std::stoi(c.status));
        // Both 486 and 603 must be reported with the text "Refused".
        EXPECT_EQ(calls.statuses.back().text, c.text);
        EXPECT_EQ(callee.finish(5s), 0);
        // Cleared so the next pass's back() is its own final status.
        calls.statuses.clear();
    }
}

TEST_F(CallTest, IncomingCallRingsThenAnswerOrDecline)
{
    for (const int answer : { 200, 603 }) {
        PjsuaPeer caller;
        ASSERT_TRUE(caller.ready()) << caller.output();
        createAccount(caller.hostPort());
        // The peer calls the engine's UDP port directly.
        caller.call("sip:alice@127.0.0.1:" + std::to_string(enginePort(TransportUdp)));
        ASSERT_TRUE(pump.pumpUntil([&] { return !events.incoming.empty(); }, 10s));
        const AccountRecorder::Incoming incoming = events.incoming.back();
        EXPECT_NE(incoming.remoteUri.find("sip:peer@127.0.0.1"), std::string::npos) << incoming.remoteUri;
        EXPECT_NE(incoming.remoteContact.find(caller.hostPort()), std::string::npos) << incoming.remoteContact;
        // 180 is sent as soon as the call arrives, before the application answers.
        EXPECT_TRUE(caller.waitForOutput("state changed to EARLY (180")) << "180 Ringing goes out at once";
        CallInfo info;
        ASSERT_TRUE(SipCall::getCallInfo(incoming.callId, info));
        // Direction 0 marks an incoming call; outgoing calls read 1.
        EXPECT_EQ(info.direction, 0);

        if (answer == 200) {
            ASSERT_TRUE(SipCall::answerCall(incoming.callId, 200, false));
            EXPECT_TRUE(waitForState(incoming.callId, CallStateConfirmed));
            EXPECT_TRUE(caller.waitForOutput("state changed to CONFIRMED"));
            ASSERT_TRUE(SipCall::hangupCall(incoming.callId, 603));
        } else {
            // Hanging up a ringing incoming call declines it, and the caller sees reason 603.
            ASSERT_TRUE(SipCall::hangupCall(incoming.callId, 603));
            EXPECT_TRUE(caller.waitForOutput("reason=603"));
        }
        EXPECT_TRUE(waitForState(incoming.callId, CallStateDisconnected));
        EXPECT_TRUE(leavesRegistry(incoming.callId));
        expectAllOnPumpThread();
        events.incoming.clear();
        calls.statuses.clear();
    }
}

TEST_F(CallTest, HoldAndReleaseAndMuteSurvivesRenegotiation)
{
    PjsuaPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output();
    const int id = confirmedCallTo(peer);
    // Baseline check: before mute, the microphone feeds the call.
    ASSERT_TRUE(microphoneReachesCall(id));

    // Mute removes the bridge link from the microphone to the call.
    ASSERT_TRUE(SipCall::setCallMute(id, true));
    EXPECT_FALSE(microphoneReachesCall(id));

    // The hold's own media event must be in before the release is watched.
    const size_t mediaBeforeHold = calls.mediaEvents.size();
    ASSERT_TRUE(SipCall::setCallHold(id, true));
    EXPECT_TRUE(peer.waitForOutput("status is Remote hold"));
    ASSERT_TRUE(pump.pumpUntil([&] { return calls.mediaEvents.size() > mediaBeforeHold; }, 5s));
    CallInfo info;
    ASSERT_TRUE(SipCall::getCallInfo(id, info));
    // The snapshot reports hold, and mute is still set.
    EXPECT_EQ(info.state, CallStateHold) << "a held call reads as hold in a snapshot";
    EXPECT_TRUE(info.muted);

    // Cleared so that the audio-connected line checked below can only come from the release.
    logs.clear();
    const size_t mediaBefore = calls.mediaEvents.size();
    ASSERT_TRUE(SipCall::setCallHold(id, false));
    ASSERT_TRUE(pump.pumpUntil([&] { return calls.mediaEvents.size() > mediaBefore; }, 5s));
    EXPECT_TRUE(logs.contains("SipCall:   Audio connected successfully!"));
    // The release's re-INVITE rebuilds the audio, and mute must be applied to it again.
    EXPECT_FALSE(microphoneReachesCall(id)) << "mute is applied again after the re-INVITE";
    ASSERT_TRUE(SipCall::getCallInfo(id, info));
    EXPECT_EQ(info.state, CallStateConfirmed);
    // Hold appears only in snapshots, never among the states the listener receives.
    for (int state : calls.states(id))
        EXPECT_NE(state, CallStateHold) << "the listener never sees the hold state";

    ASSERT_TRUE(SipCall::setCallMute(id, false));
    EXPECT_TRUE(microphoneReachesCall(id));
}

TEST_F(CallTest, DtmfReachesThePeerAsTelephoneEvents)
{
    PjsuaPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output();
    const int id = confirmedCallTo(peer);
    // Method 0 sends the digits as telephone events, which the peer reports as RFC2833.
    ASSERT_TRUE(SipCall::sendCallDtmf(id, "19#", 0));
    EXPECT_TRUE(peer.waitForOutput("Incoming DTMF on call 0: #"));
    EXPECT_EQ(peer.count("Incoming DTMF on call 0:"), 3);
    EXPECT_NE(peer.output().find("using RFC2833 method"), std::string::npos);

    EXPECT_TRUE(SipCall::sendCallDtmf(id, "5", 3)) << "an unknown method sends nothing but finds the call";
    // A digit sent after it travels the same stream: once it is in, a 5
    // sent before would be in too.
    ASSERT_TRUE(SipCall::sendCallDtmf(id, "7", 0));
    ASSERT_TRUE(peer.waitForOutput("Incoming DTMF on call 0: 7"));
    EXPECT_EQ(peer.count("Incoming DTMF on call 0: 5"), 0);
    EXPECT_EQ(peer.count("Incoming DTMF on call 0:"), 4) << "the three digits and the sentinel";
    // id + 1 is not a call, so the send fails.
    EXPECT_FALSE(SipCall::sendCallDtmf(id + 1, "5", 0));
}

TEST_F(CallTest, BlindTransferCompletesTheTarget)
{
    struct Case {
        std::string destination;
        std::string referTo; // "{server}" stands for the account's server
    };
    // A bare number gets the account's server; user@host gets the sip: scheme; a sips: URI is
    // kept; "SIP:1234" is not taken as a scheme and becomes the user part.
    for (const Case& c : { Case { "1234", "sip:1234@{server}" }, Case { "carol@10.0.0.9", "sip:carol@10.0.0.9" },
                           Case { "sips:dave@10.0.0.9", "sips:dave@10.0.0.9" },
                           Case { "SIP:1234", "sip:SIP:1234@{server}" } }) {
        PjsuaPeer peer;
        ASSERT_TRUE(peer.ready()) << peer.output();
        std::string referTo = c.referTo;
        if (referTo.find("{server}") != std::string::npos)
            referTo.replace(referTo.find("{server}"), 8, peer.hostPort());
        const int id = confirmedCallTo(peer);
        ASSERT_TRUE(SipCall::transferCall(id, c.destination));
        EXPECT_TRUE(logs.contains("SipCall: Call transferred: id=" + std::to_string(id) + " dest=" + referTo));
        EXPECT_TRUE(peer.waitForOutput("is being transferred to " + referTo)) << c.destination;
        // Cleanup only; the outcome of the hangup is not asserted.
        SipCall::hangupCall(id, 603);
        waitForState(id, CallStateDisconnected);
        account.reset();
    }
}

TEST_F(CallTest, UnknownCallIdsAreNotFound)
{
    CallInfo info;
    EXPECT_FALSE(SipCall::answerCall(3, 200, false));
    EXPECT_FALSE(SipCall::hangupCall(3, 603));
    EXPECT_FALSE(SipCall::getCallInfo(3, info));
    // A lookup that fails leaves the caller's record unchanged, so its callId keeps the value -1
    // it started with.
    EXPECT_EQ(info.callId, -1) << "the caller's record is untouched";
    EXPECT_FALSE(SipCall::setCallHold(3, true));
    EXPECT_FALSE(SipCall::setCallMute(3, true));
    EXPECT_FALSE(SipCall::transferCall(3, "1"));
    // No account has id 7, so no call is made and the log names the missing account.
    EXPECT_EQ(SipCall::makeCall(7, "sip:bob@127.0.0.1:5999", false), -1);
    EXPECT_TRUE(logs.contains("SipCall: Account not found: id=7"));
}

TEST_F(CallTest, MessagesBothWays)
{
    PjsuaPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output();
    createAccount(peer.hostPort());
    ASSERT_TRUE(account->sendMessage(peer.uri("bob"), "hello bob"));
    ASSERT_TRUE(pump.pumpUntil([&] { return !events.statuses.empty(); }, 10s));
    EXPECT_EQ(events.statuses[0].to, peer.uri("bob"));
    EXPECT_EQ(events.statuses[0].body, "hello bob");
    // The outgoing message's status, recipient and body come back through the account listener.
    EXPECT_EQ(events.statuses[0].status, 200);
    EXPECT_TRUE(peer.waitForOutput("MESSAGE from"));
    EXPECT_NE(peer.output().find("hello bob"), std::string::npos);

    SippPeer missing("respond.xml", { { "method", "MESSAGE" }, { "status", "404" } });
    ASSERT_TRUE(missing.ready()) << missing.output();
    ASSERT_TRUE(account->sendMessage(missing.uri("nobody"), "anyone?"));
    ASSERT_TRUE(pump.pumpUntil([&] { return events.statuses.size() == 2; }, 10s));
    // The scripted peer answers MESSAGE with 404, and that code is reported as the status.
    EXPECT_EQ(events.statuses[1].status, 404);

    peer.sendMessage("sip:alice@127.0.0.1:" + std::to_string(enginePort(TransportUdp)), "hi alice");
    ASSERT_TRUE(pump.pumpUntil([&] { return !events.messages.empty(); }, 10s));
    EXPECT_NE(events.messages[0].from.find("sip:peer@127.0.0.1"), std::string::npos) << events.messages[0].from;
    EXPECT_EQ(events.messages[0].body, "hi alice");
    // bodyLen is the byte count of the incoming body, 8 for "hi alice".
    EXPECT_TRUE(logs.contains("SipAccount: Incoming message from=" + events.messages[0].from + " bodyLen=8"));
    expectAllOnPumpThread();
}
