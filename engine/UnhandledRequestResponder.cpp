#include "UnhandledRequestResponder.h"

#include "Logger.h"
#include "PjsuaText.h"

#include <pjsip.h>

#include <cstring>
#include <string>

namespace orbivoice {

namespace {

const char* const kTag = "SipEngine";

// Requests that refer to a dialog, transaction or subscription: RFC 3261
// 15.1.2 (BYE), RFC 2976 (INFO), RFC 3262 (PRACK), RFC 3311 (UPDATE),
// RFC 6665 4.1.3 (NOTIFY).
const char* const kDialogMethods[] = { "BYE", "INFO", "PRACK", "UPDATE", "NOTIFY", "CANCEL" };
// Known methods that nothing here takes outside a dialog.
const char* const kRefusedMethods[] = { "REFER", "REGISTER", "PUBLISH" };
// Known methods that pjsua's modules take; one reaching this module was left
// unanswered by them.
const char* const kHandledMethods[] = { "INVITE", "OPTIONS", "MESSAGE", "SUBSCRIBE" };
// What a request outside a dialog may use here, for the Allow of a 405.
const char* const kAllowedOutsideDialog[] = { "INVITE", "ACK", "CANCEL", "OPTIONS", "MESSAGE", "SUBSCRIBE", "NOTIFY" };

template <size_t N>
bool isOneOf(const pj_str_t& name, const char* const (&methods)[N])
{
    for (const char* method : methods) {
        // Method names are case-sensitive (RFC 3261 7.1).
        if (static_cast<size_t>(name.slen) == std::strlen(method)
            && std::memcmp(name.ptr, method, static_cast<size_t>(name.slen)) == 0)
            return true;
    }
    return false;
}

int statusFor(const pj_str_t& method)
{
    if (isOneOf(method, kDialogMethods))
        return PJSIP_SC_CALL_TSX_DOES_NOT_EXIST;
    if (isOneOf(method, kRefusedMethods))
        return PJSIP_SC_METHOD_NOT_ALLOWED;
    if (isOneOf(method, kHandledMethods))
        return PJSIP_SC_INTERNAL_SERVER_ERROR;
    return PJSIP_SC_NOT_IMPLEMENTED;
}

pj_bool_t onRxRequest(pjsip_rx_data* rdata);

pjsip_module responderModule = {
    nullptr, nullptr,                                // prev, next
    { const_cast<char*>("mod-unhandled-request-responder"), 31 },
    -1,                                              // id
    PJSIP_MOD_PRIORITY_APPLICATION + 32,             // after every module of pjsua's and ours
    nullptr, nullptr, nullptr, nullptr,              // load, start, stop, unload
    &onRxRequest,
    nullptr,                                         // on_rx_response
    nullptr, nullptr,                                // on_tx_request, on_tx_response
    nullptr,                                         // on_tsx_state
};

pj_bool_t onRxRequest(pjsip_rx_data* rdata)
{
    const pjsip_method& method = rdata->msg_info.msg->line.req.method;
    if (method.id == PJSIP_ACK_METHOD)
        return PJ_TRUE; // never answered; taken so that it is not reported as dropped
    if (pjsip_rdata_get_tsx(rdata) || pjsip_rdata_get_dlg(rdata))
        return PJ_FALSE;

    const int status = statusFor(method.name);
    pjsip_hdr headers;
    pj_list_init(&headers);
    if (status == PJSIP_SC_METHOD_NOT_ALLOWED) {
        pjsip_allow_hdr* allow = pjsip_allow_hdr_create(rdata->tp_info.pool);
        for (const char* name : kAllowedOutsideDialog)
            allow->values[allow->count++] = pj_str(const_cast<char*>(name));
        pj_list_push_back(&headers, allow);
    }
    const pj_status_t sent = pjsip_endpt_respond_stateless(rdata->tp_info.transport->endpt, rdata, status, nullptr,
                                                           &headers, nullptr);
    const std::string description = std::string(method.name.ptr, static_cast<size_t>(method.name.slen)) + " from "
        + rdata->pkt_info.src_name + ":" + std::to_string(rdata->pkt_info.src_port);
    if (sent != PJ_SUCCESS) {
        Logger::instance().warning(kTag, "Failed to answer unhandled " + description + ": " + describeStatus(sent));
    } else {
        Logger::instance().info(kTag, "Answered unhandled " + description + " with " + std::to_string(status));
    }
    return PJ_TRUE;
}

} // namespace

bool installUnhandledRequestResponder(pjsip_endpoint* endpoint)
{
    const pj_status_t status = pjsip_endpt_register_module(endpoint, &responderModule);
    if (status != PJ_SUCCESS) {
        Logger::instance().error(kTag, "Failed to register the unhandled request responder: " + describeStatus(status));
        return false;
    }
    return true;
}

} // namespace orbivoice
