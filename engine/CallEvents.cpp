#include "PjsuaHandlers.h"

namespace orbivoice {

void handleCallState(pjsua_call_id, pjsip_event*) { }
void onCallMediaState(pjsua_call_id) { }

} // namespace orbivoice
