// App with the real engine (null sound device), the settings and the store in
// a temporary folder. Every test starts its own App and stops it again, so the
// engine runs several times in this process, as it may.

#include "App.h"
#include "AccountData.h"
#include "AppSettings.h"
#include "CallHistoryModel.h"
#include "ContactController.h"
#include "Database.h"
#include "ProvisionController.h"
#include "AudioController.h"
#include "CallController.h"
#include "MessageController.h"
#include "PjsuaProbe.h"
#include "ProcessEntry.h"
#include "QtTestSupport.h"
#include "SavedAccount.h"
#include "SettingsController.h"
#include "SettingsKeys.h"
#include "SipController.h"
#include "SipEngine.h"
#include "SippPeer.h"
#include "StoreSchema.h"
#include "StunServerStub.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <pjsua-lib/pjsua.h>

#include <map>
#include <set>

using testsupport::IsolatedUserFolders;
using testsupport::QtMessageCapture;
using testsupport::SippPeer;

namespace {

// Returns the type of each open pjsua transport, reading at most eight. A multiset keeps two
// transports of the same type as two entries. The set is empty if enumeration fails.
std::multiset<int> transportTypes()
{
    pjsua_transport_id ids[8];
    unsigned count = 8;
    std::multiset<int> types;
    if (pjsua_enum_transports(ids, &count) != PJ_SUCCESS)
        return types;
    for (unsigned i = 0; i < count; ++i) {
        pjsua_transport_info info;
        if (pjsua_transport_get_info(ids[i], &info) == PJ_SUCCESS)
            types.insert(info.type);
    }
    return types;
}

// Opens the store file directly and lists its tables by name, skipping SQLite's internal ones. An
// empty list means the file did not open.
QStringList storeTables()
{
    orbivoice::Database store;
    if (!store.open(StoreSchema::storeFilePath().toStdString()))
        return {};
    QStringList tables;
    orbivoice::Statement query = store.prepare("SELECT name FROM sqlite_master WHERE type = 'table' "
                                               "AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (query.step())
        tables << QString::fromStdString(query.columnText(0));
    return tables;
}

// Counts the contacts rows straight from the file, apart from the controller. Returns -1 when the
// store does not open or the query gives no row.
int contactCount()
{
    orbivoice::Database store;
    if (!store.open(StoreSchema::storeFilePath().toStdString()))
        return -1;
    orbivoice::Statement query = store.prepare("SELECT COUNT(*) FROM contacts");
    return query.step() ? query.columnInt(0) : -1;
}

} // namespace

class AppTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startsEverythingAndShutsDownTwice();
    void engineLinesReachQtLogAtTheirLevel();
    void savedCodecSwitchesAreApplied_data();
    void savedCodecSwitchesAreApplied();
    void schemaIsCreatedOnceAndKeptAcrossStarts();
    void storeThatDoesNotOpenLeavesTheControllers();
    void savedStunServerReachesPjsuaAtTheNextStart();
    void savedAccountRegistersAtStart();
    void incomingCallRingsAndItsEndReachesTheHistory();

private:
    IsolatedUserFolders* folders_ = nullptr;
};

// The isolated folders last the whole run and are deleted in cleanupTestCase. configureApplication
// runs once, on the QApplication that QTEST_MAIN created.
void AppTest::initTestCase()
{
    folders_ = new IsolatedUserFolders;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    QVERIFY(application);
    ProcessEntry::configureApplication(*application);
}

void AppTest::cleanupTestCase()
{
    delete folders_;
}

// Clears the saved settings and deletes the data home before each test, so every App starts with
// no saved account and no store file.
void AppTest::init()
{
    AppSettings settings;
    settings.clear();
    settings.sync();
    QDir(folders_->dataHome()).removeRecursively();
}

void AppTest::cleanup()
{
    // A failed test may leave its stack running.
    orbivoice::SipEngine::instance().shutdown();
}

// Follows one App through its whole life. Before initialize there are no controllers; after it
// there are eight, and the engine runs with three transports, null sound devices, the start-up
// codec priorities, a Qt video renderer and three store tables. Then come two shutdowns, and the
// second must log nothing.
void AppTest::startsEverythingAndShutsDownTwice()
{
    QtMessageCapture log;
    App app;
    QVERIFY(!app.sipController() && !app.settingsController());
    app.initialize();

    QVERIFY(app.settingsController());
    QVERIFY(app.sipController());
    QVERIFY(app.provisionController());
    QVERIFY(app.callController());
    QVERIFY(app.audioController());
    QVERIFY(app.messageController());
    QVERIFY(app.contactController());
    QVERIFY(app.callHistoryModel());
    const QUrl provisioning(app.provisionController()->provisioningUrl());
    QCOMPARE(provisioning.scheme(), QStringLiteral("https"));
    QCOMPARE(provisioning.path(), QStringLiteral("/provision/"));
    orbivoice::SipEngine& engine = orbivoice::SipEngine::instance();
    QVERIFY(engine.isInitialized());

    // UDP, TCP and TLS on free ports; the bridge on the null sound device.
    const std::multiset<int> expectedTransports { PJSIP_TRANSPORT_UDP, PJSIP_TRANSPORT_TCP, PJSIP_TRANSPORT_TLS };
    QCOMPARE(transportTypes(), expectedTransports);
    int capture = 0;
    int playback = 0;
    QCOMPARE(pjsua_get_snd_dev(&capture, &playback), PJ_SUCCESS);
    QCOMPARE(capture, int(PJSUA_SND_NULL_DEV));
    QCOMPARE(playback, int(PJSUA_SND_NULL_DEV));

    // The start-up order of the audio codecs this build has. pjmedia keeps
    // 255 for itself and turns it into 254 at its next sort.
    const std::map<QString, int> startup { { "PCMU/8000", 254 }, { "PCMA/8000", 254 }, { "G722/16000", 200 },
                                           { "opus/48000", 190 }, { "GSM/8000", 0 },    { "speex/8000", 0 },
                                           { "speex/16000", 0 },  { "speex/32000", 0 } };
    // Each codec is checked on its own, so a failure message names the codec and the priority it
    // actually had.
    for (const auto& [codec, priority] : startup)
        QVERIFY2(testsupport::codecPriority(codec.toStdString()) == priority, qPrintable(codec + " " + QString::number(testsupport::codecPriority(codec.toStdString()))));

    // The render device is the engine's, and it is the Qt driver's.
    pjmedia_vid_dev_info renderer;
    QCOMPARE(pjsua_vid_dev_get_info(engine.videoRenderDevice(), &renderer), PJ_SUCCESS);
    QCOMPARE(QString::fromLatin1(renderer.driver), QStringLiteral("Qt"));
    QVERIFY(log.contains("[I] [App] Qt embedded video render device registered"));
    QVERIFY(log.contains("[I] [App] Video devices: "));

    QCOMPARE(storeTables(), QStringList({ "call_history", "contacts", "settings" }));
    // Any start-up log line containing "Failed" fails the test.
    QVERIFY(!log.contains("Failed"));

    app.shutdown();
    QVERIFY(!engine.isInitialized());
    QVERIFY(!app.sipController() && !app.provisionController() && !app.callController() && !app.audioController()
            && !app.contactController() && !app.settingsController() && !app.messageController()
            && !app.callHistoryModel());

    // The second shut-down finds nothing to stop or delete.
    log.clear();
    app.shutdown();
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
}

// Engine log lines reach the Qt log with a matching level tag. The initialisation line arrives as
// [I], and changing the STUN server on a running stack gives a [W] line.
void AppTest::engineLinesReachQtLogAtTheirLevel()
{
    QtMessageCapture log;
    App app;
    app.initialize();
    QVERIFY(log.contains("[I] [SipEngine] "));
    QVERIFY(log.contains("INFO] SipEngine: SIP engine initialized successfully"));
    // A running stack keeps its STUN server: the engine warns.
    orbivoice::SipEngine::instance().setStunServer("127.0.0.1:3478");
    QVERIFY(log.contains("[W] [SipEngine] "));
    QVERIFY(log.contains("WARNING] SipEngine: STUN server change takes effect after restart"));
    app.shutdown();
    // Clears the STUN server again so later tests start the engine without one.
    orbivoice::SipEngine::instance().setStunServer("");
}

// Each row gives a codec, its saved switch (an invalid QVariant means nothing is saved) and the
// priority pjsua must report after start. On gives 128 and off gives 0. With nothing saved, PCMU
// keeps its start-up 254, and the text "false" counts as off.
void AppTest::savedCodecSwitchesAreApplied_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QVariant>("saved"); // invalid: nothing saved
    QTest::addColumn<int>("priority");

    QTest::newRow("nothing saved") << "PCMU/8000" << QVariant() << 254;
    QTest::newRow("PCMU on sits below the other start-up codecs") << "PCMU/8000" << QVariant(true) << 128;
    QTest::newRow("PCMU off") << "PCMU/8000" << QVariant(false) << 0;
    QTest::newRow("opus off, its pjsua id has a channel count") << "opus/48000" << QVariant(false) << 0;
    QTest::newRow("GSM, off at start-up, switched on") << "GSM/8000" << QVariant(true) << 128;
    QTest::newRow("text false, as the settings file holds it") << "PCMA/8000" << QVariant("false") << 0;
}

void AppTest::savedCodecSwitchesAreApplied()
{
    QFETCH(QString, codec);
    QFETCH(QVariant, saved);
    QFETCH(int, priority);
    // Synced before the App is built, so initialize reads the saved switch.
    if (saved.isValid()) {
        AppSettings settings;
        settings.setValue(SettingsKeys::codecKey(codec), saved);
        settings.sync();
    }
    App app;
    app.initialize();
    QCOMPARE(testsupport::codecPriority(codec.toStdString()), priority);
    app.shutdown();
}

// The first App creates the tables and stores one contact. A second App on the same file must find
// the same tables and that contact, with no open failure logged.
void AppTest::schemaIsCreatedOnceAndKeptAcrossStarts()
{
    {
        App app;
        app.initialize();
        QCOMPARE(storeTables(), QStringList({ "call_history", "contacts", "settings" }));
        app.contactController()->addContact("Kept", "sip:kept@127.0.0.1", "", "");
        QCOMPARE(contactCount(), 1);
    }
    QtMessageCapture log;
    App app;
    app.initialize();
    QCOMPARE(storeTables(), QStringList({ "call_history", "contacts", "settings" }));
    QCOMPARE(contactCount(), 1);
    QVERIFY(!log.contains("Failed to open database"));
}

void AppTest::storeThatDoesNotOpenLeavesTheControllers()
{
    // A folder where the store file should be: SQLite cannot open it.
    QVERIFY(QDir().mkpath(StoreSchema::storeFilePath()));
    QtMessageCapture log;
    App app;
    app.initialize();
    // Start-up carries on after this error: the controllers exist, the engine runs, and adding a
    // contact must not crash.
    QVERIFY(log.contains("[E] Failed to open database at " + StoreSchema::storeFilePath()));
    QVERIFY(app.contactController());
    QVERIFY(app.callHistoryModel());
    QVERIFY(orbivoice::SipEngine::instance().isInitialized());
    app.contactController()->addContact("Nowhere", "sip:n@127.0.0.1", "", ""); // stored nowhere, no crash
    app.shutdown();
}

// A local STUN stub counts binding requests. With its address saved, the first start must send at
// least one within ten seconds. After the server is cleared and saved, a later start must add
// none.
void AppTest::savedStunServerReachesPjsuaAtTheNextStart()
{
    testsupport::StunServerStub stun;
    QVERIFY(stun.ready());
    {
        AppSettings settings;
        SettingsKeys::StunServer.write(settings, QString::fromStdString(stun.address()));
    }
    {
        App app;
        app.initialize();
        QVERIFY(stun.waitForBindingRequests(1, std::chrono::seconds(10)));
    }

    // Cleared on the network page and saved: the next start asks no server.
    // Its UDP transport waits for the stack's STUN check, so by the end of the
    // start a request would have arrived.
    {
        App app;
        app.initialize();
        app.settingsController()->setStunServer(QString());
        app.settingsController()->save();
    }
    // Read after the second App is gone, so only requests from the last start can change the
    // count.
    const int before = stun.bindingRequests();
    App app;
    app.initialize();
    QCOMPARE(stun.bindingRequests(), before);
}

// A sipp registrar answers 200, and registration is awaited for up to 15 seconds. shutdown must
// then unregister, which shows as Expires: 0 in the peer's messages and a zero exit from sipp.
void AppTest::savedAccountRegistersAtStart()
{
    SippPeer registrar("register_status.xml", { { "status", "200" } }, SippPeer::Transport::Udp, 1, 30);
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    QVERIFY(testsupport::saveAccount(registrar.hostPort()));
    App app;
    app.initialize();
    QTRY_VERIFY_WITH_TIMEOUT(app.sipController()->isRegistered(), 15000);
    QCOMPARE(app.sipController()->registrationStatus(), 200);
    app.shutdown();
    // The shut-down unregistered before the stack stopped.
    QCOMPARE(registrar.finish(), 0);
    QVERIFY2(registrar.messages().find("Expires: 0") != std::string::npos, registrar.messages().c_str());
}

// The controllers are wired: an incoming call reaches the call controller,
// and the end of the call refreshes the history.
void AppTest::incomingCallRingsAndItsEndReachesTheHistory()
{
    SippPeer registrar("register_status.xml", { { "status", "200" } }, SippPeer::Transport::Udp, 1, 60);
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    QVERIFY(testsupport::saveAccount(registrar.hostPort()));
    App app;
    app.initialize();
    QTRY_VERIFY_WITH_TIMEOUT(app.sipController()->isRegistered(), 15000);
    QCOMPARE(app.callHistoryModel()->rowCount(), 0);
    // The spy and the state recorder are connected before the caller starts, so no signal is
    // missed.
    QSignalSpy ended(app.callController(), &CallController::callEnded);
    QStringList states;
    connect(app.callController(), &CallController::callStateChanged, this,
            [&] { states << app.callController()->callState(); });

    // Rings, then the caller gives up.
    SippPeer caller("invite_cancel.xml", {}, SippPeer::Transport::Udp, 1, 30, { testsupport::engineUdpAddress() });
    QVERIFY2(caller.ready(), caller.output().c_str());
    QVERIFY(ended.wait(15000));
    QVERIFY2(states.contains(QStringLiteral("incoming")), qPrintable(states.join(' ')));
    QCOMPARE(caller.finish(), 0);
    // The history was empty after registration, so the single cancelled call must add exactly one
    // row.
    QCOMPARE(app.callHistoryModel()->rowCount(), 1);
    app.shutdown();
}

QTEST_MAIN(AppTest)

#include "AppTest.moc"
