// Quitting the real program while media of its own runs on pjsua's bridge:
// through the process entry's run() with the real window (offscreen), the
// loop ends as "Exit" ends it, and App shuts down. The media must be stopped
// while the engine still runs, and nothing may be touched after it is gone:
// this test proves most in the AddressSanitizer build (README).

#include "App.h"
#include "AudioController.h"
#include "ProcessEntry.h"
#include "QmlModule.h"
#include "QtTestSupport.h"
#include "SipController.h"

#include <QApplication>
#include <QtTest>

#include <functional>

using testsupport::QtMessageCapture;

namespace {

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

QTEST_MAIN(ExitOrderTest)

#include "ExitOrderTest.moc"
