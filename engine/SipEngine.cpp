/*
 * Runs the process's single pjsua stack. Each operation takes the engine mutex and refuses or
 * ignores work while `initialized_` is false. `initialize()` creates pjsua, opens the SRTP crypto
 * context, runs pjsua_init, then the post-init hook, then DNS and video setup and the two pjsip
 * modules, and finally pjsua_start. `shutdown()` destroys pjsua before closing the crypto context,
 * the reverse of that order. The stream hook runs on pjsua's thread and reads only atomics, so the
 * RTCP switch can reach streams of a running stack.
 */
#include "SipEngine.h"

#include "AudioManager.h"
#include "Logger.h"
#include "MainThreadDispatcher.h"
#include "PjsuaHandlers.h"
#include "PjsuaMapping.h"
#include "PjsuaText.h"
#include "ResolvConf.h"
#include "SrtpCryptoContext.h"
#include "TruncatedDatagramGuard.h"
#include "UnhandledRequestResponder.h"

#include <pjsua-lib/pjsua.h>

#include <algorithm>
#include <iterator>
#include <vector>
#include <sys/stat.h>

namespace orbivoice {

namespace {

const char* const kTag = "SipEngine";
// A fixed pair of public resolvers (Quad9) for RFC 3263 lookups, used only
// when the system names none.
const char* const kFallbackNameServers[] = { "9.9.9.9", "149.112.112.112" };
// The CA bundle used when no file was set. If it is absent the TLS transport is still created;
// only a warning says that servers will be refused.
const char* const kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

Logger& log() { return Logger::instance(); }

// An empty path is false without calling stat. Any stat failure counts as absent, not only a
// missing file.
bool fileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

} // namespace

SipEngine& SipEngine::instance()
{
    static SipEngine engine;
    return engine;
}

SipEngine::SipEngine()
{
    // Built first so that they outlive the engine, whose destructor may log and
    // whose handlers may post until the stack is gone.
    Logger::instance();
    MainThreadDispatcher::instance();
    AudioManager::instance();
}

SipEngine::~SipEngine()
{
    // `shutdown()` returns at once when the stack is not running, so destruction after an explicit
    // shutdown does nothing more.
    shutdown();
}

bool SipEngine::initialize(const std::string& userAgent)
{
    // The mutex is held for the whole start, including the post-init hook. A second call on a
    // running stack returns true without creating another stack.
    std::lock_guard<std::mutex> lock(mutex_);
    if (initialized_)
        return true;

    log().info(kTag, "Initializing SIP engine...");

    if (const pj_status_t status = pjsua_create(); status != PJ_SUCCESS) {
        log().error(kTag, "pjsua_create() failed: " + describeStatus(status));
        return false;
    }
    // Counted once per successful pjsua_create, even when pjsua_init or pjsua_start then fails. If
    // generation 1 fails in pjsua_init, the next stack that starts is generation 2.
    ++stackGeneration_;

    pjsua_config config;
    pjsua_config_default(&config);
    config.max_calls = 8;
    // Points into the caller's string, which lives until initialize() returns and so past
    // pjsua_init.
    config.user_agent = pj_str(const_cast<char*>(userAgent.c_str()));
    config.cb.on_call_state = &handleCallState;
    config.cb.on_call_media_state = &onCallMediaState;
    config.cb.on_incoming_call = &onIncomingCall;
    config.cb.on_reg_state2 = &onRegState2;
    config.cb.on_pager = &onPager;
    config.cb.on_pager_status = &onPagerStatus;
    // A capture-less lambda converts to the plain function pointer pjsua wants, passing the
    // pjsua_call_id on as the static member's int.
    config.cb.on_stream_precreate = [](pjsua_call_id callId, pjsua_on_stream_precreate_param* param) {
        SipEngine::onStreamPreCreate(callId, param);
    };
    // pjsua copies the text during pjsua_init; the member outlives that call.
    if (!stunServer_.empty()) {
        config.stun_srv_cnt = 1;
        config.stun_srv[0] = toPj(stunServer_);
        log().info(kTag, "STUN server: " + stunServer_);
    }

    pjsua_logging_config logging;
    pjsua_logging_config_default(&logging);
    logging.level = 3;
    logging.console_level = 3;

    pjsua_media_config media;
    pjsua_media_config_default(&media);
    // pjsua reads a sound clock rate of 0 as "same as clock_rate", so the sound device also runs
    // at 16 kHz.
    media.clock_rate = 16000;
    media.snd_clock_rate = 0;
    media.ec_options = 0;
    media.ec_tail_len = 400;
    media.vid_preview_enable_native = PJ_FALSE;
    // Only the start-up value. onStreamPreCreate overwrites it for each stream created later.
    media.no_rtcp_sdes_bye = rtcpEnabled_.load() ? PJ_FALSE : PJ_TRUE;

    // pjsua_init starts libsrtp, which runs its self-tests there.
    srtpCrypto_ = std::make_unique<SrtpCryptoContext>();
    if (const pj_status_t status = pjsua_init(&config, &logging, &media); status != PJ_SUCCESS) {
        log().error(kTag, "pjsua_init() failed: " + describeStatus(status));
        // Undoes pjsua_create. The crypto context is closed after it, in the same order shutdown()
        // uses.
        pjsua_destroy();
        srtpCrypto_.reset();
        return false;
    }

    if (postInitHook_) {
        log().info(kTag, "Running post-init hook...");
        postInitHook_();
    }

    // These need the endpoint that pjsua_init made. They run before any transport exists, because
    // createTransport() requires `initialized_`, so no request arrives without both modules. A
    // failure in any of them is only logged, and the start goes on.
    configureDnsResolver();
    configureVideoEncoders();
    installTruncatedDatagramGuard(pjsua_get_pjsip_endpt());
    installUnhandledRequestResponder(pjsua_get_pjsip_endpt());

    if (const pj_status_t status = pjsua_start(); status != PJ_SUCCESS) {
        log().error(kTag, "pjsua_start() failed: " + describeStatus(status));
        pjsua_destroy();
        srtpCrypto_.reset();
        return false;
    }

    // No real sound device is opened at start. A failure here only warns and still leaves the
    // engine initialized.
    const pj_status_t nullSound = pjsua_set_null_snd_dev();
    if (nullSound != PJ_SUCCESS)
        log().warning(kTag, "Failed to set null sound device: " + describeStatus(nullSound));

    initialized_ = true;
    log().info(kTag, "SIP engine initialized successfully");
    return true;
}

void SipEngine::configureDnsResolver()
{
    pjsip_endpoint* endpoint = pjsua_get_pjsip_endpt();
    pj_dns_resolver* resolver = nullptr;
    const pj_status_t status = pjsip_endpt_create_resolver(endpoint, &resolver);
    // Every failure in this function leaves the endpoint without this resolver and only warns.
    // initialize() continues either way.
    if (status != PJ_SUCCESS || !resolver) {
        log().warning(kTag, "Failed to create DNS resolver (status=" + std::to_string(status) + ")");
        return;
    }
    // The system's own name servers know the local network's names (an
    // office PBX) and keep lookups where the user's network sends them.
    std::vector<std::string> names = systemNameServers();
    const bool fromSystem = !names.empty();
    if (!fromSystem)
        names.assign(std::begin(kFallbackNameServers), std::end(kFallbackNameServers));
    std::vector<pj_str_t> servers;
    std::string list;
    for (const std::string& name : names) {
        servers.push_back(toPj(name));
        list += (list.empty() ? "" : ", ") + name;
    }
    // With no port array given, pjlib uses its default DNS port for every server.
    if (pj_dns_resolver_set_ns(resolver, static_cast<unsigned>(servers.size()), servers.data(), nullptr)
        != PJ_SUCCESS) {
        log().warning(kTag, "Failed to set nameservers on DNS resolver");
        return;
    }
    if (pjsip_endpt_set_resolver(endpoint, resolver) != PJ_SUCCESS) {
        log().warning(kTag, "Failed to attach DNS resolver to endpoint");
        return;
    }
    log().info(kTag, fromSystem ? "DNS name servers from " + std::string(kResolvConfPath) + ": " + list
                                : "No name server in " + std::string(kResolvConfPath) + ", using public ones: " + list);
    log().info(kTag, "RFC 3263 DNS resolver configured with " + std::to_string(servers.size()) + " nameserver(s)");
}

void SipEngine::configureVideoEncoders()
{
    // count goes in as the capacity, 32, and comes back as the number of codecs found. If
    // enumeration fails nothing is changed, but the log line below is still written.
    pjsua_codec_info codecs[32];
    unsigned count = 32;
    if (pjsua_vid_enum_codecs(codecs, &count) == PJ_SUCCESS) {
        for (unsigned i = 0; i < count; ++i) {
            pjmedia_vid_codec_param param;
            // A codec whose parameters can't be read keeps its defaults. The result of setting
            // them is not checked.
            if (pjsua_vid_codec_get_param(&codecs[i].codec_id, &param) != PJ_SUCCESS)
                continue;
            // Only the encoding format is set: 640 by 480 at 15/1 frames per second, for every
            // video codec.
            param.enc_fmt.det.vid.size.w = 640;
            param.enc_fmt.det.vid.size.h = 480;
            param.enc_fmt.det.vid.fps.num = 15;
            param.enc_fmt.det.vid.fps.denum = 1;
            pjsua_vid_codec_set_param(&codecs[i].codec_id, &param);
        }
    }
    log().info(kTag, "Video encoder format: landscape 640x480@15fps");
}

bool SipEngine::isInitialized()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return initialized_;
}

void SipEngine::shutdown()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_)
        return;
    log().info(kTag, "Shutting down SIP engine...");
    pjsua_destroy();
    // After libsrtp has stopped with pjsua.
    srtpCrypto_.reset();
    initialized_ = false;
    log().info(kTag, "SIP engine shut down");
}

bool SipEngine::createTransport(Transport type, int port)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_) {
        log().error(kTag, "Cannot create transport: engine not initialized");
        return false;
    }

    pjsip_transport_type_e pjType;
    // An enum value outside the mapping is refused here before pjsua sees it.
    if (!toPjsipTransport(type, pjType)) {
        log().error(kTag, "Unknown transport type " + std::to_string(static_cast<int>(type)));
        return false;
    }

    pjsua_transport_config config;
    pjsua_transport_config_default(&config);
    config.port = static_cast<unsigned>(port);
    // Check TLS servers: the certificate must chain to a trusted CA and name the
    // host we connected to. pjproject's default checks nothing.
    const std::string caFile = tlsCaFile_.empty() ? kSystemCaBundle : tlsCaFile_;
    if (pjType == PJSIP_TRANSPORT_TLS) {
        if (!fileExists(caFile))
            log().warning(kTag, "TLS CA file not found: " + caFile + "; TLS servers will be refused");
        config.tls_setting.ca_list_file = pj_str(const_cast<char*>(caFile.c_str()));
        config.tls_setting.verify_server = PJ_TRUE;
    }

    pjsua_transport_id id = PJSUA_INVALID_ID;
    const pj_status_t status = pjsua_transport_create(pjType, &config, &id);
    if (status != PJ_SUCCESS) {
        log().error(kTag, "Failed to create transport: " + describeStatus(status));
        return false;
    }
    log().info(kTag, "Transport created (type=" + std::to_string(static_cast<int>(type)) + ", port=" + std::to_string(port)
                         + ", id=" + std::to_string(id) + ")");
    return true;
}

void SipEngine::setCodecPriority(const std::string& codecId, int priority)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_)
        return;
    // e.g. 300 becomes 255 and -5 becomes 0, the range of pj_uint8_t. pjsua's result is ignored,
    // and nothing is logged when the stack is down.
    const int clamped = std::clamp(priority, 0, 255);
    pj_str_t id = pj_str(const_cast<char*>(codecId.c_str()));
    pjsua_codec_set_priority(&id, static_cast<pj_uint8_t>(clamped));
}

bool SipEngine::sendMessage(int accId, const std::string& to, const std::string& body)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_) {
        log().error(kTag, "Cannot send message: engine not initialized");
        return false;
    }
    // The three-character constructor keeps the NUL; a plain "\r\n\0" literal would stop before
    // it. A CR or LF in the target could end a header line early.
    if (to.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        log().error(kTag, "Rejected message: invalid characters in URI");
        return false;
    }

    pj_str_t target = toPj(to);
    pj_str_t mime = pj_str(const_cast<char*>("text/plain;charset=UTF-8"));
    pj_str_t content = toPj(body);
    // The two null arguments pass no extra message data and no user data for the pager callbacks.
    const pj_status_t status = pjsua_im_send(accId, &target, &mime, &content, nullptr, nullptr);
    if (status != PJ_SUCCESS) {
        log().error(kTag, "pjsua_im_send() failed: " + describeStatus(status));
        return false;
    }
    log().info(kTag, "Message sent to " + to);
    return true;
}

void SipEngine::setPostInitHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(mutex_);
    postInitHook_ = std::move(hook);
}

void SipEngine::setRtcpEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Stored under the mutex but read lock-free by the stream hook. It affects the next
    // initialize()'s media config and every stream created from now on.
    rtcpEnabled_.store(enabled);
    log().info(kTag, std::string("RTCP ") + (enabled ? "enabled" : "disabled"));
}

void SipEngine::setStunServer(const std::string& server)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (server.empty() && stunServer_.empty())
        return; // no server before, none now: nothing to say
    stunServer_ = server;
    log().info(kTag, "STUN server set: " + server);
    // A running stack keeps the server pjsua_init was given, so the change is only announced.
    if (initialized_)
        log().warning(kTag, "STUN server change takes effect after restart");
}

void SipEngine::setVideoRenderDevice(int index)
{
    // No mutex is taken: the atomic alone carries the value to readers.
    videoRenderDevice_.store(index);
    log().info(kTag, "Video render device set to " + std::to_string(index));
}

int SipEngine::videoRenderDevice() const
{
    return videoRenderDevice_.load();
}

void SipEngine::setTlsCaFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tlsCaFile_ = path;
}

// Runs on pjsua's thread for each new stream. It touches only the atomic, never the engine mutex.
void SipEngine::onStreamPreCreate(int, pjsua_on_stream_precreate_param* param)
{
    if (!param)
        return;
    // Applied both ways: a stream created after RTCP was switched back on must
    // not keep the "off" that the media configuration got at start-up.
    const pj_bool_t disabled = instance().rtcpEnabled_.load() ? PJ_FALSE : PJ_TRUE;
    // Media types other than audio and video are left as pjsua built them.
    if (param->stream_info.type == PJMEDIA_TYPE_AUDIO)
        param->stream_info.info.aud.rtcp_sdes_bye_disabled = disabled;
    else if (param->stream_info.type == PJMEDIA_TYPE_VIDEO)
        param->stream_info.info.vid.rtcp_sdes_bye_disabled = disabled;
}

} // namespace orbivoice
