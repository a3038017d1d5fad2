/*
 * Pure translations from the engine's enums to pjsua's. Each converter writes its out-parameter
 * only for a known enumerator. toCallState picks its result from the state, the view and the hold
 * flag.
 */
#include "PjsuaMapping.h"

namespace orbivoice {

bool toPjsipTransport(Transport transport, pjsip_transport_type_e& type)
{
    switch (transport) {
    case TransportUdp: type = PJSIP_TRANSPORT_UDP; return true;
    case TransportTcp: type = PJSIP_TRANSPORT_TCP; return true;
    case TransportTls: type = PJSIP_TRANSPORT_TLS; return true;
    }
    return false;
}

bool toPjmediaSrtpUse(SrtpPolicy policy, pjmedia_srtp_use& use)
{
    switch (policy) {
    case SrtpDisabled: use = PJMEDIA_SRTP_DISABLED; return true;
    case SrtpOptional: use = PJMEDIA_SRTP_OPTIONAL; return true;
    case SrtpMandatory: use = PJMEDIA_SRTP_MANDATORY; return true;
    }
    return false;
}

CallState toCallState(pjsip_inv_state state, CallStateView view, bool heldHere)
{
    const bool snapshot = view == CallStateView::Snapshot;
    switch (state) {
    // Example: state NULL read from an event gives CallStateIdle, while the same state read in a
    // snapshot gives CallStateDisconnected.
    case PJSIP_INV_STATE_NULL: return snapshot ? CallStateDisconnected : CallStateIdle;
    case PJSIP_INV_STATE_CALLING: return CallStateCalling;
    case PJSIP_INV_STATE_INCOMING: return CallStateIncoming;
    case PJSIP_INV_STATE_EARLY: return CallStateEarly;
    case PJSIP_INV_STATE_CONNECTING: return CallStateConnecting;
    // Example: a confirmed call with heldHere true is CallStateHold in a snapshot, but
    // CallStateConfirmed from an event whatever the flag says.
    case PJSIP_INV_STATE_CONFIRMED: return snapshot && heldHere ? CallStateHold : CallStateConfirmed;
    case PJSIP_INV_STATE_DISCONNECTED: return CallStateDisconnected;
    }
    return CallStateIdle; // a state number pjsua does not define
}

} // namespace orbivoice
