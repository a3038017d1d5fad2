/*
 * Integration tests that drive SipController against SippPeer registrars on the loopback
 * interface, through a real SIP engine set up once per run with shortened SIP timers. Tests cover
 * first set-up, start-up from a saved account, failure reports, refused records and the edit flow.
 * An edit is saved only after it registers, kept for correction on 401 or 407, and dropped on
 * other failures. Other tests cover codec switches and events passed on from the engine listener.
 * Timeline records the controller's state at each notification in order, which lets a test compare
 * the whole sequence QML would see. init() clears the settings store before each test, and
 * openStore() reopens it to check what was saved.
 */
#include "PjsuaProbe.h"
#include "QtTestSupport.h"
#include "SipAccount.h"
#include "SipController.h"
#include "SipEngine.h"
#include "SippPeer.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using testsupport::IsolatedUserFolders;
using testsupport::QtMessageCapture;
using testsupport::SippPeer;

namespace {

// Bound for every wait on a registration result; it exceeds the 6.4 s a silent registrar takes to
// time out with the shortened timers.
constexpr int kRegistrationTimeoutMs = 15000;

std::unique_ptr<QSettings> openStore()
{
    return std::make_unique<AppSettings>();
}

// Builds a submit-form map whose server is the registrar's host and port; the password defaults to
// "secret".
QVariantMap accountAt(const SippPeer& registrar, const QString& username, const QString& password = "secret")
{
    return { { "server", QString::fromStdString(registrar.hostPort()) },
             { "username", username },
             { "password", password } };
}

// A registrar answering every new registration with `status`.
std::unique_ptr<SippPeer> registrarAnswering(int status, int registrations = 3)
{
    return std::make_unique<SippPeer>("register_status.xml",
                                      std::map<std::string, std::string> { { "status", std::to_string(status) } },
                                      SippPeer::Transport::Udp, registrations, 60);
}

// What QML would have seen: the state at every notification, in order.
class Timeline : public QObject {
public:
    // Each lambda reads the controller when the signal fires, so an entry is the state at that
    // moment, e.g. "registration 0 unregistered Registering..."; using this as receiver drops the
    // connections when the Timeline is destroyed.
    explicit Timeline(SipController& controller)
        : controller_(controller)
    {
        connect(&controller, &SipController::registrationChanged, this, [this] {
            // The second arg() call fills %2 with the registered word and %3 with the status text.
            events << QStringLiteral("registration %1 %2 %3")
                          .arg(controller_.registrationStatus())
                          .arg(controller_.isRegistered() ? "registered" : "unregistered", controller_.statusText());
        });
        connect(&controller, &SipController::editingExistingAccountChanged, this, [this] {
            events << QStringLiteral("editing %1").arg(controller_.editingExistingAccount() ? "on" : "off");
        });
    }
    // Index of the first event at or after `from` that starts with `prefix`, or -1.
    int find(const QString& prefix, int from = 0) const
    {
        // Linear scan from `from`; tests use it to find where a given status code first shows up.
        for (int i = from; i < events.size(); ++i)
            if (events.at(i).startsWith(prefix))
                return i;
        return -1;
    }
    QStringList events;

private:
    // Held by reference, so a Timeline must be destroyed before its controller; each test declares
    // it after the controller for that reason.
    SipController& controller_;
};

} // namespace

class SipControllerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void nothingHappensWithoutASavedAccount();
    void firstSetupRegistersAndSaves();
    void savedAccountRegistersAtStart();
    void registrationFailureIsReported_data();
    void registrationFailureIsReported();
    void recordWithoutServerOrUserIsRefused_data();
    void recordWithoutServerOrUserIsRefused();
    void refusedCreationIsAFailure();
    void formFieldsAreTakenAsGiven();
    void provisionedAccountKeepsItsOwnFlags_data();
    void provisionedAccountKeepsItsOwnFlags();
    void pendingEditFollowsTheRegistrationResult_data();
    void pendingEditFollowsTheRegistrationResult();
    void refusedEditFallsBackToTheSavedAccount();
    void reportOfAReplacedAccountIsIgnored();
    void unregisterKeepsTheSavedAccount();
    void codecSwitchesAreStoredAndApplied();
    void eventsArePassedOn();

private:
    // Saves alice at the registrar through first set-up and waits for her 200.
    void registerSaved(SipController& controller, const SippPeer& registrar);

    // Created in initTestCase and deleted in cleanupTestCase, so one set of user folders serves
    // every test.
    IsolatedUserFolders* folders_ = nullptr;
};

void SipControllerTest::initTestCase()
{
    folders_ = new IsolatedUserFolders;
    // Tests call drainQueuedTasks to run whatever the controller posted to the main thread before
    // they count notifications.
    testsupport::installQueuedMainThreadPoster();
    // A silent registrar times out after td (64 * T1): 6.4 s instead of 32.
    testsupport::shortenSipTimers();
    // The engine and its UDP transport are set up once for the whole run and shut down in
    // cleanupTestCase, so every test shares them.
    QVERIFY(orbivoice::SipEngine::instance().initialize("Telvanta/1.1.4"));
    QVERIFY(orbivoice::SipEngine::instance().createTransport(orbivoice::TransportUdp, 0));
}

void SipControllerTest::cleanupTestCase()
{
    orbivoice::SipEngine::instance().shutdown();
    delete folders_;
}

void SipControllerTest::init()
{
    auto store = openStore();
    store->clear();
    store->sync();
}

void SipControllerTest::registerSaved(SipController& controller, const SippPeer& registrar)
{
    // On failure the peer's output is shown, to tell a peer that did not start from a controller
    // fault.
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    controller.submitAccount(accountAt(registrar, "alice"));
    QTRY_VERIFY_WITH_TIMEOUT(controller.isRegistered(), kRegistrationTimeoutMs);
    QCOMPARE(controller.savedUsername(), QStringLiteral("alice"));
}

// With no saved account, loading, editing and cancelling must all be silent no-ops.
void SipControllerTest::nothingHappensWithoutASavedAccount()
{
    SipController controller;
    QSignalSpy registration(&controller, &SipController::registrationChanged);
    QSignalSpy editing(&controller, &SipController::editingExistingAccountChanged);
    QVERIFY(!controller.hasAccount());
    QCOMPARE(controller.registeredIdentity(), QString());
    QCOMPARE(controller.statusText(), QString());

    controller.loadAndRegister();
    controller.editAccount();
    controller.cancelEdit();
    // Draining first ensures any work posted by the calls above has run before the counts are
    // checked.
    QVERIFY(testsupport::drainQueuedTasks());
    QCOMPARE(registration.count(), 0);
    QCOMPARE(editing.count(), 0);
    QVERIFY(!controller.account());
    // savedAccount() still returns a full record of defaults: transport "UDP" and an empty server.
    QCOMPARE(controller.savedAccount().value("transport"), QVariant("UDP"));
    QCOMPARE(controller.savedAccount().value("server"), QVariant(""));
}

void SipControllerTest::firstSetupRegistersAndSaves()
{
    // The scenario demands a digest answer for this user and password, so registering proves the
    // password reached the engine unchanged, space included.
    SippPeer registrar("register_digest.xml", { { "user", "alice" }, { "password", "s3cret pw" } });
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    const QString server = QString::fromStdString(registrar.hostPort());
    SipController controller;
    Timeline timeline(controller);
    QtMessageCapture log;

    // Captured at the moment of the first notification, to prove first set-up saves the account
    // before announcing anything.
    bool savedWhenAnnounced = false;
    connect(&controller, &SipController::registrationChanged, this,
            [&] { savedWhenAnnounced = controller.hasAccount(); });
    // The server and display name are padded with spaces; the checks below show both are trimmed
    // before use and saving.
    controller.submitAccount({ { "server", " " + server + " " }, { "username", "alice" },
                               { "password", "s3cret pw" }, { "displayName", " Alice " } });
    // Submitting emits the "Registering..." state at once, before any answer from the registrar.
    QCOMPARE(timeline.events, QStringList { "registration 0 unregistered Registering..." });
    QVERIFY(savedWhenAnnounced);
    QCOMPARE(controller.savedServer(), server);
    QCOMPARE(controller.savedPassword(), QStringLiteral("s3cret pw"));

    QTRY_VERIFY_WITH_TIMEOUT(controller.isRegistered(), kRegistrationTimeoutMs);
    QCOMPARE(controller.registrationStatus(), 200);
    // A display name, when given, leads the identity in the status text; registeredIdentity puts
    // the transport after it instead.
    QCOMPARE(controller.statusText(), QStringLiteral("UDP | Alice (alice@%1)").arg(server));
    QCOMPARE(controller.registeredIdentity(), QStringLiteral("alice@%1 [UDP]").arg(server));
    // Exactly two notifications: "Registering..." and then the 200.
    QCOMPARE(timeline.events.size(), 2);

    QVERIFY(log.contains("[SipController] Creating account: \"" + server + "\" \"alice\" \"UDP\" srtp: \"disabled\""));
    QVERIFY(log.contains("[SipController] Account created, waiting for registration..."));
    // No logged line may contain any part of the password.
    QVERIFY(!log.lines().join('\n').contains("s3cret"));

    // The registrar checked the digest answer, and saw the account go.
    controller.unregister();
    QCOMPARE(registrar.finish(std::chrono::milliseconds(10000)), 0);
}

void SipControllerTest::savedAccountRegistersAtStart()
{
    SippPeer registrar("register_digest.xml", { { "user", "alice" }, { "password", "from the last run" } });
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    {
        // The account is saved straight through AccountData with a lower-case "udp", as an earlier
        // run might have left it.
        AccountData previousRun = AccountData::fromVariantMap(accountAt(registrar, "alice", "from the last run"));
        previousRun.transport = QStringLiteral("udp");
        auto store = openStore();
        previousRun.save(*store);
    }
    SipController controller;
    QVERIFY(controller.hasAccount());
    controller.loadAndRegister();
    // loadAndRegister sets "Registering..." synchronously; the status text later shows the
    // transport upper-cased and, with no display name, just the identity.
    QCOMPARE(controller.statusText(), QStringLiteral("Registering..."));
    QTRY_VERIFY_WITH_TIMEOUT(controller.isRegistered(), kRegistrationTimeoutMs);
    QCOMPARE(controller.statusText(), QStringLiteral("UDP | alice@%1").arg(QString::fromStdString(registrar.hostPort())));
    controller.unregister();
    // The registrar accepted the password that was kept protected.
    QCOMPARE(registrar.finish(std::chrono::milliseconds(10000)), 0);
}

void SipControllerTest::registrationFailureIsReported_data()
{
    // Each row names a registrar scenario, the password submitted and the code expected: 403 by
    // answer, 403 after a failed digest, 408 when the registrar never answers.
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("code");
    QTest::newRow("forbidden") << "register_status.xml" << "secret" << 403;
    QTest::newRow("wrong password") << "register_digest.xml" << "wrong" << 403;
    QTest::newRow("server does not answer") << "register_silent.xml" << "secret" << 408;
}

void SipControllerTest::registrationFailureIsReported()
{
    QFETCH(QString, scenario);
    QFETCH(QString, password);
    QFETCH(int, code);
    // One parameter map serves all three scenarios; each scenario takes only the values it needs.
    SippPeer registrar(scenario.toStdString(), { { "status", "403" }, { "user", "alice" }, { "password", "secret" } });
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    SipController controller;
    controller.submitAccount(accountAt(registrar, "alice", password));
    QCOMPARE(controller.statusText(), QStringLiteral("Registering..."));

    QTRY_COMPARE_WITH_TIMEOUT(controller.registrationStatus(), code, kRegistrationTimeoutMs);
    QVERIFY(!controller.isRegistered());
    // Failure text starts with "Registration failed: " and the code, followed by the reason.
    QVERIFY2(controller.statusText().startsWith(QStringLiteral("Registration failed: %1 ").arg(code)),
             qPrintable(controller.statusText()));
    QVERIFY(controller.hasAccount()); // first set-up saved it when the engine took it
}

void SipControllerTest::recordWithoutServerOrUserIsRefused_data()
{
    QTest::addColumn<QVariantMap>("values");
    // Blank server, empty user name and an empty map must each be refused before the engine is
    // involved.
    QTest::newRow("server of blanks") << QVariantMap { { "server", "   " }, { "username", "bob" } };
    QTest::newRow("no user name") << QVariantMap { { "server", "127.0.0.1:5999" }, { "username", "" } };
    QTest::newRow("empty map") << QVariantMap();
}

void SipControllerTest::recordWithoutServerOrUserIsRefused()
{
    QFETCH(QVariantMap, values);
    auto registrar = registrarAnswering(200);
    SipController controller;
    registerSaved(controller, *registrar);
    orbivoice::SipAccount* running = controller.account();

    QSignalSpy registration(&controller, &SipController::registrationChanged);
    // A refused record emits one notification with status -1 and a message, but leaves the
    // registered account, its registration and the saved username untouched.
    controller.submitAccount(values);
    QCOMPARE(registration.count(), 1);
    QCOMPARE(controller.registrationStatus(), -1);
    QCOMPARE(controller.statusText(), QStringLiteral("Account requires server and username"));
    QCOMPARE(controller.account(), running);
    QVERIFY(controller.isRegistered());
    QCOMPARE(controller.savedUsername(), QStringLiteral("alice"));
}

void SipControllerTest::refusedCreationIsAFailure()
{
    SipController controller;
    Timeline timeline(controller);
    // An expiry of 0 passes untouched through registerAccount; the engine refuses it.
    controller.registerAccount("127.0.0.1:5999", "carol", "pw", "", "UDP", "", "", 0);
    // The refusal is a single notification with status -1, and since the engine never took the
    // account nothing is saved.
    QCOMPARE(timeline.events, QStringList { "registration -1 unregistered Failed to create SIP account" });
    QVERIFY(!controller.hasAccount()); // nothing saved
}

void SipControllerTest::formFieldsAreTakenAsGiven()
{
    auto registrar = registrarAnswering(200);
    QVERIFY2(registrar->ready(), registrar->output().c_str());
    const QString server = QString::fromStdString(registrar->hostPort());
    SipController controller;
    // The shortest form: no proxy, no authentication user, expiry 300, no SRTP policy.
    controller.registerAccount(server, "erin", "pw", "", "udp");
    QCOMPARE(controller.statusText(), QStringLiteral("Registering..."));

    auto store = openStore();
    // registerAccount stores the transport as given, in lower case; savedTransport() upper-cases
    // it on reading. Missing optional fields are saved empty and the expiry defaults to 300.
    QCOMPARE(store->value("account/transport").toString(), QStringLiteral("udp"));
    QCOMPARE(store->value("account/srtpPolicy").toString(), QString());
    QCOMPARE(store->value("account/registrationExpiry").toInt(), 300);
    QCOMPARE(store->value("account/outboundProxy").toString(), QString());
    QCOMPARE(store->value("account/authUsername").toString(), QString());
    QCOMPARE(controller.savedTransport(), QStringLiteral("UDP"));
    // An empty SRTP policy reaches the engine configuration as 0.
    QCOMPARE(controller.account()->config().srtpPolicy, 0);

    QTRY_VERIFY_WITH_TIMEOUT(controller.isRegistered(), kRegistrationTimeoutMs);
    QCOMPARE(controller.statusText(), QStringLiteral("UDP | erin@%1").arg(server));
}

void SipControllerTest::provisionedAccountKeepsItsOwnFlags_data()
{
    QTest::addColumn<bool>("editing");
    // First set-up saves the provisioned account at once; while editing, it is saved only after it
    // registers.
    QTest::newRow("first set-up: saved at once") << false;
    QTest::newRow("while editing: saved once it registers") << true;
}

void SipControllerTest::provisionedAccountKeepsItsOwnFlags()
{
    QFETCH(bool, editing);
    auto saved = registrarAnswering(200);
    auto provisioning = registrarAnswering(200);
    QVERIFY2(provisioning->ready(), provisioning->output().c_str());
    SipController controller;
    registerSaved(controller, *saved);
    if (editing)
        controller.editAccount();

    // The user name is padded to show it is trimmed, and the reply claims not to be provisioned.
    QVariantMap reply = accountAt(*provisioning, " frank ");
    reply.insert("provisioned", false);
    reply.insert("allowManualEdit", false);
    reply.insert("chatEnabled", false);
    Timeline timeline(controller);
    controller.submitProvisioned(reply);
    // Provisioned submissions emit the same immediate "Registering..." state as the form.
    QCOMPARE(timeline.events, QStringList { "registration 0 unregistered Registering..." });
    QCOMPARE(controller.savedUsername(), editing ? QStringLiteral("alice") : QStringLiteral("frank"));

    QTRY_VERIFY_WITH_TIMEOUT(controller.isRegistered(), kRegistrationTimeoutMs);
    QVERIFY(!controller.editingExistingAccount());
    // The saved record is always marked provisioned, whatever the reply said, while
    // allowManualEdit and chatEnabled keep the reply's values.
    const QVariantMap account = controller.savedAccount();
    QCOMPARE(account.value("username"), QVariant("frank"));
    QCOMPARE(account.value("provisioned"), QVariant(true));
    QCOMPARE(account.value("allowManualEdit"), QVariant(false));
    QCOMPARE(account.value("chatEnabled"), QVariant(false));
}

void SipControllerTest::pendingEditFollowsTheRegistrationResult_data()
{
    QTest::addColumn<int>("code"); // the edited account's registration result
    QTest::addColumn<bool>("kept"); // the pending edit survives
    // 200 saves the edit; 401 and 407 keep it for the user to correct; any other failure,
    // including an engine-side -1, drops it and the saved account registers again.
    QTest::newRow("200 saves the edit") << 200 << false;
    QTest::newRow("401 keeps it") << 401 << true;
    QTest::newRow("407 keeps it") << 407 << true;
    QTest::newRow("403 drops it") << 403 << false;
    QTest::newRow("503 drops it") << 503 << false;
    QTest::newRow("below 0 drops it") << -1 << false;
}

void SipControllerTest::pendingEditFollowsTheRegistrationResult()
{
    QFETCH(int, code);
    QFETCH(bool, kept);
    auto saved = registrarAnswering(200);
    // A negative code comes from no SIP peer: the edit goes to a silent one
    // and the result is handed in as the engine would.
    auto edited = code < 0 ? std::make_unique<SippPeer>("register_silent.xml") : registrarAnswering(code);
    QVERIFY2(edited->ready(), edited->output().c_str());
    const QString editedServer = QString::fromStdString(edited->hostPort());
    SipController controller;
    registerSaved(controller, *saved);

    controller.editAccount();
    QVERIFY(controller.editingExistingAccount());
    Timeline timeline(controller);
    controller.submitAccount(accountAt(*edited, "bob"));
    QCOMPARE(timeline.events, QStringList { "registration 0 unregistered Registering..." });
    QCOMPARE(controller.savedUsername(), QStringLiteral("alice")); // an edit is saved only once it registers
    // The injected report goes through the listener interface exactly as an engine callback would.
    if (code < 0)
        static_cast<orbivoice::SipAccountListener&>(controller).onRegistrationState(code, "Transport failure");

    // Waits for the first event carrying the row's code, e.g. "registration 403 ", since events
    // before it vary by scenario.
    QTRY_COMPARE_WITH_TIMEOUT(timeline.find(QStringLiteral("registration %1 ").arg(code)) >= 0, true,
                              kRegistrationTimeoutMs);
    const int result = timeline.find(QStringLiteral("registration %1 ").arg(code));

    if (code == 200) {
        // On success, "editing off" comes immediately before the 200, and the edited server and
        // user become the saved account.
        QCOMPARE(timeline.events.mid(result - 1),
                 (QStringList { "editing off",
                                QStringLiteral("registration 200 registered UDP | bob@%1").arg(editedServer) }));
        QCOMPARE(controller.savedUsername(), QStringLiteral("bob"));
        QCOMPARE(controller.savedServer(), editedServer);
        return;
    }

    // The reason after the code is the injected text for -1 and the registrar's reason phrase
    // otherwise.
    QVERIFY2(timeline.events.at(result).endsWith(QStringLiteral("Registration failed: %1 %2")
                                                     .arg(code)
                                                     .arg(code < 0 ? "Transport failure" : "Answer")),
             qPrintable(timeline.events.at(result)));
    QVERIFY(controller.editingExistingAccount()); // the user may correct the form or cancel
    QCOMPARE(controller.savedUsername(), QStringLiteral("alice"));

    if (kept) {
        QVERIFY(testsupport::drainQueuedTasks());
        QCOMPARE(timeline.events.size(), result + 1); // nothing re-registered
        // Since the saved account is not registered yet, cancelling turns editing off and then
        // starts its registration in the same call.
        controller.cancelEdit(); // not registered: the saved account comes back at once
        QCOMPARE(timeline.events.mid(result + 1),
                 (QStringList { "editing off", "registration 0 unregistered Registering..." }));
    } else {
        // The saved account is registered again on the next turn.
        QTRY_VERIFY_WITH_TIMEOUT(controller.isRegistered(), kRegistrationTimeoutMs);
        QCOMPARE(timeline.events.at(result + 1), QStringLiteral("registration 0 unregistered Registering..."));
        QVERIFY(controller.editingExistingAccount());
        controller.cancelEdit(); // registered: nothing is re-registered
        QCOMPARE(timeline.events.last(), QStringLiteral("editing off"));
    }
    // Both branches end with the saved alice registered at the original registrar and still saved.
    QTRY_VERIFY_WITH_TIMEOUT(controller.isRegistered(), kRegistrationTimeoutMs);
    QCOMPARE(controller.statusText(), QStringLiteral("UDP | alice@%1").arg(QString::fromStdString(saved->hostPort())));
    QCOMPARE(controller.savedUsername(), QStringLiteral("alice"));
}

void SipControllerTest::refusedEditFallsBackToTheSavedAccount()
{
    auto saved = registrarAnswering(200);
    SipController controller;
    registerSaved(controller, *saved);
    Timeline timeline(controller);

    // An expiry of 0 makes the engine refuse the edited account; the saved expiry stays at its
    // default of 300.
    controller.submitEdit(QString::fromStdString(saved->hostPort()), "alice", "pw", "", "UDP", "", "", 0, "");
    QCOMPARE(timeline.events, QStringList { "registration -1 unregistered Failed to create SIP account" });
    QCOMPARE(controller.savedRegistrationExpiry(), 300);

    // After the refusal the saved account is registered again, which is the second event.
    QTRY_VERIFY_WITH_TIMEOUT(controller.isRegistered(), kRegistrationTimeoutMs);
    QCOMPARE(timeline.events.at(1), QStringLiteral("registration 0 unregistered Registering..."));
}

void SipControllerTest::reportOfAReplacedAccountIsIgnored()
{
    SippPeer silent("register_silent.xml");
    QVERIFY2(silent.ready(), silent.output().c_str());
    SipController controller;
    // Against a silent registrar no real answer arrives, so the only 200s are the injected ones.
    controller.submitAccount(accountAt(silent, "alice"));
    Timeline timeline(controller);

    // A 200 that the engine has delivered but the controller has not yet handled...
    static_cast<orbivoice::SipAccountListener&>(controller).onRegistrationState(200, "OK");
    controller.loadAndRegister(); // ...when the account is replaced
    QVERIFY(testsupport::drainQueuedTasks());
    // The stale 200 is dropped: only the new account's "Registering..." was announced.
    QCOMPARE(timeline.events, QStringList { "registration 0 unregistered Registering..." });

    // The same holds when unregister() removes the account before the report is handled: the state
    // stays unregistered.
    static_cast<orbivoice::SipAccountListener&>(controller).onRegistrationState(200, "OK");
    controller.unregister();
    QVERIFY(testsupport::drainQueuedTasks());
    QVERIFY(!controller.isRegistered());
    QCOMPARE(controller.statusText(), QStringLiteral("Unregistered"));
}

void SipControllerTest::unregisterKeepsTheSavedAccount()
{
    auto registrar = registrarAnswering(200);
    SipController controller;
    QSignalSpy registration(&controller, &SipController::registrationChanged);
    // Even with no account, unregister() emits one notification and sets "Unregistered".
    controller.unregister(); // without an account it still reports
    QCOMPARE(registration.count(), 1);
    QCOMPARE(controller.statusText(), QStringLiteral("Unregistered"));

    registerSaved(controller, *registrar);
    // Unregistering discards the running account and resets the status to 0, but keeps the saved
    // account.
    controller.unregister();
    QVERIFY(!controller.account());
    QVERIFY(!controller.isRegistered());
    QCOMPARE(controller.registrationStatus(), 0);
    QCOMPARE(controller.statusText(), QStringLiteral("Unregistered"));
    QVERIFY(controller.hasAccount());
    // The registrar must see the removal, as an Expires header or an expires parameter of 0.
    QTRY_VERIFY_WITH_TIMEOUT(registrar->messages().find("Expires: 0") != std::string::npos
                                 || registrar->messages().find("expires=0") != std::string::npos,
                             5000);
}

void SipControllerTest::codecSwitchesAreStoredAndApplied()
{
    SipController controller;
    // With nothing stored, the default passed in is returned.
    QVERIFY(controller.getCodecEnabled("PCMU/8000", true));
    QVERIFY(!controller.getCodecEnabled("PCMU/8000", false));

    // Disabling sets the engine's priority for the codec to 0 and enabling sets it to 128, applied
    // at once.
    controller.setCodecEnabled("PCMU/8000", false);
    QCOMPARE(testsupport::codecPriority("PCMU/8000"), 0);
    controller.setCodecEnabled("opus/48000", true);
    QCOMPARE(testsupport::codecPriority("opus/48000"), 128);
    controller.setCodecEnabled("H264/90000", false); // a video identifier is only stored

    // Stored at once, one group level per slash, read back as booleans.
    auto store = openStore();
    // Each identifier is stored under codecs with its slash as a group level, so the three
    // identifiers give three groups.
    store->beginGroup("codecs");
    QCOMPARE(store->childGroups(), (QStringList { "H264", "PCMU", "opus" }));
    store->endGroup();
    // The switch is stored as the text "false" and read back as a boolean by a new controller.
    QCOMPARE(store->value("codecs/PCMU/8000").toString(), QStringLiteral("false"));
    SipController restarted;
    QVERIFY(!restarted.getCodecEnabled("PCMU/8000", true));
    QVERIFY(restarted.getCodecEnabled("opus/48000", false));
    QVERIFY(!restarted.getCodecEnabled("H264/90000", true));

    // Re-enabling restores priority 128 in the running engine.
    controller.setCodecEnabled("PCMU/8000", true);
    QCOMPARE(testsupport::codecPriority("PCMU/8000"), 128);
}

void SipControllerTest::eventsArePassedOn()
{
    SipController controller;
    auto& listener = static_cast<orbivoice::SipAccountListener&>(controller);
    QSignalSpy incoming(&controller, &SipController::incomingCall);
    QtMessageCapture log;

    // The call id and both URIs pass through unchanged in the signal's arguments.
    listener.onIncomingCall(3, "<sip:dave@127.0.0.1>", "<sip:dave@127.0.0.1:5099>");
    QCOMPARE(incoming.count(), 1); // at once, not on a later turn
    QCOMPARE(incoming.at(0).at(0).toInt(), 3);
    QCOMPARE(incoming.at(0).at(1).toString(), QStringLiteral("<sip:dave@127.0.0.1>"));
    QCOMPARE(incoming.at(0).at(2).toString(), QStringLiteral("<sip:dave@127.0.0.1:5099>"));

    listener.onInstantMessage("sip:dave@127.0.0.1", "sip:alice@127.0.0.1", "the body is private");
    // These two are logged on a later turn, not inside the callback, hence the retrying check;
    // only addresses and status codes are logged, never the body.
    listener.onMessageStatus("sip:dave@127.0.0.1", "the body is private", 202);
    QVERIFY(!log.contains("Instant message from:"));
    QTRY_VERIFY(log.contains("[SipController] Message status to: \"sip:dave@127.0.0.1\" code: 202"));
    QVERIFY(log.contains("[SipController] Instant message from: \"sip:dave@127.0.0.1\""));
    QVERIFY(!log.lines().join('\n').contains("the body is private"));
}

QTEST_GUILESS_MAIN(SipControllerTest)
#include "SipControllerTest.moc"
