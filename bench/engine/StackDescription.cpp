/*
 * Builds one line of text from pjsua's user agent, media, logging, sound, transport and account
 * settings, read from pjsua's internal data. Two runs can then be compared to check that they were
 * set up identically. Fields are written as name=value pairs, with some pairs joined by "/". The
 * registrar address is masked so that it does not make otherwise equal lines differ.
 */
#include "StackDescription.h"

#include <pjsua-lib/pjsua.h>
#include <pjsua-lib/pjsua_internal.h>

#include <sstream>

namespace callbench {

namespace {

std::string text(const pj_str_t& s)
{
    // pj_str_t has no terminating null, so the copy goes by slen; a zero or negative length gives
    // an empty string and ptr is never read.
    return s.slen > 0 ? std::string(s.ptr, static_cast<size_t>(s.slen)) : std::string();
}

} // namespace

std::string describeStack(int accId, const std::string& registrar)
{
    // pjsua keeps no public copy of its configuration; its own data does.
    const pjsua_data* stack = pjsua_get_var();
    const pjsua_config& ua = stack->ua_cfg;
    const pjsua_media_config& media = stack->media_cfg;
    const pjsua_logging_config& logging = stack->log_cfg;

    std::ostringstream out;
    out << "max_calls=" << ua.max_calls << " ua=\"" << text(ua.user_agent) << "\" threads=" << ua.thread_cnt
        << " stun=" << ua.stun_srv_cnt << " log=" << logging.level << "/" << logging.console_level
        << " msg_log=" << logging.msg_logging << " clock=" << media.clock_rate << " snd_clock=" << media.snd_clock_rate
        << " ptime=" << media.audio_frame_ptime << " quality=" << media.quality << " ec=" << media.ec_options << "/"
        << media.ec_tail_len << " vad_off=" << media.no_vad << " snd_auto_close=" << media.snd_auto_close_time
        << " rtcp_sdes_bye_off=" << media.no_rtcp_sdes_bye << " ice=" << media.enable_ice
        << " media_threads=" << media.thread_cnt;

    int capture = 0, playback = 0;
    pjsua_get_snd_dev(&capture, &playback);
    out << " snd=" << capture << "/" << playback << (stack->null_snd ? " null_snd" : "");

    pjsua_transport_id ids[8];
    // Goes in as the capacity of ids, here 8, and comes back as the number of transports actually
    // written.
    unsigned count = PJ_ARRAY_SIZE(ids);
    out << " transports=";
    if (pjsua_enum_transports(ids, &count) == PJ_SUCCESS) {
        for (unsigned i = 0; i < count; ++i) {
            pjsua_transport_info info;
            if (pjsua_transport_get_info(ids[i], &info) == PJ_SUCCESS)
                out << (i ? "," : "") << text(info.type_name);
        }
    }

    // Without a valid account the account fields are skipped, so the line still shows that no
    // account was set up.
    if (!pjsua_acc_is_valid(accId))
        return out.str() + " account=none";
    const pjsua_acc_config& acc = stack->acc[accId].cfg;
    out << " id=" << text(acc.id) << " reg=" << text(acc.reg_uri) << " reg_timeout=" << acc.reg_timeout
        << " creds=" << acc.cred_count << " proxies=" << acc.proxy_cnt << " timer=" << acc.use_timer << "/"
        << acc.timer_setting.min_se << "/" << acc.timer_setting.sess_expires << " srtp=" << acc.use_srtp << "/"
        << acc.srtp_secure_signaling << " ka=" << acc.ka_interval << " contact_rewrite=" << acc.allow_contact_rewrite
        << " rtcp_mux=" << acc.enable_rtcp_mux << " ice_use=" << acc.ice_cfg_use
        << " ice_no_rtcp=" << acc.ice_cfg.ice_no_rtcp << " vid=" << acc.vid_in_auto_show << "/"
        << acc.vid_out_auto_transmit;
    std::string line = out.str();
    for (size_t at = line.find(registrar); !registrar.empty() && at != std::string::npos; at = line.find(registrar, at))
        line.replace(at, registrar.size(), "REGISTRAR");
    return line;
}

} // namespace callbench
