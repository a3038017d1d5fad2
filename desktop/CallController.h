#pragma once

#include "CallInfo.h"
#include "CallTone.h"
#include "SipCallListener.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace orbivoice {
class Database;
}
class SipController;

// The application's view of its one current call: places, answers, declines,
// holds, mutes, transfers and ends it, sends DTMF, plays the ringtone or the
// ringback, counts the connected seconds, polls the audio levels, and writes
// one call-history row into the local store when the call ends. It is the
// engine's process-wide call listener.
class CallController : public QObject, public orbivoice::SipCallListener {
    Q_OBJECT
    Q_PROPERTY(bool hasActiveCall READ hasActiveCall NOTIFY activeCallChanged)
    Q_PROPERTY(int activeCallId READ activeCallId NOTIFY activeCallChanged)
    Q_PROPERTY(QString remoteUri READ remoteUri NOTIFY activeCallChanged)
    Q_PROPERTY(QString remoteDisplayName READ remoteDisplayName NOTIFY activeCallChanged)
    Q_PROPERTY(QString callState READ callState NOTIFY callStateChanged)
    Q_PROPERTY(int callDuration READ callDuration NOTIFY durationChanged)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY muteChanged)
    Q_PROPERTY(bool isOnHold READ isOnHold NOTIFY holdChanged)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY callStateChanged)
    Q_PROPERTY(bool hasSrtp READ hasSrtp NOTIFY callStateChanged)
    Q_PROPERTY(float rxLevel READ rxLevel NOTIFY audioLevelChanged)
    Q_PROPERTY(float txLevel READ txLevel NOTIFY audioLevelChanged)
    Q_PROPERTY(int lastSipCode READ lastSipCode NOTIFY callStateChanged)
    Q_PROPERTY(QString failureReason READ failureReason NOTIFY callStateChanged)

public:
    // Neither the store nor the SIP controller is owned.
    CallController(orbivoice::Database* database, SipController* sipController, QObject* parent = nullptr);
    ~CallController() override;

    bool hasActiveCall() const { return isActive(state_); }
    int activeCallId() const { return call_.callId; }
    QString remoteUri() const { return QString::fromStdString(call_.remoteUri); }
    QString remoteDisplayName() const { return QString::fromStdString(call_.remoteContact); }
    QString callState() const { return stateName(state_); }
    int callDuration() const { return callDuration_; }
    bool isMuted() const { return isMuted_; }
    bool isOnHold() const { return isOnHold_; }
    bool hasVideo() const { return hasVideo_; }
    bool hasSrtp() const { return hasSrtp_; }
    float rxLevel() const { return rxLevel_; }
    float txLevel() const { return txLevel_; }
    int lastSipCode() const { return lastSipCode_; }
    QString failureReason() const { return failureReason_; }

    // "idle", "incoming", ... for a CallState number; "unknown" for any other.
    static QString stateName(int state);

    // Stops what this controller has running on pjsua's media: the ringtone or
    // ringback on the bridge, the timers that read the bridge, the camera
    // previews and the remote picture. The application calls it before it
    // stops the engine, so nothing of ours is left for the stack's teardown.
    // The call itself and its state are left as they are.
    void stopMedia();

    Q_INVOKABLE void makeCall(const QString& uri);
    Q_INVOKABLE void makeVideoCall(const QString& uri);
    Q_INVOKABLE void answerCall(int callId);
    Q_INVOKABLE void answerVideoCall(int callId);
    Q_INVOKABLE void hangupCall(int callId = -1);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void toggleHold();
    Q_INVOKABLE void sendDtmf(const QString& digit);
    Q_INVOKABLE void transfer(const QString& destUri);

    // orbivoice::SipCallListener, called on the GUI thread.
    void onCallStatus(int callId, int state, int lastStatus, const std::string& lastStatusText) override;
    void onCallState(int callId, int state) override;
    void onCallMediaState(int callId) override;

public slots:
    void handleIncomingCall(int callId, const QString& remoteUri, const QString& displayName);

signals:
    void activeCallChanged();
    void callStateChanged();
    void durationChanged();
    void muteChanged();
    void holdChanged();
    void audioLevelChanged();
    void callEnded();

private:
    static bool isActive(int state);
    bool isCurrent(int callId) const { return call_.callId >= 0 && call_.callId == callId; }

    void placeCall(const QString& uri, bool video);
    QString completeTarget(const QString& uri) const;
    void beginCall(const orbivoice::CallInfo& call, bool video);
    void setState(int state);
    void endCall();
    void startRingtone(bool incoming);
    void stopRingtone();
    void readSrtp();
    void insertCallHistory();
    void durationTick();
    void levelTick();

    orbivoice::Database* database_;
    QPointer<SipController> sipController_;
    orbivoice::CallInfo call_;
    int state_ = orbivoice::CallStateIdle;
    int callDuration_ = 0;
    bool isMuted_ = false;
    bool isOnHold_ = false;
    bool hasVideo_ = false;
    bool hasSrtp_ = false;
    float rxLevel_ = 0.0f;
    float txLevel_ = 0.0f;
    int lastSipCode_ = 0;
    QString failureReason_;
    CallTone tone_;
    QTimer durationTimer_;
    QTimer levelTimer_;
};
