/*
 * Reads what the call controller needs of a call's media straight from pjsua. Each function first
 * asks the SIP engine whether it is initialised, and every one that takes a call id also bounds it
 * by pjsua's maximum call count, before any pjsua call is made. read() walks the call's media
 * once, keeping the first usable video medium and the first active audio medium, while the other
 * functions answer single questions about transports, bridge levels and capture devices.
 */
#include "CallMedia.h"

#include "SipEngine.h"

#include <pjmedia-videodev/videodev.h>
#include <pjsua-lib/pjsua.h>

#include <cstring>

namespace callmedia {

namespace {

bool engineRunning()
{
    return orbivoice::SipEngine::instance().isInitialized();
}

bool validCallId(int callId)
{
    return callId >= 0 && callId < static_cast<int>(pjsua_call_get_max_count());
}

} // namespace

Snapshot read(int callId)
{
    Snapshot result;
    if (!engineRunning() || !validCallId(callId))
        return result;
    pjsua_call_info info;
    if (pjsua_call_get_info(callId, &info) != PJ_SUCCESS)
        return result;

    result.known = true;
    // Two media count as offered video even when both are audio; a lone video medium is caught in
    // the loop below.
    result.videoOffered = info.media_cnt > 1;
    for (unsigned i = 0; i < info.media_cnt; ++i) {
        const pjsua_call_media_info& media = info.media[i];
        if (media.type == PJMEDIA_TYPE_VIDEO) {
            result.videoOffered = true;
            // Only the first video medium that is active or held by the far end supplies the
            // window; later ones are ignored.
            if (!result.videoActive
                && (media.status == PJSUA_CALL_MEDIA_ACTIVE || media.status == PJSUA_CALL_MEDIA_REMOTE_HOLD)) {
                result.videoActive = true;
                result.videoWindow = media.stream.vid.win_in;
            }
        } else if (media.type == PJMEDIA_TYPE_AUDIO && media.status == PJSUA_CALL_MEDIA_ACTIVE
                   && result.activeAudio < 0) {
            result.activeAudio = static_cast<int>(i);
            result.audioSlot = media.stream.aud.conf_slot;
        }
    }
    return result;
}

bool isActive(int callId)
{
    return engineRunning() && validCallId(callId) && pjsua_call_is_active(callId);
}

bool srtpActive(int callId, int mediaIndex)
{
    if (!engineRunning() || !validCallId(callId) || mediaIndex < 0)
        return false;
    pjmedia_transport_info transport;
    pjmedia_transport_info_init(&transport);
    // The result is not checked: the info was initialised just above, so when nothing is filled in
    // no SRTP record is found and the function answers false.
    pjsua_call_get_med_transport_info(callId, static_cast<unsigned>(mediaIndex), &transport);
    const void* srtp = pjmedia_transport_info_get_spc_info(&transport, PJMEDIA_TRANSPORT_TYPE_SRTP);
    if (!srtp)
        return false;
    // The SRTP record (pjmedia_srtp_info) begins with its active flag.
    pj_bool_t active = PJ_FALSE;
    // Copied byte for byte rather than read through a cast pointer, since the record's layout is
    // only known to start with the flag.
    std::memcpy(&active, srtp, sizeof(active));
    return active != PJ_FALSE;
}

bool signalLevels(int slot, unsigned& tx, unsigned& rx)
{
    if (!engineRunning() || slot < 0)
        return false;
    return pjsua_conf_get_signal_level(slot, &tx, &rx) == PJ_SUCCESS;
}

void stopCameraPreviews()
{
    if (!engineRunning())
        return;
    const unsigned count = pjsua_vid_dev_count();
    // Device indices run from 0 to count - 1; only devices that can capture have a preview to
    // stop.
    for (unsigned i = 0; i < count; ++i) {
        pjmedia_vid_dev_info info;
        if (pjsua_vid_dev_get_info(static_cast<pjmedia_vid_dev_index>(i), &info) == PJ_SUCCESS
            && (info.dir & PJMEDIA_DIR_CAPTURE))
            pjsua_vid_preview_stop(static_cast<pjmedia_vid_dev_index>(i));
    }
    pjmedia_vid_dev_refresh();
}

} // namespace callmedia
