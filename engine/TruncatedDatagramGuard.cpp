#include "TruncatedDatagramGuard.h"

#include "Logger.h"
#include "PjsuaText.h"

#include <pjsip.h>

#include <string>

namespace orbivoice {

namespace {

const char* const kTag = "SipEngine";

enum class Verdict { Whole, ShortBody, TooLarge };

// Where a line ending at `at` ends: after "\r\n", "\n" or "\r", the line ends
// pjsip's parser accepts.
size_t afterLineEnd(const char* text, size_t length, size_t at)
{
    return text[at] == '\r' && at + 1 < length && text[at + 1] == '\n' ? at + 2 : at + 1;
}

// The bytes after the empty line that closes the header section; 0 when the
// message has no such line.
size_t receivedBodyLength(const char* message, size_t length)
{
    for (size_t at = 0; at < length; ++at) {
        if (message[at] != '\r' && message[at] != '\n')
            continue;
        const size_t next = afterLineEnd(message, length, at);
        if (next < length && (message[next] == '\r' || message[next] == '\n'))
            return length - afterLineEnd(message, length, next);
        at = next - 1;
    }
    return 0;
}

Verdict inspect(const pjsip_rx_data* rdata)
{
    if (!(rdata->tp_info.transport->flag & PJSIP_TRANSPORT_DATAGRAM))
        return Verdict::Whole; // a stream transport reads as many bytes as Content-Length says
    // recvfrom() cuts a longer datagram to the buffer without a word.
    if (rdata->pkt_info.len >= PJSIP_MAX_PKT_LEN)
        return Verdict::TooLarge;
    const pjsip_clen_hdr* declared = rdata->msg_info.clen;
    if (declared && declared->len > 0
        && receivedBodyLength(rdata->msg_info.msg_buf, static_cast<size_t>(rdata->msg_info.len))
            < static_cast<size_t>(declared->len))
        return Verdict::ShortBody;
    return Verdict::Whole;
}

std::string source(const pjsip_rx_data* rdata)
{
    return std::string(rdata->pkt_info.src_name) + ":" + std::to_string(rdata->pkt_info.src_port);
}

const char* problem(Verdict verdict)
{
    return verdict == Verdict::TooLarge ? "larger than the receive buffer" : "body shorter than its Content-Length";
}

pj_bool_t onRxRequest(pjsip_rx_data* rdata);
pj_bool_t onRxResponse(pjsip_rx_data* rdata);

pjsip_module guardModule = {
    nullptr, nullptr,                                // prev, next
    { const_cast<char*>("mod-truncated-datagram-guard"), 28 },
    -1,                                              // id
    PJSIP_MOD_PRIORITY_TSX_LAYER - 1,                // before any transaction sees it
    nullptr, nullptr, nullptr, nullptr,              // load, start, stop, unload
    &onRxRequest,
    &onRxResponse,
    nullptr, nullptr,                                // on_tx_request, on_tx_response
    nullptr,                                         // on_tsx_state
};

pj_bool_t onRxRequest(pjsip_rx_data* rdata)
{
    const Verdict verdict = inspect(rdata);
    if (verdict == Verdict::Whole)
        return PJ_FALSE;
    const pjsip_method& method = rdata->msg_info.msg->line.req.method;
    Logger::instance().warning(kTag, "Refused " + std::string(method.name.ptr, static_cast<size_t>(method.name.slen))
                                         + " from " + source(rdata) + ": " + problem(verdict));
    if (method.id != PJSIP_ACK_METHOD) {
        const int status = verdict == Verdict::TooLarge ? PJSIP_SC_MESSAGE_TOO_LARGE : PJSIP_SC_BAD_REQUEST;
        pjsip_endpt_respond_stateless(rdata->tp_info.transport->endpt, rdata, status, nullptr, nullptr, nullptr);
    }
    return PJ_TRUE;
}

pj_bool_t onRxResponse(pjsip_rx_data* rdata)
{
    const Verdict verdict = inspect(rdata);
    if (verdict == Verdict::Whole)
        return PJ_FALSE;
    Logger::instance().warning(kTag, "Dropped a response from " + source(rdata) + ": " + problem(verdict));
    return PJ_TRUE;
}

} // namespace

bool installTruncatedDatagramGuard(pjsip_endpoint* endpoint)
{
    const pj_status_t status = pjsip_endpt_register_module(endpoint, &guardModule);
    if (status != PJ_SUCCESS) {
        Logger::instance().error(kTag, "Failed to register the truncated datagram guard: " + describeStatus(status));
        return false;
    }
    return true;
}

} // namespace orbivoice
