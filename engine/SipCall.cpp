/*
 * Wraps each pjsua call in a SipCall held by shared_ptr. The call registry maps call ids to these
 * objects, pjsua's per-call user data points at the same object, and the static *Call functions
 * look a call up by id and run one instance method on it. Instance methods read callId_ atomically
 * and talk to pjsua without holding mutex_. They then record the engine's own view (state, mute,
 * hold, video, last status) under mutex_, and info falls back to that view once pjsua no longer
 * knows the call.
 */
#include "SipCall.h"

#include "AccountConfig.h"
#include "AccountRegistry.h"
#include "CallRegistry.h"
#include "Logger.h"
#include "PjsuaMapping.h"
#include "PjsuaText.h"
#include "SipEngine.h"

#include <pjsua-lib/pjsua.h>

namespace orbivoice {

namespace {

const char* const kTag = "SipCall";

Logger& log() { return Logger::instance(); }

const char* yesNo(bool value) { return value ? "yes" : "no"; }

} // namespace

std::shared_ptr<SipCall> SipCall::create()
{
    // Every call is stamped with the stack generation current at its creation, and is tracked as
    // live until its destructor runs.
    std::shared_ptr<SipCall> call(new SipCall());
    call->stack_ = SipEngine::instance().stackGeneration();
    callRegistry::trackLiveCall(call);
    return call;
}

SipCall::~SipCall()
{
    callRegistry::untrackLiveCall(this);
    log().debug(kTag, "Call destroyed: id=" + std::to_string(callId_.load()));
}

std::shared_ptr<SipCall> SipCall::find(int callId)
{
    return callRegistry::find(callId);
}

void SipCall::setGlobalListener(SipCallListener* listener)
{
    callRegistry::setGlobalListener(listener);
}

void SipCall::registerIncoming(int callId, const std::string& remoteUri, const std::string& remoteContact)
{
    // All fields are filled under the call's mutex before the registry entry exists, so a lookup
    // by id never finds a half-filled call.
    std::shared_ptr<SipCall> call = create();
    call->callId_.store(callId);
    {
        std::lock_guard<std::recursive_mutex> lock(call->mutex_);
        call->remoteUri_ = remoteUri;
        call->remoteContact_ = remoteContact;
        call->state_ = CallStateIncoming;
        // direction_ is 0 for incoming calls here and 1 for outgoing calls in makeCall.
        call->direction_ = 0;
    }
    callRegistry::insert(callId, call);
    // pjsua keeps only the raw pointer, while the registry's shared_ptr is what keeps the object
    // alive while pjsua may hand that pointer to the handlers.
    pjsua_call_set_user_data(callId, call.get());
}

int SipCall::makeCall(int accId, const std::string& uri, bool video)
{
    if (!pjsua_acc_is_valid(accId)) {
        log().error(kTag, "Account not found: id=" + std::to_string(accId));
        return -1;
    }

    // The call object exists and is filled before pjsua_call_make_call because its pointer goes in
    // as user data, and the state handler may use it before make_call returns.
    std::shared_ptr<SipCall> call = create();
    {
        std::lock_guard<std::recursive_mutex> lock(call->mutex_);
        call->remoteUri_ = uri;
        call->state_ = CallStateCalling;
        call->direction_ = 1;
        call->video_ = video;
    }

    log().info(kTag, "pjsua_call_make_call: accId=" + std::to_string(accId) + " uri=" + uri + " video=" + yesNo(video));

    pjsua_call_setting setting;
    pjsua_call_setting_default(&setting);
    // Only the stream counts are chosen here: one audio stream, a video stream only for video
    // calls, and no text stream.
    setting.flag = 0;
    setting.aud_cnt = 1;
    setting.vid_cnt = video ? 1 : 0;
    setting.txt_cnt = 0;
    log().info(kTag, "Call settings: aud_cnt=" + std::to_string(setting.aud_cnt)
                         + " vid_cnt=" + std::to_string(setting.vid_cnt));

    pj_str_t destination = toPj(uri);
    pjsua_call_id callId = PJSUA_INVALID_ID;
    const pj_status_t status = pjsua_call_make_call(accId, &destination, &setting, call.get(), nullptr, &callId);
    if (status != PJ_SUCCESS) {
        log().error(kTag, "pjsua_call_make_call FAILED: " + describeStatus(status));
        return -1;
    }

    call->callId_.store(callId);
    log().info(kTag, "Outgoing call created: id=" + std::to_string(callId) + " dest=" + uri + " video=" + yesNo(video));
    // The call is placed, and may already be over: a far end that refuses at
    // once, or a disconnection reported inside make_call. Its state handler
    // reaches the call through the user data meanwhile and records the end,
    // so the entry is made only while the end is not recorded (one step with
    // the check), and the id is returned either way: the listener gets the
    // call's events, its end with the far end's status included. Asking
    // pjsua whether the call is still active instead would race that handler
    // and could drop the call before its end was delivered.
    if (!callRegistry::insertIfNotEnded(callId, call)) {
        // The call already ended and gets no registry entry, so pjsua's user data is cleared and
        // cannot outlive the object. The comparison keeps a pointer that pjsua's slot may already
        // hold for another call.
        if (pjsua_call_get_user_data(callId) == call.get())
            pjsua_call_set_user_data(callId, nullptr);
    }
    return callId;
}

void SipCall::answer(int code, bool video)
{
    const int id = callId_.load();
    pjsua_call_info info;
    // An incoming offer that carries any video media makes the answer include video, even when the
    // caller asked for audio only.
    if (!video && pjsua_call_get_info(id, &info) == PJ_SUCCESS) {
        for (unsigned i = 0; i < info.media_cnt; ++i) {
            if (info.media[i].type == PJMEDIA_TYPE_VIDEO)
                video = true;
        }
    }

    pjsua_call_setting setting;
    pjsua_call_setting_default(&setting);
    setting.aud_cnt = 1;
    setting.vid_cnt = video ? 1 : 0;
    setting.txt_cnt = 0;
    if (pjsua_call_answer2(id, &setting, static_cast<unsigned>(code), nullptr, nullptr) != PJ_SUCCESS) {
        log().error(kTag, "Failed to answer call: id=" + std::to_string(id));
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        video_ = video;
    }
    log().info(kTag, "Call answered: id=" + std::to_string(id) + " code=" + std::to_string(code)
                         + " video=" + yesNo(video));
}

CallInfo SipCall::info()
{
    const int id = callId_.load();
    // pjsua is asked without holding this call's mutex, so a snapshot never
    // waits on pjsua while an event handler waits on the mutex.
    pjsua_call_info pj;
    const bool known = pjsua_call_get_info(id, &pj) == PJ_SUCCESS;

    std::lock_guard<std::recursive_mutex> lock(mutex_);
    CallInfo result;
    // When pjsua no longer has the call, get_info fails and the fields this object recorded are
    // returned instead.
    if (!known) {
        // The local URI and connected seconds are pjsua's alone: left empty and 0.
        result.callId = id;
        result.remoteUri = remoteUri_;
        result.remoteContact = remoteContact_;
        result.state = state_;
        result.direction = direction_;
        result.muted = muted_;
        result.held = held_;
        result.video = video_;
        result.lastStatus = lastStatus_;
        result.lastStatusText = lastStatusText_;
        return result;
    }
    result.callId = pj.id;
    result.remoteUri = toString(pj.remote_info);
    result.remoteContact = toString(pj.remote_contact);
    result.localUri = toString(pj.local_info);
    // held_ is read under the lock taken above, so the state and the held flag in the result
    // agree.
    result.state = toCallState(pj.state, CallStateView::Snapshot, held_);
    result.direction = direction_;
    result.muted = muted_;
    result.held = held_;
    result.video = video_;
    // Seconds connected are reported only for a confirmed call; any other state gives 0.
    result.connectSeconds = pj.state == PJSIP_INV_STATE_CONFIRMED ? static_cast<int>(pj.connect_duration.sec) : 0;
    return result;
}

void SipCall::hangup(int code)
{
    const int id = callId_.load();
    pjsua_call_info info;
    // The info lookup only feeds the log line; the hangup goes ahead even when the lookup fails.
    if (pjsua_call_get_info(id, &info) == PJ_SUCCESS) {
        log().info(kTag, "Hangup requested: id=" + std::to_string(id) + " code=" + std::to_string(code)
                             + " inv_state=" + std::to_string(info.state) + " media_status="
                             + std::to_string(info.media_status) + " last_status=" + std::to_string(info.last_status));
    }
    const pj_status_t status = pjsua_call_hangup(id, static_cast<unsigned>(code), nullptr, nullptr);
    if (status != PJ_SUCCESS)
        log().error(kTag, "pjsua_call_hangup FAILED: id=" + std::to_string(id) + " err=" + errorText(status));
    else
        log().info(kTag, "pjsua_call_hangup OK: id=" + std::to_string(id) + " code=" + std::to_string(code));
}

void SipCall::sendDtmf(const std::string& digits, int method)
{
    const int id = callId_.load();
    // Method values 0 to 2 all send through pjsua_call_dial_dtmf; the number appears only in the
    // log.
    if (method >= 0 && method <= 2) {
        pj_str_t text = toPj(digits);
        if (pjsua_call_dial_dtmf(id, &text) != PJ_SUCCESS) {
            log().error(kTag, "Failed to send DTMF: id=" + std::to_string(id));
            return;
        }
    }
    log().debug(kTag, "DTMF sent: " + digits + " method=" + std::to_string(method));
}

void SipCall::setHold(bool hold)
{
    const int id = callId_.load();
    if (hold) {
        if (pjsua_call_set_hold(id, nullptr) != PJ_SUCCESS) {
            log().error(kTag, "Failed to set hold: id=" + std::to_string(id));
            return;
        }
        log().info(kTag, "Call on hold: id=" + std::to_string(id));
    } else {
        if (pjsua_call_reinvite(id, PJSUA_CALL_UNHOLD, nullptr) != PJ_SUCCESS) {
            log().error(kTag, "Failed to unhold: id=" + std::to_string(id));
            return;
        }
        log().info(kTag, "Call off hold: id=" + std::to_string(id));
    }
    // held_ changes only when pjsua accepted the request, so after a failed hold or unhold, info()
    // still reports the previous state.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    held_ = hold;
}

void SipCall::setMute(bool mute)
{
    const int id = callId_.load();
    pjsua_call_info info;
    if (pjsua_call_get_info(id, &info) != PJ_SUCCESS) {
        log().error(kTag, "Failed to get call info for mute: id=" + std::to_string(id));
        return;
    }
    for (unsigned i = 0; i < info.media_cnt; ++i) {
        // Only the first active audio stream is switched. Conference slot 0 is pjsua's sound
        // device, so breaking the link from 0 to the call's slot stops the microphone reaching the
        // call while the far end is still heard.
        if (info.media[i].type == PJMEDIA_TYPE_AUDIO && info.media[i].status == PJSUA_CALL_MEDIA_ACTIVE) {
            const pjsua_conf_port_id slot = info.media[i].stream.aud.conf_slot;
            if (mute)
                pjsua_conf_disconnect(0, slot);
            else
                pjsua_conf_connect(0, slot);
            break;
        }
    }
    {
        // muted_ is recorded once pjsua knew the call, whether or not an active audio stream was
        // found.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        muted_ = mute;
    }
    log().info(kTag, std::string("Call ") + (mute ? "muted" : "unmuted") + ": id=" + std::to_string(id));
}

void SipCall::transfer(const std::string& destination)
{
    const int id = callId_.load();
    // A bare extension is completed at the call's account server, as dialling does.
    std::string server;
    pjsua_call_info info;
    // Example: destination "1002" has no '@', so the server of the call's account is looked up; a
    // destination with '@' skips the lookup and server stays empty.
    if (destination.find('@') == std::string::npos && pjsua_call_get_info(id, &info) == PJ_SUCCESS) {
        if (std::shared_ptr<AccountShared> account = accountRegistry::find(info.acc_id)) {
            // The server is read under the account's shared mutex, because SipAccount::create
            // writes it under the same lock.
            std::lock_guard<std::recursive_mutex> lock(account->mutex);
            server = account->server;
        }
    }
    const std::string target = completeTarget(destination, server);

    pj_str_t text = toPj(target);
    if (pjsua_call_xfer(id, &text, nullptr) != PJ_SUCCESS) {
        log().error(kTag, "Failed to transfer call: id=" + std::to_string(id));
        return;
    }
    log().info(kTag, "Call transferred: id=" + std::to_string(id) + " dest=" + target);
}

void SipCall::recordState(int state, int lastStatus, const std::string& lastStatusText)
{
    // State, status and text are written in one locked step, so info() never sees values mixed
    // from two events.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    state_ = state;
    lastStatus_ = lastStatus;
    lastStatusText_ = lastStatusText;
    // ended_ is atomic, so the call's end can be checked without taking mutex_.
    if (state == CallStateDisconnected)
        ended_.store(true);
}

bool SipCall::isMuted() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return muted_;
}

void SipCall::markVideo()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    video_ = true;
}

template <typename Operation>
bool SipCall::withCall(int callId, Operation&& operation)
{
    // The shared_ptr held here keeps the call alive for the whole operation, even if the registry
    // drops it in the meantime.
    const std::shared_ptr<SipCall> call = find(callId);
    if (!call)
        return false;
    operation(*call);
    // true means only that the call was found; a failure inside the operation is logged, not
    // returned.
    return true;
}

bool SipCall::answerCall(int callId, int code, bool video)
{
    return withCall(callId, [&](SipCall& call) { call.answer(code, video); });
}

bool SipCall::hangupCall(int callId, int code)
{
    if (withCall(callId, [&](SipCall& call) { call.hangup(code); }))
        return true;
    // A call that pjsua knows and the registry doesn't (not yet entered, or
    // left over) can still be ended.
    if (!SipEngine::instance().isInitialized() || callId < 0
        || callId >= static_cast<int>(pjsua_call_get_max_count()) || !pjsua_call_is_active(callId))
        return false;
    return pjsua_call_hangup(callId, static_cast<unsigned>(code), nullptr, nullptr) == PJ_SUCCESS;
}

bool SipCall::getCallInfo(int callId, CallInfo& info)
{
    return withCall(callId, [&](SipCall& call) { info = call.info(); });
}

bool SipCall::sendCallDtmf(int callId, const std::string& digits, int method)
{
    return withCall(callId, [&](SipCall& call) { call.sendDtmf(digits, method); });
}

bool SipCall::setCallHold(int callId, bool hold)
{
    return withCall(callId, [&](SipCall& call) { call.setHold(hold); });
}

bool SipCall::setCallMute(int callId, bool mute)
{
    return withCall(callId, [&](SipCall& call) { call.setMute(mute); });
}

bool SipCall::transferCall(int callId, const std::string& destination)
{
    return withCall(callId, [&](SipCall& call) { call.transfer(destination); });
}

} // namespace orbivoice
