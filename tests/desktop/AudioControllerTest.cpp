/*
 * Exercises AudioController against pjsua's conference bridge on a machine with no sound hardware.
 * It covers volume setters, the microphone and speaker tests, the device lists and their fallback
 * rows, and behaviour before the engine ever starts and after it stops. Each test builds its own
 * controller over the one shared SipEngine, which init() starts on demand. Results are read
 * straight from the bridge: slot 0's level adjustments, the ports the tests create, and the pools
 * they hold. QtTest runs the slots in declaration order, and that order matters: the first test
 * needs an engine that never started, and the last one stops and restarts it.
 */
#include "AudioController.h"
#include "AudioDeviceModel.h"
#include "PjsuaProbe.h"
#include "QtTestSupport.h"
#include "SipEngine.h"

#include <QSignalSpy>
#include <QtTest>

#include <pjsua-lib/pjsua.h>

#include <cmath>
#include <limits>

using testsupport::QtMessageCapture;

// The microphone and speaker tests on pjsua's null sound device, as on a
// machine without sound hardware: the test's ALSA configuration has no device.

namespace {

// Every test shares this engine, so an initialize or shutdown in one test is still in effect for
// the tests that follow.
orbivoice::SipEngine& engine()
{
    return orbivoice::SipEngine::instance();
}

// Pools that pjsua's pool factory has handed out and not had back.
std::size_t poolsInUse()
{
    // The cast relies on pjsua's pool factory being the factory of a pj_caching_pool, whose
    // used_count counts the pools handed out and not yet released. Comparing it across runs shows
    // whether ports and tones gave their pools back.
    return reinterpret_cast<pj_caching_pool*>(pjsua_get_pool_factory())->used_count;
}

pjsua_conf_port_info portInfo(int slot)
{
    // Zero-filled, then marked invalid, so a failed lookup yields a slot_id that no real slot can
    // equal.
    pjsua_conf_port_info info {};
    info.slot_id = PJSUA_INVALID_ID;
    // The invalid id is set again on failure, so callers only need to compare slot_id with the
    // slot they asked for.
    if (pjsua_conf_get_port_info(slot, &info) != PJ_SUCCESS)
        info.slot_id = PJSUA_INVALID_ID;
    return info;
}

bool slotInUse(int slot)
{
    // The bridge removes ports on its own clock, so tests poll this until a stopped test's port is
    // gone.
    return portInfo(slot).slot_id == slot;
}

// The slot that a test's log line names, or -1.
int loggedSlot(const QtMessageCapture& log, const QString& prefix)
{
    // Parses the text after the first line containing prefix. For example, "... slot= 3" with
    // prefix "... slot=" gives 3 after trimming. A non-numeric remainder gives 0 from toInt, which
    // the callers' slot > 0 checks reject.
    for (const QString& line : log.lines())
        if (line.contains(prefix))
            return line.mid(line.indexOf(prefix) + prefix.size()).trimmed().toInt();
    return -1;
}

} // namespace

class AudioControllerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test.
    void init();
    void cleanupTestCase();

    // Runs first: the engine has never started, as after a failed start.
    void withoutEngineEveryOperationIsRefused();
    void volumeIsClampedAndAppliedToSlotZero_data();
    void volumeIsClampedAndAppliedToSlotZero();
    void micTestFeedsTheBridgeAndReportsLevels();
    void speakerTestPlaysIntoSlotZero();
    void testsReturnTheirPools();
    void withoutDevicesTheListsHoldTheFallbackRows();
    void choosingAMissingDeviceFails();
    void afterTheEngineStoppedEveryOperationIsHarmless();
};

void AudioControllerTest::initTestCase()
{
    // Must be set before the engine first initializes, so pjmedia finds no ALSA device and the
    // bridge runs on the null sound device.
    qputenv("ALSA_CONFIG_PATH", TELVANTA_TEST_DATA "/alsa/no-devices.conf");
    testsupport::installQueuedMainThreadPoster();
}

void AudioControllerTest::init()
{
    // The refusal test must see an engine that has never run, so it is skipped here. Every other
    // test gets a running engine, started again if an earlier test shut it down.
    if (QTest::currentTestFunction() != QByteArray("withoutEngineEveryOperationIsRefused") && !engine().isInitialized())
        QVERIFY(engine().initialize("Telvanta/1.1.4"));
}

void AudioControllerTest::cleanupTestCase()
{
    engine().shutdown();
}

void AudioControllerTest::withoutEngineEveryOperationIsRefused()
{
    // Holds only while this slot runs before any test that starts the engine.
    QVERIFY(!engine().isInitialized());
    QtMessageCapture log;
    // Owned through unique_ptr so it is destroyed at a chosen point, after the checks, with the
    // engine still down.
    auto controller = std::make_unique<AudioController>();
    QSignalSpy inputVolume(controller.get(), &AudioController::inputVolumeChanged);
    QSignalSpy outputVolume(controller.get(), &AudioController::outputVolumeChanged);
    QSignalSpy micTesting(controller.get(), &AudioController::micTestingChanged);
    QSignalSpy speakerTesting(controller.get(), &AudioController::speakerTestingChanged);

    // Even with no engine, each list holds one row: the fallback row described in
    // withoutDevicesTheListsHoldTheFallbackRows.
    QCOMPARE(controller->inputDeviceModel()->rowCount(), 1);
    QCOMPARE(controller->outputDeviceModel()->rowCount(), 1);

    controller->startMicTest(); // the wizard's "Test Microphone"
    controller->startSpeakerTest();
    controller->setInputVolume(0.5f);
    controller->setOutputVolume(0.5f);
    controller->setInputDevice(0);
    controller->setOutputDevice(0);
    controller->refreshDevices();
    controller->stopMicTest();
    controller->stopSpeakerTest();

    // A refused call changes nothing: both volumes keep their default of 1.0, and none of the four
    // spied signals fired.
    QVERIFY(!controller->micTesting());
    QVERIFY(!controller->speakerTesting());
    QCOMPARE(controller->inputVolume(), 1.0f);
    QCOMPARE(controller->outputVolume(), 1.0f);
    QCOMPARE(inputVolume.count() + outputVolume.count() + micTesting.count() + speakerTesting.count(), 0);
    QCOMPARE(controller->inputDeviceModel()->rowCount(), 1);
    // Each refused operation logs its own warning under one fixed prefix. The action text doubles
    // as the failure message, so a missing warning names itself. The two stops are not in this
    // list.
    for (const char* action : { "start the mic test", "start the speaker test", "set the input volume",
                                "set the output volume", "set the input device", "set the output device",
                                "list the audio devices" })
        QVERIFY2(log.contains(QStringLiteral("[W] [AudioController] SIP engine not running, cannot ") + action), action);
    controller.reset();
}

void AudioControllerTest::volumeIsClampedAndAppliedToSlotZero_data()
{
    QTest::addColumn<bool>("input");
    QTest::addColumn<float>("before");
    QTest::addColumn<float>("written");
    QTest::addColumn<float>("stored");
    QTest::addColumn<bool>("notified");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const bool input : { true, false }) {
        const char* side = input ? "input" : "output";
        QTest::addRow("%s 1.5 from 1.0", side) << input << 1.0f << 1.5f << 1.0f << false;
        QTest::addRow("%s 1.5 from 0.5", side) << input << 0.5f << 1.5f << 1.0f << true;
        QTest::addRow("%s -0.2", side) << input << 1.0f << -0.2f << 0.0f << true;
        // NaN stores 0.0, not the previous 0.5, and counts as a change.
        QTest::addRow("%s NaN", side) << input << 0.5f << nan << 0.0f << true;
        QTest::addRow("%s 0 mutes", side) << input << 1.0f << 0.0f << 0.0f << true;
        QTest::addRow("%s equal value", side) << input << 0.25f << 0.25f << 0.25f << false;
        // 0.2500001f lies about 1e-7 from 0.25, inside the tolerance treated as equal, so the
        // stored value stays 0.25 and no signal fires.
        QTest::addRow("%s within tolerance", side) << input << 0.25f << 0.2500001f << 0.25f << false;
    }
}

void AudioControllerTest::volumeIsClampedAndAppliedToSlotZero()
{
    QFETCH(bool, input);
    QFETCH(float, before);
    QFETCH(float, written);
    QFETCH(float, stored);
    QFETCH(bool, notified);

    AudioController controller;
    // The two lambdas pick the input or output side from the row, so one body checks both.
    auto volume = [&] { return input ? controller.inputVolume() : controller.outputVolume(); };
    auto write = [&](float value) { input ? controller.setInputVolume(value) : controller.setOutputVolume(value); };
    // The spies are created after this first write, so its own signal is not counted.
    write(before);
    QCOMPARE(volume(), before);
    QSignalSpy changed(&controller, input ? &AudioController::inputVolumeChanged : &AudioController::outputVolumeChanged);
    QSignalSpy otherChanged(&controller,
                            input ? &AudioController::outputVolumeChanged : &AudioController::inputVolumeChanged);

    write(written);
    QCOMPARE(volume(), stored);
    QCOMPARE(changed.count(), notified ? 1 : 0);
    // Writing one side never announces the other.
    QCOMPARE(otherChanged.count(), 0);

    // The bridge receives the microphone from slot 0 and transmits the
    // speaker's signal to it; the other side keeps its level.
    const pjsua_conf_port_info device = portInfo(0);
    // Slot 0 is the sound device's port, and it exists even on the null device.
    QCOMPARE(device.slot_id, 0);
    QCOMPARE(input ? device.rx_level_adj : device.tx_level_adj, stored);
    // The untouched side stays at 1.0 because every row ends by writing 1.0 back.
    QCOMPARE(input ? device.tx_level_adj : device.rx_level_adj, 1.0f);

    // Back to pjsua's default for the next row.
    write(1.0f);
}

// On the null device the sound device fails to open and a warning is logged. The mic test still
// runs: a port appears at a slot above 0, and slot 0 is connected into it.
void AudioControllerTest::micTestFeedsTheBridgeAndReportsLevels()
{
    AudioController controller;
    QtMessageCapture log;
    QStringList order;
    // The order list records the relative order of the two signals, while the spy counts level
    // ticks.
    connect(&controller, &AudioController::micLevelChanged, this, [&] { order << "level"; });
    connect(&controller, &AudioController::micTestingChanged, this, [&] { order << "testing"; });
    QSignalSpy levels(&controller, &AudioController::micLevelChanged);

    controller.startMicTest();
    QVERIFY(controller.micTesting());
    // Starting announces micTesting alone; no level has been reported yet.
    QCOMPARE(order, QStringList { "testing" });
    QVERIFY(log.contains("[I] [AudioController] Starting mic test"));
    QVERIFY(log.contains("[W] [AudioController] Failed to open sound device for mic test"));
    const int slot = loggedSlot(log, "[AudioController] Mic test port created, slot=");
    QVERIFY(slot > 0);
    // Polled because the bridge makes connections on its own clock.
    QTRY_VERIFY(testsupport::bridgeConnects(0, slot));

    // Ticks every 50 ms whether or not the level changed.
    QVERIFY(levels.wait(2000));
    // A second tick within another 2 s shows the level timer repeats rather than firing once.
    QVERIFY(levels.wait(2000));
    // Reported levels stay within 0..1.
    QVERIFY(controller.micLevel() >= 0.0f && controller.micLevel() <= 1.0f);

    controller.startMicTest(); // running: nothing
    // The repeated start logged no second "Starting mic test".
    QCOMPARE(log.lines().filter("Starting mic test").size(), 1);

    order.clear();
    controller.stopMicTest();
    QVERIFY(!controller.micTesting());
    QCOMPARE(controller.micLevel(), 0.0f);
    // The level is reset to 0 and announced before micTesting turns false, so a listener reacting
    // to micTestingChanged already reads 0.
    QCOMPARE(order, (QStringList { "level", "testing" }));
    QTRY_VERIFY(!slotInUse(slot));
    const int ticksAfterStop = levels.count();
    // 200 ms spans four 50 ms periods with no tick, so stopping also stopped the timer.
    QVERIFY(!levels.wait(200));
    QCOMPARE(levels.count(), ticksAfterStop);

    controller.stopMicTest(); // stopped: nothing
    // The second stop logged no second "Stopping mic test".
    QCOMPARE(log.lines().filter("Stopping mic test").size(), 1);
}

// The speaker test's tone port sits at a slot above 0 and plays into slot 0. A repeated start
// emits nothing; stopping emits the second change and the port goes.
void AudioControllerTest::speakerTestPlaysIntoSlotZero()
{
    AudioController controller;
    QtMessageCapture log;
    QSignalSpy testing(&controller, &AudioController::speakerTestingChanged);

    controller.startSpeakerTest();
    QVERIFY(controller.speakerTesting());
    QCOMPARE(testing.count(), 1);
    QVERIFY(log.contains("[I] [AudioController] Starting speaker test (440Hz tone)"));
    // The logged text after this prefix is the slot number, e.g. " 4", which is trimmed and
    // parsed.
    const int slot = loggedSlot(log, "[AudioController] Tone playing on slot");
    QVERIFY(slot > 0);
    QTRY_VERIFY(testsupport::bridgeConnects(slot, 0));
    // The tone is under way on the bridge's clock.
    QTRY_VERIFY(portInfo(slot).slot_id == slot);

    controller.startSpeakerTest();
    // Already running: no second speakerTestingChanged.
    QCOMPARE(testing.count(), 1);

    controller.stopSpeakerTest();
    QVERIFY(!controller.speakerTesting());
    QCOMPARE(testing.count(), 2);
    // The port's removal happens later, on the bridge's clock.
    QTRY_VERIFY(!slotInUse(slot));
}

// The baseline is taken after one full cycle, once queued work has been drained. Two more cycles
// must return to it. The final check confirms the measure does see these tests' pools.
void AudioControllerTest::testsReturnTheirPools()
{
    AudioController controller;
    auto cycle = [&controller] {
        controller.startMicTest();
        controller.startSpeakerTest();
        controller.stopSpeakerTest();
        controller.stopMicTest();
    };
    // A first round settles whatever pjsua allocates once.
    cycle();
    QVERIFY(testsupport::drainQueuedTasks());
    const std::size_t baseline = poolsInUse();

    cycle();
    cycle();
    // The bridge lets go of a removed port on its own clock; the pools follow.
    QTRY_COMPARE(poolsInUse(), baseline);

    controller.startMicTest();
    controller.startSpeakerTest();
    // With both tests running, more pools are in use than at the baseline, so the equality above
    // is not met trivially.
    QVERIFY(poolsInUse() > baseline);
}

// With no ALSA devices, each list holds a single row: id -1, a generic name, marked default.
void AudioControllerTest::withoutDevicesTheListsHoldTheFallbackRows()
{
    AudioController controller;
    struct Expected {
        AudioDeviceModel* model;
        const char* name;
    };
    for (const Expected& expected : { Expected { controller.inputDeviceModel(), "Default Microphone" },
                                      Expected { controller.outputDeviceModel(), "Default Speaker" } }) {
        AudioDeviceModel& model = *expected.model;
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex row = model.index(0);
        // Id -1 marks the fallback row rather than a device index.
        QCOMPARE(model.data(row, AudioDeviceModel::DeviceIdRole), QVariant(-1));
        QCOMPARE(model.data(row, AudioDeviceModel::DeviceNameRole), QVariant(QString::fromLatin1(expected.name)));
        QCOMPARE(model.data(row, AudioDeviceModel::IsDefaultRole), QVariant(true));
        // Only the three custom roles carry data; DisplayRole yields an invalid QVariant, and so
        // does row 1, which is out of range.
        QVERIFY(!model.data(row, Qt::DisplayRole).isValid());
        QVERIFY(!model.data(model.index(1), AudioDeviceModel::DeviceIdRole).isValid());
        // A flat list: a valid parent has no children.
        QCOMPARE(model.rowCount(row), 0);
    }
    // Roles 257, 258 and 259 are Qt::UserRole (256) plus 1, 2 and 3, exposed to QML under these
    // names.
    QCOMPARE(controller.inputDeviceModel()->roleNames(),
             (QHash<int, QByteArray> { { 257, "deviceId" }, { 258, "deviceName" }, { 259, "isDefault" } }));

    // As QML creates it: a capture list, empty until refreshed.
    AudioDeviceModel created;
    // A default-constructed model lists capture devices.
    QVERIFY(created.isInput());
    QCOMPARE(created.rowCount(), 0);
    QSignalSpy reset(&created, &QAbstractItemModel::modelReset);
    created.refresh();
    // refresh rebuilds the list through a single model reset.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(created.data(created.index(0), AudioDeviceModel::DeviceNameRole), QVariant("Default Microphone"));
}

// Neither -1 nor 5 names a device here, and each attempt logs a warning carrying the requested id.
void AudioControllerTest::choosingAMissingDeviceFails()
{
    AudioController controller;
    QtMessageCapture log;
    controller.setInputDevice(-1);
    controller.setOutputDevice(5);
    QVERIFY(log.contains("[W] [AudioController] Failed to set input device -1"));
    QVERIFY(log.contains("[W] [AudioController] Failed to set output device 5"));
    // The bridge keeps running on the null device.
    QCOMPARE(portInfo(0).slot_id, 0);
}

// Closes the run: the engine is shut down beneath a controller that has both tests running and its
// input volume at 0.5. It is then restarted, and finally shut down again with the speaker test
// still running.
void AudioControllerTest::afterTheEngineStoppedEveryOperationIsHarmless()
{
    auto controller = std::make_unique<AudioController>();
    controller->setInputVolume(0.5f);
    controller->startMicTest();
    controller->startSpeakerTest();
    QVERIFY(controller->micTesting() && controller->speakerTesting());

    engine().shutdown();
    QtMessageCapture log;
    QSignalSpy levels(controller.get(), &AudioController::micLevelChanged);
    // The level timer keeps firing but finds no bridge to ask.
    QVERIFY(!levels.wait(200));

    controller->setInputVolume(0.2f);
    controller->setOutputVolume(0.2f);
    controller->setInputDevice(0);
    controller->setOutputDevice(0);
    controller->refreshDevices();
    controller->inputDeviceModel()->refresh();
    controller->startMicTest(); // still marked running: nothing
    controller->stopMicTest();
    controller->stopSpeakerTest();
    // Stopping clears the running flags even though the stack has gone.
    QVERIFY(!controller->micTesting() && !controller->speakerTesting());
    controller->startMicTest();
    controller->startSpeakerTest();
    // Now both starts are refused, because nothing is marked running any more.
    QVERIFY(!controller->micTesting() && !controller->speakerTesting());
    // The 0.2 written after the shutdown was refused, so the value set beforehand remains.
    QCOMPARE(controller->inputVolume(), 0.5f);
    // After refreshDevices the output list holds only the fallback row.
    QCOMPARE(controller->outputDeviceModel()->data(controller->outputDeviceModel()->index(0),
                                                   AudioDeviceModel::DeviceIdRole),
             QVariant(-1));
    QVERIFY(log.contains("[W] [AudioController] SIP engine not running, cannot start the mic test"));

    // A new stack: the tests start afresh, nothing of the old one is touched.
    QVERIFY(engine().initialize("Telvanta/1.1.4"));
    controller->startMicTest();
    QVERIFY(controller->micTesting());
    QVERIFY(log.contains("[AudioController] Mic test port created, slot="));
    controller->stopMicTest();

    // Destroyed with a test running on a stack that has gone.
    controller->startSpeakerTest();
    engine().shutdown();
    controller.reset();
}

QTEST_GUILESS_MAIN(AudioControllerTest)
#include "AudioControllerTest.moc"
