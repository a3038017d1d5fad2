/*
 * Engine tests for SipAccount against live peers: a scripted registrar, a pjsua peer serving TLS,
 * and pjsua's own stored account configuration. registerAndWait sets an AccountRecorder as
 * listener, creates the account and pumps the fixture's poster until the first registration
 * result. The tests therefore rely on account events reaching the listener only when the pump runs
 * them on its thread. Other tests show that changing the listener drops queued events, that
 * refused configurations leave no pjsua account, that an unsendable REGISTER is reported by the
 * engine itself, and that an account from a stopped stack cannot affect one in a new stack.
 */
#include "EngineTest.h"
#include "PjsuaPeer.h"
#include "Recorders.h"
#include "PjsuaText.h"
#include "SipAccount.h"
#include "SipAccountListener.h"
#include "SippPeer.h"

using namespace orbivoice;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

class Registration : public EngineTest {
protected:
    // Creates an account with the recorder as listener and pumps until its
    // first registration result.
    int registerAndWait(SipAccount& account, const AccountConfig& config, AccountRecorder& recorder)
    {
        // The listener is set before create() so that no registration result is posted without a
        // receiver.
        account.setListener(&recorder);
        EXPECT_TRUE(account.create(config));
        // Running the pump delivers the queued events on the pump's thread; it stops at the first
        // recorded result or after 15 s, and only the returned code is checked afterwards.
        pump.pumpUntil([&] { return !recorder.registrations.empty(); }, 15s);
        return recorder.lastCode();
    }
};

// scenario is the script the peer runs; password is what the account sends, while the registrar is
// told to expect "secret", so "wrong" ends in 403.
struct RegistrarCase {
    const char* name;
    const char* scenario;
    Transport transport;
    const char* password;
    int expectedCode;
    bool peerMustSucceed; // sipp accepted the digest answer and the un-REGISTER
};

std::ostream& operator<<(std::ostream& os, const RegistrarCase& c) { return os << c.name; }

class RegistrarCases : public Registration, public ::testing::WithParamInterface<RegistrarCase> { };

} // namespace

TEST_P(RegistrarCases, ReportsTheFinalRegistrationResult)
{
    const RegistrarCase& c = GetParam();
    // Every script gets the same variables: the user and password for the digest scenario, and the
    // method and 403 status that respond.xml answers with.
    SippPeer registrar(c.scenario,
                       { { "user", "alice" }, { "password", "secret" }, { "method", "REGISTER" }, { "status", "403" } },
                       c.transport == TransportTcp ? SippPeer::Transport::Tcp : SippPeer::Transport::Udp);
    ASSERT_TRUE(registrar.ready()) << registrar.output();
    SipAccount account;
    AccountRecorder recorder;
    EXPECT_EQ(registerAndWait(account, accountConfig(registrar.hostPort(), c.transport, c.password), recorder),
              c.expectedCode);
    // Exactly one result per registration attempt: a final answer must not be reported twice.
    ASSERT_EQ(recorder.registrations.size(), 1u) << "one result per registration";
    for (std::thread::id thread : recorder.threads)
        EXPECT_EQ(thread, pump.thread()) << "events arrive on the thread that runs the poster";
    // The log line joins the numeric code with the reason text that the listener received.
    EXPECT_TRUE(logs.contains("SipAccount: Registration: " + std::to_string(c.expectedCode) + " "
                              + recorder.registrations[0].reason));
    // Only in the accepted cases does the script go on to expect the un-REGISTER, which destroy()
    // sends; finish() returning 0 means the peer ran its whole script.
    if (c.peerMustSucceed) {
        account.destroy();
        EXPECT_EQ(registrar.finish(10s), 0) << registrar.messages();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegistrarCases,
    ::testing::Values(RegistrarCase { "udp_digest_accepted", "register_digest.xml", TransportUdp, "secret", 200, true },
                      RegistrarCase { "tcp_digest_accepted", "register_digest.xml", TransportTcp, "secret", 200, true },
                      RegistrarCase { "udp_wrong_password", "register_digest.xml", TransportUdp, "wrong", 403, false },
                      RegistrarCase { "udp_forbidden", "respond.xml", TransportUdp, "secret", 403, false },
                      RegistrarCase { "tcp_forbidden", "respond.xml", TransportTcp, "secret", 403, false },
                      RegistrarCase { "udp_silent", "register_silent.xml", TransportUdp, "secret", 408, false },
                      RegistrarCase { "tcp_silent", "register_silent.xml", TransportTcp, "secret", 408, false }),
    [](const ::testing::TestParamInfo<RegistrarCase>& info) { return std::string(info.param.name); });

// TLS against pjproject's sample app listening with a certificate of the test
// CA (it accepts any REGISTER). A refused certificate ends the session before
// any request is sent.
struct TlsCase {
    const char* name;
    const char* certName;  // the peer's certificate
    const char* caFile;    // what the engine trusts
    bool accepted;
};

std::ostream& operator<<(std::ostream& os, const TlsCase& c) { return os << c.name; }

class TlsRegistration : public Registration, public ::testing::WithParamInterface<TlsCase> {
protected:
    // The engine trusts only the case's CA file, so the untrusted_ca case gets a server
    // certificate from a CA the engine does not know.
    void SetUp() override { startEngine(std::string(TELVANTA_TEST_DATA) + "/tls/" + GetParam().caFile); }
};

TEST_P(TlsRegistration, ChecksTheServerCertificate)
{
    const TlsCase& c = GetParam();
    PjsuaPeer::Options options;
    options.tls = true;
    options.certName = c.certName;
    PjsuaPeer peer(options);
    ASSERT_TRUE(peer.ready()) << peer.output();

    SipAccount account;
    AccountRecorder recorder;
    // The server is the peer's TLS port and the transport is TLS, so the certificate check happens
    // before any REGISTER.
    const int code
        = registerAndWait(account, accountConfig("127.0.0.1:" + std::to_string(peer.tlsPort()), TransportTls), recorder);
    if (c.accepted) {
        EXPECT_EQ(code, 200);
    } else {
        // A refused certificate surfaces as 503, and the reason text must name certificate
        // verification.
        EXPECT_EQ(code, 503);
        ASSERT_FALSE(recorder.registrations.empty());
        EXPECT_NE(recorder.registrations[0].reason.find("certificate verification"), std::string::npos)
            << recorder.registrations[0].reason;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TlsRegistration,
                         ::testing::Values(TlsCase { "trusted", "server", "ca.pem", true },
                                           TlsCase { "untrusted_ca", "server", "untrusted-ca.pem", false },
                                           TlsCase { "wrong_name", "wrong-name", "ca.pem", false }),
                         [](const ::testing::TestParamInfo<TlsCase>& info) { return std::string(info.param.name); });

TEST_F(Registration, ClearingOrResettingTheListenerDropsQueuedEvents)
{
    // The first pass clears the listener and the second sets the same recorder again; in both, the
    // event already queued must be dropped.
    for (const bool sameListenerAgain : { false, true }) {
        SippPeer registrar("respond.xml", { { "method", "REGISTER" }, { "status", "403" } });
        ASSERT_TRUE(registrar.ready()) << registrar.output();
        SipAccount account;
        AccountRecorder recorder;
        account.setListener(&recorder);
        ASSERT_TRUE(account.create(accountConfig(registrar.hostPort())));
        ASSERT_TRUE(logs.contains("Account created: sip:alice@" + registrar.hostPort() + " @ "
                                  + registrar.hostPort() + " (accId=" + std::to_string(account.pjsuaId()) + ")"));
        // Let the result be queued without running it, then change the listener.
        ASSERT_EQ(registrar.finish(5s), 0);
        // Waits until the result sits in the queue without running it, so the listener change
        // happens between posting and delivery.
        ASSERT_TRUE(pump.waitForQueued(1, 10s)) << "the 403 never reached the queue";
        account.setListener(sameListenerAgain ? &recorder : nullptr);
        // Draining runs the queued task; the recorder gets nothing, while the log at 462 shows the
        // 403 itself was seen.
        ASSERT_TRUE(pump.drain());
        EXPECT_TRUE(recorder.registrations.empty()) << "same listener again: " << sameListenerAgain;
        EXPECT_TRUE(logs.contains("SipAccount: Registration: 403 Answer"));
        // Cleared so the second pass cannot pass on the first pass's log line.
        logs.clear();
    }
}

TEST_F(Registration, RefusedCreationsLeaveNoAccount)
{
    SipAccount invalid;
    AccountConfig config = accountConfig("127.0.0.1:5999");
    config.username.clear();
    EXPECT_FALSE(invalid.create(config));
    EXPECT_TRUE(logs.contains("SipAccount: Invalid Account: Account requires username, server, and SIP URI"));
    // An id of -1 means no pjsua account exists, so calls and messages are refused rather than
    // sent.
    EXPECT_EQ(invalid.pjsuaId(), -1);
    EXPECT_EQ(invalid.makeCall("sip:bob@127.0.0.1:5999"), -1);
    EXPECT_EQ(invalid.makeVideoCall("sip:bob@127.0.0.1:5999"), -1);
    EXPECT_FALSE(invalid.sendMessage("sip:bob@127.0.0.1:5999", "hi"));

    // A transport or SRTP policy outside the enums is refused, not guessed.
    struct Unknown {
        Transport transport;
        SrtpPolicy srtp;
        const char* logged;
    };
    // Transport values 5 and -1 and SRTP policy 3 lie outside the enums; each must be refused,
    // with the raw value in the log.
    for (const Unknown& u : { Unknown { static_cast<Transport>(5), SrtpDisabled, "unknown transport 5" },
                              Unknown { static_cast<Transport>(-1), SrtpDisabled, "unknown transport -1" },
                              Unknown { TransportUdp, static_cast<SrtpPolicy>(3), "unknown SRTP policy 3" } }) {
        SipAccount unknown;
        AccountConfig odd = accountConfig("127.0.0.1:5999");
        odd.transport = u.transport;
        odd.srtpPolicy = u.srtp;
        EXPECT_FALSE(unknown.create(odd)) << u.logged;
        EXPECT_TRUE(logs.contains(std::string("SipAccount: Invalid Account: ") + u.logged));
        EXPECT_EQ(unknown.pjsuaId(), -1);
        // After a refusal, config() still holds its default empty server.
        EXPECT_EQ(unknown.config().server, "") << "a refused configuration is not kept";
    }
    // None of the refused attempts left a pjsua account behind.
    EXPECT_EQ(pjsua_acc_get_count(), 0u);

    // With the engine shut down, create() refuses at once and logs why.
    SipEngine::instance().shutdown();
    SipAccount early;
    EXPECT_FALSE(early.create(accountConfig("127.0.0.1:5999")));
    EXPECT_TRUE(logs.contains("SipAccount: Cannot create account: engine not initialized"));
}

// pjsua takes a registrar URI whose transport it cannot use (it parses), and
// fails only when it builds the REGISTER. It then sends nothing and never
// calls its registration handler: the engine reports the failure itself.
TEST_F(Registration, RegistrationThatPjsuaCannotSendFailsAtOnce)
{
    SipAccount account;
    AccountRecorder recorder;
    // The bogus transport parameter parses as a URI, so account creation succeeds and the failure
    // comes only when the REGISTER is built.
    EXPECT_EQ(registerAndWait(account, accountConfig("127.0.0.1:5999;transport=bogus"), recorder),
              SipAccountListener::kRegistrationNotSent);
    ASSERT_EQ(recorder.registrations.size(), 1u);
    // The reported reason is the text for PJSIP_EUNSUPTRANSPORT, and it arrives on the pump thread
    // like any real result.
    EXPECT_EQ(recorder.registrations[0].reason, errorText(PJSIP_EUNSUPTRANSPORT));
    for (std::thread::id thread : recorder.threads)
        EXPECT_EQ(thread, pump.thread());
    EXPECT_TRUE(logs.contains("SipAccount: pjsua_acc_set_registration() failed: "
                              + describeStatus(PJSIP_EUNSUPTRANSPORT)));
    EXPECT_GE(account.pjsuaId(), 0) << "the account stays, as after any failed registration";

    // Cleared before the task ran: dropped like every other account event.
    SipAccount cleared;
    AccountRecorder unheard;
    cleared.setListener(&unheard);
    ASSERT_TRUE(cleared.create(accountConfig("127.0.0.1:5998;transport=bogus")));
    // The listener is cleared right after create() and before the pump runs the posted failure, so
    // that task must find no listener.
    cleared.setListener(nullptr);
    ASSERT_TRUE(pump.drain());
    EXPECT_TRUE(unheard.registrations.empty());
}

TEST_F(Registration, ConfigurationReachesPjsua)
{
    SipAccount account;
    AccountConfig config = accountConfig("127.0.0.1:5999");
    config.outboundProxy = "127.0.0.1:5998";
    config.displayName = "Alice \"A\"";
    config.pnProvider = "fcm";
    config.pnPrid = "abc:defghijkl";
    ASSERT_TRUE(account.create(config));
    // config() returns the resolved copy, whose SIP URI was derived from user and server.
    EXPECT_EQ(account.config().sipUri, "sip:alice@127.0.0.1:5999") << "the cleaned copy is kept";

    // Pool for the strings that pjsua_acc_get_config copies out; it is released at the end of the
    // test.
    pj_pool_t* pool = pjsua_pool_create("test", 1024, 1024);
    pjsua_acc_config cfg;
    ASSERT_EQ(pjsua_acc_get_config(account.pjsuaId(), pool, &cfg), PJ_SUCCESS);
    auto text = [](const pj_str_t& s) { return toString(s); };
    // The quotes in the display name arrive in pjsua escaped with backslashes inside the quoted
    // name.
    EXPECT_EQ(text(cfg.id), "\"Alice \\\"A\\\"\" <sip:alice@127.0.0.1:5999>");
    EXPECT_EQ(text(cfg.reg_uri), "sip:127.0.0.1:5999");
    // A bare host:port proxy gains the sip: scheme and ;lr.
    EXPECT_EQ(text(cfg.proxy[0]), "sip:127.0.0.1:5998;lr");
    EXPECT_EQ(text(cfg.cred_info[0].realm), "*");
    // Only the device id's colon is escaped: "abc:defghijkl" becomes "abc%3Adefghijkl".
    EXPECT_EQ(text(cfg.contact_uri_params), ";pn-provider=fcm;pn-prid=abc%3Adefghijkl");
    EXPECT_EQ(cfg.ka_interval, 25u);
    EXPECT_EQ(cfg.allow_contact_rewrite, PJ_FALSE);
    // The log shows only the device id's last eight characters, here "...efghijkl" from
    // "abc:defghijkl".
    EXPECT_TRUE(logs.contains("SipAccount: Push notification params: provider=fcm prid=...efghijkl"));

    // Each transport binds the account to the engine's transport of that
    // type; each policy gives its SRTP use.
    struct Case {
        Transport transport;
        pjsip_transport_type_e type;
        SrtpPolicy srtp;
        pjmedia_srtp_use use;
    };
    // Each row pairs a transport with the pjsip transport type it must bind to, and an SRTP policy
    // with the pjmedia SRTP use it must set.
    for (const Case& c : { Case { TransportUdp, PJSIP_TRANSPORT_UDP, SrtpDisabled, PJMEDIA_SRTP_DISABLED },
                           Case { TransportTcp, PJSIP_TRANSPORT_TCP, SrtpOptional, PJMEDIA_SRTP_OPTIONAL },
                           Case { TransportTls, PJSIP_TRANSPORT_TLS, SrtpMandatory, PJMEDIA_SRTP_MANDATORY } }) {
        SipAccount typed;
        AccountConfig typedConfig = accountConfig("127.0.0.1:5999", c.transport);
        typedConfig.srtpPolicy = c.srtp;
        ASSERT_TRUE(typed.create(typedConfig));
        pjsua_acc_config typedCfg;
        ASSERT_EQ(pjsua_acc_get_config(typed.pjsuaId(), pool, &typedCfg), PJ_SUCCESS);
        pjsua_transport_info transport;
        // The transport is looked up through the transport_id that the account configuration is
        // bound to.
        ASSERT_EQ(pjsua_transport_get_info(typedCfg.transport_id, &transport), PJ_SUCCESS);
        EXPECT_EQ(transport.type, c.type) << "transport " << c.transport;
        EXPECT_EQ(typedCfg.use_srtp, c.use) << "SRTP policy " << c.srtp;
    }
    pj_pool_release(pool);
}

TEST_F(Registration, AccountsFromAnEarlierStackNeverTouchTheNewOne)
{
    SipAccount old;
    ASSERT_TRUE(old.create(accountConfig("127.0.0.1:5999")));
    // Kept to show that the next stack hands out the same id again.
    const int oldId = old.pjsuaId();

    SipEngine::instance().shutdown();
    startEngine(trustedCa());
    // After shutdown, the old object reports no pjsua account and refuses calls and messages.
    EXPECT_EQ(old.pjsuaId(), -1) << "its pjsua account died with the old stack";
    EXPECT_EQ(old.makeCall("sip:bob@127.0.0.1:5999"), -1);
    EXPECT_FALSE(old.sendMessage("sip:bob@127.0.0.1:5999", "hi"));

    SipAccount current;
    ASSERT_TRUE(current.create(accountConfig("127.0.0.1:5998")));
    // The same id now belongs to the new account, so the old object could reach it by id alone.
    ASSERT_EQ(current.pjsuaId(), oldId) << "pjsua hands out the same id again";
    old.destroy();
    // Destroying the old object must leave the new stack's account with the shared id valid.
    EXPECT_TRUE(pjsua_acc_is_valid(current.pjsuaId())) << "the old object must not delete the new account";
}
