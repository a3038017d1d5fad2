/*
 * Tests SettingsController through its public API. Its log is bounded and keeps only the newest
 * lines, and it announces new lines only while the console switch is on. InAppLogSink feeds a
 * controller's log from any thread. Properties stay in memory until save() writes them, account
 * facts are read from the store on each call, and generic settings are written through at once.
 * init() empties the shared settings store before every test, so each test starts from defaults,
 * and openStore() opens a fresh handle to check what reached the store. The last test also drives
 * the SipEngine singleton to see when save() hands over the STUN server.
 */
#include "InAppLogSink.h"
#include "LogCapture.h"
#include "QtTestSupport.h"
#include "SettingsController.h"
#include "SipEngine.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using testsupport::IsolatedUserFolders;

namespace {

// Opens a new handle on the application's settings each call, so a check reads what the controller
// wrote through its own handle rather than a copy held here.
std::unique_ptr<QSettings> openStore()
{
    return std::make_unique<AppSettings>();
}

// Gives each line a number so the window of lines that should survive can be rebuilt from the
// first kept number alone.
QString numbered(int i)
{
    return QStringLiteral("[I] line %1").arg(i);
}

} // namespace

class SettingsControllerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void logKeepsTheNewest_data();
    void logKeepsTheNewest();
    void consoleSwitchGatesTheNotification();
    void appendsFromSeveralThreads();
    void sinkIsDetachedBeforeDeletion();
    void propertyWritesStayInMemoryUntilSave_data();
    void propertyWritesStayInMemoryUntilSave();
    void loadReadsSavedValuesAndAlwaysNotifies();
    void accountFactsFollowTheStore_data();
    void accountFactsFollowTheStore();
    void genericSettingsPassValuesUnconverted();
    void saveHandsStunServerOnlyToARunningEngine();

private:
    // Created once in initTestCase and used for the whole run; the last generic-settings test
    // reads the settings file path from it.
    IsolatedUserFolders* folders_ = nullptr;
};

void SettingsControllerTest::initTestCase()
{
    folders_ = new IsolatedUserFolders;
}

// Runs before every test: clearing and syncing the store means no test sees values another test
// saved.
void SettingsControllerTest::init()
{
    auto store = openStore();
    store->clear();
    store->sync();
}

void SettingsControllerTest::logKeepsTheNewest_data()
{
    QTest::addColumn<int>("appended");
    QTest::addColumn<int>("first"); // number of the oldest line kept, 0 for none
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("exactly full") << 500 << 1;
    QTest::newRow("one over") << 501 << 2;
    QTest::newRow("twice over") << 1000 << 501;
}

void SettingsControllerTest::logKeepsTheNewest()
{
    QFETCH(int, appended);
    QFETCH(int, first);
    SettingsController controller;
    for (int i = 1; i <= appended; ++i)
        controller.appendLog(numbered(i));

    QStringList expected;
    // The first > 0 guard makes the "none" row build an empty list, whose join is an empty string,
    // matching an empty log.
    for (int i = first; first > 0 && i <= appended; ++i)
        expected << numbered(i);
    QCOMPARE(controller.logText(), expected.join('\n'));
}

void SettingsControllerTest::consoleSwitchGatesTheNotification()
{
    SettingsController controller;
    QSignalSpy logChanged(&controller, &SettingsController::logTextChanged);
    QSignalSpy switchChanged(&controller, &SettingsController::consoleLogEnabledChanged);

    // The switch starts off: the line is still recorded, but no change is announced.
    controller.appendLog(QStringLiteral("[W] quiet"));
    QCOMPARE(logChanged.count(), 0);
    QCOMPARE(controller.logText(), QStringLiteral("[W] quiet"));

    // Setting the switch to the value it already has announces nothing; only a real change emits.
    controller.setConsoleLogEnabled(false);
    QCOMPARE(switchChanged.count(), 0);
    controller.setConsoleLogEnabled(true);
    QCOMPARE(switchChanged.count(), 1);
    QCOMPARE(logChanged.count(), 0); // switching on announces no lines

    controller.appendLog(QStringLiteral("[I] loud"));
    controller.appendLog(QStringLiteral("[D] louder"));
    QCOMPARE(logChanged.count(), 2);

    controller.setConsoleLogEnabled(false);
    controller.clearLog();
    QCOMPARE(logChanged.count(), 3); // clearing announces even with the switch off
    QCOMPARE(controller.logText(), QString());
}

void SettingsControllerTest::appendsFromSeveralThreads()
{
    SettingsController controller;
    controller.setConsoleLogEnabled(true);
    std::atomic<int> notified { 0 };
    // A direct connection runs the lambda on whichever thread appends, so every emission is
    // counted at once without an event loop; the counter is atomic because four threads bump it.
    connect(&controller, &SettingsController::logTextChanged, &controller, [&] { notified.fetch_add(1); },
            Qt::DirectConnection);

    // 4 threads of 400 lines give 1600 appends, well past the cap, so trimming happens while other
    // threads are still appending.
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&controller, t] {
            for (int i = 0; i < kLinesEach; ++i)
                controller.appendLog(QStringLiteral("[I] thread %1 line %2").arg(t).arg(i));
        });
    }
    // The GUI thread reads while the others write.
    for (int i = 0; i < 50; ++i)
        QVERIFY(controller.logText().count('\n') < InAppLog::kMaxLines);
    // All writers must finish before the totals are checked; the reads above only checked that the
    // log never held more than the cap, since n lines contain n - 1 newlines.
    for (std::thread& thread : threads)
        thread.join();

    // With the switch on, each of the 1600 appends is announced once, including those that pushed
    // an old line out.
    QCOMPARE(notified.load(), kThreads * kLinesEach);
    const QStringList lines = controller.logText().split('\n');
    // 1600 lines exceed the cap, so exactly kMaxLines must survive, and each must be whole, not
    // two writes interleaved.
    QCOMPARE(lines.size(), InAppLog::kMaxLines);
    const QRegularExpression wellFormed(QStringLiteral("^\\[I\\] thread [0-3] line \\d+$"));
    for (const QString& line : lines)
        QVERIFY2(wellFormed.match(line).hasMatch(), qPrintable(line));
    // Each thread's own lines stay in order.
    QVector<int> lastSeen(kThreads, -1);
    for (const QString& line : lines) {
        const QStringList parts = line.split(' ');
        const int t = parts.at(2).toInt();
        const int i = parts.at(4).toInt();
        QVERIFY(i > lastSeen[t]);
        lastSeen[t] = i;
    }
}

void SettingsControllerTest::sinkIsDetachedBeforeDeletion()
{
    // With no log attached, the sink reports that the line went nowhere.
    QVERIFY(!InAppLogSink::append(QStringLiteral("[I] before")));

    auto* controller = new SettingsController;
    controller->setConsoleLogEnabled(true);
    // The sink is static: from here any thread's append reaches this controller's log until the
    // destructor detaches it.
    InAppLogSink::attach(controller->inAppLog());
    QVERIFY(InAppLogSink::append(QStringLiteral("[I] attached")));
    QCOMPARE(controller->logText(), QStringLiteral("[I] attached"));

    // Counted inside the append, on the logging thread: once the controller's
    // destructor has detached the log, no append is still on its way to it.
    std::atomic<int> delivered { 0 };
    connect(controller, &SettingsController::logTextChanged, controller, [&] { delivered.fetch_add(1); },
            Qt::DirectConnection);
    std::atomic<bool> stop { false };
    std::atomic<int> attempts { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four loggers append in a loop until told to stop, so deletion below happens while
        // appends are in flight.
        threads.emplace_back([&] {
            while (!stop.load()) {
                InAppLogSink::append(QStringLiteral("[W] shutting down"));
                attempts.fetch_add(1);
            }
        });
    }
    // Waiting for 1000 deliveries ensures the loggers are really delivering before the controller
    // is deleted.
    while (delivered.load() < 1000)
        std::this_thread::yield();
    delete controller; // loggers keep running through and after this
    // Snapshot both counts, then require 1000 more attempts after deletion, so the final check
    // proves appends kept running yet none reached the deleted log.
    const int atDeletion = delivered.load();
    const int attemptsAtDeletion = attempts.load();
    while (attempts.load() < attemptsAtDeletion + 1000)
        std::this_thread::yield();
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();

    QCOMPARE(delivered.load(), atDeletion);
    // After the destructor the sink is detached again and reports failure, as before attach.
    QVERIFY(!InAppLogSink::append(QStringLiteral("[I] after")));
}

void SettingsControllerTest::propertyWritesStayInMemoryUntilSave_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    // The signal is kept as a SIGNAL() signature string so one spy construction works for rows
    // that watch different signals.
    QTest::addColumn<QByteArray>("notify");
    QTest::newRow("darkMode") << QByteArray("darkMode") << "ui/darkMode" << QVariant(true)
                              << QByteArray(SIGNAL(darkModeChanged()));
    QTest::newRow("stunServer") << QByteArray("stunServer") << "network/stunServer"
                                << QVariant("stun.example.org:3478") << QByteArray(SIGNAL(settingsChanged()));
    QTest::newRow("turnServer") << QByteArray("turnServer") << "network/turnServer"
                                << QVariant("turn.example.org") << QByteArray(SIGNAL(settingsChanged()));
}

void SettingsControllerTest::propertyWritesStayInMemoryUntilSave()
{
    QFETCH(QByteArray, property);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, notify);

    SettingsController controller;
    QSignalSpy spy(&controller, notify.constData());
    // Writing back the current value must not emit, so the spy count stays 0.
    const QVariant initial = controller.property(property);
    QVERIFY(controller.setProperty(property, initial));
    QCOMPARE(spy.count(), 0);
    // Two identical writes of a new value emit only once.
    QVERIFY(controller.setProperty(property, value));
    QVERIFY(controller.setProperty(property, value));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(controller.property(property), value);
    // Nothing reaches the store before save().
    QVERIFY(!openStore()->contains(key));

    controller.save();
    QCOMPARE(spy.count(), 1); // saving announces nothing
    // Compared as strings because the store hands values back as text, e.g. true comes back as
    // "true".
    QCOMPARE(openStore()->value(key).toString(), value.toString());
}

void SettingsControllerTest::loadReadsSavedValuesAndAlwaysNotifies()
{
    SettingsController controller;
    QSignalSpy dark(&controller, &SettingsController::darkModeChanged);
    QSignalSpy settings(&controller, &SettingsController::settingsChanged);
    // On an empty store, load() still emits both signals once and leaves the defaults: dark mode
    // false, STUN server empty.
    controller.load();
    QCOMPARE(dark.count(), 1);
    QCOMPARE(settings.count(), 1);
    QCOMPARE(controller.darkMode(), false);
    QCOMPARE(controller.stunServer(), QString());

    {
        auto store = openStore();
        store->setValue("ui/darkMode", "true"); // as the settings file hands it back
        store->setValue("network/stunServer", "stun.example.org");
        store->setValue("network/turnServer", "turn.example.org");
    }
    // A second controller stands for the next run: it must read the values written above through a
    // separate handle.
    SettingsController restarted;
    restarted.load();
    // The stored text "true" has to come back as the boolean true.
    QCOMPARE(restarted.darkMode(), true);
    QCOMPARE(restarted.stunServer(), QStringLiteral("stun.example.org"));
    QCOMPARE(restarted.turnServer(), QStringLiteral("turn.example.org"));

    restarted.setProperty("darkMode", false);
    // The store now holds the text "false"; load() must read it as false.
    openStore()->setValue("ui/darkMode", "false");
    restarted.load();
    QCOMPARE(restarted.darkMode(), false);
}

void SettingsControllerTest::accountFactsFollowTheStore_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("srtp");
    QTest::addColumn<bool>("provisioned");
    QTest::addColumn<bool>("manualEdit");
    QTest::addColumn<bool>("chat");

    // With nothing saved: transport UDP, SRTP "disabled", not provisioned, and manual editing and
    // chat both allowed.
    QTest::newRow("nothing saved") << QVariantMap() << "UDP" << "disabled" << false << true << true;
    // Transport is upper-cased from "tls" to "TLS", while the SRTP policy is returned exactly as
    // stored.
    QTest::newRow("lower-case transport, srtp as stored")
        << QVariantMap { { "account/transport", "tls" }, { "account/srtpPolicy", "Mandatory" } } << "TLS"
        << "Mandatory" << false << true << true;
    // A stored allowManualEdit of false is ignored unless the account is provisioned.
    QTest::newRow("not provisioned may always be edited")
        << QVariantMap { { "account/provisioned", "false" }, { "account/allowManualEdit", "false" } } << "UDP"
        << "disabled" << false << true << true;
    QTest::newRow("provisioned, editing allowed")
        << QVariantMap { { "account/provisioned", "true" }, { "account/allowManualEdit", "true" } } << "UDP"
        << "disabled" << true << true << true;
    // When provisioned and allowManualEdit was never saved, editing defaults to not allowed.
    QTest::newRow("provisioned, editing not saved")
        << QVariantMap { { "account/provisioned", "true" } } << "UDP" << "disabled" << true << false << true;
    // Chat is read from the text "false" as off.
    QTest::newRow("chat off as text") << QVariantMap { { "features/chatEnabled", "false" } } << "UDP" << "disabled"
                                      << false << true << false;
}

void SettingsControllerTest::accountFactsFollowTheStore()
{
    QFETCH(QVariantMap, stored);
    SettingsController controller; // opened before the writes: nothing is cached
    {
        auto store = openStore();
        // Written through a separate handle after the controller exists, so the getters pass only
        // if they read the store on each call.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            store->setValue(it.key(), it.value());
    }
    QTEST(controller.activeTransport(), "transport");
    QTEST(controller.activeSrtpPolicy(), "srtp");
    QTEST(controller.isProvisioned(), "provisioned");
    QTEST(controller.allowManualEdit(), "manualEdit");
    QTEST(controller.chatEnabled(), "chat");
}

void SettingsControllerTest::genericSettingsPassValuesUnconverted()
{
    SettingsController controller;
    // Without a default, a missing key gives an invalid QVariant; with one, the default comes back
    // unchanged.
    QVERIFY(!controller.getSetting(QStringLiteral("network/enableRtcp")).isValid());
    QCOMPARE(controller.getSetting(QStringLiteral("network/enableRtcp"), true), QVariant(true));

    QSignalSpy dark(&controller, &SettingsController::darkModeChanged);
    QSignalSpy settings(&controller, &SettingsController::settingsChanged);
    // Generic writes go around the typed properties, so neither darkModeChanged nor
    // settingsChanged fires.
    controller.setSetting(QStringLiteral("network/enableRtcp"), false);
    controller.setSetting(QStringLiteral("account/transport"), QStringLiteral("tcp"));
    QCOMPARE(dark.count() + settings.count(), 0);
    // The typed reader sees a generically written "tcp" and upper-cases it to "TCP".
    QCOMPARE(controller.activeTransport(), QStringLiteral("TCP"));

    // Synced at once: a reader elsewhere sees the file's text form.
    QSettings file(folders_->settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value("network/enableRtcp"), QVariant(QStringLiteral("false")));
}

void SettingsControllerTest::saveHandsStunServerOnlyToARunningEngine()
{
    // The engine is a process-wide singleton and is not yet initialized when this test starts.
    orbivoice::SipEngine& engine = orbivoice::SipEngine::instance();
    SettingsController controller;
    testsupport::LogCapture engineLog;

    controller.setStunServer(QStringLiteral("stun.example.org:3478"));
    controller.save();
    // With the engine not running, save() stores the server but passes nothing to the engine.
    QVERIFY(!engineLog.contains("STUN server set: stun.example.org:3478"));

    // Once the engine runs, an empty STUN server is still not handed over, though save() does
    // store the empty value.
    QVERIFY(engine.initialize("Telvanta/1.1.4"));
    controller.setStunServer(QString());
    engineLog.clear();
    controller.save();
    QVERIFY(!engineLog.contains("STUN server set: "));
    QCOMPARE(openStore()->value("network/stunServer").toString(), QString());

    controller.setStunServer(QStringLiteral("stun.example.org:3478"));
    controller.save();
    // A non-empty server with a running engine is passed on, which the engine logs.
    QVERIFY(engineLog.contains("STUN server set: stun.example.org:3478"));
    // Shut down so the singleton is not left running after this test.
    engine.shutdown();
}

QTEST_GUILESS_MAIN(SettingsControllerTest)
#include "SettingsControllerTest.moc"
