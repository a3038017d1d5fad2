/*
 * Measures bare pjsua set up with the engine's call settings: startStack and addAccount bring the
 * stack up and register, then BareSide places each call and hangs it up, timing the setup. Call
 * progress crosses threads through one shared state, written by pjsua's callback and waited on by
 * the calling thread, so only one call is followed at a time.
 */
#include "Sides.h"

#include "StackDescription.h"

#include <pjsua-lib/pjsua.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace callbench {

namespace {

using namespace std::chrono;

// Set from pjsua's callback thread, waited on by the calling thread.
std::mutex stateMutex;
std::condition_variable stateChanged;
// The latest invite state of whichever call last reported; reset to NULL before each new call.
pjsip_inv_state callState = PJSIP_INV_STATE_NULL;

void onCallState(pjsua_call_id id, pjsip_event*)
{
    pjsua_call_info info;
    if (pjsua_call_get_info(id, &info) != PJ_SUCCESS)
        return;
    std::lock_guard<std::mutex> lock(stateMutex);
    // Set under the mutex before notifying, so a waiter cannot miss the change between checking
    // the state and sleeping.
    callState = info.state;
    stateChanged.notify_all();
}

// What any pjsua application does: the call's audio to and from the sound device.
void onCallMediaState(pjsua_call_id id)
{
    pjsua_call_info info;
    if (pjsua_call_get_info(id, &info) != PJ_SUCCESS)
        return;
    for (unsigned i = 0; i < info.media_cnt; ++i) {
        if (info.media[i].type == PJMEDIA_TYPE_AUDIO && info.media[i].status == PJSUA_CALL_MEDIA_ACTIVE) {
            // Slot 0 is the sound device's port, here the null device, so the call's audio flows
            // both ways through the conference bridge as it would with a real device.
            pjsua_conf_connect(info.media[i].stream.aud.conf_slot, 0);
            pjsua_conf_connect(0, info.media[i].stream.aud.conf_slot);
        }
    }
}

bool waitFor(pjsip_inv_state state)
{
    std::unique_lock<std::mutex> lock(stateMutex);
    // Waits at most 10 s; returns false on timeout and true as soon as the state equals the one
    // asked for.
    return stateChanged.wait_for(lock, seconds(10), [&] { return callState == state; });
}

class BareSide : public CallSide {
public:
    BareSide(pjsua_acc_id account, const std::string& target)
        : account_(account)
        , target_(target)
    {
    }

    double placeCall() override
    {
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            // Clears the previous call's DISCONNECTED state, so this call's waits see only its own
            // changes.
            callState = PJSIP_INV_STATE_NULL;
        }
        // The engine's settings for an audio call.
        pjsua_call_setting setting;
        pjsua_call_setting_default(&setting);
        setting.flag = 0;
        setting.aud_cnt = 1;
        setting.vid_cnt = 0;
        setting.txt_cnt = 0;
        pj_str_t uri = pj_str(const_cast<char*>(target_.c_str()));
        const auto start = steady_clock::now();
        pjsua_call_id id = PJSUA_INVALID_ID;
        if (pjsua_call_make_call(account_, &uri, &setting, nullptr, nullptr, &id) != PJ_SUCCESS
            || !waitFor(PJSIP_INV_STATE_CONFIRMED))
            return -1;
        // The measured time runs from sending the INVITE to the CONFIRMED state, in milliseconds;
        // the hang-up lies outside it.
        const double ms = duration<double, std::milli>(steady_clock::now() - start).count();
        pjsua_call_hangup(id, 200, nullptr, nullptr);
        // A call that connected but never reports disconnected still yields -1, so only calls that
        // fully ended are timed.
        return waitFor(PJSIP_INV_STATE_DISCONNECTED) ? ms : -1;
    }

    void idle(milliseconds duration) override { std::this_thread::sleep_for(duration); }

private:
    pjsua_acc_id account_;
    std::string target_;
};

// The engine's account for kUser at `server`, as SipAccount::create fills it.
bool addAccount(pjsua_transport_id transport, const std::string& server, pjsua_acc_id& id)
{
    const std::string identity = std::string("sip:") + kUser + "@" + server;
    const std::string registrar = "sip:" + server;
    pjsua_acc_config cfg;
    pjsua_acc_config_default(&cfg);
    cfg.id = pj_str(const_cast<char*>(identity.c_str()));
    cfg.reg_uri = pj_str(const_cast<char*>(registrar.c_str()));
    cfg.reg_timeout = 300;
    // Adding the account does not start registration; it is started explicitly right after, and
    // the loop below waits for status 200, polling every 10 ms for up to 10 s.
    cfg.register_on_acc_add = PJ_FALSE;
    cfg.cred_count = 1;
    pj_bzero(&cfg.cred_info[0], sizeof(cfg.cred_info[0]));
    cfg.cred_info[0].realm = pj_str(const_cast<char*>("*"));
    cfg.cred_info[0].scheme = pj_str(const_cast<char*>("digest"));
    cfg.cred_info[0].username = pj_str(const_cast<char*>(kUser));
    cfg.cred_info[0].data_type = PJSIP_CRED_DATA_PLAIN_PASSWD;
    cfg.transport_id = transport;
    cfg.vid_in_auto_show = PJ_TRUE;
    cfg.vid_out_auto_transmit = PJ_TRUE;
    cfg.ice_cfg_use = PJSUA_ICE_CONFIG_USE_DEFAULT;
    cfg.ice_cfg.ice_no_rtcp = PJ_FALSE;
    cfg.enable_rtcp_mux = PJ_FALSE;
    cfg.allow_contact_rewrite = PJ_FALSE;
    cfg.ka_interval = 25;
    cfg.use_timer = PJSUA_SIP_TIMER_OPTIONAL;
    cfg.timer_setting.min_se = 90;
    cfg.timer_setting.sess_expires = 1800;
    cfg.use_srtp = PJMEDIA_SRTP_DISABLED;
    cfg.srtp_secure_signaling = 0;
    if (pjsua_acc_add(&cfg, PJ_TRUE, &id) != PJ_SUCCESS || pjsua_acc_set_registration(id, PJ_TRUE) != PJ_SUCCESS)
        return false;
    const auto deadline = steady_clock::now() + seconds(10);
    pjsua_acc_info info;
    while (pjsua_acc_get_info(id, &info) == PJ_SUCCESS && info.status != PJSIP_SC_OK) {
        if (steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
}

// pjsua as SipEngine::initialize and createTransport(UDP, any port) set it up.
// The engine's DNS resolver is left out: calls to an IP literal never use it.
bool startStack(pjsua_transport_id& transport)
{
    if (pjsua_create() != PJ_SUCCESS)
        return false;
    pjsua_config config;
    pjsua_config_default(&config);
    config.max_calls = 8;
    config.user_agent = pj_str(const_cast<char*>(kUserAgent));
    config.cb.on_call_state = &onCallState;
    config.cb.on_call_media_state = &onCallMediaState;

    pjsua_logging_config logging;
    pjsua_logging_config_default(&logging);
    logging.level = 3;
    logging.console_level = 3;

    pjsua_media_config media;
    pjsua_media_config_default(&media);
    media.clock_rate = 16000;
    media.snd_clock_rate = 0;
    media.ec_options = 0;
    media.ec_tail_len = 400;
    media.vid_preview_enable_native = PJ_FALSE;
    media.no_rtcp_sdes_bye = PJ_FALSE; // the engine's default: RTCP on

    // pjsua_init must come after pjsua_create and before pjsua_start; the null sound device and
    // the transport are set only once the stack has started.
    if (pjsua_init(&config, &logging, &media) != PJ_SUCCESS || pjsua_start() != PJ_SUCCESS)
        return false;
    pjsua_set_null_snd_dev();
    pjsua_transport_config udp;
    pjsua_transport_config_default(&udp);
    // Port 0 lets the operating system pick a free UDP port.
    udp.port = 0;
    return pjsua_transport_create(PJSIP_TRANSPORT_UDP, &udp, &transport) == PJ_SUCCESS;
}

} // namespace

bool runBare(const RunOptions& options, const Peers& peers, RunResult& result)
{
    pjsua_transport_id transport = PJSUA_INVALID_ID;
    pjsua_acc_id account = PJSUA_INVALID_ID;
    if (!startStack(transport) || !addAccount(transport, peers.registrar, account)) {
        std::fprintf(stderr, "bare pjsua did not start or its account did not register\n");
        // Destroys whatever part of the stack did start, since either step may have failed after
        // pjsua_create.
        pjsua_destroy();
        return false;
    }
    result.stack = describeStack(account, peers.registrar);

    BareSide side(account, peers.target);
    const bool completed = runCalls(side, options, result);
    pjsua_acc_del(account);
    // Gives pjsua's own threads 200 ms to act on the account's deletion before the stack is
    // destroyed.
    side.idle(milliseconds(200));
    pjsua_destroy();
    return completed;
}

} // namespace callbench
