#pragma once

#include "CallInfo.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace orbivoice {

class SipCallListener;

// The engine's record of one pjsua call. Calls are shared objects kept in a
// process-wide registry by call id; the application names them by id through
// the static operations below and reads them as CallInfo snapshots.
class SipCall : public std::enable_shared_from_this<SipCall> {
public:
    ~SipCall();

    SipCall(const SipCall&) = delete;
    SipCall& operator=(const SipCall&) = delete;

    // Registry lookup; empty when the id has no entry.
    static std::shared_ptr<SipCall> find(int callId);
    static void setGlobalListener(SipCallListener* listener);

    // A call that pjsua reports as incoming; entered into the registry.
    static void registerIncoming(int callId, const std::string& remoteUri, const std::string& remoteContact);
    // Places a call: the new call id, or -1 when nothing was placed. A call
    // that ended at once (its events tell how) still has its id.
    static int makeCall(int accId, const std::string& uri, bool video);

    void answer(int code, bool video);
    CallInfo info();
    void hangup(int code);
    void sendDtmf(const std::string& digits, int method);
    void setHold(bool hold);
    void setMute(bool mute);
    void transfer(const std::string& destination);

    // Operations by call id: true when the call is registered, whatever pjsua
    // answered (hangupCall also reaches an active call that has no entry).
    static bool answerCall(int callId, int code, bool video);
    static bool hangupCall(int callId, int code);
    static bool getCallInfo(int callId, CallInfo& info);
    static bool sendCallDtmf(int callId, const std::string& digits, int method);
    static bool setCallHold(int callId, bool hold);
    static bool setCallMute(int callId, bool mute);
    static bool transferCall(int callId, const std::string& destination);

    // Used by the engine's event handlers.
    void recordState(int state, int lastStatus, const std::string& lastStatusText);
    bool isMuted() const;
    void markVideo();
    bool hasEnded() const { return ended_.load(); }
    // The engine stack the call belongs to; calls of an earlier stack are stale.
    uint64_t stack() const { return stack_; }

private:
    SipCall() = default;
    static std::shared_ptr<SipCall> create();

    // Runs `operation` on the registered call with this id, holding a
    // reference for the whole operation, so that a disconnection reported
    // meanwhile (hanging up may report it at once) can't free the call under
    // it. False, with nothing run, when the id has no entry.
    template <typename Operation>
    static bool withCall(int callId, Operation&& operation);

    // Set once by the creator (an outgoing call's only after pjsua has placed
    // it, when pjsua's thread may already be reporting on the call) and read
    // by every operation without the mutex: atomic.
    std::atomic<int> callId_ { -1 };
    // The fields below are guarded by mutex_.
    std::string remoteUri_;
    std::string remoteContact_;
    int state_ = CallStateIdle;
    int direction_ = 1;
    bool muted_ = false;
    bool held_ = false;
    bool video_ = false;
    int lastStatus_ = 0;
    std::string lastStatusText_;
    std::atomic<bool> ended_ { false }; // state 6 recorded
    uint64_t stack_ = 0; // set at creation, before the call is shared
    mutable std::recursive_mutex mutex_;
};

} // namespace orbivoice
