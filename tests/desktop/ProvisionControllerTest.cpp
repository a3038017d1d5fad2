/*
 * Exercises ProvisionController end to end against a local HTTPS test server. Each test scripts
 * the server's answer on "/provision/", builds a controller that trusts the test CA through
 * controllerFor, calls provision, and waits with finished until busy drops. Outcome records the
 * busy, error, success and registration notifications in order, so a test can check both the
 * sequence the set-up screen sees and what SipController kept. The SIP engine starts once in
 * initTestCase and stops in cleanupTestCase, and init clears stored settings before every test and
 * data row, so an account saved by one case never shows up in the next.
 */
#include "HttpsTestServer.h"
#include "ProvisionController.h"
#include "QtTestSupport.h"
#include "SipController.h"
#include "SipEngine.h"
#include "SippPeer.h"

#include <QSignalSpy>
#include <QtTest>

#include <pjsua-lib/pjsua.h>

#include <memory>

using testsupport::HttpsTestServer;
using testsupport::IsolatedUserFolders;
using testsupport::QtMessageCapture;
using testsupport::SippPeer;

namespace {

// Bounds every wait for a reply or a received request. It is well above the 2000 ms transfer
// timeout that silentServerTimesOut sets, so the controller's own timeout fires first.
constexpr int kReplyTimeoutMs = 15000;
constexpr int kRegistrationTimeoutMs = 15000;

// Where provisioned accounts of the reply table point: nothing listens there,
// so their registrations fail quietly in the background.
const QByteArray kNowhere = "127.0.0.1:9";

// Wraps elements in the envelope with a single account element: accountReply("<name>A</name>")
// gives the XML declaration, then <provisioning><account><name>A</name></account></provisioning>.
QByteArray accountReply(const QByteArray& elements)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><provisioning><account>" + elements
        + "</account></provisioning>";
}

// What the set-up screen sees of one provisioning request, in order.
class Outcome : public QObject {
public:
    // Each busyChanged is logged from the state after the change, as "busy" or "idle". Each
    // errorChanged logs "error " followed by the current text, so clearing the error shows up as
    // "error " alone. The connections use this object as context, so they end when it is
    // destroyed.
    Outcome(ProvisionController& provisioning, SipController& sip)
    {
        connect(&provisioning, &ProvisionController::busyChanged, this,
                [this, &provisioning] { events << (provisioning.isBusy() ? "busy" : "idle"); });
        connect(&provisioning, &ProvisionController::errorChanged, this,
                [this, &provisioning] { events << "error " + provisioning.error(); });
        connect(&provisioning, &ProvisionController::provisioningSucceeded, this, [this] { events << "succeeded"; });
        connect(&sip, &SipController::registrationChanged, this,
                [this, &sip] { events << QStringLiteral("registration %1").arg(sip.registrationStatus()); });
    }
    QStringList events;
};

// Waits for the request under way to end.
bool finished(const ProvisionController& provisioning)
{
    // Returns at once when nothing runs, because no busyChanged would follow and the wait below
    // would only run into its timeout.
    if (!provisioning.isBusy())
        return true;
    QSignalSpy busy(&provisioning, &ProvisionController::busyChanged);
    // The spy returns on the first busyChanged of either kind, so busy is read again: a change
    // that left the controller busy does not count as finished.
    return busy.wait(kReplyTimeoutMs) && !provisioning.isBusy();
}

// Messages with a variable tail (Qt's or the XML reader's text) are given by
// their fixed beginning, which ends in ": ".
void verifyError(const QString& actual, const QString& expected)
{
    // With expected "Network error: ", the actual text "Network error: Request timed out" passes.
    // "Network error: " alone fails, because some tail must follow the fixed part.
    if (expected.endsWith(QLatin1String(": ")))
        QVERIFY2(actual.startsWith(expected) && actual.size() > expected.size(), qPrintable(actual));
    else
        QCOMPARE(actual, expected);
}

} // namespace

class ProvisionControllerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void replyDecidesTheOutcome_data();
    void replyDecidesTheOutcome();
    void requestCarriesTheFormEncodedCredentials();
    void urlMustBeHttps_data();
    void urlMustBeHttps();
    void certificateMustBeTrusted_data();
    void certificateMustBeTrusted();
    void redirectsStayWithinTheOrigin_data();
    void redirectsStayWithinTheOrigin();
    void silentServerTimesOut();
    void destroyedWhileARequestRuns();
    void provisionedAccountRegisters();

private:
    // A controller that trusts the test CA and posts to `server`'s "/provision/".
    std::unique_ptr<ProvisionController> controllerFor(SipController& sip, const HttpsTestServer& server);

    // Created in initTestCase before the engine starts and deleted in cleanupTestCase after it
    // stops, so the isolated folders span the whole run.
    IsolatedUserFolders* folders_ = nullptr;
};

void ProvisionControllerTest::initTestCase()
{
    folders_ = new IsolatedUserFolders;
    testsupport::installQueuedMainThreadPoster();
    QVERIFY(orbivoice::SipEngine::instance().initialize("Telvanta/1.1.4"));
    // Both UDP and TCP transports are needed, because replies ask for tcp or UDP accounts. Port 0
    // lets the system pick free ports.
    QVERIFY(orbivoice::SipEngine::instance().createTransport(orbivoice::TransportUdp, 0));
    QVERIFY(orbivoice::SipEngine::instance().createTransport(orbivoice::TransportTcp, 0));
    // Without the test CA, every controllerFor-based case would end in a network error instead of
    // reaching the case it tests.
    QVERIFY(!testsupport::testCaCertificates().isEmpty());
}

void ProvisionControllerTest::cleanupTestCase()
{
    orbivoice::SipEngine::instance().shutdown();
    delete folders_;
}

void ProvisionControllerTest::init()
{
    // Runs before each test function and each data row, so hasAccount and savedAccount only
    // reflect the current case.
    AppSettings store;
    store.clear();
    store.sync();
}

std::unique_ptr<ProvisionController> ProvisionControllerTest::controllerFor(SipController& sip,
                                                                            const HttpsTestServer& server)
{
    // The controller keeps a pointer to sip. Every test therefore declares sip before the
    // controller, so the controller is destroyed first.
    auto controller = std::make_unique<ProvisionController>(&sip);
    controller->trustCaCertificates(testsupport::testCaCertificates());
    controller->setProvisioningUrl(server.url("/provision/"));
    return controller;
}

void ProvisionControllerTest::replyDecidesTheOutcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("typedUser");
    QTest::addColumn<QString>("error");
    // Only the keys listed in a row are compared against the saved map, so each row checks just
    // the fields it is about.
    QTest::addColumn<QVariantMap>("account"); // what SipController saved

    const QString server = QString::fromLatin1(kNowhere);
    // This row checks the mapping: tcp becomes "TCP", SDES becomes "mandatory", and 900 is kept as
    // the expiry. The server comes from SIP_domain and the user name is the typed one.
    QTest::newRow("complete account")
        << 200
        << accountReply("<password>from-server</password><name>Alice Example</name><SIP_domain>" + kNowhere
                        + "</SIP_domain><SIP_transport_type>tcp</SIP_transport_type><SIP_srtp_mode>SDES</SIP_srtp_mode>"
                          "<allow_manual_edit>true</allow_manual_edit><reregistration_time>900</reregistration_time>"
                          "<chat_enabled>false</chat_enabled>")
        << "alice" << QString()
        << QVariantMap { { "server", server }, { "username", "alice" }, { "password", "from-server" },
                         { "displayName", "Alice Example" }, { "transport", "TCP" }, { "srtpPolicy", "mandatory" },
                         { "registrationExpiry", 900 }, { "provisioned", true }, { "allowManualEdit", true },
                         { "chatEnabled", false } };
    // "soon" is no number, so the expiry falls back to 600. "1" and "TRUE" both read as true. With
    // no name element, the caller id becomes the display name. With no password element, the typed
    // "typed pw" is saved.
    QTest::newRow("lenient values and the caller id as name")
        << 200
        << accountReply("<SIP_callerId>Front desk</SIP_callerId><SIP_domain>" + kNowhere
                        + "</SIP_domain><SIP_srtp_mode>Optional</SIP_srtp_mode>"
                          "<reregistration_time>soon</reregistration_time><chat_enabled>1</chat_enabled>"
                          "<allow_manual_edit>TRUE</allow_manual_edit>")
        << "alice" << QString()
        << QVariantMap { { "displayName", "Front desk" }, { "srtpPolicy", "optional" }, { "registrationExpiry", 600 },
                         { "chatEnabled", true }, { "allowManualEdit", true }, { "password", "typed pw" } };
    // An absent allow_manual_edit element is saved as false.
    QTest::newRow("empty password element keeps the typed one")
        << 200 << accountReply("<password></password><SIP_domain>" + kNowhere + "</SIP_domain>") << "alice"
        << QString() << QVariantMap { { "password", "typed pw" }, { "allowManualEdit", false } };
    // An errorCode element inside the account does not turn the reply into a failure.
    QTest::newRow("errorCode element inside the account")
        << 200 << accountReply("<errorCode>0</errorCode><SIP_domain>" + kNowhere + "</SIP_domain>") << "alice"
        << QString() << QVariantMap { { "server", server }, { "provisioned", true } };
    QTest::newRow("missing domain")
        << 200 << accountReply("<name>Alice</name>") << "alice" << "Provisioning response missing SIP domain"
        << QVariantMap();
    // A SIP_domain outside the account element is not read, so this reply counts as lacking a
    // domain.
    QTest::newRow("domain beside the account")
        << 200
        << QByteArray("<provisioning><SIP_domain>" + kNowhere + "</SIP_domain><account><name>A</name></account>"
                      "</provisioning>")
        << "alice" << "Provisioning response missing SIP domain" << QVariantMap();
    QTest::newRow("error element with text")
        << 200 << QByteArray("<provisioning><error>Invalid credentials</error></provisioning>") << "alice"
        << "Invalid credentials" << QVariantMap();
    QTest::newRow("error element without text")
        << 200 << QByteArray("<provisioning><error/></provisioning>") << "alice" << "Provisioning failed"
        << QVariantMap();
    QTest::newRow("badly formed XML")
        << 200 << QByteArray("<provisioning><account><SIP_domain>x</account>") << "alice" << "XML parse error: "
        << QVariantMap();
    QTest::newRow("empty body") << 200 << QByteArray() << "alice" << "XML parse error: " << QVariantMap();
    // A 500 status is reported as a network error, even though the body carries an error element.
    QTest::newRow("server failure")
        << 500 << QByteArray("<provisioning><error>down</error></provisioning>") << "alice" << "Network error: "
        << QVariantMap();
    // The reply itself is acceptable here; it is SipController that refuses the account because
    // the typed user is empty.
    QTest::newRow("account refused without a user name")
        << 200 << accountReply("<SIP_domain>" + kNowhere + "</SIP_domain>") << ""
        << "Account requires server and username" << QVariantMap();
}

void ProvisionControllerTest::replyDecidesTheOutcome()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, typedUser);
    QFETCH(QString, error);
    QFETCH(QVariantMap, account);

    HttpsTestServer server;
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    HttpsTestServer::Response response;
    response.status = status;
    response.body = reply;
    server.respond("/provision/", response);

    SipController sip;
    auto provisioning = controllerFor(sip, server);
    Outcome outcome(*provisioning, sip);

    // The first two events arrive before provision returns: the old error is cleared, then busy is
    // raised.
    provisioning->provision(typedUser, "typed pw");
    // This is checked before any event loop runs, so nothing of the reply can have been handled
    // yet.
    QCOMPARE(outcome.events, (QStringList { "error ", "busy" }));
    QVERIFY(finished(*provisioning));
    QCOMPARE(server.requests().size(), 1);

    if (error.isEmpty()) {
        QCOMPARE(provisioning->error(), QString());
        // On success, idle comes before the registration change and "succeeded".
        QCOMPARE(outcome.events,
                 (QStringList { "error ", "busy", "idle", "registration 0", "succeeded" }));
        const QVariantMap saved = sip.savedAccount();
        for (auto it = account.constBegin(); it != account.constEnd(); ++it)
            QVERIFY2(saved.value(it.key()) == it.value(),
                     qPrintable(it.key() + ": " + saved.value(it.key()).toString()));
    } else {
        verifyError(provisioning->error(), error);
        // On failure the same three events open the list, and the last event carries the final
        // error text.
        QCOMPARE(outcome.events.mid(0, 3), (QStringList { "error ", "busy", "idle" }));
        QVERIFY(!outcome.events.contains("succeeded"));
        QCOMPARE(outcome.events.last(), "error " + provisioning->error());
        // Only a refused account reached SipController, which kept nothing.
        QVERIFY(!sip.hasAccount());
        QVERIFY(!sip.account());
    }
}

void ProvisionControllerTest::requestCarriesTheFormEncodedCredentials()
{
    HttpsTestServer server;
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    server.respondXml("/provision/", "<provisioning><error>no such user</error></provisioning>");
    SipController sip;
    auto provisioning = controllerFor(sip, server);
    QtMessageCapture log;

    // These credentials hold reserved characters (+, @, %, &, =, a space) and one non-ASCII
    // letter.
    provisioning->provision("a+b@c", QString::fromUtf8("p%w&=x y\u00fc"));
    QVERIFY(finished(*provisioning));

    QCOMPARE(server.requests().size(), 1);
    const HttpsTestServer::Request request = server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/provision/"));
    QCOMPARE(request.headers.value("user-agent"), QByteArray("Telvanta/1.0"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    // Every reserved character is percent-encoded. The space becomes %20, not +, and the letter
    // becomes its two UTF-8 bytes, %C3%BC.
    QCOMPARE(request.body, QByteArray("username=a%2Bb%40c&password=p%25w%26%3Dx%20y%C3%BC"));

    // The log names only the host.
    QVERIFY(log.contains("[I] [Provision] Fetching config from \"127.0.0.1\""));
    QVERIFY(log.contains("[W] [Provision] Server error: \"no such user\""));
    // Neither the password nor the URL path may appear anywhere in the log.
    QVERIFY(!log.lines().join('\n').contains("p%w"));
    QVERIFY(!log.lines().join('\n').contains("provision/"));
}

void ProvisionControllerTest::urlMustBeHttps_data()
{
    QTest::addColumn<QString>("url"); // "%1" stands for the server's port
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("busyChanges");

    // With no URL, busy never changes. With a URL that is not HTTPS, busy goes on and then off,
    // giving 2 changes.
    QTest::newRow("none") << QString() << "No provisioning URL configured" << 0;
    QTest::newRow("http") << "http://127.0.0.1:%1/provision/"
                          << "Provisioning URL must use HTTPS" << 2;
    QTest::newRow("no scheme") << "127.0.0.1:%1/provision/"
                               << "Provisioning URL must use HTTPS" << 2;
}

void ProvisionControllerTest::urlMustBeHttps()
{
    QFETCH(QString, url);
    QFETCH(QString, error);
    QFETCH(int, busyChanges);

    HttpsTestServer server;
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    server.respondXml("/provision/", accountReply("<SIP_domain>" + kNowhere + "</SIP_domain>"));
    SipController sip;
    ProvisionController provisioning(&sip);
    provisioning.trustCaCertificates(testsupport::testCaCertificates());
    if (!url.isEmpty())
        provisioning.setProvisioningUrl(url.arg(server.port()));
    QSignalSpy busy(&provisioning, &ProvisionController::busyChanged);
    QSignalSpy errors(&provisioning, &ProvisionController::errorChanged);

    provisioning.provision("alice", "pw");
    QCOMPARE(provisioning.error(), error);
    QVERIFY(!provisioning.isBusy());
    QCOMPARE(busy.count(), busyChanges);
    QVERIFY(errors.count() >= 1);
    // Queued work is run before the server is checked, so no request may be sent later either.
    QVERIFY(testsupport::drainQueuedTasks());
    QVERIFY(server.requests().isEmpty());
}

void ProvisionControllerTest::certificateMustBeTrusted_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("trustTestCa");

    // One row uses an untrusted issuer; the other trusts the CA but presents a certificate whose
    // name does not match the host.
    QTest::newRow("issuer not trusted") << "server" << false;
    QTest::newRow("name does not match") << "wrong-name" << true;
}

void ProvisionControllerTest::certificateMustBeTrusted()
{
    QFETCH(QString, certificate);
    QFETCH(bool, trustTestCa);

    // The server presents the certificate named by the row.
    HttpsTestServer server(certificate);
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    server.respondXml("/provision/", accountReply("<SIP_domain>" + kNowhere + "</SIP_domain>"));
    SipController sip;
    ProvisionController provisioning(&sip);
    if (trustTestCa)
        provisioning.trustCaCertificates(testsupport::testCaCertificates());
    provisioning.setProvisioningUrl(server.url("/provision/"));
    QSignalSpy succeeded(&provisioning, &ProvisionController::provisioningSucceeded);

    provisioning.provision("alice", "pw");
    QVERIFY(finished(provisioning));
    verifyError(provisioning.error(), "Network error: ");
    QVERIFY(server.requests().isEmpty()); // the password never left
    QCOMPARE(succeeded.count(), 0);
    QVERIFY(!sip.hasAccount());
}

void ProvisionControllerTest::redirectsStayWithinTheOrigin_data()
{
    QTest::addColumn<QString>("target"); // ports: {self} this server's, {other} the other server's
    QTest::addColumn<bool>("followed");

    // Only the same-origin HTTPS target is followed; a downgrade to plain HTTP or a different port
    // is refused.
    QTest::newRow("same origin") << "https://127.0.0.1:{self}/moved/" << true;
    QTest::newRow("to plain HTTP") << "http://127.0.0.1:{self}/moved/" << false;
    QTest::newRow("to another origin") << "https://127.0.0.1:{other}/moved/" << false;
}

void ProvisionControllerTest::redirectsStayWithinTheOrigin()
{
    QFETCH(QString, target);
    QFETCH(bool, followed);

    HttpsTestServer server;
    HttpsTestServer other;
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    QVERIFY2(other.listen(), qPrintable(other.errorString()));
    const QByteArray account = accountReply("<SIP_domain>" + kNowhere + "</SIP_domain>");
    server.respondXml("/moved/", account);
    other.respondXml("/moved/", account);
    HttpsTestServer::Response redirect;
    redirect.status = 307; // keeps the method and the body
    // Builds the Location header by putting the two servers' real ports in place of the
    // placeholders.
    redirect.headers.append(qMakePair(QByteArray("Location"), QString(target)
                                                   .replace("{self}", QString::number(server.port()))
                                                   .replace("{other}", QString::number(other.port()))
                                                   .toLatin1()));
    server.respond("/provision/", redirect);

    SipController sip;
    auto provisioning = controllerFor(sip, server);
    QSignalSpy succeeded(provisioning.get(), &ProvisionController::provisioningSucceeded);
    provisioning->provision("alice", "secret pw");
    QVERIFY(finished(*provisioning));

    // No row may contact the other server.
    QVERIFY(other.requests().isEmpty());
    if (followed) {
        QCOMPARE(provisioning->error(), QString());
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().at(1).path, QByteArray("/moved/"));
        // The followed request carries the credentials unchanged to the new path.
        QCOMPARE(server.requests().at(1).body, QByteArray("username=alice&password=secret%20pw"));
    } else {
        verifyError(provisioning->error(), "Network error: ");
        QCOMPARE(succeeded.count(), 0);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!sip.hasAccount());
    }
}

void ProvisionControllerTest::silentServerTimesOut()
{
    HttpsTestServer server;
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    HttpsTestServer::Response silent;
    silent.silent = true;
    server.respond("/provision/", silent);
    SipController sip;
    auto provisioning = controllerFor(sip, server);
    // 2000 ms is far below kReplyTimeoutMs, so finished sees the controller give up by itself.
    provisioning->setTransferTimeout(std::chrono::milliseconds(2000));
    QSignalSpy errors(provisioning.get(), &ProvisionController::errorChanged);

    provisioning->provision("alice", "pw");
    // Busy is raised as soon as provision returns.
    QVERIFY(provisioning->isBusy());
    QSignalSpy received(&server, &HttpsTestServer::requestReceived);
    QVERIFY(received.wait(kReplyTimeoutMs));
    // A request while one runs is ignored outright.
    provisioning->provision("bob", "pw");
    // The one errorChanged is the clearing done by the first call, so the second call emitted
    // nothing.
    QCOMPARE(errors.count(), 1);

    QVERIFY(finished(*provisioning));
    QCOMPARE(provisioning->error(), QStringLiteral("Network error: Request timed out"));
    QCOMPARE(server.requests().size(), 1);

    // The set-up screen can try again.
    server.respondXml("/provision/", accountReply("<SIP_domain>" + kNowhere + "</SIP_domain>"));
    // A newly scripted reply replaces the silent one for this second attempt.
    QSignalSpy succeeded(provisioning.get(), &ProvisionController::provisioningSucceeded);
    provisioning->provision("alice", "pw");
    QVERIFY(finished(*provisioning));
    QCOMPARE(succeeded.count(), 1);
    QCOMPARE(provisioning->error(), QString());
}

void ProvisionControllerTest::destroyedWhileARequestRuns()
{
    HttpsTestServer server;
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    HttpsTestServer::Response silent;
    silent.silent = true;
    server.respond("/provision/", silent);
    SipController sip;
    auto provisioning = controllerFor(sip, server);
    QSignalSpy received(&server, &HttpsTestServer::requestReceived);

    provisioning->provision("alice", "pw");
    QVERIFY(received.wait(kReplyTimeoutMs));
    // Destroys the controller while the server still holds its request unanswered.
    provisioning.reset();
    // Work the controller left queued then runs after its destruction, and no account may result.
    QVERIFY(testsupport::drainQueuedTasks());
    QVERIFY(!sip.hasAccount());
}

void ProvisionControllerTest::provisionedAccountRegisters()
{
    // The registrar expects digest credentials with the password the server hands out.
    SippPeer registrar("register_digest.xml", { { "user", "alice" }, { "password", "from server" } });
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    HttpsTestServer server;
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    server.respondXml("/provision/",
                      accountReply("<password>from server</password><SIP_domain>"
                                   + QByteArray::fromStdString(registrar.hostPort())
                                   + "</SIP_domain><SIP_transport_type>UDP</SIP_transport_type>"
                                     "<name>Alice</name>"));
    SipController sip;
    auto provisioning = controllerFor(sip, server);
    QSignalSpy succeeded(provisioning.get(), &ProvisionController::provisioningSucceeded);

    // The typed password differs from the registrar's, so registration can only succeed if the
    // provisioned password replaces it.
    provisioning->provision("alice", "typed, not used");
    QVERIFY(finished(*provisioning));
    QCOMPARE(provisioning->error(), QString());
    QCOMPARE(succeeded.count(), 1);

    // Registration completes asynchronously, so the state is polled until the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(sip.isRegistered(), kRegistrationTimeoutMs);
    QCOMPARE(sip.registrationStatus(), 200);
    const QString host = QString::fromStdString(registrar.hostPort());
    // The status text combines the transport, the display name, and user@host of the provisioned
    // account.
    QCOMPARE(sip.statusText(), QStringLiteral("UDP | Alice (alice@%1)").arg(host));
    QCOMPARE(sip.savedAccount().value("provisioned"), QVariant(true));
    QCOMPARE(sip.savedPassword(), QStringLiteral("from server"));
}

// Runs without a GUI application object, because this test uses no widgets or QML.
QTEST_GUILESS_MAIN(ProvisionControllerTest)
#include "ProvisionControllerTest.moc"
