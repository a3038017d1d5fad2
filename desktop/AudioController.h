#pragma once

#include "AudioDeviceModel.h"

#include <QObject>
#include <QTimer>

#include <cstdint>

struct pj_pool_t;
struct pjmedia_port;

// The sound side of the settings page and the audio wizard: the capture and
// playback device lists, the choice of devices on pjsua's conference bridge,
// the two volumes of the bridge's sound-device port (slot 0), the microphone
// test (a live input level) and the speaker test (a 440 Hz tone). Talks to
// pjsua directly; saves nothing. Every operation is refused with a warning
// while the SIP engine is not running.
class AudioController : public QObject {
    Q_OBJECT
    Q_PROPERTY(float inputVolume READ inputVolume WRITE setInputVolume NOTIFY inputVolumeChanged)
    Q_PROPERTY(float outputVolume READ outputVolume WRITE setOutputVolume NOTIFY outputVolumeChanged)
    Q_PROPERTY(float micLevel READ micLevel NOTIFY micLevelChanged)
    Q_PROPERTY(bool micTesting READ micTesting NOTIFY micTestingChanged)
    Q_PROPERTY(bool speakerTesting READ speakerTesting NOTIFY speakerTestingChanged)
    Q_PROPERTY(AudioDeviceModel* inputDeviceModel READ inputDeviceModel CONSTANT)
    Q_PROPERTY(AudioDeviceModel* outputDeviceModel READ outputDeviceModel CONSTANT)

public:
    explicit AudioController(QObject* parent = nullptr);
    ~AudioController() override;

    float inputVolume() const { return inputVolume_; }
    // The level of what the bridge receives from the microphone, 0 to 1.
    void setInputVolume(float volume);
    float outputVolume() const { return outputVolume_; }
    // The level of what the bridge sends to the speaker, 0 to 1.
    void setOutputVolume(float volume);
    float micLevel() const { return micLevel_; }
    bool micTesting() const { return micTesting_; }
    bool speakerTesting() const { return speakerTesting_; }
    AudioDeviceModel* inputDeviceModel() const { return inputDevices_; }
    AudioDeviceModel* outputDeviceModel() const { return outputDevices_; }

    Q_INVOKABLE void setInputDevice(int deviceId);
    Q_INVOKABLE void setOutputDevice(int deviceId);
    Q_INVOKABLE void startMicTest();
    Q_INVOKABLE void stopMicTest();
    Q_INVOKABLE void startSpeakerTest();
    Q_INVOKABLE void stopSpeakerTest();
    Q_INVOKABLE void refreshDevices();

signals:
    void inputVolumeChanged();
    void outputVolumeChanged();
    void micLevelChanged();
    void micTestingChanged();
    void speakerTestingChanged();

private:
    // A test's tone generator and where it sits on the bridge. The port
    // belongs to the pjsua instance it was made on; once that has stopped,
    // the port, its pool and its slot are gone with it.
    struct TestPort {
        pj_pool_t* pool = nullptr;
        pjmedia_port* port = nullptr;
        int slot = -1;
        std::uint64_t stack = 0;
    };

    void applyVolume(float& member, float volume, bool input);
    void updateMicLevel();
    void switchDevice(int deviceId, bool input);
    // Both leave `test` empty on failure, having logged why.
    bool createTestPort(TestPort& test, const char* poolName, unsigned poolSize);
    bool addTestPort(TestPort& test, const char* what);
    // Takes the port off the bridge; its pool goes once the bridge lets go.
    void removeTestPort(TestPort& test, int connectedFrom, int connectedTo);
    static void releaseTestPort(TestPort& test);
    static bool inBridge(const TestPort& test);

    float inputVolume_ = 1.0f;
    float outputVolume_ = 1.0f;
    float micLevel_ = 0.0f;
    bool micTesting_ = false;
    bool speakerTesting_ = false;
    AudioDeviceModel* inputDevices_ = nullptr;
    AudioDeviceModel* outputDevices_ = nullptr;
    QTimer levelTimer_;
    TestPort micTest_;
    TestPort speakerTest_;
};
