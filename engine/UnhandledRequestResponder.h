#pragma once

struct pjsip_endpoint;

namespace orbivoice {

// The last word on an incoming request outside any dialog that none of
// pjsua's modules took (those answer INVITE, CANCEL, OPTIONS, MESSAGE,
// SUBSCRIBE and message-summary NOTIFY). Without it such a request is never
// answered and its sender retransmits it for 32 seconds. It answers, without
// a transaction, as the RFCs say:
//   - 481 to a request that only exists inside a dialog or subscription
//     (BYE, CANCEL, INFO, PRACK, UPDATE, NOTIFY): none matches it here;
//   - 405 with Allow to a known method this user agent does not take outside
//     a dialog (REFER, REGISTER, PUBLISH);
//   - 501 to a method it does not know (names are case-sensitive);
//   - nothing to an ACK.
// Registers the pjsip module, at the lowest priority, on `endpoint`; false
// (and logged) when that fails.
bool installUnhandledRequestResponder(pjsip_endpoint* endpoint);

} // namespace orbivoice
