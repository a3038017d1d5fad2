#pragma once

#include "AccountConfig.h"
#include "CallInfo.h"

#include <pjsua-lib/pjsua.h>

// The one place where the engine's own enums meet pjsua's.
namespace orbivoice {

// pjsip's transport type for `transport`; false, `type` untouched, for a
// value outside the enum (callers refuse it and say so).
bool toPjsipTransport(Transport transport, pjsip_transport_type_e& type);

// pjmedia's SRTP use for `policy`; false, `use` untouched, for a value
// outside the enum.
bool toPjmediaSrtpUse(SrtpPolicy policy, pjmedia_srtp_use& use);

// Where a call's INVITE session state is read. An event gives the state as it
// happens. A snapshot counts a call without a session (NULL) as ended and a
// confirmed call that this side holds as CallStateHold, which events never carry.
enum class CallStateView { Event, Snapshot };

CallState toCallState(pjsip_inv_state state, CallStateView view, bool heldHere = false);

} // namespace orbivoice
