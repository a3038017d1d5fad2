// Quitting the real program while media of its own runs on pjsua's bridge:
// through the process entry's run() with the real window (offscreen), the
// loop ends as "Exit" ends it, and App shuts down. The media must be stopped
// while the engine still runs, and nothing may be touched after it is gone:
// this test proves most in the AddressSanitizer build (README).

#include "App.h"
#include "AudioController.h"
#include "CallController.h"
#include "PjsuaProbe.h"
#include "ProcessEntry.h"
#include "QmlModule.h"
#include "QtTestSupport.h"
#include "SavedAccount.h"
#include "SipController.h"
#include "SippPeer.h"

#include <QApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <functional>

using testsupport::QtMessageCapture;
using testsupport::SippPeer;

namespace {

QQuickItem* windowItem(const QString& objectName)
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
            if (auto* item = quick->findChild<QQuickItem*>(objectName))
                return item;
        }
    }
    return nullptr;
}

// Index of the first line containing `text`, or -1.
int lineOf(const QStringList& lines, const QString& text)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).contains(text))
            return i;
    return -1;
}

} // namespace

class ExitOrderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void quitWhileAudioTestsRun();
    void quitWhileAnIncomingCallRings();

private:
    // Runs the program's loop with the real window; `whileRunning` runs
    // inside it and ends by quitting (also when it fails). The loop's result.
    int runProgram(App& app, const std::function<void()>& whileRunning);

    std::unique_ptr<testsupport::IsolatedUserFolders> folders_;
};

void ExitOrderTest::initTestCase()
{
    folders_ = std::make_unique<testsupport::IsolatedUserFolders>();
    // No sound device at all: the bridge stays on pjsua's null device.
    qputenv("ALSA_CONFIG_PATH", TELVANTA_TEST_DATA "/alsa/no-devices.conf");
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ProcessEntry::configureApplication(*application);
}

void ExitOrderTest::cleanupTestCase()
{
    folders_.reset();
}

int ExitOrderTest::runProgram(App& app, const std::function<void()>& whileRunning)
{
    QTimer::singleShot(0, this, [&] {
        whileRunning();
        QCoreApplication::quit();
    });
    return ProcessEntry::run(app, QUrl(QString::fromLatin1(QmlModule::mainUrl)));
}

void ExitOrderTest::quitWhileAudioTestsRun()
{
    QtMessageCapture log;
    App app;
    app.initialize();
    const int result = runProgram(app, [&] {
        app.audioController()->startSpeakerTest();
        app.audioController()->startMicTest();
        QVERIFY(app.audioController()->speakerTesting());
        QVERIFY(app.audioController()->micTesting());
    });
    QCOMPARE(result, 0);
    QVERIFY(!app.audioController());

    const QStringList lines = log.lines();
    const int engineStop = lineOf(lines, "SipEngine: Shutting down SIP engine...");
    QVERIFY(engineStop >= 0);
    const int speakerStop = lineOf(lines, "[AudioController] Stopping speaker test");
    const int micStop = lineOf(lines, "[AudioController] Stopping mic test");
    QVERIFY2(speakerStop >= 0 && speakerStop < engineStop, "the speaker test stops while the engine runs");
    QVERIFY2(micStop >= 0 && micStop < engineStop, "the microphone test stops while the engine runs");
}

void ExitOrderTest::quitWhileAnIncomingCallRings()
{
    SippPeer registrar("register_status.xml", { { "status", "200" } }, SippPeer::Transport::Udp, 1, 60);
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    QVERIFY(testsupport::saveAccount(registrar.hostPort()));
    QtMessageCapture log;
    App app;
    app.initialize();
    std::unique_ptr<SippPeer> caller;
    const int result = runProgram(app, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(app.sipController()->isRegistered(), 15000);
        // The stack refuses the call when it stops: 603, as for any call not answered.
        caller = std::make_unique<SippPeer>("invite_ring_refused.xml", std::map<std::string, std::string> { { "status", "603" } },
                                            SippPeer::Transport::Udp, 1, 60,
                                            std::vector<std::string> { testsupport::engineUdpAddress() });
        QVERIFY2(caller->ready(), caller->output().c_str());
        QTRY_COMPARE_WITH_TIMEOUT(app.callController()->callState(), QStringLiteral("incoming"), 15000);
        QVERIFY(log.contains("[CallController] Ringtone started (incoming)"));
        QQuickItem* overlay = windowItem(QStringLiteral("activeCallScreen"));
        QVERIFY(overlay);
        QTRY_VERIFY(overlay->isVisible());
    });
    QCOMPARE(result, 0);
    QVERIFY(!app.callController());

    const QStringList lines = log.lines();
    const int engineStop = lineOf(lines, "SipEngine: Shutting down SIP engine...");
    const int toneStop = lineOf(lines, "[CallController] Ringtone stopped");
    QVERIFY(engineStop >= 0);
    QVERIFY2(toneStop >= 0 && toneStop < engineStop, "the ringtone stops while the engine runs");
    QVERIFY(caller);
    QCOMPARE(caller->finish(), 0);
    QCOMPARE(registrar.finish(), 0);
}

QTEST_MAIN(ExitOrderTest)

#include "ExitOrderTest.moc"
