#pragma once

#include <cstdint>

struct pj_pool_t;
struct pjmedia_port;

// The one tone a call plays: the ringtone of an incoming call or the ringback
// of an outgoing one, a looping 440 + 480 Hz generator on pjsua's conference
// bridge, connected to the sound device.
//
// pjsua 2.17 removes a bridge port on the bridge's clock, after the removal
// call has returned, so the generator and its pool are released by the port's
// own destroy handler once the bridge has really let go of it. A tone of a
// stack that has since stopped is only forgotten: pjsua freed its bridge and
// every pool with it, and must not be called any more.
class CallTone {
public:
    CallTone() = default;
    ~CallTone();

    CallTone(const CallTone&) = delete;
    CallTone& operator=(const CallTone&) = delete;

    // Stops a playing tone, then starts a new one. The bridge slot, or -1 when
    // no tone could be made (the call goes on without one).
    int start();
    // True when a tone was playing.
    bool stop();

    int slot() const { return slot_; }

private:
    bool stackIsLive() const;
    void releaseUnplayed();

    int slot_ = -1;
    pjmedia_port* port_ = nullptr;
    pj_pool_t* pool_ = nullptr;
    // The engine stack the tone was made on.
    uint64_t stack_ = 0;
};
