#include "CallController.h"
#include "CallHistoryModel.h"
#include "Database.h"
#include "PjsuaPeer.h"
#include "PjsuaProbe.h"
#include "QtTestSupport.h"
#include "SipCall.h"
#include "SipController.h"
#include "SipEngine.h"
#include "SippPeer.h"
#include "TestStore.h"

#include <QSignalSpy>
#include <QtTest>

#include <pjsua-lib/pjsua.h>

#include <algorithm>
#include <memory>

using testsupport::bridgeConnects;
using testsupport::engineUdpPort;
using testsupport::IsolatedUserFolders;
using testsupport::PjsuaPeer;
using testsupport::QtMessageCapture;
using testsupport::SippPeer;
using testsupport::TestStore;

namespace {

// Upper bound for every wait that depends on network traffic or a peer process.
constexpr int kCallTimeoutMs = 15000;

// The address that reaches this side's account.
std::string ownUri()
{
    // The transport was created on port 0, so the real port is read back from the engine.
    return "sip:alice@127.0.0.1:" + std::to_string(engineUdpPort());
}

// A tone generator of the bridge that plays into the sound device (slot 0).
bool toneInBridge()
{
    pjsua_conf_port_id ids[32];
    // count is in/out: at most 32 ports are listed, and pjsua writes back how many it found.
    unsigned count = 32;
    if (pjsua_enum_conf_ports(ids, &count) != PJ_SUCCESS)
        return false;
    for (unsigned i = 0; i < count; ++i) {
        pjsua_conf_port_info info;
        if (pjsua_conf_get_port_info(ids[i], &info) != PJ_SUCCESS)
            continue;
        const std::string name(info.name.ptr, static_cast<size_t>(info.name.slen));
        // A tone port only counts once slot 0 is among its listeners, so a tone that is created
        // but not yet connected, or playing elsewhere, does not.
        if (name == "tonegen" && std::count(info.listeners, info.listeners + info.listener_cnt, 0) > 0)
            return true;
    }
    return false;
}

// The store's call-history rows, oldest first, as
// "uri | display | direction | duration | missed | end - start".
QStringList historyRows(orbivoice::Database& store)
{
    QStringList rows;
    // The last column, end minus start, is compared with duration by the tests. An answered
    // outgoing row reads like "sip:bob@... |  | 1 | 3 | 0 | 3".
    orbivoice::Statement select = store.prepare(
        "SELECT remote_uri, remote_display, direction, duration, missed, end_time - start_time FROM call_history "
        "ORDER BY id");
    while (select.step()) {
        rows << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6")
                    .arg(QString::fromStdString(select.columnText(0)), QString::fromStdString(select.columnText(1)))
                    .arg(select.columnInt(2))
                    .arg(select.columnInt(3))
                    .arg(select.columnInt(4))
                    .arg(select.columnInt64(5));
    }
    return rows;
}

// Returns the conference slot of the first active audio stream, or -1 when pjsua doesn't know the
// call or has no active audio, as while held or before the media event.
int audioSlot(int callId)
{
    pjsua_call_info info;
    if (pjsua_call_get_info(callId, &info) != PJ_SUCCESS)
        return -1;
    for (unsigned i = 0; i < info.media_cnt; ++i)
        if (info.media[i].type == PJMEDIA_TYPE_AUDIO && info.media[i].status == PJSUA_CALL_MEDIA_ACTIVE)
            return info.media[i].stream.aud.conf_slot;
    return -1;
}

bool peerSaid(const PjsuaPeer& peer, const std::string& needle)
{
    return peer.output().find(needle) != std::string::npos;
}

// What QML would have seen: each signal with the state it announces, in order.
class Timeline : public QObject {
public:
    explicit Timeline(CallController& calls)
        : calls_(calls)
    {
        connect(&calls, &CallController::activeCallChanged, this, [this] {
            events << QStringLiteral("activeCallChanged %1").arg(calls_.activeCallId());
        });
        connect(&calls, &CallController::callStateChanged, this, [this] {
            events << QStringLiteral("callStateChanged %1").arg(calls_.callState());
            // Captured at the moment "disconnected" is announced, before the teardown resets
            // callDuration to 0.
            if (calls_.callState() == QLatin1String("disconnected"))
                connectedSeconds = calls_.callDuration();
        });
        connect(&calls, &CallController::muteChanged, this,
                [this] { events << QStringLiteral("muteChanged %1").arg(calls_.isMuted()); });
        connect(&calls, &CallController::holdChanged, this,
                [this] { events << QStringLiteral("holdChanged %1").arg(calls_.isOnHold()); });
        connect(&calls, &CallController::audioLevelChanged, this, [this] {
            // While a call runs, level ticks keep arriving and are left out. Only the resets to 0
            // around a teardown, or ticks with no active call, are recorded.
            if (!calls_.hasActiveCall() || calls_.callState() == QLatin1String("disconnected"))
                events << QStringLiteral("audioLevelChanged %1 %2").arg(calls_.rxLevel()).arg(calls_.txLevel());
        });
        connect(&calls, &CallController::callEnded, this, [this] { events << QStringLiteral("callEnded"); });
    }
    // Events from the first that starts with `prefix` on; empty when none does.
    QStringList from(const QString& prefix) const
    {
        for (int i = 0; i < events.size(); ++i)
            if (events.at(i).startsWith(prefix))
                return events.mid(i);
        return {};
    }
    QStringList events;
    int connectedSeconds = -1; // the duration when the end was announced

private:
    CallController& calls_;
};

// A registered account (at a sipp registrar), the call controller over it
// and the call history over a store in a temporary folder, wired as the
// application wires them.
struct Rig {
    // Members are built in declaration order, so store and sip exist before calls and history take
    // them; destruction runs in reverse.
    explicit Rig(const QString& srtpPolicy = QStringLiteral("disabled"))
        : registrar("register_status.xml", { { "status", "200" } })
        , calls(&store.db(), &sip)
        , history(&store.db())
    {
        QObject::connect(&sip, &SipController::incomingCall, &calls, &CallController::handleIncomingCall);
        // callEnded refreshes the history as the application does. Because this connection is made
        // first, it runs before any slot a test connects later.
        QObject::connect(&calls, &CallController::callEnded, &history, &CallHistoryModel::refresh);
        sip.submitAccount({ { "server", QString::fromStdString(registrar.hostPort()) },
                            { "username", "alice" },
                            { "password", "secret" },
                            { "srtpPolicy", srtpPolicy } });
    }
    bool registered()
    {
        // If sipp failed to start, reports its output and fails at once instead of waiting out the
        // timeout.
        if (!registrar.ready()) {
            qWarning("The registrar did not start:\n%s", registrar.output().c_str());
            return false;
        }
        return QTest::qWaitFor([this] { return sip.isRegistered(); }, kCallTimeoutMs);
    }

    SippPeer registrar;
    TestStore store;
    SipController sip;
    CallController calls;
    CallHistoryModel history;
};

} // namespace

class CallControllerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void targetIsCompletedBeforeTheAccountChecks_data();
    void targetIsCompletedBeforeTheAccountChecks();
    void placementRefusedByTheStack();
    void outgoingCallRingsConnectsAndEnds_data();
    void outgoingCallRingsConnectsAndEnds();
    void incomingCallRingsThenAnswerOrDecline_data();
    void incomingCallRingsThenAnswerOrDecline();
    void secondCallWhileBusyGets486();
    void holdAndMuteReachTheCall();
    void holdRefusedWhileRinging();
    void operationsOnACallTheEngineNoLongerKnows();
    void dtmfAndBlindTransferReachThePeer();
    void srtpFlagFollowsTheMedia_data();
    void srtpFlagFollowsTheMedia();

private:
    // An outgoing call to `peer` (which answers at once), confirmed.
    bool confirmedCall(Rig& rig, PjsuaPeer& peer);

    IsolatedUserFolders* folders_ = nullptr;
};

void CallControllerTest::initTestCase()
{
    folders_ = new IsolatedUserFolders;
    testsupport::installQueuedMainThreadPoster();
    testsupport::shortenSipTimers();
    QVERIFY(orbivoice::SipEngine::instance().initialize("Telvanta/1.1.4"));
    // Port 0 lets the system pick a free port; engineUdpPort reads it back.
    QVERIFY(orbivoice::SipEngine::instance().createTransport(orbivoice::TransportUdp, 0));
    QVERIFY(engineUdpPort() > 0);
}

void CallControllerTest::cleanupTestCase()
{
    orbivoice::SipEngine::instance().shutdown();
    delete folders_;
}

// Every call of a test is over, and its events delivered, before the next
// test's controller may take pjsua's reused call ids for its own.
void CallControllerTest::cleanup()
{
    pjsua_call_hangup_all();
    // Waits until pjsua has no calls left, not merely until hang-up was requested.
    QTRY_COMPARE_WITH_TIMEOUT(pjsua_call_get_count(), 0u, kCallTimeoutMs);
    QVERIFY(testsupport::drainQueuedTasks());
}

bool CallControllerTest::confirmedCall(Rig& rig, PjsuaPeer& peer)
{
    if (!peer.ready()) {
        qWarning("The peer did not start:\n%s", peer.output().c_str());
        return false;
    }
    if (!rig.registered())
        return false;
    // Waits for the confirmed state, then drains queued tasks so the media-state event is
    // delivered, and finally requires an active audio slot.
    rig.calls.makeCall(QString::fromStdString(peer.uri("bob")));
    // The media-state event follows; take it too.
    return QTest::qWaitFor([&] { return rig.calls.callState() == QLatin1String("confirmed"); }, kCallTimeoutMs)
        && testsupport::drainQueuedTasks()
        && audioSlot(rig.calls.activeCallId()) >= 0;
}

void CallControllerTest::targetIsCompletedBeforeTheAccountChecks_data()
{
    QTest::addColumn<bool>("withAccount");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("target"); // "{server}": the account's server
    QTest::addColumn<QString>("refusal");
    QTest::newRow("number at the account's server") << true << "1001" << "sip:1001@{server}" << "Not registered";
    QTest::newRow("sip: kept") << true << "sip:1001@elsewhere" << "sip:1001@elsewhere" << "Not registered";
    QTest::newRow("sips: kept") << true << "sips:1001@elsewhere" << "sips:1001@elsewhere" << "Not registered";
    // The scheme check is case-sensitive, so "SIP:1001" is treated as a user part and wrapped as
    // "sip:SIP:1001@server".
    QTest::newRow("capital scheme is no scheme") << true << "SIP:1001" << "sip:SIP:1001@{server}" << "Not registered";
    QTest::newRow("own host kept") << true << "1001@elsewhere" << "sip:1001@elsewhere" << "Not registered";
    // Without an account there is no server to add, so only "sip:" is prefixed before the refusal.
    QTest::newRow("no account") << false << "1001" << "sip:1001" << "No SIP account";
}

void CallControllerTest::targetIsCompletedBeforeTheAccountChecks()
{
    QFETCH(bool, withAccount);
    QFETCH(QString, uri);
    QFETCH(QString, target);
    QFETCH(QString, refusal);
    orbivoice::Database store;
    SipController sip;
    CallController calls(&store, &sip);
    // A server where nobody answers: the account exists but never registers.
    const QString server = QStringLiteral("127.0.0.1:%1").arg(testsupport::freeLocalPort());
    if (withAccount)
        sip.registerAccount(server, "alice", "pw", "", "UDP");
    QtMessageCapture log;
    Timeline timeline(calls);

    calls.makeCall(uri);
    const QString completed = QString(target).replace("{server}", server);
    // Exactly two lines: the completed target is logged before the refusal, so completion happens
    // before the account checks.
    QCOMPARE(log.lines(), (QStringList { "[I] [CallController] Making call to: \"" + completed + "\"",
                                         "[W] [CallController] " + refusal }));
    // A refused placement emits no signal and leaves the controller idle with no call id.
    QCOMPARE(timeline.events, QStringList());
    QCOMPARE(calls.callState(), QStringLiteral("idle"));
    QCOMPARE(calls.activeCallId(), -1);
}

void CallControllerTest::placementRefusedByTheStack()
{
    Rig rig;
    QVERIFY(rig.registered());
    Timeline timeline(rig.calls);
    QtMessageCapture log;
    rig.calls.makeCall(QStringLiteral("sip:")); // no host: pjsua refuses it at once
    QVERIFY(log.contains("[W] [CallController] pjsua_call_make_call failed"));
    // The stack's refusal is announced as a single return to idle, with no state-change log line
    // from a call.
    QCOMPARE(timeline.events, QStringList { "callStateChanged idle" });
    QVERIFY(!log.contains("State:"));
    QCOMPARE(rig.calls.activeCallId(), -1);
}

void CallControllerTest::outgoingCallRingsConnectsAndEnds_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("code"); // lastSipCode and failureReason once it has ended
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("peerSees");
    // Ending one's own call is no failure: no call-ended notice follows.
    QTest::newRow("answered, hung up here") << "hang up here" << 200 << "OK"
                                            << "reason=200 (Normal call clearing)";
    QTest::newRow("answered, ended by the far end") << "far end hangs up" << 200 << "Normal call clearing"
                                                   << "reason=200 (OK)";
    QTest::newRow("cancelled while ringing") << "cancel" << 487 << "Request Terminated"
                                             << "reason=487 (Request Terminated)";
    QTest::newRow("refused by the far end") << "peer answers 486" << 486 << "Busy Here" << "reason=486 (Busy Here)";
}

void CallControllerTest::outgoingCallRingsConnectsAndEnds()
{
    QFETCH(QString, ending);
    QFETCH(int, code);
    QFETCH(QString, reason);
    QFETCH(QString, peerSees);
    PjsuaPeer::Options ringing;
    ringing.autoAnswer = 180;
    PjsuaPeer peer(ringing);
    QVERIFY2(peer.ready(), peer.output().c_str());
    Rig rig;
    QVERIFY(rig.registered());
    Timeline timeline(rig.calls);
    QSignalSpy duration(&rig.calls, &CallController::durationChanged);
    QSignalSpy levels(&rig.calls, &CallController::audioLevelChanged);
    int historyAtEnd = -1;
    // Runs after the history's refresh, which was connected first, so 1 here proves the row was
    // stored before callEnded fired.
    connect(&rig.calls, &CallController::callEnded, this, [&] { historyAtEnd = rig.history.rowCount(); });

    const QString target = QString::fromStdString(peer.uri("bob"));
    rig.calls.makeCall(target);
    // The id is read after makeCall returns, because makeCall emits these four signals
    // synchronously.
    const QString announced = QStringLiteral("activeCallChanged %1").arg(rig.calls.activeCallId());
    // The state is announced before the call id; mute and hold are then reset to off for the new
    // call.
    QCOMPARE(timeline.events, (QStringList { "callStateChanged calling", announced, "muteChanged 0", "holdChanged 0" }));
    QVERIFY(rig.calls.hasActiveCall());
    QCOMPARE(rig.calls.remoteUri(), target);
    QCOMPARE(rig.calls.remoteDisplayName(), QString());

    // 180: early, with the ringback on the bridge.
    QTRY_COMPARE_WITH_TIMEOUT(rig.calls.callState(), QStringLiteral("early"), kCallTimeoutMs);
    QTRY_VERIFY(toneInBridge());
    QCOMPARE(rig.calls.lastSipCode(), 180);

    {
        QtMessageCapture log;
        rig.calls.makeCall(target); // a call is in progress: nothing at all
        QVERIFY(log.lines().isEmpty());
    }

    timeline.events.clear();
    if (ending == QLatin1String("cancel")) {
        rig.calls.hangupCall();
    } else {
        // "a" makes the peer prompt for an answer code; the code is sent only after that prompt
        // appears in its output.
        peer.command("a");
        QTRY_VERIFY_WITH_TIMEOUT(peerSaid(peer, "Answer with code"), kCallTimeoutMs);
        peer.command(ending == QLatin1String("peer answers 486") ? "486" : "200");
    }

    if (ending.startsWith(QLatin1String("hang up")) || ending.startsWith(QLatin1String("far end"))) {
        // 200: confirmed, the ringback gone, both timers running.
        QTRY_COMPARE_WITH_TIMEOUT(rig.calls.callState(), QStringLiteral("confirmed"), kCallTimeoutMs);
        QTRY_VERIFY(!toneInBridge()); // the bridge removes a port on its own clock
        QVERIFY(rig.calls.hasActiveCall());
        QVERIFY(!rig.calls.hasSrtp());
        QTRY_VERIFY_WITH_TIMEOUT(duration.count() >= 1 && levels.count() >= 1, kCallTimeoutMs);
        // One durationChanged per counted second, so the duration equals the number of signals
        // seen.
        QCOMPARE(rig.calls.callDuration(), duration.count());
        timeline.events.clear();
        if (ending.startsWith(QLatin1String("hang up")))
            rig.calls.hangupCall();
        else
            peer.hangupAll();
    }

    QTRY_VERIFY_WITH_TIMEOUT(timeline.events.contains("callEnded"), kCallTimeoutMs);
    // The teardown, as QML sees it.
    QCOMPARE(timeline.from("audioLevelChanged"),
             (QStringList { "audioLevelChanged 0 0", "callStateChanged disconnected", "activeCallChanged -1",
                            "muteChanged 0", "holdChanged 0", "audioLevelChanged 0 0", "callEnded" }));
    QTRY_VERIFY(!toneInBridge());
    // After the teardown the SIP code and reason stay readable, while the id, URI and duration are
    // cleared.
    QCOMPARE(rig.calls.lastSipCode(), code);
    QCOMPARE(rig.calls.failureReason(), reason);
    QCOMPARE(rig.calls.activeCallId(), -1);
    QCOMPARE(rig.calls.remoteUri(), QString());
    QCOMPARE(rig.calls.callDuration(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(peerSaid(peer, "is DISCONNECTED [" + peerSees.toStdString()), kCallTimeoutMs);

    // One history row, in the store before callEnded refreshed the history.
    const bool answered = ending.startsWith(QLatin1String("hang up")) || ending.startsWith(QLatin1String("far end"));
    // Only answered calls had connected seconds when the end was announced.
    QCOMPARE(timeline.connectedSeconds > 0, answered);
    QCOMPARE(historyAtEnd, 1);
    // Outgoing rows have direction 1, an empty display name and missed 0, even when refused.
    // Duration and end-start both equal the connected seconds, e.g. 0 for a cancelled call.
    QCOMPARE(historyRows(rig.store.db()),
             QStringList { QStringLiteral("%1 |  | 1 | %2 | 0 | %2").arg(target).arg(timeline.connectedSeconds) });
}

void CallControllerTest::incomingCallRingsThenAnswerOrDecline_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("answered") << true;
    QTest::newRow("declined") << false;
}

void CallControllerTest::incomingCallRingsThenAnswerOrDecline()
{
    QFETCH(bool, answer);
    Rig rig;
    QVERIFY(rig.registered());
    PjsuaPeer::Options quiet;
    quiet.autoAnswer = 0;
    PjsuaPeer caller(quiet);
    QVERIFY2(caller.ready(), caller.output().c_str());
    Timeline timeline(rig.calls);

    caller.call(ownUri());
    QTRY_COMPARE_WITH_TIMEOUT(rig.calls.callState(), QStringLiteral("incoming"), kCallTimeoutMs);
    const QString announced = QStringLiteral("activeCallChanged %1").arg(rig.calls.activeCallId());
    QCOMPARE(timeline.events, (QStringList { "callStateChanged incoming", announced, "muteChanged 0", "holdChanged 0" }));
    QTRY_VERIFY(toneInBridge());
    // The caller's URI and display come from the INVITE; the display contains the peer's
    // host:port.
    QVERIFY2(rig.calls.remoteUri().contains("sip:peer@127.0.0.1"), qPrintable(rig.calls.remoteUri()));
    QVERIFY2(rig.calls.remoteDisplayName().contains(QString::fromStdString(caller.hostPort())),
             qPrintable(rig.calls.remoteDisplayName()));
    QVERIFY(!rig.calls.hasVideo());

    if (answer) {
        // -1 addresses the controller's active call, here the ringing one.
        rig.calls.answerCall(-1);
        QTRY_COMPARE_WITH_TIMEOUT(rig.calls.callState(), QStringLiteral("confirmed"), kCallTimeoutMs);
        QTRY_VERIFY(!toneInBridge());
        QTRY_VERIFY_WITH_TIMEOUT(peerSaid(caller, "state changed to CONFIRMED"), kCallTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.calls.callDuration() >= 1, kCallTimeoutMs);
    }
    // Read before hanging up, because the teardown clears both.
    const QString remote = rig.calls.remoteUri();
    const QString contact = rig.calls.remoteDisplayName();
    rig.calls.hangupCall(-1);
    QTRY_VERIFY_WITH_TIMEOUT(timeline.events.contains("callEnded"), kCallTimeoutMs);
    QTRY_VERIFY(!toneInBridge());
    if (!answer)
        QTRY_VERIFY_WITH_TIMEOUT(peerSaid(caller, "reason=603"), kCallTimeoutMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(peerSaid(caller, "is DISCONNECTED"), kCallTimeoutMs);

    // Incoming; missed when it never had a connected second.
    QCOMPARE(timeline.connectedSeconds > 0, answer);
    // Incoming rows have direction 0 and carry the caller's display name; missed is 1 only when no
    // second was ever connected.
    QCOMPARE(historyRows(rig.store.db()), QStringList { QStringLiteral("%1 | %2 | 0 | %3 | %4 | %3")
                                                            .arg(remote, contact)
                                                            .arg(timeline.connectedSeconds)
                                                            .arg(answer ? 0 : 1) });
    QCOMPARE(rig.history.rowCount(), 1);
}

void CallControllerTest::secondCallWhileBusyGets486()
{
    PjsuaPeer callee;
    Rig rig;
    QVERIFY(confirmedCall(rig, callee));
    const int callId = rig.calls.activeCallId();
    const QString remote = rig.calls.remoteUri();
    Timeline timeline(rig.calls);
    QtMessageCapture log;

    PjsuaPeer::Options quiet;
    quiet.autoAnswer = 0;
    PjsuaPeer second(quiet);
    QVERIFY2(second.ready(), second.output().c_str());
    second.call(ownUri());
    QTRY_VERIFY_WITH_TIMEOUT(peerSaid(second, "reason=486"), kCallTimeoutMs);
    QVERIFY(testsupport::drainQueuedTasks());

    // The second INVITE is refused with 486 and logged with the current state, leaving the
    // confirmed call alone.
    QVERIFY(log.contains("[W] [CallController] Rejecting incoming call — busy (state= \"confirmed\" )"));
    // Matches state-bearing signals only; none may fire for the rejected call.
    const QRegularExpression change("^(callState|activeCall|mute|hold)Changed|callEnded");
    QCOMPARE(timeline.events.filter(change), QStringList());
    QCOMPARE(rig.calls.callState(), QStringLiteral("confirmed"));
    QCOMPARE(rig.calls.activeCallId(), callId);
    QCOMPARE(rig.calls.remoteUri(), remote);
    QVERIFY(!toneInBridge());
    QVERIFY(!peerSaid(callee, "DISCONNECTED"));
    // A call rejected as busy leaves no history row.
    QCOMPARE(historyRows(rig.store.db()), QStringList());
}

void CallControllerTest::holdAndMuteReachTheCall()
{
    PjsuaPeer peer;
    Rig rig;
    QVERIFY(confirmedCall(rig, peer));
    Timeline timeline(rig.calls);

    rig.calls.toggleHold();
    // Both signals are emitted synchronously by toggleHold, before the peer has seen the
    // re-INVITE.
    QCOMPARE(timeline.events, (QStringList { "callStateChanged hold", "holdChanged 1" }));
    QTRY_VERIFY_WITH_TIMEOUT(peerSaid(peer, "status is Remote hold"), kCallTimeoutMs);
    const int ticks = rig.calls.callDuration();
    // The duration keeps growing while held.
    QTRY_VERIFY_WITH_TIMEOUT(rig.calls.callDuration() > ticks, kCallTimeoutMs); // counting through hold

    const int activeBefore = peer.count("status is Active");
    timeline.events.clear();
    rig.calls.toggleHold();
    QCOMPARE(timeline.events, (QStringList { "callStateChanged confirmed", "holdChanged 0" }));
    QTRY_VERIFY_WITH_TIMEOUT(peer.count("status is Active") > activeBefore, kCallTimeoutMs);
    // This side's audio comes back with the far end's answer, a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(audioSlot(rig.calls.activeCallId()) >= 0, kCallTimeoutMs);
    QVERIFY(testsupport::drainQueuedTasks());

    // Mute cuts the microphone's path into the call and leaves the far end audible.
    const int released = audioSlot(rig.calls.activeCallId());
    // Unmuted, slot 0 (the microphone) feeds the call's slot.
    QTRY_VERIFY(bridgeConnects(0, released));
    timeline.events.clear();
    rig.calls.toggleMute();
    QCOMPARE(timeline.events, QStringList { "muteChanged 1" });
    // Muting removes only the microphone-to-call connection; the call's audio still reaches slot
    // 0.
    QTRY_VERIFY(!bridgeConnects(0, released));
    QVERIFY(bridgeConnects(released, 0));
    rig.calls.toggleMute();
    // The events were not cleared in between, so both mute changes appear in order.
    QCOMPARE(timeline.events, (QStringList { "muteChanged 1", "muteChanged 0" }));
    QTRY_VERIFY(bridgeConnects(0, released));
}

void CallControllerTest::holdRefusedWhileRinging()
{
    PjsuaPeer::Options ringing;
    ringing.autoAnswer = 180;
    PjsuaPeer peer(ringing);
    QVERIFY2(peer.ready(), peer.output().c_str());
    Rig rig;
    QVERIFY(rig.registered());
    rig.calls.makeCall(QString::fromStdString(peer.uri("bob")));
    QTRY_COMPARE_WITH_TIMEOUT(rig.calls.callState(), QStringLiteral("early"), kCallTimeoutMs);
    Timeline timeline(rig.calls);

    // Refused with no signal and no state change, and the engine's own record confirms the call is
    // not held.
    rig.calls.toggleHold(); // pjsua holds only a confirmed call
    QCOMPARE(timeline.events, QStringList());
    QCOMPARE(rig.calls.callState(), QStringLiteral("early"));
    QVERIFY(!rig.calls.isOnHold());
    orbivoice::CallInfo info;
    QVERIFY(orbivoice::SipCall::getCallInfo(rig.calls.activeCallId(), info));
    QVERIFY(!info.held);
}

void CallControllerTest::operationsOnACallTheEngineNoLongerKnows()
{
    orbivoice::Database store;
    SipController sip;
    CallController calls(&store, &sip);
    Timeline timeline(calls);
    QtMessageCapture log;

    // An incoming call whose engine record is already gone.
    calls.handleIncomingCall(3, "<sip:gone@127.0.0.1>", "<sip:gone@127.0.0.1:5999>");
    QCOMPARE(calls.callState(), QStringLiteral("incoming"));
    QTRY_VERIFY(toneInBridge()); // the bridge connects a port on its own clock
    timeline.events.clear();

    calls.toggleMute();
    calls.toggleHold();
    // Mute and hold need the engine's call, so both silently do nothing.
    QCOMPARE(timeline.events, QStringList());
    QVERIFY(!calls.isMuted());
    QVERIFY(!calls.isOnHold());

    calls.answerCall(-1);
    QVERIFY(log.contains("[W] [CallController] Call disappeared before answer: 3"));
    // The answer fails and the state stays "incoming", but the ringtone is stopped regardless.
    QCOMPARE(calls.callState(), QStringLiteral("incoming"));
    QTRY_VERIFY(!toneInBridge()); // stopped all the same

    calls.hangupCall(); // the engine cannot end it: the controller ends it itself
    // Same teardown sequence as a normally ended call.
    QCOMPARE(timeline.events,
             (QStringList { "audioLevelChanged 0 0", "callStateChanged disconnected", "activeCallChanged -1",
                            "muteChanged 0", "holdChanged 0", "audioLevelChanged 0 0", "callEnded" }));

    log.clear();
    calls.hangupCall();
    // With no call left, a second hangup only logs this line.
    QCOMPARE(log.lines(), QStringList { "[I] [CallController] hangupCall: no call id to hang up" });
}

void CallControllerTest::dtmfAndBlindTransferReachThePeer()
{
    PjsuaPeer peer;
    PjsuaPeer target;
    QVERIFY2(target.ready(), target.output().c_str());
    Rig rig;
    QVERIFY(confirmedCall(rig, peer));

    // "1#" arrives at the peer as two separate digits; the peer numbers its first call 0.
    rig.calls.sendDtmf("1#");
    QTRY_VERIFY_WITH_TIMEOUT(peerSaid(peer, "Incoming DTMF on call 0: 1"), kCallTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(peerSaid(peer, "Incoming DTMF on call 0: #"), kCallTimeoutMs);

    Timeline timeline(rig.calls);
    const std::string destination = target.uri("carol");
    rig.calls.transfer(QString::fromStdString(destination));
    // transfer emits nothing itself; any change of state comes from the call's own events.
    QCOMPARE(timeline.events, QStringList()); // the state follows the call's own events
    QTRY_VERIFY_WITH_TIMEOUT(peerSaid(peer, "is being transferred to " + destination), kCallTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(peerSaid(target, "state changed to CONFIRMED"), kCallTimeoutMs);
}

void CallControllerTest::srtpFlagFollowsTheMedia_data()
{
    QTest::addColumn<QString>("policy");
    QTest::addColumn<QStringList>("peerArgs");
    QTest::addColumn<bool>("srtp");
    // --use-srtp=2 makes the peer require SRTP and =1 offers it optionally; --srtp-secure=0 lets
    // SRTP run over the plain UDP transport used here.
    QTest::newRow("mandatory, SRTP peer") << "mandatory" << QStringList { "--use-srtp=2", "--srtp-secure=0" } << true;
    QTest::newRow("optional, plain peer") << "optional" << QStringList() << false;
    QTest::newRow("optional, SRTP peer") << "optional" << QStringList { "--use-srtp=1", "--srtp-secure=0" } << true;
}

void CallControllerTest::srtpFlagFollowsTheMedia()
{
    QFETCH(QString, policy);
    QFETCH(QStringList, peerArgs);
    QFETCH(bool, srtp);
    PjsuaPeer::Options options;
    for (const QString& arg : peerArgs)
        options.extraArgs.push_back(arg.toStdString());
    PjsuaPeer peer(options);
    Rig rig(policy);

    // The value QML reads when the call is announced confirmed.
    bool atConfirmation = !srtp;
    connect(&rig.calls, &CallController::callStateChanged, this, [&] {
        if (rig.calls.callState() == QLatin1String("confirmed"))
            atConfirmation = rig.calls.hasSrtp();
    });
    QVERIFY(confirmedCall(rig, peer));
    QCOMPARE(atConfirmation, srtp);
    QCOMPARE(rig.calls.hasSrtp(), srtp);

    rig.calls.toggleHold(); // no active audio while held here
    // Holding leaves no active audio, so the flag drops to false even on the SRTP rows.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.calls.hasSrtp(), kCallTimeoutMs);
}

QTEST_GUILESS_MAIN(CallControllerTest)
#include "CallControllerTest.moc"
