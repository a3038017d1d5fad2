#include "SipCall.h"

#include "AccountRegistry.h"
#include "CallRegistry.h"
#include "Logger.h"
#include "SipEngine.h"

#include <pjsua-lib/pjsua.h>

namespace orbivoice {

namespace {

const char* const kTag = "SipCall";

Logger& log() { return Logger::instance(); }

pj_str_t toPj(const std::string& text)
{
    pj_str_t s;
    s.ptr = const_cast<char*>(text.data());
    s.slen = static_cast<pj_ssize_t>(text.size());
    return s;
}

std::string toString(const pj_str_t& s)
{
    return s.ptr && s.slen > 0 ? std::string(s.ptr, static_cast<size_t>(s.slen)) : std::string();
}

std::string errorText(pj_status_t status)
{
    char buffer[256];
    const pj_str_t text = pj_strerror(status, buffer, sizeof(buffer));
    return toString(text);
}

const char* yesNo(bool value) { return value ? "yes" : "no"; }

// Snapshot mapping of pjsua's INVITE state.
int snapshotState(pjsip_inv_state state, bool held)
{
    switch (state) {
    case PJSIP_INV_STATE_NULL: return CallStateDisconnected;
    case PJSIP_INV_STATE_CALLING: return CallStateCalling;
    case PJSIP_INV_STATE_INCOMING: return CallStateIncoming;
    case PJSIP_INV_STATE_EARLY: return CallStateEarly;
    case PJSIP_INV_STATE_CONNECTING: return CallStateConnecting;
    case PJSIP_INV_STATE_CONFIRMED: return held ? CallStateHold : CallStateConfirmed;
    case PJSIP_INV_STATE_DISCONNECTED: return CallStateDisconnected;
    default: return CallStateIdle;
    }
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

std::shared_ptr<SipCall> SipCall::create()
{
    std::shared_ptr<SipCall> call(new SipCall());
    call->stack_ = SipEngine::instance().stackGeneration();
    callRegistry::trackLiveCall(call);
    return call;
}

SipCall::~SipCall()
{
    callRegistry::untrackLiveCall(this);
    int id;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        id = callId_;
    }
    log().debug(kTag, "Call destroyed: id=" + std::to_string(id));
}

std::shared_ptr<SipCall> SipCall::find(int callId)
{
    return callRegistry::find(callId);
}

void SipCall::setGlobalListener(SipCallListener* listener)
{
    callRegistry::setGlobalListener(listener);
}

SipCall* SipCall::registerIncoming(int callId, const std::string& remoteUri, const std::string& remoteContact)
{
    std::shared_ptr<SipCall> call = create();
    {
        std::lock_guard<std::recursive_mutex> lock(call->mutex_);
        call->callId_ = callId;
        call->remoteUri_ = remoteUri;
        call->remoteContact_ = remoteContact;
        call->state_ = CallStateIncoming;
        call->direction_ = 0;
    }
    callRegistry::insert(callId, call);
    pjsua_call_set_user_data(callId, call.get());
    return call.get();
}

int SipCall::makeCall(int accId, const std::string& uri, bool video)
{
    if (!pjsua_acc_is_valid(accId)) {
        log().error(kTag, "Account not found: id=" + std::to_string(accId));
        return -1;
    }

    std::shared_ptr<SipCall> call = create();
    call->remoteUri_ = uri;
    call->state_ = CallStateCalling;
    call->direction_ = 1;
    call->video_ = video;

    log().info(kTag, "pjsua_call_make_call: accId=" + std::to_string(accId) + " uri=" + uri + " video=" + yesNo(video));

    pjsua_call_setting setting;
    pjsua_call_setting_default(&setting);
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
        log().error(kTag, "pjsua_call_make_call FAILED: " + errorText(status) + " (status=" + std::to_string(status)
                              + ")");
        return -1;
    }

    {
        std::lock_guard<std::recursive_mutex> lock(call->mutex_);
        call->callId_ = callId;
    }
    if (!pjsua_call_is_active(callId) || !callRegistry::insertIfNotEnded(callId, call)) {
        // Ended already (its disconnection was reported inside make_call).
        if (pjsua_call_get_user_data(callId) == call.get())
            pjsua_call_set_user_data(callId, nullptr);
        return -1;
    }
    log().info(kTag, "Outgoing call created: id=" + std::to_string(callId) + " dest=" + uri + " video=" + yesNo(video));
    return callId;
}

void SipCall::answer(int code, bool video)
{
    pjsua_call_info info;
    if (!video && pjsua_call_get_info(callId_, &info) == PJ_SUCCESS) {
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
    if (pjsua_call_answer2(callId_, &setting, static_cast<unsigned>(code), nullptr, nullptr) != PJ_SUCCESS) {
        log().error(kTag, "Failed to answer call: id=" + std::to_string(callId_));
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        video_ = video;
    }
    log().info(kTag, "Call answered: id=" + std::to_string(callId_) + " code=" + std::to_string(code)
                         + " video=" + yesNo(video));
}

CallInfo SipCall::info()
{
    // pjsua is asked without holding this call's mutex, so a snapshot never
    // waits on pjsua while an event handler waits on the mutex.
    pjsua_call_info pj;
    const bool known = pjsua_call_get_info(callId_, &pj) == PJ_SUCCESS;

    std::lock_guard<std::recursive_mutex> lock(mutex_);
    CallInfo result;
    if (!known) {
        result.callId = callId_;
        result.remoteUri = remoteUri_;
        result.remoteContact = remoteContact_;
        result.localUri = localUri_;
        result.state = state_;
        result.direction = direction_;
        result.muted = muted_;
        result.held = held_;
        result.video = video_;
        result.connectSeconds = connectSeconds_;
        result.note = note_;
        result.lastStatus = lastStatus_;
        result.lastStatusText = lastStatusText_;
        return result;
    }
    result.callId = pj.id;
    result.remoteUri = toString(pj.remote_info);
    result.remoteContact = toString(pj.remote_contact);
    result.localUri = toString(pj.local_info);
    result.state = snapshotState(pj.state, held_);
    result.direction = direction_;
    result.muted = muted_;
    result.held = held_;
    result.video = video_;
    result.connectSeconds = pj.state == PJSIP_INV_STATE_CONFIRMED ? static_cast<int>(pj.connect_duration.sec) : 0;
    return result;
}

void SipCall::hangup(int code)
{
    pjsua_call_info info;
    if (pjsua_call_get_info(callId_, &info) == PJ_SUCCESS) {
        log().info(kTag, "Hangup requested: id=" + std::to_string(callId_) + " code=" + std::to_string(code)
                             + " inv_state=" + std::to_string(info.state) + " media_status="
                             + std::to_string(info.media_status) + " last_status=" + std::to_string(info.last_status));
    }
    const pj_status_t status = pjsua_call_hangup(callId_, static_cast<unsigned>(code), nullptr, nullptr);
    if (status != PJ_SUCCESS)
        log().error(kTag, "pjsua_call_hangup FAILED: id=" + std::to_string(callId_) + " err=" + errorText(status));
    else
        log().info(kTag, "pjsua_call_hangup OK: id=" + std::to_string(callId_) + " code=" + std::to_string(code));
}

void SipCall::sendDtmf(const std::string& digits, int method)
{
    if (method >= 0 && method <= 2) {
        pj_str_t text = toPj(digits);
        if (pjsua_call_dial_dtmf(callId_, &text) != PJ_SUCCESS) {
            log().error(kTag, "Failed to send DTMF: id=" + std::to_string(callId_));
            return;
        }
    }
    log().debug(kTag, "DTMF sent: " + digits + " method=" + std::to_string(method));
}

void SipCall::setHold(bool hold)
{
    if (hold) {
        if (pjsua_call_set_hold(callId_, nullptr) != PJ_SUCCESS) {
            log().error(kTag, "Failed to set hold: id=" + std::to_string(callId_));
            return;
        }
        log().info(kTag, "Call on hold: id=" + std::to_string(callId_));
    } else {
        if (pjsua_call_reinvite(callId_, PJSUA_CALL_UNHOLD, nullptr) != PJ_SUCCESS) {
            log().error(kTag, "Failed to unhold: id=" + std::to_string(callId_));
            return;
        }
        log().info(kTag, "Call off hold: id=" + std::to_string(callId_));
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    held_ = hold;
}

void SipCall::setMute(bool mute)
{
    pjsua_call_info info;
    if (pjsua_call_get_info(callId_, &info) != PJ_SUCCESS) {
        log().error(kTag, "Failed to get call info for mute: id=" + std::to_string(callId_));
        return;
    }
    for (unsigned i = 0; i < info.media_cnt; ++i) {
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
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        muted_ = mute;
    }
    log().info(kTag, std::string("Call ") + (mute ? "muted" : "unmuted") + ": id=" + std::to_string(callId_));
}

void SipCall::transfer(const std::string& destination)
{
    std::string target = destination;
    if (!startsWith(target, "sip:") && !startsWith(target, "sips:")) {
        // A bare extension is completed at the call's account server, as
        // dialling does; "sip:1234" alone would name a host called 1234.
        std::string server;
        pjsua_call_info info;
        if (target.find('@') == std::string::npos && pjsua_call_get_info(callId_, &info) == PJ_SUCCESS) {
            if (std::shared_ptr<AccountShared> account = accountRegistry::find(info.acc_id)) {
                std::lock_guard<std::recursive_mutex> lock(account->mutex);
                server = account->server;
            }
        }
        target = "sip:" + target + (server.empty() ? "" : "@" + server);
    }

    pj_str_t text = toPj(target);
    if (pjsua_call_xfer(callId_, &text, nullptr) != PJ_SUCCESS) {
        log().error(kTag, "Failed to transfer call: id=" + std::to_string(callId_));
        return;
    }
    log().info(kTag, "Call transferred: id=" + std::to_string(callId_) + " dest=" + target);
}

void SipCall::recordState(int state, int lastStatus, const std::string& lastStatusText)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    state_ = state;
    lastStatus_ = lastStatus;
    lastStatusText_ = lastStatusText;
    if (state == CallStateDisconnected)
        ended_.store(true);
}

SipCallListener* SipCall::listener() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return listener_;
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

// Operations by call id. Each keeps its own reference for the whole operation,
// so a disconnection reported meanwhile can't free the call under it.

bool SipCall::answerCall(int callId, int code, bool video)
{
    std::shared_ptr<SipCall> call = find(callId);
    if (!call)
        return false;
    call->answer(code, video);
    return true;
}

bool SipCall::hangupCall(int callId, int code)
{
    if (std::shared_ptr<SipCall> call = find(callId)) {
        call->hangup(code);
        return true;
    }
    if (!SipEngine::instance().isInitialized() || callId < 0
        || callId >= static_cast<int>(pjsua_call_get_max_count()) || !pjsua_call_is_active(callId))
        return false;
    return pjsua_call_hangup(callId, static_cast<unsigned>(code), nullptr, nullptr) == PJ_SUCCESS;
}

bool SipCall::getCallInfo(int callId, CallInfo& info)
{
    std::shared_ptr<SipCall> call = find(callId);
    if (!call)
        return false;
    info = call->info();
    return true;
}

bool SipCall::sendCallDtmf(int callId, const std::string& digits, int method)
{
    std::shared_ptr<SipCall> call = find(callId);
    if (!call)
        return false;
    call->sendDtmf(digits, method);
    return true;
}

bool SipCall::setCallHold(int callId, bool hold)
{
    std::shared_ptr<SipCall> call = find(callId);
    if (!call)
        return false;
    call->setHold(hold);
    return true;
}

bool SipCall::setCallMute(int callId, bool mute)
{
    std::shared_ptr<SipCall> call = find(callId);
    if (!call)
        return false;
    call->setMute(mute);
    return true;
}

bool SipCall::transferCall(int callId, const std::string& destination)
{
    std::shared_ptr<SipCall> call = find(callId);
    if (!call)
        return false;
    call->transfer(destination);
    return true;
}

} // namespace orbivoice
