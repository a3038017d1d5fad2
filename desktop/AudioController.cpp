/*
 * Drives pjsua's conference bridge for the settings page: volume and device choices act on the
 * sound-device port in slot 0, and each of the two tests builds a tone-generator port, adds it to
 * the bridge and wires it to slot 0. A TestPort records the pool, port, slot and the engine's
 * stack generation at creation, so a later stop can tell whether the port still belongs to the
 * running pjsua instance or vanished with an earlier one. Test ports go through createTestPort,
 * addTestPort and removeTestPort in that order, and removeTestPort ends in releaseTestPort. While
 * the mic test runs, a 50 ms timer samples signal levels into micLevel.
 */
#include "AudioController.h"

#include "PjsuaText.h"
#include "SipEngine.h"

#include <QDebug>

#include <pjmedia/tonegen.h>
#include <pjsua-lib/pjsua.h>

#include <algorithm>
#include <cmath>

namespace {

// Both tests run a tone generator of this format on the bridge.
constexpr unsigned kTestClockRate = 8000;
constexpr unsigned kTestChannels = 1;
constexpr unsigned kTestSamplesPerFrame = 160; // 20 ms
constexpr unsigned kTestBitsPerSample = 16;

// Slot 0 is the sound device: the bridge receives the microphone from it
// and transmits the speaker's signal to it.
constexpr int kSoundDeviceSlot = 0;

// Turns a pjsua status into readable text for the log lines below.
QString pjError(pj_status_t status)
{
    return QString::fromStdString(orbivoice::errorText(status));
}

// The one engine instance, asked both whether pjsua is up and which stack generation it is on.
orbivoice::SipEngine& engine()
{
    return orbivoice::SipEngine::instance();
}

// pjsua exists only while the engine runs: without it every bridge and pool
// call would reach freed or never-made state.
bool engineRunning(const char* action)
{
    if (engine().isInitialized())
        return true;
    qWarning() << "[AudioController] SIP engine not running, cannot" << action;
    return false;
}

// Destroy handler registered on each test port: it gets the port's pool as its argument and frees
// it once the port's group lock is destroyed.
void releasePool(void* pool)
{
    pj_pool_release(static_cast<pj_pool_t*>(pool));
}

} // namespace

AudioController::AudioController(QObject* parent)
    : QObject(parent)
{
    // The bool picks the list's direction: true for capture devices, false for playback.
    inputDevices_ = new AudioDeviceModel(true, this);
    outputDevices_ = new AudioDeviceModel(false, this);
    // 50 ms gives the mic meter twenty readings a second while a mic test runs.
    levelTimer_.setInterval(50);
    connect(&levelTimer_, &QTimer::timeout, this, &AudioController::updateMicLevel);

    qInfo() << "[AudioController] Refreshing audio devices";
    // Only the input list rescans; the output list reuses that scan, so these two calls must stay
    // in this order.
    inputDevices_->refresh();
    outputDevices_->rebuildFromLastScan();
}

AudioController::~AudioController()
{
    // Tests come off the bridge first; each stop does nothing when its test is not running.
    stopMicTest();
    stopSpeakerTest();
    levelTimer_.stop();
    delete outputDevices_;
    delete inputDevices_;
}

void AudioController::setInputVolume(float volume)
{
    applyVolume(inputVolume_, volume, true);
}

void AudioController::setOutputVolume(float volume)
{
    applyVolume(outputVolume_, volume, false);
}

void AudioController::applyVolume(float& member, float volume, bool input)
{
    // Clamps into 0..1 and maps NaN to 0: 1.7 becomes 1.0 and -0.2 becomes 0.0. A value equal to
    // the stored one emits nothing.
    const float clamped = (std::isnan(volume) || volume < 0.0f) ? 0.0f : std::min(volume, 1.0f);
    if (qFuzzyCompare(clamped, member))
        return;
    // Without a running engine the stored volume keeps its old value and no signal fires.
    if (!engineRunning(input ? "set the input volume" : "set the output volume"))
        return;
    member = clamped;
    // Input scales what slot 0 receives from the microphone (rx), output what it transmits to the
    // speaker (tx); in pjsua 1.0 leaves the signal as it is and 0 mutes it.
    const pj_status_t status = input ? pjsua_conf_adjust_rx_level(kSoundDeviceSlot, clamped)
                                     : pjsua_conf_adjust_tx_level(kSoundDeviceSlot, clamped);
    if (status != PJ_SUCCESS)
        qWarning() << "[AudioController] Failed to adjust" << (input ? "input" : "output") << "volume"
                   << pjError(status);
    // The new value is kept and announced even when pjsua refused it.
    if (input)
        emit inputVolumeChanged();
    else
        emit outputVolumeChanged();
}

void AudioController::setInputDevice(int deviceId)
{
    switchDevice(deviceId, true);
}

void AudioController::setOutputDevice(int deviceId)
{
    switchDevice(deviceId, false);
}

void AudioController::switchDevice(int deviceId, bool input)
{
    if (!engineRunning(input ? "set the input device" : "set the output device"))
        return;
    int capture = PJMEDIA_AUD_DEFAULT_CAPTURE_DEV;
    int playback = PJMEDIA_AUD_DEFAULT_PLAYBACK_DEV;
    // Reads the current pair so that the side not being changed can be passed back unchanged.
    pjsua_get_snd_dev(&capture, &playback);
    // On the null sound device pjsua takes any pair holding its marker for
    // "stay on the null device" and reports success: the side that is kept
    // then stands for the system's default device.
    if (capture == PJSUA_SND_NULL_DEV || capture == PJSUA_SND_NO_DEV)
        capture = PJMEDIA_AUD_DEFAULT_CAPTURE_DEV;
    if (playback == PJSUA_SND_NULL_DEV || playback == PJSUA_SND_NO_DEV)
        playback = PJMEDIA_AUD_DEFAULT_PLAYBACK_DEV;

    // Only one side changes: choosing input 3 while playback is on device 2 calls
    // pjsua_set_snd_dev(3, 2).
    const pj_status_t status = input ? pjsua_set_snd_dev(deviceId, playback) : pjsua_set_snd_dev(capture, deviceId);
    if (status == PJ_SUCCESS) {
        qInfo() << (input ? "[AudioController] Input device set to" : "[AudioController] Output device set to")
                << deviceId;
    } else {
        qWarning() << (input ? "[AudioController] Failed to set input device"
                             : "[AudioController] Failed to set output device")
                   << deviceId << pjError(status);
    }
}

void AudioController::refreshDevices()
{
    qInfo() << "[AudioController] Refreshing audio devices";
    // Without the engine the lists hold only their fallback rows.
    engineRunning("list the audio devices");
    // One look for sound devices serves both lists.
    inputDevices_->refresh();
    outputDevices_->rebuildFromLastScan();
}

bool AudioController::inBridge(const TestPort& test)
{
    // A slot of -1 means never added or already removed; a stack generation that differs from the
    // engine's means the port was made on an earlier pjsua instance.
    return test.slot >= 0 && test.stack == engine().stackGeneration() && engine().isInitialized();
}

bool AudioController::createTestPort(TestPort& test, const char* poolName, unsigned poolSize)
{
    test = TestPort();
    // The pool size serves as both initial size and increment: 1024 bytes for the mic test, 512
    // for the speaker test.
    pj_pool_t* pool = pjsua_pool_create(poolName, poolSize, poolSize);
    if (!pool)
        return false;
    pjmedia_port* port = nullptr;
    pj_status_t status = pjmedia_tonegen_create(pool, kTestClockRate, kTestChannels, kTestSamplesPerFrame,
                                                kTestBitsPerSample, 0, &port);
    if (status != PJ_SUCCESS) {
        qWarning() << "[AudioController] Tone generator:" << pjError(status);
        // Nothing else holds the pool yet, so it is released directly.
        pj_pool_release(pool);
        return false;
    }
    // The bridge takes a port out on its own clock, some time after
    // pjsua_conf_remove_port has returned, and reads from it until then. The
    // pool holding the port is therefore released by the port's group lock,
    // once its last holder (the bridge or this controller) has let go.
    status = pjmedia_port_init_grp_lock(port, pool, nullptr);
    if (status == PJ_SUCCESS)
        status = pjmedia_port_add_destroy_handler(port, pool, &releasePool);
    if (status != PJ_SUCCESS) {
        qWarning() << "[AudioController] Tone generator lock:" << pjError(status);
        pjmedia_port_destroy(port);
        pj_pool_release(pool);
        return false;
    }
    test.pool = pool;
    test.port = port;
    // Generation stamp that inBridge and releaseTestPort compare with the engine's to spot a port
    // from an earlier pjsua instance.
    test.stack = engine().stackGeneration();
    return true;
}

bool AudioController::addTestPort(TestPort& test, const char* what)
{
    pjsua_conf_port_id slot = PJSUA_INVALID_ID;
    // The bridge picks the slot; the port stays unconnected until the caller wires it.
    const pj_status_t status = pjsua_conf_add_port(test.pool, test.port, &slot);
    if (status != PJ_SUCCESS) {
        qWarning() << "[AudioController] Failed to add" << what << "test port to the bridge" << pjError(status);
        // Failure drops the port, so callers return without marking their test as running.
        releaseTestPort(test);
        return false;
    }
    test.slot = slot;
    return true;
}

void AudioController::removeTestPort(TestPort& test, int connectedFrom, int connectedTo)
{
    if (inBridge(test)) {
        // Disconnect comes before removal, in the same direction the test was connected.
        pj_status_t status = pjsua_conf_disconnect(connectedFrom, connectedTo);
        if (status != PJ_SUCCESS)
            qWarning() << "[AudioController] Failed to disconnect test port" << pjError(status);
        status = pjsua_conf_remove_port(test.slot);
        if (status != PJ_SUCCESS)
            qWarning() << "[AudioController] Failed to remove test port" << pjError(status);
        // Marked off the bridge even if removal failed, so a later stop does not repeat these
        // calls.
        test.slot = -1;
    }
    releaseTestPort(test);
}

void AudioController::releaseTestPort(TestPort& test)
{
    // A port of a pjsua instance that has stopped went with that instance's
    // memory: there is nothing left to release.
    if (test.port && test.stack == engine().stackGeneration() && engine().isInitialized())
        pjmedia_port_destroy(test.port); // drops our hold; the pool follows the last one
    // Cleared in every case, whether the port was destroyed or belonged to a stopped instance.
    test = TestPort();
}

void AudioController::startMicTest()
{
    // Starting twice is a no-op.
    if (micTesting_)
        return;
    if (!engineRunning("start the mic test"))
        return;
    qInfo() << "[AudioController] Starting mic test";

    // Both sides go back to the system default devices; a failure is logged and the test goes on.
    const pj_status_t status = pjsua_set_snd_dev(PJMEDIA_AUD_DEFAULT_CAPTURE_DEV, PJMEDIA_AUD_DEFAULT_PLAYBACK_DEV);
    if (status != PJ_SUCCESS)
        qWarning() << "[AudioController] Failed to open sound device for mic test" << pjError(status);

    // A silent sink fed from the microphone makes the bridge carry, and so
    // measure, the microphone's signal.
    if (createTestPort(micTest_, "mictest", 1024)) {
        // A port the bridge refused has already been released, and micTesting stays false.
        if (!addTestPort(micTest_, "mic"))
            return;
        const pj_status_t connected = pjsua_conf_connect(kSoundDeviceSlot, micTest_.slot);
        if (connected != PJ_SUCCESS)
            qWarning() << "[AudioController] Failed to connect mic test port" << pjError(connected);
        qInfo() << "[AudioController] Mic test port created, slot=" << micTest_.slot;
    } else {
        qWarning() << "[AudioController] Failed to create mic test port";
    }

    // Also reached when the port could not be created: the meter then shows only the device's own
    // level.
    micTesting_ = true;
    levelTimer_.start();
    emit micTestingChanged();
}

void AudioController::updateMicLevel()
{
    // The timer can still fire after the engine has stopped; no reading is taken then.
    if (!engine().isInitialized())
        return;
    unsigned deviceRx = 0;
    unsigned tx = 0;
    unsigned rx = 0;
    // Levels run 0..255; rx on slot 0 is what the bridge receives from the microphone, so a
    // reading of 128 gives about 0.50.
    if (pjsua_conf_get_signal_level(kSoundDeviceSlot, &tx, &rx) == PJ_SUCCESS) {
        deviceRx = rx;
        micLevel_ = static_cast<float>(rx) / 255.0f;
    }
    // tx on the test slot is what the bridge sends into the sink; the larger of the two readings
    // wins. If neither read succeeds, the previous level is emitted again.
    if (inBridge(micTest_) && pjsua_conf_get_signal_level(micTest_.slot, &tx, &rx) == PJ_SUCCESS && tx > deviceRx)
        micLevel_ = static_cast<float>(tx) / 255.0f;
    emit micLevelChanged();
}

void AudioController::stopMicTest()
{
    if (!micTesting_)
        return;
    qInfo() << "[AudioController] Stopping mic test";
    // The mic test was connected from slot 0 to the sink, hence this pair.
    removeTestPort(micTest_, kSoundDeviceSlot, micTest_.slot);
    micTesting_ = false;
    levelTimer_.stop();
    // Zeroed and announced here, since the stopped timer no longer will.
    micLevel_ = 0.0f;
    emit micLevelChanged();
    emit micTestingChanged();
}

void AudioController::startSpeakerTest()
{
    if (speakerTesting_)
        return;
    if (!engineRunning("start the speaker test"))
        return;
    qInfo() << "[AudioController] Starting speaker test (440Hz tone)";

    // The same reset to default devices as in the mic test.
    const pj_status_t status = pjsua_set_snd_dev(PJMEDIA_AUD_DEFAULT_CAPTURE_DEV, PJMEDIA_AUD_DEFAULT_PLAYBACK_DEV);
    if (status != PJ_SUCCESS)
        qWarning() << "[AudioController] Failed to open sound device for speaker test" << pjError(status);

    if (!createTestPort(speakerTest_, "spktest", 512)) {
        qWarning() << "[AudioController] Failed to create tone generator";
        return;
    }
    // On failure the port is already released and speakerTesting stays false.
    if (!addTestPort(speakerTest_, "speaker"))
        return;

    // One 440 Hz tone lasting 30 s with no pause; without the loop option it plays once and then
    // ends.
    pjmedia_tone_desc tone {};
    tone.freq1 = 440;
    tone.freq2 = 0;
    tone.on_msec = 30000;
    tone.off_msec = 0;
    tone.volume = 0x3FFF;
    const pj_status_t played = pjmedia_tonegen_play(speakerTest_.port, 1, &tone, 0);
    if (played != PJ_SUCCESS)
        qWarning() << "[AudioController] Failed to play test tone" << pjError(played);
    // The tone flows from the test slot into slot 0, the speaker.
    const pj_status_t connected = pjsua_conf_connect(speakerTest_.slot, kSoundDeviceSlot);
    if (connected != PJ_SUCCESS)
        qWarning() << "[AudioController] Failed to connect tone to speaker" << pjError(connected);
    qInfo() << "[AudioController] Tone playing on slot" << speakerTest_.slot;

    speakerTesting_ = true;
    emit speakerTestingChanged();
}

void AudioController::stopSpeakerTest()
{
    if (!speakerTesting_)
        return;
    qInfo() << "[AudioController] Stopping speaker test";
    // Mirrors the connect in startSpeakerTest: from the tone's slot to slot 0.
    removeTestPort(speakerTest_, speakerTest_.slot, kSoundDeviceSlot);
    speakerTesting_ = false;
    emit speakerTestingChanged();
}
