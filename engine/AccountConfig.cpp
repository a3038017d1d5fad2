/*
 * Turns account settings into the texts pjsua needs. resolveAccountConfig copies the input, cleans
 * its SIP text fields, fills a missing SIP URI and checks required values. It then derives the
 * identity, registrar, digest, proxy and push-notification contact strings, escaping the parts
 * that could break SIP syntax. completeTarget stands apart, turning dialled input into a request
 * URI.
 */
#include "AccountConfig.h"

#include <algorithm>

namespace orbivoice {

bool sanitizeSipField(std::string& value)
{
    if (value.find('\0') != std::string::npos)
        return false;
    // A CR or LF in a field could end a SIP header line and start another, so both are dropped
    // rather than rejected.
    value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }),
                value.end());
    return true;
}

std::string escapeColons(const std::string& value)
{
    std::string escaped;
    escaped.reserve(value.size() + 16);
    for (char c : value) {
        if (c == ':')
            escaped += "%3A";
        else
            escaped += c;
    }
    return escaped;
}

std::string escapeQuotedString(const std::string& value)
{
    std::string escaped;
    escaped.reserve(value.size() + 8);
    for (char c : value) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

bool resolveAccountConfig(const AccountConfig& in, ResolvedAccountConfig& out, std::string& error)
{
    // Resetting first keeps fields that are set only conditionally, such as proxyUri and
    // contactParams, from surviving from an earlier use of out.
    out = ResolvedAccountConfig();
    static_cast<AccountConfig&>(out) = in;
    error.clear();

    // password and stunServer are not in this list and pass through as given.
    std::string* const cleaned[] = { &out.displayName, &out.username, &out.server, &out.sipUri,
                                     &out.outboundProxy, &out.authUsername, &out.realm,
                                     &out.pnPrid, &out.pnProvider, &out.pnParam };
    for (std::string* field : cleaned) {
        if (!sanitizeSipField(*field)) {
            error = "SIP field contains a null byte";
            return false;
        }
    }

    // Example: username 1001 and server pbx:5060 give sip:1001@pbx:5060.
    if (out.sipUri.empty() && !out.username.empty() && !out.server.empty())
        out.sipUri = "sip:" + out.username + "@" + out.server;

    if (out.username.empty() || out.server.empty() || out.sipUri.empty()) {
        error = "Account requires username, server, and SIP URI";
        return false;
    }
    if (out.registrationExpiry <= 0) {
        error = "Registration expiry must be positive";
        return false;
    }

    // The display name may come from a provisioning server: escape it so it
    // cannot close the quoted string and rewrite the identity header.
    if (!out.displayName.empty())
        out.identityUri = "\"" + escapeQuotedString(out.displayName) + "\" <" + out.sipUri + ">";
    else
        out.identityUri = out.sipUri;

    out.registrarUri = "sip:" + out.server;
    out.authUser = out.authUsername.empty() ? out.username : out.authUsername;
    // An empty realm becomes "*", which pjsip takes as credentials for any realm's challenge.
    out.authRealm = out.realm.empty() ? "*" : out.realm;
    if (!out.outboundProxy.empty())
        out.proxyUri = "sip:" + out.outboundProxy + ";lr";
    out.secureSignalling = out.srtpPolicy == SrtpMandatory && out.transport == TransportTls;

    if (!out.pnPrid.empty() && !out.pnProvider.empty()) {
        // Example: provider p and prid ab:cd give ;pn-provider=p;pn-prid=ab%3Acd.
        out.contactParams = ";pn-provider=" + out.pnProvider + ";pn-prid=" + escapeColons(out.pnPrid);
        if (!out.pnParam.empty())
            out.contactParams += ";pn-param=" + out.pnParam;
    }
    return true;
}

std::string completeTarget(const std::string& target, const std::string& server)
{
    // rfind with position 0 can only match at the start, so this is a prefix test.
    if (target.rfind("sip:", 0) == 0 || target.rfind("sips:", 0) == 0)
        return target;
    if (target.find('@') != std::string::npos || server.empty())
        return "sip:" + target;
    return "sip:" + target + "@" + server;
}

} // namespace orbivoice
