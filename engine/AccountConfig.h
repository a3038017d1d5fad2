#pragma once

#include <string>

namespace orbivoice {

// SIP transport of an account, and of a transport the engine opens.
enum Transport : int {
    TransportUdp = 0,
    TransportTcp = 1,
    TransportTls = 2,
};

// Whether an account's calls encrypt their media.
enum SrtpPolicy : int {
    SrtpDisabled = 0,
    SrtpOptional = 1,
    SrtpMandatory = 2,
};

// The engine's description of one SIP account: plain values, no pjsua types.
struct AccountConfig {
    std::string displayName;
    std::string sipUri;        // derived from username and server when empty
    std::string server;        // registrar host, optionally ":port"
    std::string username;
    std::string password;
    std::string authUsername;  // digest user when it differs from username
    std::string realm;         // empty: any realm
    std::string outboundProxy; // host[:port] without scheme
    Transport transport = TransportUdp;
    int registrationExpiry = 300;
    SrtpPolicy srtpPolicy = SrtpDisabled;
    bool rtcpMux = false;
    bool rtcpEnabled = true;
    std::string stunServer;
    std::string pnPrid;        // RFC 8599 push-notification parameters
    std::string pnProvider;
    std::string pnParam;
};

// A cleaned copy of an AccountConfig plus the texts pjsua's account needs.
struct ResolvedAccountConfig : AccountConfig {
    std::string identityUri;
    std::string registrarUri;
    std::string authUser;
    std::string authRealm;
    std::string proxyUri;
    std::string contactParams;
    bool secureSignalling = false;
};

// Cleans, checks and derives an account configuration. On failure returns false
// with the reason in `error`; `out` must then not be used.
bool resolveAccountConfig(const AccountConfig& in, ResolvedAccountConfig& out, std::string& error);

// False (value unchanged) when the text holds a NUL byte; else removes CR and LF.
bool sanitizeSipField(std::string& value);

// Every ":" becomes "%3A".
std::string escapeColons(const std::string& value);

// The text as the body of a SIP quoted string: '"' and '\' become quoted pairs.
std::string escapeQuotedString(const std::string& value);

// What the user typed as a SIP request target: a sip: or sips: URI stays as
// it is; a bare name or number ("1001") is completed at the account's server;
// anything else ("1001@elsewhere", or no server known) gets "sip:" in front.
// "sip:1001" alone would name a host called 1001.
std::string completeTarget(const std::string& target, const std::string& server);

} // namespace orbivoice
