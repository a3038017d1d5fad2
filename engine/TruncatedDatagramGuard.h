#pragma once

struct pjsip_endpoint;

namespace orbivoice {

// A SIP message that arrives over UDP shorter than it says it is: its body
// ends before its Content-Length, or it filled the whole receive buffer and
// was cut by it. pjsip would hand such a message on as if it were whole; this
// pjsip module, placed before the transaction layer, refuses it instead: a
// request gets 400 (short body) or 513 (too large), an ACK or a response is
// dropped (RFC 3261 18.3).
// Registers the module on `endpoint`; false (and logged) when that fails.
bool installTruncatedDatagramGuard(pjsip_endpoint* endpoint);

} // namespace orbivoice
