#include "CallTone.h"

#include "AudioManager.h"
#include "SipEngine.h"

#include <pjmedia/tonegen.h>
#include <pjsua-lib/pjsua.h>

namespace {

constexpr unsigned kClockRate = 8000;
constexpr unsigned kChannels = 1;
constexpr unsigned kSamplesPerFrame = 160;
constexpr unsigned kBitsPerSample = 16;

// Destroy handler of the generator's port: runs when the last reference to
// the port goes, on whichever thread drops it (the bridge's clock, usually).
void releasePool(void* pool)
{
    pj_pool_release(static_cast<pj_pool_t*>(pool));
}

// 440 + 480 Hz, two seconds on, four off.
pjmedia_tone_desc ringTone()
{
    pjmedia_tone_desc tone {};
    tone.freq1 = 440;
    tone.freq2 = 480;
    tone.on_msec = 2000;
    tone.off_msec = 4000;
    tone.volume = 0; // the generator's default level
    tone.flags = 0;
    return tone;
}

} // namespace

CallTone::~CallTone()
{
    stop();
}

bool CallTone::stackIsLive() const
{
    orbivoice::SipEngine& engine = orbivoice::SipEngine::instance();
    return engine.isInitialized() && engine.stackGeneration() == stack_;
}

int CallTone::start()
{
    stop();
    orbivoice::SipEngine& engine = orbivoice::SipEngine::instance();
    if (!engine.isInitialized())
        return -1;

    pool_ = pj_pool_create(pjsua_get_pool_factory(), "ringtone", 512, 512, nullptr);
    if (!pool_)
        return -1;
    stack_ = engine.stackGeneration();

    if (pjmedia_tonegen_create2(pool_, nullptr, kClockRate, kChannels, kSamplesPerFrame, kBitsPerSample,
                                PJMEDIA_TONEGEN_LOOP, &port_)
            != PJ_SUCCESS
        || !port_) {
        port_ = nullptr;
        releaseUnplayed();
        return -1;
    }
    pjmedia_tone_desc tone = ringTone();
    if (pjmedia_tonegen_play(port_, 1, &tone, PJMEDIA_TONEGEN_LOOP) != PJ_SUCCESS) {
        releaseUnplayed();
        return -1;
    }

    // The port's group lock carries the pool's release, so the pool outlives
    // the bridge's use of the port however late the bridge removes it.
    if (pjmedia_port_init_grp_lock(port_, pool_, nullptr) != PJ_SUCCESS) {
        releaseUnplayed();
        return -1;
    }
    if (pjmedia_port_add_destroy_handler(port_, pool_, &releasePool) != PJ_SUCCESS) {
        releaseUnplayed();
        return -1;
    }

    pjsua_conf_port_id slot = PJSUA_INVALID_ID;
    if (pjsua_conf_add_port(pool_, port_, &slot) != PJ_SUCCESS) {
        pjmedia_port_destroy(port_); // the last reference: the handler releases the pool
        port_ = nullptr;
        pool_ = nullptr;
        return -1;
    }
    // A ringing call has no media yet, so nothing has brought the sound
    // device up: on the null device the engine starts on, the tone would be
    // silent until the call's audio (or an audio test) opened the devices.
    orbivoice::AudioManager::instance().openSoundDevicesIfNeeded("CallTone");
    pjsua_conf_connect(slot, 0);
    slot_ = slot;
    return slot_;
}

// Undoes a start that failed before the port reached the bridge; the pool's
// destroy handler is not registered on any of those paths.
void CallTone::releaseUnplayed()
{
    if (port_)
        pjmedia_port_destroy(port_);
    pj_pool_release(pool_);
    port_ = nullptr;
    pool_ = nullptr;
}

bool CallTone::stop()
{
    const bool playing = slot_ >= 0;
    if (pool_ && stackIsLive()) {
        if (slot_ >= 0) {
            pjsua_conf_disconnect(slot_, 0);
            pjsua_conf_remove_port(slot_);
        }
        // Drops this side's reference; the bridge drops its own once the
        // removal has really happened, and the handler then frees the pool.
        if (port_)
            pjmedia_port_destroy(port_);
        else
            pj_pool_release(pool_);
    }
    slot_ = -1;
    port_ = nullptr;
    pool_ = nullptr;
    return playing;
}
