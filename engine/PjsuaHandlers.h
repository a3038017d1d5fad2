#pragma once

#include <pjsua-lib/pjsua.h>

// The engine's pjsua event handlers, installed by SipEngine::initialize.
// They run on pjsua's worker thread (or nested in a pjsua call made on the GUI
// thread), do their pjsua-side work at once and post the event to the GUI thread.
namespace orbivoice {

// Account-level events.
void onIncomingCall(pjsua_acc_id accId, pjsua_call_id callId, pjsip_rx_data* request);
void onRegState2(pjsua_acc_id accId, pjsua_reg_info* info);
void onPager(pjsua_call_id callId, const pj_str_t* from, const pj_str_t* to, const pj_str_t* contact,
             const pj_str_t* mimeType, const pj_str_t* body);
void onPagerStatus(pjsua_call_id callId, const pj_str_t* to, const pj_str_t* body, void* userData,
                   pjsip_status_code status, const pj_str_t* reason);

// Call-level events.
void handleCallState(pjsua_call_id callId, pjsip_event* event);
void onCallMediaState(pjsua_call_id callId);

} // namespace orbivoice
