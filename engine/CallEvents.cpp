// pjsua's call-level callbacks: record each state and media change in the
// call object at once, then deliver it to the call listener on the GUI thread.
#include "AudioManager.h"
#include "CallRegistry.h"
#include "Logger.h"
#include "MainThreadDispatcher.h"
#include "PjsuaHandlers.h"
#include "PjsuaMapping.h"
#include "PjsuaText.h"
#include "SipCall.h"
#include "SipCallListener.h"

namespace orbivoice {

namespace {

const char* const kTag = "SipCall";

// The listener is looked up when the task runs, not when it is posted: a
// listener that has gone (and cleared itself) meanwhile gets nothing.
void postStatus(int callId, int state, int status, const std::string& text)
{
    MainThreadDispatcher::instance().post([callId, state, status, text] {
        if (SipCallListener* listener = callRegistry::globalListener())
            listener->onCallStatus(callId, state, status, text);
    });
}

void postMedia(int callId)
{
    MainThreadDispatcher::instance().post([callId] {
        if (SipCallListener* listener = callRegistry::globalListener())
            listener->onCallMediaState(callId);
    });
}

} // namespace

// Records the new state in the call first, then queues it for the listener. On disconnection it
// unlinks the call from pjsua's user data and from the registry.
void handleCallState(pjsua_call_id callId, pjsip_event*)
{
    pjsua_call_info info;
    // Events for a call pjsua can no longer describe are ignored.
    if (pjsua_call_get_info(callId, &info) != PJ_SUCCESS)
        return;
    // A call found neither in the registry nor through live user data gets no record, no log and
    // no event.
    const std::shared_ptr<SipCall> call = findCallForEvent(callId);
    if (!call)
        return;

    const int state = toCallState(info.state, CallStateView::Event);
    const int status = static_cast<int>(info.last_status);
    const std::string text = toString(info.last_status_text);

    call->recordState(state, status, text);
    Logger::instance().info(kTag, "Call state changed: id=" + std::to_string(callId) + " state="
                                      + std::to_string(state) + " sip=" + std::to_string(status) + " " + text);

    // Checked here so nothing is queued without a listener. The task checks again because the
    // listener may go before it runs.
    if (callRegistry::globalListener())
        postStatus(callId, state, status, text);

    if (state == CallStateDisconnected) {
        // Clearing the user data first means a later event for this id can no longer resolve the
        // object through fromUserData.
        pjsua_call_set_user_data(callId, nullptr);
        callRegistry::erase(callId);
    }
}

void onCallMediaState(pjsua_call_id callId)
{
    Logger& log = Logger::instance();
    pjsua_call_info info;
    if (pjsua_call_get_info(callId, &info) != PJ_SUCCESS) {
        log.error(kTag, "onCallMediaState: failed to get call info for id=" + std::to_string(callId));
        return;
    }
    // May be null. The audio wiring below still runs for such a call; only the call-object updates
    // and the event are skipped.
    const std::shared_ptr<SipCall> call = findCallForEvent(callId);

    log.info(kTag, "Media callback: call_id=" + std::to_string(callId) + " media_cnt=" + std::to_string(info.media_cnt));
    // Makes sure a sound device is on the bridge before streams are connected to slot 0.
    AudioManager::instance().openSoundDevicesIfNeeded(kTag);

    bool audioConnected = false;
    for (unsigned i = 0; i < info.media_cnt; ++i) {
        const auto& media = info.media[i];
        log.info(kTag, "  media[" + std::to_string(i) + "] type=" + std::to_string(media.type)
                           + " status=" + std::to_string(media.status));
        if (media.type != PJMEDIA_TYPE_AUDIO || media.status != PJSUA_CALL_MEDIA_ACTIVE)
            continue;
        const pjsua_conf_port_id slot = media.stream.aud.conf_slot;
        log.info(kTag, "  Connecting audio: conf_slot=" + std::to_string(slot));
        // Slot 0 is the sound device port of pjsua's conference bridge. Slot to 0 plays remote
        // audio, and 0 to slot sends the microphone.
        const pj_status_t toSpeaker = pjsua_conf_connect(slot, 0);
        const pj_status_t fromMicrophone = pjsua_conf_connect(0, slot);
        if (toSpeaker == PJ_SUCCESS && fromMicrophone == PJ_SUCCESS) {
            log.info(kTag, "  Audio connected successfully!");
            audioConnected = true;
        } else {
            log.error(kTag, "  conf_connect failed: s1=" + describeStatus(toSpeaker)
                                + " s2=" + describeStatus(fromMicrophone));
        }
        // Mute survives every re-negotiation of the media.
        if (call && call->isMuted())
            pjsua_conf_disconnect(0, slot);
    }
    // Only logged: a call without active audio still gets its media event.
    if (!audioConnected)
        log.warning(kTag, "No active audio media for call " + std::to_string(callId));

    for (unsigned i = 0; i < info.media_cnt; ++i) {
        const auto& media = info.media[i];
        // Video counts while active or while held by the remote side.
        if (media.type != PJMEDIA_TYPE_VIDEO
            || (media.status != PJSUA_CALL_MEDIA_ACTIVE && media.status != PJSUA_CALL_MEDIA_REMOTE_HOLD))
            continue;
        log.info(kTag, "  Video media active: idx=" + std::to_string(i) + " status=" + std::to_string(media.status)
                           + " win_in=" + std::to_string(media.stream.vid.win_in));
        if (call)
            call->markVideo();
    }

    // A call unknown to the registry and to the user data gets no media event.
    if (!call)
        return;
    if (callRegistry::globalListener())
        postMedia(callId);
}

} // namespace orbivoice
