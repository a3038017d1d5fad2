#include "AudioController.h"
#include "AudioDeviceModel.h"
#include "CallTone.h"
#include "QtTestSupport.h"
#include "SipEngine.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <pjsua-lib/pjsua.h>

#include <utility>

using testsupport::QtMessageCapture;

// Real ALSA devices, defined in the test's own ALSA configuration (a copy of
// tests/data/alsa/test-devices.conf), listed and chosen through pjmedia.

namespace {

using Row = std::pair<int, QString>;

QList<Row> rows(const AudioDeviceModel& model)
{
    QList<Row> result;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        result.append({ model.data(index, AudioDeviceModel::DeviceIdRole).toInt(),
                        model.data(index, AudioDeviceModel::DeviceNameRole).toString() });
    }
    return result;
}

QByteArray testDevices()
{
    QFile file(TELVANTA_TEST_DATA "/alsa/test-devices.conf");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A new file in the old one's place: ALSA reads its configuration again when
// the file is another one (it looks at the inode and the time to the second).
bool replaceFile(const QString& path, const QByteArray& content)
{
    const QString next = path + ".next";
    QFile file(next);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return ::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) == 0;
}

QList<int> defaultRows(const AudioDeviceModel& model)
{
    QList<int> result;
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.data(model.index(row), AudioDeviceModel::IsDefaultRole).toBool())
            result.append(row);
    return result;
}

std::pair<int, int> bridgeDevices()
{
    int capture = -100;
    int playback = -100;
    pjsua_get_snd_dev(&capture, &playback);
    return { capture, playback };
}

} // namespace

class AudioDeviceListTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void devicesAreListedByDirection();
    void chosenDevicesReachTheBridge();
    void testsOpenTheDefaultDevices();
    void aCallToneOpensTheDefaultDevices();
    void aDeviceThatAppearsShowsInBothListsAtTheNextRefresh();
    void afterTheEngineStoppedOnlyTheFallbackRowsRemain();

private:
    QTemporaryDir alsaFolder_;
    QString alsaConfig_;
};

void AudioDeviceListTest::initTestCase()
{
    QVERIFY(alsaFolder_.isValid());
    alsaConfig_ = alsaFolder_.filePath("devices.conf");
    QVERIFY(replaceFile(alsaConfig_, testDevices()));
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(alsaConfig_));
    testsupport::installQueuedMainThreadPoster();
    QVERIFY(orbivoice::SipEngine::instance().initialize("Telvanta/1.1.4"));
    QCOMPARE(pjmedia_aud_dev_count(), 3u);
}

void AudioDeviceListTest::cleanup()
{
    // ALSA's null devices run unpaced: close them as soon as a test is done.
    pjsua_set_null_snd_dev();
}

void AudioDeviceListTest::cleanupTestCase()
{
    orbivoice::SipEngine::instance().shutdown();
}

void AudioDeviceListTest::devicesAreListedByDirection()
{
    AudioController controller;
    QCOMPARE(rows(*controller.inputDeviceModel()),
             (QList<Row> { { 0, "telvanta_duplex" }, { 2, "telvanta_microphone" } }));
    QCOMPARE(rows(*controller.outputDeviceModel()),
             (QList<Row> { { 0, "telvanta_duplex" }, { 1, "telvanta_speaker" } }));
    QCOMPARE(defaultRows(*controller.inputDeviceModel()), QList<int> { 0 });
    QCOMPARE(defaultRows(*controller.outputDeviceModel()), QList<int> { 0 });
}

void AudioDeviceListTest::chosenDevicesReachTheBridge()
{
    AudioController controller;
    QtMessageCapture log;
    QCOMPARE(bridgeDevices(), std::make_pair(int(PJSUA_SND_NULL_DEV), int(PJSUA_SND_NULL_DEV)));

    // From the null device the other side opens as the system default.
    controller.setInputDevice(2);
    QCOMPARE(bridgeDevices(), std::make_pair(2, int(PJMEDIA_AUD_DEFAULT_PLAYBACK_DEV)));
    QVERIFY(log.contains("[I] [AudioController] Input device set to 2"));

    controller.setOutputDevice(1);
    QCOMPARE(bridgeDevices(), std::make_pair(2, 1));
    QVERIFY(log.contains("[I] [AudioController] Output device set to 1"));

    // The speaker-only device cannot capture.
    controller.setInputDevice(1);
    QVERIFY(log.contains("[W] [AudioController] Failed to set input device 1"));
}

void AudioDeviceListTest::testsOpenTheDefaultDevices()
{
    AudioController controller;
    QtMessageCapture log;
    controller.startMicTest();
    QCOMPARE(bridgeDevices(), std::make_pair(int(PJMEDIA_AUD_DEFAULT_CAPTURE_DEV), int(PJMEDIA_AUD_DEFAULT_PLAYBACK_DEV)));
    QVERIFY(!log.contains("Failed to open sound device"));
    controller.stopMicTest();
    // The devices stay open after the test.
    QCOMPARE(bridgeDevices().first, int(PJMEDIA_AUD_DEFAULT_CAPTURE_DEV));
}

// A ringing call has no media that would bring the sound device up: the tone
// itself must, or the first call after start-up rings on the null device.
void AudioDeviceListTest::aCallToneOpensTheDefaultDevices()
{
    QCOMPARE(bridgeDevices(), std::make_pair(int(PJSUA_SND_NULL_DEV), int(PJSUA_SND_NULL_DEV)));
    CallTone tone;
    QVERIFY(tone.start() >= 0);
    QCOMPARE(bridgeDevices(), std::make_pair(int(PJMEDIA_AUD_DEFAULT_CAPTURE_DEV), int(PJMEDIA_AUD_DEFAULT_PLAYBACK_DEV)));
    QVERIFY(tone.stop());
}

void AudioDeviceListTest::aDeviceThatAppearsShowsInBothListsAtTheNextRefresh()
{
    AudioController controller;
    QVERIFY(replaceFile(alsaConfig_, testDevices() + R"(
pcm.telvanta_headset {
    type null
    hint {
        show on
        description "Telvanta test headset"
    }
}
)"));
    controller.refreshDevices();
    const QList<Row> inputs = rows(*controller.inputDeviceModel());
    const QList<Row> outputs = rows(*controller.outputDeviceModel());
    QVERIFY(replaceFile(alsaConfig_, testDevices()));

    QCOMPARE(inputs, (QList<Row> { { 0, "telvanta_duplex" }, { 2, "telvanta_microphone" }, { 3, "telvanta_headset" } }));
    QCOMPARE(outputs, (QList<Row> { { 0, "telvanta_duplex" }, { 1, "telvanta_speaker" }, { 3, "telvanta_headset" } }));

    // Gone again at the next look.
    controller.refreshDevices();
    QCOMPARE(controller.inputDeviceModel()->rowCount(), 2);
    QCOMPARE(controller.outputDeviceModel()->rowCount(), 2);
}

void AudioDeviceListTest::afterTheEngineStoppedOnlyTheFallbackRowsRemain()
{
    AudioController controller;
    QCOMPARE(controller.inputDeviceModel()->rowCount(), 2);
    orbivoice::SipEngine::instance().shutdown();

    // pjmedia's device layer has gone with pjsua; nothing may ask it.
    controller.refreshDevices();
    QCOMPARE(rows(*controller.inputDeviceModel()), (QList<Row> { { -1, "Default Microphone" } }));
    QCOMPARE(rows(*controller.outputDeviceModel()), (QList<Row> { { -1, "Default Speaker" } }));

    QVERIFY(orbivoice::SipEngine::instance().initialize("Telvanta/1.1.4"));
    controller.refreshDevices();
    QCOMPARE(controller.inputDeviceModel()->rowCount(), 2);
}

QTEST_GUILESS_MAIN(AudioDeviceListTest)
#include "AudioDeviceListTest.moc"
