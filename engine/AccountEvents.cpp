#include "PjsuaHandlers.h"

namespace orbivoice {

void onIncomingCall(pjsua_acc_id, pjsua_call_id, pjsip_rx_data*) { }
void onRegState2(pjsua_acc_id, pjsua_reg_info*) { }
void onPager(pjsua_call_id, const pj_str_t*, const pj_str_t*, const pj_str_t*, const pj_str_t*, const pj_str_t*) { }
void onPagerStatus(pjsua_call_id, const pj_str_t*, const pj_str_t*, void*, pjsip_status_code, const pj_str_t*) { }

} // namespace orbivoice
