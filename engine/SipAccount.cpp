/*
 * Creates, runs and removes one pjsua account. create validates and resolves the configuration and
 * builds a pjsua_acc_config whose strings borrow from the resolved config. It then adds the
 * account, enters it in the account registry and only then starts registration. Later operations
 * go through liveAccId, which refuses an id from an earlier stack generation. The listener, its
 * generation and the server name live in the AccountShared block, guarded by its recursive mutex.
 */
#include "SipAccount.h"

#include "AccountRegistry.h"
#include "Logger.h"
#include "PjsuaMapping.h"
#include "PjsuaText.h"
#include "SipAccountListener.h"
#include "SipCall.h"
#include "SipEngine.h"

#include <pjsua-lib/pjsua.h>

namespace orbivoice {

namespace {

const char* const kTag = "SipAccount";

// The first SIP transport of the wanted type, or -1 (any transport).
pjsua_transport_id transportFor(pjsip_transport_type_e wanted)
{
    // At most 16 transports are examined. count is in-out: the capacity on entry and the number
    // filled in on return.
    pjsua_transport_id ids[16];
    unsigned count = 16;
    if (pjsua_enum_transports(ids, &count) != PJ_SUCCESS)
        return PJSUA_INVALID_ID;
    for (unsigned i = 0; i < count; ++i) {
        pjsua_transport_info info;
        if (pjsua_transport_get_info(ids[i], &info) == PJ_SUCCESS && info.type == wanted)
            return ids[i];
    }
    return PJSUA_INVALID_ID;
}

std::string lastCharacters(const std::string& text, size_t count)
{
    // Example: text "abcdefghijkl" with count 8 gives "efghijkl"; a text of 8 or fewer characters
    // is returned whole.
    return text.size() <= count ? text : text.substr(text.size() - count);
}

} // namespace

SipAccount::SipAccount()
    : shared_(std::make_shared<AccountShared>())
{
}

SipAccount::~SipAccount()
{
    destroy();
}

int SipAccount::liveAccId() const
{
    // Example: an account created while the stack generation was 3 answers -1 once the engine has
    // restarted to generation 4, even though accId_ still holds its old id.
    const int id = accId_.load();
    if (id < 0 || stackGeneration_ != SipEngine::instance().stackGeneration())
        return -1;
    return id;
}

bool SipAccount::create(const AccountConfig& config)
{
    SipEngine& engine = SipEngine::instance();
    Logger& log = Logger::instance();
    if (!engine.isInitialized()) {
        log.error(kTag, "Cannot create account: engine not initialized");
        return false;
    }

    // Each check returns before any member is touched, so a failed create leaves config_ and the
    // shared server as they were.
    ResolvedAccountConfig resolved;
    std::string error;
    if (!resolveAccountConfig(config, resolved, error)) {
        log.error(kTag, "Invalid Account: " + error);
        return false;
    }
    pjsip_transport_type_e transportType;
    pjmedia_srtp_use srtpUse;
    if (!toPjsipTransport(resolved.transport, transportType)) {
        log.error(kTag, "Invalid Account: unknown transport " + std::to_string(static_cast<int>(resolved.transport)));
        return false;
    }
    if (!toPjmediaSrtpUse(resolved.srtpPolicy, srtpUse)) {
        log.error(kTag, "Invalid Account: unknown SRTP policy " + std::to_string(static_cast<int>(resolved.srtpPolicy)));
        return false;
    }
    // Only the AccountConfig part is kept. The extra resolved fields are read from resolved just
    // below and are not stored.
    config_ = static_cast<const AccountConfig&>(resolved);
    {
        std::lock_guard<std::recursive_mutex> lock(shared_->mutex);
        // SipCall::transfer reads the server from other threads, so it is written under the shared
        // block's lock.
        shared_->server = resolved.server;
    }

    pjsua_acc_config cfg;
    pjsua_acc_config_default(&cfg);
    // toPj only borrows: these fields point into resolved, which lives until this function returns
    // and so outlasts the pjsua_acc_add call.
    cfg.id = toPj(resolved.identityUri);
    cfg.reg_uri = toPj(resolved.registrarUri);
    cfg.reg_timeout = static_cast<unsigned>(resolved.registrationExpiry);
    // Registration starts once the account is in the registry (below), so its
    // first result always finds the account.
    cfg.register_on_acc_add = PJ_FALSE;

    cfg.cred_count = 1;
    // The credential is zeroed before filling, so any field not set below is empty.
    pj_bzero(&cfg.cred_info[0], sizeof(cfg.cred_info[0]));
    cfg.cred_info[0].realm = toPj(resolved.authRealm);
    cfg.cred_info[0].scheme = pj_str(const_cast<char*>("digest"));
    cfg.cred_info[0].username = toPj(resolved.authUser);
    cfg.cred_info[0].data_type = PJSIP_CRED_DATA_PLAIN_PASSWD;
    cfg.cred_info[0].data = toPj(resolved.password);

    if (!resolved.proxyUri.empty()) {
        cfg.proxy_cnt = 1;
        cfg.proxy[0] = toPj(resolved.proxyUri);
    }

    cfg.transport_id = transportFor(transportType);

    cfg.vid_in_auto_show = PJ_TRUE;
    cfg.vid_out_auto_transmit = PJ_TRUE;
    cfg.vid_cap_dev = PJMEDIA_VID_DEFAULT_CAPTURE_DEV;
    pjmedia_orient orientation = PJMEDIA_ORIENT_NATURAL;
    pjsua_vid_dev_set_setting(PJMEDIA_VID_DEFAULT_CAPTURE_DEV, PJMEDIA_VID_DEV_CAP_ORIENTATION, &orientation,
                              PJ_TRUE);
    const int renderDevice = engine.videoRenderDevice();
    if (renderDevice != PJMEDIA_VID_DEFAULT_RENDER_DEV) {
        cfg.vid_rend_dev = renderDevice;
        log.info(kTag, "Account using custom video render device: " + std::to_string(renderDevice));
    }

    cfg.ice_cfg_use = PJSUA_ICE_CONFIG_USE_DEFAULT;
    cfg.ice_cfg.ice_no_rtcp = resolved.rtcpEnabled ? PJ_FALSE : PJ_TRUE;
    cfg.enable_rtcp_mux = resolved.rtcpMux ? PJ_TRUE : PJ_FALSE;
    cfg.allow_contact_rewrite = PJ_FALSE;
    cfg.ka_interval = 25;
    cfg.use_timer = PJSUA_SIP_TIMER_OPTIONAL;
    cfg.timer_setting.min_se = 90;
    cfg.timer_setting.sess_expires = 1800;
    cfg.use_srtp = srtpUse;
    cfg.srtp_secure_signaling = resolved.secureSignalling ? 1 : 0;

    if (!resolved.contactParams.empty()) {
        cfg.contact_uri_params = toPj(resolved.contactParams);
        log.info(kTag, "Push notification params: provider=" + resolved.pnProvider + " prid=..."
                           + lastCharacters(resolved.pnPrid, 8));
    }

    pjsua_acc_id id = PJSUA_INVALID_ID;
    if (const pj_status_t status = pjsua_acc_add(&cfg, PJ_TRUE, &id); status != PJ_SUCCESS) {
        log.error(kTag, "pjsua_acc_add() failed: " + describeStatus(status));
        return false;
    }
    // The generation is stored before the atomic id, so a thread that sees the new id through
    // liveAccId also compares it with this generation.
    stackGeneration_ = engine.stackGeneration();
    accId_.store(id);
    accountRegistry::insert(id, shared_);
    log.info(kTag, "Account created: " + resolved.sipUri + " @ " + resolved.server + " (accId=" + std::to_string(id)
                       + ")");
    startRegistration(id);
    return true;
}

void SipAccount::startRegistration(int accId)
{
    const pj_status_t status = pjsua_acc_set_registration(accId, PJ_TRUE);
    if (status == PJ_SUCCESS)
        return;
    // No REGISTER went out, so pjsua reports no result of its own: without
    // this one the listener would wait for it for ever.
    const std::string reason = errorText(status);
    Logger::instance().error(kTag, "pjsua_acc_set_registration() failed: " + describeStatus(status));
    // reason is captured by value because the event runs later on the GUI thread, after this frame
    // is gone.
    postAccountEvent(shared_, [reason](SipAccountListener& listener) {
        listener.onRegistrationState(SipAccountListener::kRegistrationNotSent, reason);
    });
}

void SipAccount::destroy()
{
    // exchange makes the cleanup run once. A second call, such as the destructor's after an
    // explicit destroy, finds -1 and only logs.
    const int id = accId_.exchange(-1);
    if (id >= 0) {
        // The registry entry is removed first, so pjsua events arriving after this point no longer
        // reach this account's shared block.
        accountRegistry::erase(id, shared_.get());
        // Only an account of the running stack is pjsua's to delete; an id
        // from before a restart may now name someone else's account.
        if (stackGeneration_ == SipEngine::instance().stackGeneration() && SipEngine::instance().isInitialized())
            pjsua_acc_del(id);
    }
    Logger::instance().debug(kTag, "Account destroyed");
}

int SipAccount::makeCall(const std::string& uri)
{
    const int id = liveAccId();
    // The call methods and sendMessage fail without touching pjsua when the account is gone or
    // belongs to an earlier stack.
    return id < 0 ? -1 : SipCall::makeCall(id, uri, false);
}

int SipAccount::makeVideoCall(const std::string& uri)
{
    const int id = liveAccId();
    return id < 0 ? -1 : SipCall::makeCall(id, uri, true);
}

bool SipAccount::sendMessage(const std::string& to, const std::string& body)
{
    const int id = liveAccId();
    return id < 0 ? false : SipEngine::instance().sendMessage(id, to, body);
}

void SipAccount::setListener(SipAccountListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(shared_->mutex);
    // The generation is bumped in the same locked step as the swap, which lets events queued for
    // the old listener be told apart.
    ++shared_->listenerGeneration;
    shared_->listener = listener;
}

} // namespace orbivoice
