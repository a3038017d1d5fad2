/*
 * Offers QML the call controller's properties, methods and signals with no call behind them. Every
 * property is a writable MEMBER, so a test sets state with fakeSet or setProperty and the matching
 * notify signal tells the screens. Several properties share one signal, so emitting
 * activeCallChanged or callStateChanged refreshes all of them at once. Methods only record their
 * name and arguments.
 */
#pragma once

#include "FakeObject.h"

// Stands for CallController. Its methods only record: the test moves the call
// through its states, e.g.
//   CallController.fakeSet({ callState: "disconnected", lastSipCode: 486, failureReason: "Busy Here" })
//   CallController.callEnded()
class FakeCallController : public FakeObject {
    Q_OBJECT
    Q_PROPERTY(bool hasActiveCall MEMBER hasActiveCall_ NOTIFY activeCallChanged)
    Q_PROPERTY(int activeCallId MEMBER activeCallId_ NOTIFY activeCallChanged)
    Q_PROPERTY(QString remoteUri MEMBER remoteUri_ NOTIFY activeCallChanged)
    Q_PROPERTY(QString remoteDisplayName MEMBER remoteDisplayName_ NOTIFY activeCallChanged)
    Q_PROPERTY(QString callState MEMBER callState_ NOTIFY callStateChanged)
    Q_PROPERTY(int callDuration MEMBER callDuration_ NOTIFY durationChanged)
    Q_PROPERTY(bool isMuted MEMBER isMuted_ NOTIFY muteChanged)
    Q_PROPERTY(bool isOnHold MEMBER isOnHold_ NOTIFY holdChanged)
    Q_PROPERTY(bool hasVideo MEMBER hasVideo_ NOTIFY callStateChanged)
    Q_PROPERTY(bool hasSrtp MEMBER hasSrtp_ NOTIFY callStateChanged)
    Q_PROPERTY(float rxLevel MEMBER rxLevel_ NOTIFY audioLevelChanged)
    Q_PROPERTY(float txLevel MEMBER txLevel_ NOTIFY audioLevelChanged)
    Q_PROPERTY(int lastSipCode MEMBER lastSipCode_ NOTIFY callStateChanged)
    Q_PROPERTY(QString failureReason MEMBER failureReason_ NOTIFY callStateChanged)

public:
    using FakeObject::FakeObject;

    Q_INVOKABLE void makeCall(const QString& uri) { record(QStringLiteral("makeCall"), { uri }); }
    Q_INVOKABLE void makeVideoCall(const QString& uri) { record(QStringLiteral("makeVideoCall"), { uri }); }
    Q_INVOKABLE void answerCall(int callId) { record(QStringLiteral("answerCall"), { callId }); }
    Q_INVOKABLE void answerVideoCall(int callId) { record(QStringLiteral("answerVideoCall"), { callId }); }
    // The default argument makes moc list two methods, hangupCall(int) and hangupCall(), and
    // FakeMembersTest wants both of them in the real class too.
    Q_INVOKABLE void hangupCall(int callId = -1) { record(QStringLiteral("hangupCall"), { callId }); }
    Q_INVOKABLE void toggleMute() { record(QStringLiteral("toggleMute")); }
    Q_INVOKABLE void toggleHold() { record(QStringLiteral("toggleHold")); }
    Q_INVOKABLE void sendDtmf(const QString& digit) { record(QStringLiteral("sendDtmf"), { digit }); }
    Q_INVOKABLE void transfer(const QString& destUri) { record(QStringLiteral("transfer"), { destUri }); }

public slots:
    // A public slot, so FakeMembersTest lists it among the methods QML may call, alongside the
    // invokables.
    void handleIncomingCall(int callId, const QString& remoteUri, const QString& displayName)
    {
        record(QStringLiteral("handleIncomingCall"), { callId, remoteUri, displayName });
    }

signals:
    void activeCallChanged();
    void callStateChanged();
    void durationChanged();
    void muteChanged();
    void holdChanged();
    void audioLevelChanged();
    // No property notifies with this signal; a test emits it by hand after setting the end state.
    void callEnded();

private:
    bool hasActiveCall_ = false;
    int activeCallId_ = -1;
    QString remoteUri_;
    QString remoteDisplayName_;
    // fakesAreFreshForEachEngine reads "idle" from a second engine after the first set
    // "confirmed", so this start value is part of that test.
    QString callState_ = QStringLiteral("idle");
    int callDuration_ = 0;
    bool isMuted_ = false;
    bool isOnHold_ = false;
    bool hasVideo_ = false;
    bool hasSrtp_ = false;
    float rxLevel_ = 0.0f;
    float txLevel_ = 0.0f;
    int lastSipCode_ = 0;
    QString failureReason_;
};
