/*
 * Keeps the one current call for the interface: it places or answers calls through the SIP account
 * and SipCall, then follows the engine's reports (onCallStatus, onCallState, onCallMediaState) and
 * turns them into state, video, SRTP, mute and hold properties. Reports for which isCurrent is
 * false are ignored, and an incoming call while another is in progress is refused as busy. One
 * one-second timer counts the confirmed call's duration, another samples audio levels, and the
 * ringtone plays while a call rings here or at the far end. On disconnection endCall writes a
 * history row from the finished call, then resets everything to idle.
 */
#include "CallController.h"

#include "CallMedia.h"
#include "CallRegistry.h"
#include "Database.h"
#include "SipAccount.h"
#include "SipCall.h"
#include "SipController.h"
#include "VideoRenderer.h"

#include <QDateTime>
#include <QDebug>

using orbivoice::CallInfo;
using orbivoice::SipCall;

namespace {

// Both timers tick once a second, so callDuration_ counts seconds.
constexpr int kTimerIntervalMs = 1000;
constexpr int kDeclineCode = 603;
constexpr int kBusyCode = 486;
constexpr int kNormalClearingCode = 200;
constexpr int kRequestTerminatedCode = 487;

// The code a hang-up hands to pjsua. Only a call ringing here puts it on the
// wire (the answer to its INVITE); otherwise pjsua sends a CANCEL or a BYE
// and keeps the code as the call's final status, which the call-ended notice
// shows: ending one's own call must not read as "Declined".
int hangupCodeFor(int state)
{
    switch (state) {
    case orbivoice::CallStateIncoming: return kDeclineCode;
    case orbivoice::CallStateCalling:
    case orbivoice::CallStateEarly: return kRequestTerminatedCode;
    default: return kNormalClearingCode;
    }
}

const char* const kInsertCallHistory
    = "INSERT INTO call_history (remote_uri, remote_display, direction, start_time, end_time, duration, missed) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)";

} // namespace

CallController::CallController(orbivoice::Database* database, SipController* sipController, QObject* parent)
    : QObject(parent)
    , database_(database)
    , sipController_(sipController)
{
    durationTimer_.setInterval(kTimerIntervalMs);
    connect(&durationTimer_, &QTimer::timeout, this, &CallController::durationTick);
    // From here SipCall's events are delivered to this object; the destructor unregisters it.
    SipCall::setGlobalListener(this);
    levelTimer_.setInterval(kTimerIntervalMs);
    connect(&levelTimer_, &QTimer::timeout, this, &CallController::levelTick);
}

CallController::~CallController()
{
    // The application stops the engine before deleting its controllers; the
    // tone then only forgets what the stopped stack has already freed.
    stopRingtone();
    durationTimer_.stop();
    levelTimer_.stop();
    // No event raised from now on may reach this object.
    if (orbivoice::callRegistry::globalListener() == this)
        SipCall::setGlobalListener(nullptr);
}

void CallController::stopMedia()
{
    // Stops tone, timers, camera previews and the video view, but leaves the call's state and
    // values untouched.
    stopRingtone();
    durationTimer_.stop();
    levelTimer_.stop();
    callmedia::stopCameraPreviews();
    VideoRenderer::instance()->clear();
}

QString CallController::stateName(int state)
{
    switch (state) {
    case orbivoice::CallStateIdle: return QStringLiteral("idle");
    case orbivoice::CallStateIncoming: return QStringLiteral("incoming");
    case orbivoice::CallStateCalling: return QStringLiteral("calling");
    case orbivoice::CallStateEarly: return QStringLiteral("early");
    case orbivoice::CallStateConnecting: return QStringLiteral("connecting");
    case orbivoice::CallStateConfirmed: return QStringLiteral("confirmed");
    case orbivoice::CallStateDisconnected: return QStringLiteral("disconnected");
    case orbivoice::CallStateHold: return QStringLiteral("hold");
    default: return QStringLiteral("unknown");
    }
}

bool CallController::isActive(int state)
{
    // Every state but idle and disconnected counts as a call in progress, hold included.
    return state != orbivoice::CallStateIdle && state != orbivoice::CallStateDisconnected;
}

void CallController::setState(int state)
{
    // Repeating the current state emits nothing and leaves the timers alone.
    if (state == state_)
        return;
    state_ = state;
    qInfo() << "[CallController] State:" << stateName(state);
    // Ending states stop and zero the level meter; only confirmed starts it, so hold keeps it
    // running and leaving hold restarts it.
    if (state == orbivoice::CallStateIdle || state == orbivoice::CallStateDisconnected) {
        levelTimer_.stop();
        rxLevel_ = 0.0f;
        txLevel_ = 0.0f;
        emit audioLevelChanged();
    } else if (state == orbivoice::CallStateConfirmed) {
        levelTimer_.start();
    }
    emit callStateChanged();
}

QString CallController::completeTarget(const QString& uri) const
{
    // Without a controller or account the server is empty and the target is completed without one.
    const orbivoice::SipAccount* account = sipController_ ? sipController_->account() : nullptr;
    const std::string server = account ? account->config().server : std::string();
    return QString::fromStdString(orbivoice::completeTarget(uri.toStdString(), server));
}

void CallController::makeCall(const QString& uri)
{
    placeCall(uri, false);
}

void CallController::makeVideoCall(const QString& uri)
{
    placeCall(uri, true);
}

void CallController::placeCall(const QString& uri, bool video)
{
    // One call at a time: while a call is in progress this is a no-op.
    if (isActive(state_))
        return;
    const QString target = completeTarget(uri);
    if (video)
        qInfo() << "[CallController] Making VIDEO call to:" << target;
    else
        qInfo() << "[CallController] Making call to:" << target;

    if (!sipController_) {
        qWarning() << "[CallController] No SipController";
        return;
    }
    orbivoice::SipAccount* account = sipController_->account();
    if (!account) {
        qWarning() << "[CallController] No SIP account";
        return;
    }
    if (!sipController_->isRegistered()) {
        qWarning() << "[CallController] Not registered";
        return;
    }
    if (!video)
        qInfo() << "[CallController] Account valid, placing call...";

    const int callId = video ? account->makeVideoCall(target.toStdString()) : account->makeCall(target.toStdString());
    // A negative id means the account could not place the call.
    if (callId < 0) {
        if (video)
            qWarning() << "[CallController] pjsua_call_make_call (video) failed";
        else
            qWarning() << "[CallController] pjsua_call_make_call failed";
        // Announced without a state line and with the timers left alone.
        state_ = orbivoice::CallStateIdle;
        emit callStateChanged();
        return;
    }

    if (video)
        qInfo() << "[CallController] Video call placed, id=" << callId;
    else
        qInfo() << "[CallController] Call placed, id=" << callId;
    CallInfo call;
    call.callId = callId;
    call.remoteUri = target.toStdString();
    // 1 marks an outgoing call; incoming calls use 0, and insertCallHistory treats any non-zero
    // value as outgoing.
    call.direction = 1;
    call.video = video;
    beginCall(call, video);
    // The state is set before the signals below, so their listeners already see calling.
    setState(orbivoice::CallStateCalling);
    emit activeCallChanged();
    emit muteChanged();
    emit holdChanged();
}

// The new current call, with the per-call values reset; no signal yet.
void CallController::beginCall(const CallInfo& call, bool video)
{
    call_ = call;
    callDuration_ = 0;
    isMuted_ = false;
    isOnHold_ = false;
    hasVideo_ = video;
    lastSipCode_ = 0;
    failureReason_.clear();
}

void CallController::handleIncomingCall(int callId, const QString& remoteUri, const QString& displayName)
{
    qInfo() << "*** INCOMING CALL ***"
            << "id=" << callId << "from=" << remoteUri << "state=" << stateName(state_) << "currentId="
            << call_.callId;
    // A second call while one is in progress gets 486 Busy and never becomes current.
    if (isActive(state_)) {
        qWarning() << "[CallController] Rejecting incoming call — busy"
                   << "(state=" << stateName(state_) << ")";
        SipCall::hangupCall(callId, kBusyCode);
        return;
    }

    CallInfo call;
    call.callId = callId;
    call.remoteUri = remoteUri.toStdString();
    // The display name goes into remoteContact, which the history row stores as remote_display.
    call.remoteContact = displayName.toStdString();
    call.direction = 0;
    beginCall(call, false);

    const callmedia::Snapshot media = callmedia::read(callId);
    // Video follows the offer only when the media snapshot could be read; otherwise it stays off.
    if (media.known)
        hasVideo_ = media.videoOffered;
    if (hasVideo_)
        qInfo() << "[CallController] Incoming call has video";

    setState(orbivoice::CallStateIncoming);
    startRingtone(true);
    emit activeCallChanged();
    emit muteChanged();
    emit holdChanged();
}

void CallController::answerCall(int callId)
{
    // A negative id means the current call.
    const int id = callId < 0 ? call_.callId : callId;
    qInfo() << "[CallController] Answering call id=" << id << "state=" << stateName(state_);
    // The tone stops before answering, even if the answer then fails.
    stopRingtone();
    if (!SipCall::answerCall(id, 200, hasVideo_)) {
        qWarning() << "[CallController] Call disappeared before answer:" << id;
        return;
    }
    CallInfo info;
    SipCall::getCallInfo(id, info);
    // Video stays on if it was asked for or if the answered call has it.
    hasVideo_ = hasVideo_ || info.video;
    qInfo() << "[CallController] Answered call, video:" << hasVideo_;
    // No state change here: the confirmed state arrives later through onCallState.
    emit callStateChanged();
}

void CallController::answerVideoCall(int callId)
{
    // Set before answering so that SipCall::answerCall is asked for video.
    hasVideo_ = true;
    emit callStateChanged();
    answerCall(callId);
}

void CallController::hangupCall(int callId)
{
    const int id = callId < 0 ? call_.callId : callId;
    if (id < 0) {
        qInfo() << "[CallController] hangupCall: no call id to hang up";
        return;
    }
    qInfo() << "[CallController] Hanging up call id=" << id << "state=" << stateName(state_);
    // A hang-up the engine cannot perform still ends the call locally, as if it had disconnected;
    // during early ringing the code sent is 487.
    if (!SipCall::hangupCall(id, hangupCodeFor(state_)))
        onCallState(id, orbivoice::CallStateDisconnected);
}

void CallController::toggleMute()
{
    if (!isActive(state_))
        return;
    const bool mute = !isMuted_;
    // The engine records the new mute only when it could apply it.
    CallInfo info;
    if (!SipCall::setCallMute(call_.callId, mute) || !SipCall::getCallInfo(call_.callId, info) || info.muted != mute)
        return;
    isMuted_ = mute;
    call_.muted = mute;
    emit muteChanged();
}

void CallController::toggleHold()
{
    if (!isActive(state_))
        return;
    const bool hold = !isOnHold_;
    // A hold that pjsua refuses (a call not yet confirmed, say) changes nothing here.
    CallInfo info;
    if (!SipCall::setCallHold(call_.callId, hold) || !SipCall::getCallInfo(call_.callId, info) || info.held != hold)
        return;
    isOnHold_ = hold;
    call_.held = hold;
    // Hold maps to the Hold state and back to Confirmed, which restarts the level timer.
    setState(hold ? orbivoice::CallStateHold : orbivoice::CallStateConfirmed);
    emit holdChanged();
}

void CallController::sendDtmf(const QString& digit)
{
    if (!isActive(state_))
        return;
    SipCall::sendCallDtmf(call_.callId, digit.toStdString(), 0);
}

void CallController::transfer(const QString& destUri)
{
    if (!isActive(state_))
        return;
    SipCall::transferCall(call_.callId, destUri.toStdString());
}

void CallController::onCallStatus(int callId, int state, int lastStatus, const std::string& lastStatusText)
{
    if (isCurrent(callId)) {
        // Recorded only for the current call and before the state is handled, so the state log
        // line shows it.
        lastSipCode_ = lastStatus;
        failureReason_ = QString::fromStdString(lastStatusText);
    }
    onCallState(callId, state);
}

void CallController::onCallState(int callId, int state)
{
    qInfo() << "[CallController] PJSIP call state:" << callId << stateName(state) << "sip=" << lastSipCode_
            << failureReason_;
    if (!isCurrent(callId))
        return;
    switch (state) {
    case orbivoice::CallStateEarly:
        startRingtone(false);
        setState(orbivoice::CallStateEarly);
        break;
    case orbivoice::CallStateConnecting:
        setState(orbivoice::CallStateConnecting);
        break;
    case orbivoice::CallStateConfirmed: {
        stopRingtone();
        const bool srtpBefore = hasSrtp_;
        // False when the call was already confirmed; setState then emits nothing, so an SRTP
        // change alone needs its own signal below.
        const bool announced = state_ != orbivoice::CallStateConfirmed;
        readSrtp();
        setState(orbivoice::CallStateConfirmed);
        if (!announced && hasSrtp_ != srtpBefore)
            emit callStateChanged();
        // QTimer::start restarts a running timer; callDuration_ itself is not reset.
        durationTimer_.start();
        break;
    }
    case orbivoice::CallStateDisconnected:
        endCall();
        break;
    default:
        break;
    }
}

// At the confirmation: what the call's audio really uses, read from its media
// transport (an optional policy may well have ended in plain RTP).
void CallController::readSrtp()
{
    const callmedia::Snapshot media = callmedia::read(call_.callId);
    if (!media.known)
        return;
    hasSrtp_ = media.activeAudio >= 0 && callmedia::srtpActive(call_.callId, media.activeAudio);
}

void CallController::endCall()
{
    stopRingtone();
    durationTimer_.stop();
    levelTimer_.stop();
    setState(orbivoice::CallStateDisconnected);
    callmedia::stopCameraPreviews();
    VideoRenderer::instance()->clear();
    // History is written before the reset below, since it reads call_ and callDuration_.
    insertCallHistory();

    // Back to idle without announcing it; lastSipCode and failureReason keep
    // the ended call's values until the next call begins.
    call_ = CallInfo();
    state_ = orbivoice::CallStateIdle;
    callDuration_ = 0;
    isMuted_ = false;
    isOnHold_ = false;
    hasVideo_ = false;
    hasSrtp_ = false;
    rxLevel_ = 0.0f;
    txLevel_ = 0.0f;
    // Signals follow the reset, so every listener sees the idle values.
    emit activeCallChanged();
    emit muteChanged();
    emit holdChanged();
    emit audioLevelChanged();
    emit callEnded();
}

void CallController::onCallMediaState(int callId)
{
    qInfo() << "[CallController] PJSIP media state changed:" << callId;
    if (!isCurrent(callId))
        return;
    const callmedia::Snapshot media = callmedia::read(callId);
    if (!media.known)
        return;

    if (media.videoActive)
        qInfo() << "[CallController] Video media active, win_in=" << media.videoWindow;
    if (media.videoActive != hasVideo_) {
        hasVideo_ = media.videoActive;
        qInfo() << "[CallController] hasVideo changed to:" << hasVideo_;
        emit callStateChanged();
    }

    // A call this side holds has no active audio medium, hence no SRTP.
    const bool srtp = media.activeAudio >= 0 && callmedia::srtpActive(callId, media.activeAudio);
    if (srtp != hasSrtp_) {
        hasSrtp_ = srtp;
        qInfo() << "[CallController] SRTP active:" << hasSrtp_;
        emit callStateChanged();
    }
}

void CallController::startRingtone(bool incoming)
{
    // Any tone still playing is stopped first, so at most one plays.
    stopRingtone();
    const int slot = tone_.start();
    // A negative slot means no tone started, and nothing is logged.
    if (slot >= 0)
        qInfo() << "[CallController] Ringtone started" << (incoming ? "(incoming)" : "(ringback)") << "slot=" << slot;
}

void CallController::stopRingtone()
{
    if (tone_.stop())
        qInfo() << "[CallController] Ringtone stopped";
}

void CallController::insertCallHistory()
{
    // Without an open database the call leaves no history row.
    if (!database_ || !database_->isOpen())
        return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const bool outgoing = call_.direction != 0;
    orbivoice::Statement statement = database_->prepare(kInsertCallHistory);
    statement.bindText(1, call_.remoteUri);
    statement.bindText(2, call_.remoteContact);
    statement.bindInt(3, outgoing ? 1 : 0);
    // Start time is derived: a 75 s call ending at 1000 is stored as 925 to 1000.
    statement.bindInt64(4, now - callDuration_);
    statement.bindInt64(5, now);
    statement.bindInt(6, callDuration_);
    // Missed means incoming with no second of confirmed time counted.
    statement.bindInt(7, !outgoing && callDuration_ == 0 ? 1 : 0);
    statement.step();
}

void CallController::durationTick()
{
    // Runs only after confirmation, once a second.
    ++callDuration_;
    emit durationChanged();
}

void CallController::levelTick()
{
    // Skipped when there is no call, its media is inactive or it has no active audio; the last
    // levels then stay as they were.
    if (call_.callId < 0 || !callmedia::isActive(call_.callId))
        return;
    const callmedia::Snapshot media = callmedia::read(call_.callId);
    unsigned tx = 0;
    unsigned rx = 0;
    if (!media.known || media.activeAudio < 0 || !callmedia::signalLevels(media.audioSlot, tx, rx))
        return;
    // pjsua levels run 0..255 and are scaled here to 0..1.
    txLevel_ = static_cast<float>(tx) / 255.0f;
    rxLevel_ = static_cast<float>(rx) / 255.0f;
    emit audioLevelChanged();
}
