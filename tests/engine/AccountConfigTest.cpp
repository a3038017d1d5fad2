/*
 * Table-driven tests of resolveAccountConfig, which turns an AccountConfig into the strings an
 * account uses (SIP, identity, registrar and proxy URIs, auth user and realm, contact push
 * parameters, the secure-signalling flag) or refuses it with an error message. Each case starts
 * from basic(), applies its edit and resolves into an output whose identity and error were preset
 * to "stale". It then checks the returned flag, the exact error text and, on success only, the
 * case's own expectations. The last test calls the single-field helpers for sanitizing and
 * escaping directly.
 */
#include "AccountConfig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orbivoice;

namespace {

// The smallest valid input: only user name and server are set, and everything else keeps its
// default. The first case shows what those defaults resolve to: no proxy, realm "*", no contact
// parameters, no secure signalling.
AccountConfig basic()
{
    AccountConfig c;
    c.username = "alice";
    c.server = "pbx.example.com";
    return c;
}

// One table row: edit changes the base config, error holds the expected message, and check, which
// may be null, inspects a successful result.
struct ResolveCase {
    const char* name;
    std::function<void(AccountConfig&)> edit;
    const char* error; // empty: resolution succeeds
    std::function<void(const ResolvedAccountConfig&)> check;
};

// Lets gtest print the case's name instead of its raw bytes when a parameter is reported.
std::ostream& operator<<(std::ostream& os, const ResolveCase& c) { return os << c.name; }

const ResolveCase kCases[] = {
    { "derives sip uri and plain identity", [](AccountConfig&) {}, "",
      [](const ResolvedAccountConfig& r) {
          // With no sipUri given, it is built as sip:user@server, the identity equals it when
          // there is no display name, and the registrar is the server alone.
          EXPECT_EQ(r.sipUri, "sip:alice@pbx.example.com");
          EXPECT_EQ(r.identityUri, "sip:alice@pbx.example.com");
          EXPECT_EQ(r.registrarUri, "sip:pbx.example.com");
          EXPECT_EQ(r.authUser, "alice");
          // "*" stands in when no realm is configured, and the user name doubles as the auth user.
          EXPECT_EQ(r.authRealm, "*");
          EXPECT_EQ(r.proxyUri, "");
          EXPECT_EQ(r.contactParams, "");
          EXPECT_FALSE(r.secureSignalling);
      } },
    { "display name quoted before the uri", [](AccountConfig& c) { c.displayName = "Alice A"; }, "",
      [](const ResolvedAccountConfig& r) { EXPECT_EQ(r.identityUri, "\"Alice A\" <sip:alice@pbx.example.com>"); } },
    { "quote and backslash in display name are escaped",
      [](AccountConfig& c) { c.displayName = "Eve\" <sip:boss@evil>\\"; }, "",
      [](const ResolvedAccountConfig& r) {
          // Each quote and backslash in the display name gains a backslash, so the injected
          // "<sip:boss@evil>" stays inside the quoted name and the account's own URI is the one in
          // angle brackets.
          EXPECT_EQ(r.identityUri, "\"Eve\\\" <sip:boss@evil>\\\\\" <sip:alice@pbx.example.com>");
      } },
    { "CR and LF removed from display name", [](AccountConfig& c) { c.displayName = "Al\r\nice"; }, "",
      [](const ResolvedAccountConfig& r) { EXPECT_EQ(r.displayName, "Alice"); } },
    { "NUL in display name", [](AccountConfig& c) { c.displayName = std::string("A\0B", 3); },
      "SIP field contains a null byte", nullptr },
    { "NUL in push parameter", [](AccountConfig& c) { c.pnParam = std::string("x\0", 2); },
      "SIP field contains a null byte", nullptr },
    { "password with NUL and line break passes unchanged",
      [](AccountConfig& c) { c.password = std::string("p\0w\r\n", 5); }, "",
      [](const ResolvedAccountConfig& r) { EXPECT_EQ(r.password, std::string("p\0w\r\n", 5)); } },
    { "empty user name even with a sip uri",
      [](AccountConfig& c) { c.username.clear(); c.sipUri = "sip:a@b"; },
      "Account requires username, server, and SIP URI", nullptr },
    { "empty server", [](AccountConfig& c) { c.server.clear(); },
      "Account requires username, server, and SIP URI", nullptr },
    { "explicit sip uri kept", [](AccountConfig& c) { c.sipUri = "sip:alias@example.org"; }, "",
      [](const ResolvedAccountConfig& r) { EXPECT_EQ(r.sipUri, "sip:alias@example.org"); } },
    { "expiry 0", [](AccountConfig& c) { c.registrationExpiry = 0; }, "Registration expiry must be positive",
      nullptr },
    { "expiry negative", [](AccountConfig& c) { c.registrationExpiry = -5; },
      "Registration expiry must be positive", nullptr },
    { "expiry 1", [](AccountConfig& c) { c.registrationExpiry = 1; }, "", nullptr },
    { "auth user and realm taken when set",
      [](AccountConfig& c) { c.authUsername = "a1"; c.realm = "asterisk"; }, "",
      [](const ResolvedAccountConfig& r) {
          EXPECT_EQ(r.authUser, "a1");
          EXPECT_EQ(r.authRealm, "asterisk");
      } },
    { "outbound proxy gets scheme and lr", [](AccountConfig& c) { c.outboundProxy = "proxy.example.com:5080"; }, "",
      [](const ResolvedAccountConfig& r) { EXPECT_EQ(r.proxyUri, "sip:proxy.example.com:5080;lr"); } },
    { "mandatory SRTP over TLS", [](AccountConfig& c) { c.srtpPolicy = SrtpMandatory; c.transport = TransportTls; }, "",
      [](const ResolvedAccountConfig& r) { EXPECT_TRUE(r.secureSignalling); } },
    { "mandatory SRTP over UDP", [](AccountConfig& c) { c.srtpPolicy = SrtpMandatory; c.transport = TransportUdp; }, "",
      [](const ResolvedAccountConfig& r) { EXPECT_FALSE(r.secureSignalling); } },
    { "optional SRTP over TLS", [](AccountConfig& c) { c.srtpPolicy = SrtpOptional; c.transport = TransportTls; }, "",
      [](const ResolvedAccountConfig& r) { EXPECT_FALSE(r.secureSignalling); } },
    { "push parameters, only the device id escaped",
      [](AccountConfig& c) { c.pnProvider = "apns:x"; c.pnPrid = "a:b"; c.pnParam = "p:q"; }, "",
      [](const ResolvedAccountConfig& r) {
          // Only the device id has its colons escaped: "a:b" becomes "a%3Ab", while the provider
          // "apns:x" and the parameter "p:q" keep their colons.
          EXPECT_EQ(r.contactParams, ";pn-provider=apns:x;pn-prid=a%3Ab;pn-param=p:q");
      } },
    { "push parameters without pn-param", [](AccountConfig& c) { c.pnProvider = "fcm"; c.pnPrid = "tok"; }, "",
      [](const ResolvedAccountConfig& r) { EXPECT_EQ(r.contactParams, ";pn-provider=fcm;pn-prid=tok"); } },
    { "no push parameters without device id", [](AccountConfig& c) { c.pnProvider = "fcm"; c.pnParam = "x"; }, "",
      [](const ResolvedAccountConfig& r) { EXPECT_EQ(r.contactParams, ""); } },
};

} // namespace

class ResolveAccountConfig : public ::testing::TestWithParam<ResolveCase> { };

TEST_P(ResolveAccountConfig, Case)
{
    const ResolveCase& c = GetParam();
    AccountConfig in = basic();
    c.edit(in);
    ResolvedAccountConfig out;
    // Both outputs start non-empty, so a success must clear error to "" and each check sees values
    // that resolve wrote rather than leftovers.
    out.identityUri = "stale";
    std::string error = "stale";
    const bool ok = resolveAccountConfig(in, out, error);
    // Success must be exactly the cases with an empty expected error, and the message must match
    // in both directions.
    EXPECT_EQ(ok, std::string(c.error).empty());
    EXPECT_EQ(error, c.error);
    // Failing cases carry a null check, and successful ones may too (as "expiry 1" does); a check
    // runs only on success.
    if (ok && c.check)
        c.check(out);
}

// The parameter name is the case name with every character that is not a letter or digit replaced
// by '_', for example "expiry 0" becomes "expiry_0"; case names must stay unique after this
// change.
INSTANTIATE_TEST_SUITE_P(Table, ResolveAccountConfig, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ResolveCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(SipFieldHelpers, SanitizeAndEscape)
{
    std::string text = "a\rb\nc";
    // CR and LF are removed in place and the call reports success: "a\rb\nc" becomes "abc".
    EXPECT_TRUE(sanitizeSipField(text));
    EXPECT_EQ(text, "abc");
    std::string withNul("a\0\r", 3);
    // A NUL makes it fail and leaves the string untouched, including the CR that would otherwise
    // have been removed.
    EXPECT_FALSE(sanitizeSipField(withNul));
    EXPECT_EQ(withNul, std::string("a\0\r", 3));
    // Every colon is replaced on its own, so "::" becomes "%3A%3A"; an empty input stays empty.
    EXPECT_EQ(escapeColons("a:b::c"), "a%3Ab%3A%3Ac");
    EXPECT_EQ(escapeColons(""), "");
    EXPECT_EQ(escapeQuotedString("a\"b\\c"), "a\\\"b\\\\c");
}
