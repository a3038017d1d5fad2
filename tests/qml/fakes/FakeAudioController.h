/*
 * Offers QML the audio controller's properties, methods and device lists, and each method only
 * records its call for the test to count. Volumes, mic level and the testing flags are writable
 * MEMBER properties, so a test or a screen can set them and their notify signals fire. The two
 * device models are children made with the controller and kept for its whole life; resetOwnState
 * resets them in place rather than replacing them.
 */
#pragma once

#include "FakeAudioDeviceModel.h"
#include "FakeObject.h"

// Stands for AudioController; its two device lists are FakeAudioDeviceModels
// whose rows a test sets (AudioController.inputDeviceModel.fakeRows = [...]).
class FakeAudioController : public FakeObject {
    Q_OBJECT
    Q_PROPERTY(float inputVolume MEMBER inputVolume_ NOTIFY inputVolumeChanged)
    Q_PROPERTY(float outputVolume MEMBER outputVolume_ NOTIFY outputVolumeChanged)
    Q_PROPERTY(float micLevel MEMBER micLevel_ NOTIFY micLevelChanged)
    Q_PROPERTY(bool micTesting MEMBER micTesting_ NOTIFY micTestingChanged)
    Q_PROPERTY(bool speakerTesting MEMBER speakerTesting_ NOTIFY speakerTestingChanged)
    Q_PROPERTY(FakeAudioDeviceModel* inputDeviceModel READ inputDeviceModel CONSTANT)
    Q_PROPERTY(FakeAudioDeviceModel* outputDeviceModel READ outputDeviceModel CONSTANT)

public:
    using FakeObject::FakeObject;

    // Both getters return the same child model for the controller's life, which is why the
    // properties are CONSTANT. FakeMembersTest reads their type as AudioDeviceModel* once "Fake"
    // is stripped, matching the real class.
    FakeAudioDeviceModel* inputDeviceModel() const { return inputDevices_; }
    FakeAudioDeviceModel* outputDeviceModel() const { return outputDevices_; }

    Q_INVOKABLE void setInputDevice(int deviceId) { record(QStringLiteral("setInputDevice"), { deviceId }); }
    Q_INVOKABLE void setOutputDevice(int deviceId) { record(QStringLiteral("setOutputDevice"), { deviceId }); }
    Q_INVOKABLE void startMicTest() { record(QStringLiteral("startMicTest")); }
    // WindowTest reads this call's count through fakeCallCount("stopMicTest") to see that Escape
    // on the audio wizard ends a running microphone test.
    Q_INVOKABLE void stopMicTest() { record(QStringLiteral("stopMicTest")); }
    Q_INVOKABLE void startSpeakerTest() { record(QStringLiteral("startSpeakerTest")); }
    Q_INVOKABLE void stopSpeakerTest() { record(QStringLiteral("stopSpeakerTest")); }
    Q_INVOKABLE void refreshDevices() { record(QStringLiteral("refreshDevices")); }

signals:
    void inputVolumeChanged();
    void outputVolumeChanged();
    void micLevelChanged();
    void micTestingChanged();
    void speakerTestingChanged();

protected:
    void resetOwnState() override
    {
        inputDevices_->fakeReset();
        outputDevices_->fakeReset();
    }

private:
    float inputVolume_ = 1.0f;
    float outputVolume_ = 1.0f;
    float micLevel_ = 0.0f;
    bool micTesting_ = false;
    bool speakerTesting_ = false;
    FakeAudioDeviceModel* inputDevices_ = new FakeAudioDeviceModel(this);
    FakeAudioDeviceModel* outputDevices_ = new FakeAudioDeviceModel(this);
};
