#pragma once

#include <string>

namespace orbivoice {

// Receives call events, always on the GUI thread. There is one process-wide
// call listener (SipCall::setGlobalListener).
class SipCallListener {
public:
    virtual ~SipCallListener() = default;

    // A state change with the call's last SIP status and its reason text.
    virtual void onCallStatus(int callId, int state, int lastStatus, const std::string& lastStatusText) = 0;
    // Not raised by the engine; for the listener's own use.
    virtual void onCallState(int callId, int state) = 0;
    virtual void onCallMediaState(int callId) = 0;
    // Not raised by the engine.
    virtual void onCallTransferStatus(int /*callId*/, int /*statusCode*/) { }
};

} // namespace orbivoice
