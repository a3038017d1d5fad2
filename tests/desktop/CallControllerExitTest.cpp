// The application stops the SIP engine before it deletes the call controller.
// A tone still playing at that moment must be let go without reaching into
// the stopped stack (run this under AddressSanitizer to see it).
#include "CallController.h"
#include "Database.h"
#include "PjsuaPeer.h"
#include "PjsuaProbe.h"
#include "QtTestSupport.h"
#include "SipController.h"
#include "SipEngine.h"
#include "SippPeer.h"

#include <QSignalSpy>
#include <QtTest>

#include <pjsua-lib/pjsua.h>

#include <memory>

using testsupport::engineUdpPort;
using testsupport::IsolatedUserFolders;
using testsupport::PjsuaPeer;
using testsupport::SippPeer;

namespace {

constexpr int kTimeoutMs = 15000;

bool tonePlaying()
{
    pjsua_conf_port_id ids[32];
    unsigned count = 32;
    if (pjsua_enum_conf_ports(ids, &count) != PJ_SUCCESS)
        return false;
    for (unsigned i = 0; i < count; ++i) {
        pjsua_conf_port_info info;
        if (pjsua_conf_get_port_info(ids[i], &info) == PJ_SUCCESS
            && std::string(info.name.ptr, static_cast<size_t>(info.name.slen)) == "tonegen" && info.listener_cnt > 0)
            return true;
    }
    return false;
}

bool startEngine()
{
    testsupport::shortenSipTimers();
    orbivoice::SipEngine& engine = orbivoice::SipEngine::instance();
    return engine.initialize("Telvanta/1.1.4") && engine.createTransport(orbivoice::TransportUdp, 0);
}

} // namespace

class CallControllerExitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void engineStopsWhileATonePlays_data();
    void engineStopsWhileATonePlays();
    void toneOfAnOutgoingCallStopsCleanly();

private:
    IsolatedUserFolders* folders_ = nullptr;
};

void CallControllerExitTest::initTestCase()
{
    folders_ = new IsolatedUserFolders;
    testsupport::installQueuedMainThreadPoster();
}

void CallControllerExitTest::init()
{
    if (!orbivoice::SipEngine::instance().isInitialized())
        QVERIFY(startEngine());
}

void CallControllerExitTest::cleanupTestCase()
{
    orbivoice::SipEngine::instance().shutdown();
    delete folders_;
}

void CallControllerExitTest::engineStopsWhileATonePlays_data()
{
    QTest::addColumn<QString>("after");
    // The application's order: nothing of the event loop runs after the stop.
    QTest::newRow("deleted at once") << "delete";
    // The stack's last events (the call's disconnection) reach the controller first.
    QTest::newRow("deleted after the last events") << "deliver, delete";
    // A tone of the former stack must not touch the new one's bridge.
    QTest::newRow("deleted after a restart") << "restart, delete";
}

void CallControllerExitTest::engineStopsWhileATonePlays()
{
    QFETCH(QString, after);
    SippPeer registrar("register_status.xml", { { "status", "200" } });
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    orbivoice::Database store;
    SipController sip;
    auto calls = std::make_unique<CallController>(&store, &sip);
    QObject::connect(&sip, &SipController::incomingCall, calls.get(), &CallController::handleIncomingCall);
    sip.submitAccount({ { "server", QString::fromStdString(registrar.hostPort()) },
                        { "username", "alice" },
                        { "password", "secret" } });
    QTRY_VERIFY_WITH_TIMEOUT(sip.isRegistered(), kTimeoutMs);

    PjsuaPeer::Options quiet;
    quiet.autoAnswer = 0;
    PjsuaPeer caller(quiet);
    QVERIFY2(caller.ready(), caller.output().c_str());
    caller.call("sip:alice@127.0.0.1:" + std::to_string(engineUdpPort()));
    QTRY_COMPARE_WITH_TIMEOUT(calls->callState(), QStringLiteral("incoming"), kTimeoutMs);
    QTRY_VERIFY(tonePlaying());

    // The application's shut-down: the account goes, the engine stops.
    sip.unregister();
    orbivoice::SipEngine::instance().shutdown();

    if (after.startsWith(QLatin1String("deliver"))) {
        QSignalSpy ended(calls.get(), &CallController::callEnded);
        QVERIFY(testsupport::drainQueuedTasks());
        QCOMPARE(ended.count(), 1); // the teardown ran with the stack gone
        QCOMPARE(calls->activeCallId(), -1);
    } else {
        // What the application object never gets to run.
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    }
    if (after.startsWith(QLatin1String("restart")))
        QVERIFY(startEngine());
    calls.reset();

    if (orbivoice::SipEngine::instance().isInitialized())
        QVERIFY(!tonePlaying());
}

// With the engine running, the ringback's port and pool go once the bridge
// has removed the port; nothing is left behind when the controller goes.
void CallControllerExitTest::toneOfAnOutgoingCallStopsCleanly()
{
    SippPeer registrar("register_status.xml", { { "status", "200" } });
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    PjsuaPeer::Options ringing;
    ringing.autoAnswer = 180;
    PjsuaPeer callee(ringing);
    QVERIFY2(callee.ready(), callee.output().c_str());
    orbivoice::Database store;
    SipController sip;
    auto calls = std::make_unique<CallController>(&store, &sip);
    sip.submitAccount({ { "server", QString::fromStdString(registrar.hostPort()) },
                        { "username", "alice" },
                        { "password", "secret" } });
    QTRY_VERIFY_WITH_TIMEOUT(sip.isRegistered(), kTimeoutMs);

    calls->makeCall(QString::fromStdString(callee.uri("bob")));
    QTRY_COMPARE_WITH_TIMEOUT(calls->callState(), QStringLiteral("early"), kTimeoutMs);
    QTRY_VERIFY(tonePlaying());
    calls->hangupCall();
    QTRY_COMPARE_WITH_TIMEOUT(calls->activeCallId(), -1, kTimeoutMs);
    QTRY_VERIFY(!tonePlaying());
    QTRY_COMPARE(pjsua_conf_get_active_ports(), 1u); // the sound device alone
    calls.reset();
}

QTEST_GUILESS_MAIN(CallControllerExitTest)
#include "CallControllerExitTest.moc"
