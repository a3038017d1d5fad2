// The account set-up screen of the real program, driven through its window:
// set-up by hand at a local sipp registrar and by provisioning from an HTTPS
// server of the test's own, the errors the screen shows and the form used
// again after them, the password kept across a restart, and the tab the user
// is on kept when the registration is refreshed.

#include "AppHarness.h"
#include "HttpsTestServer.h"
#include "ProvisionController.h"
#include "SipController.h"
#include "SippPeer.h"
#include "ThemeScreenshots.h"

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using testsupport::AppHarness;
using testsupport::HttpsTestServer;
using testsupport::SippPeer;

namespace {

constexpr int kRegistrationTimeoutMs = 15000;
constexpr int kReplyTimeoutMs = 15000;
// The screen's stack index of the set-up screen and of the Settings tab.
constexpr int kSetupIndex = 5;
constexpr int kSettingsIndex = 4;

// The files under `folder` that hold `text` as it was typed.
QStringList filesHolding(const QString& folder, const QByteArray& text)
{
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            holding << file.fileName();
    }
    return holding;
}

} // namespace

class AccountSetupEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void manualSetupRegistersAndThePasswordSurvivesARestart();
    void refusedRegistrationShowsItsErrorAndTheEditFormTriesAgain();
    void provisioningErrorsLeaveTheFormUsableUntilItRegisters();
    void registrationRefreshLeavesTheSettingsTabShown();

private:
    // Chooses the Manual tab and types the three fields a registration needs.
    bool fillManualForm(const QString& server, const QString& username, const QString& password);
    // Selects the field's text and types `text` over it.
    bool retype(const QString& objectName, const QString& text);
    bool clickInView(const QString& objectName);
    // The window shows the tabs on the Dialpad, the set-up screen gone.
    bool showsTheTabs();

    std::unique_ptr<AppHarness> harness_;
};

void AccountSetupEndToEndTest::initTestCase()
{
    harness_ = std::make_unique<AppHarness>();
    QVERIFY(!testsupport::testCaCertificates().isEmpty());
}

void AccountSetupEndToEndTest::cleanup()
{
    harness_->stop();
}

bool AccountSetupEndToEndTest::clickInView(const QString& objectName)
{
    QQuickItem* target = harness_->item(objectName);
    return harness_->scrollIntoView(target) && harness_->click(target);
}

bool AccountSetupEndToEndTest::fillManualForm(const QString& server, const QString& username,
                                              const QString& password)
{
    return clickInView("manualTab") && harness_->waitFor("manualCard", "visible", true)
        && harness_->scrollIntoView(harness_->item("serverField")) && harness_->typeText("serverField", server)
        && harness_->typeText("usernameField", username) && harness_->typeText("passwordField", password);
}

bool AccountSetupEndToEndTest::retype(const QString& objectName, const QString& text)
{
    QQuickItem* field = harness_->item(objectName);
    if (!harness_->scrollIntoView(field) || !harness_->typeText(field, QString()))
        return false;
    QTest::keyClick(harness_->window(), Qt::Key_A, Qt::ControlModifier);
    return harness_->typeText(field, text);
}

bool AccountSetupEndToEndTest::showsTheTabs()
{
    return harness_->waitFor("navBar", "visible", true) && harness_->waitFor("screenStack", "currentIndex", 0)
        && harness_->waitFor("accountSetupScreen", "visible", false);
}

void AccountSetupEndToEndTest::manualSetupRegistersAndThePasswordSurvivesARestart()
{
    const QString password = QStringLiteral("Kl4ar-text?");
    // One registration per run; a third call in case an un-REGISTER comes late.
    SippPeer registrar("register_digest.xml", { { "user", "alice" }, { "password", password.toStdString() } },
                       SippPeer::Transport::Udp, 3, 90);
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    const QString server = QString::fromStdString(registrar.hostPort());

    QVERIFY(harness_->start());
    QVERIFY(harness_->waitFor("screenStack", "currentIndex", kSetupIndex));
    QVERIFY(fillManualForm(server, "alice", password));
    QVERIFY(clickInView("registerButton"));
    QVERIFY2(harness_->waitFor(harness_->app().sipController(), "registered", true, kRegistrationTimeoutMs),
             registrar.output().c_str());
    QVERIFY(showsTheTabs());
    QCOMPARE(harness_->app().sipController()->registrationStatus(), 200);

    harness_->stop();
    const testsupport::IsolatedUserFolders& folders = AppHarness::userFolders();
    QVERIFY(QFile::exists(folders.settingsFile()));
    QCOMPARE(filesHolding(folders.configHome(), password.toUtf8()), QStringList());
    QCOMPARE(filesHolding(folders.dataHome(), password.toUtf8()), QStringList());

    // The next start registers the saved account at once; the registrar's
    // digest check proves the password came back whole.
    QVERIFY(harness_->restart());
    QVERIFY2(harness_->waitFor(harness_->app().sipController(), "registered", true, kRegistrationTimeoutMs),
             registrar.output().c_str());
    QVERIFY(showsTheTabs());

    // Edit Account shows the saved password, masked.
    QVERIFY(harness_->click("navTab4"));
    QVERIFY(harness_->waitFor("screenStack", "currentIndex", kSettingsIndex));
    QVERIFY(clickInView("editAccountButton"));
    QVERIFY(harness_->waitFor("screenStack", "currentIndex", kSetupIndex));
    QVERIFY(harness_->waitFor("serverField", "text", server));
    QVERIFY(harness_->waitFor("passwordField", "text", password));
    QCOMPARE(harness_->item("passwordField")->property("echoMode").toInt(), 2); // TextInput.Password
    QVERIFY(clickInView("cancelLink"));
    QVERIFY(harness_->waitFor("screenStack", "currentIndex", 0));
}

void AccountSetupEndToEndTest::refusedRegistrationShowsItsErrorAndTheEditFormTriesAgain()
{
    // Each registration attempt is a call of its own; room for late un-REGISTERs.
    SippPeer registrar("register_digest.xml", { { "user", "alice" }, { "password", "right" } },
                       SippPeer::Transport::Udp, 8, 90);
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    const QString refused = QStringLiteral("Registration failed: 403 Forbidden");

    // The first set-up saves the account as soon as the engine takes it, so
    // the tabs come at once and tell of the refusal.
    QVERIFY(harness_->start());
    QVERIFY(fillManualForm(QString::fromStdString(registrar.hostPort()), "alice", "wrong"));
    QVERIFY(clickInView("registerButton"));
    QVERIFY2(harness_->waitFor("unregisteredText", "text", refused, kRegistrationTimeoutMs),
             registrar.output().c_str());
    QVERIFY(showsTheTabs());
    QCOMPARE(harness_->app().sipController()->isRegistered(), false);
    QVERIFY(harness_->click("navTab4"));
    QVERIFY(harness_->waitFor("screenStack", "currentIndex", kSettingsIndex));
    QVERIFY(harness_->waitFor("registrationStatusText", "text", refused));

    // Editing starts without the old error; a refused change keeps the form
    // with its error box.
    QVERIFY(clickInView("editAccountButton"));
    QVERIFY(harness_->waitFor("screenStack", "currentIndex", kSetupIndex));
    QVERIFY(harness_->waitFor("setupErrorBox", "visible", false));
    QVERIFY(harness_->waitFor("passwordField", "text", QStringLiteral("wrong")));
    QVERIFY(retype("passwordField", "still wrong"));
    QVERIFY(harness_->waitFor("actionLabel", "text", QStringLiteral("Save Changes")));
    QVERIFY(clickInView("registerButton"));
    QVERIFY2(harness_->waitFor("setupErrorText", "text", refused, kRegistrationTimeoutMs),
             registrar.output().c_str());
    QVERIFY(harness_->waitFor("setupErrorBox", "visible", true));
    QVERIFY(harness_->waitFor("actionLabel", "text", QStringLiteral("Save Changes")));
    QCOMPARE(harness_->item("navBar")->isVisible(), false);

    QVERIFY(harness_->scrollIntoView(harness_->item("setupErrorBox")));
    QVERIFY(testsupport::saveScreenshotsInBothThemes(*harness_, "account-setup"));

    // The same form, the right password.
    QVERIFY(retype("passwordField", "right"));
    QVERIFY(harness_->waitFor("passwordField", "text", QStringLiteral("right")));
    QVERIFY(clickInView("registerButton"));
    QVERIFY2(harness_->waitFor(harness_->app().sipController(), "registered", true, kRegistrationTimeoutMs),
             registrar.output().c_str());
    QVERIFY(showsTheTabs());
    QCOMPARE(harness_->app().sipController()->savedPassword(), QStringLiteral("right"));
}

void AccountSetupEndToEndTest::provisioningErrorsLeaveTheFormUsableUntilItRegisters()
{
    SippPeer registrar("register_digest.xml", { { "user", "alice" }, { "password", "from server" } },
                       SippPeer::Transport::Udp, 2, 90);
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    HttpsTestServer server;
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    server.respondXml("/provision/", "<provisioning><error>Invalid credentials</error></provisioning>");

    QVERIFY(harness_->start());
    ProvisionController* provisioning = harness_->app().provisionController();
    provisioning->trustCaCertificates(testsupport::testCaCertificates());
    provisioning->setProvisioningUrl(server.url("/provision/"));
    provisioning->setTransferTimeout(std::chrono::milliseconds(2000));

    // The Provision tab is the first one shown.
    QVERIFY(harness_->waitFor("provisionCard", "visible", true));
    QVERIFY(harness_->typeText("provUsernameField", "alice"));
    QVERIFY(harness_->typeText("provPasswordField", "typed"));

    // The server's own error.
    QVERIFY(clickInView("provisionButton"));
    QVERIFY(harness_->waitFor("setupErrorText", "text", QStringLiteral("Invalid credentials"), kReplyTimeoutMs));
    QVERIFY(harness_->item("setupErrorBox")->isVisible());
    QVERIFY(harness_->waitFor("actionLabel", "text", QStringLiteral("Provision & Register")));
    QCOMPARE(server.requests().size(), 1);

    // A server that says nothing: the request gives up.
    HttpsTestServer::Response silent;
    silent.silent = true;
    server.respond("/provision/", silent);
    QVERIFY(clickInView("provisionButton"));
    QVERIFY(harness_->waitFor("setupStatusBox", "visible", true));
    QVERIFY(harness_->waitFor("setupErrorText", "text", QStringLiteral("Network error: Request timed out"),
                              kReplyTimeoutMs));
    QVERIFY(harness_->waitFor("setupStatusBox", "visible", false));
    QVERIFY(harness_->waitFor("actionLabel", "text", QStringLiteral("Provision & Register")));
    QCOMPARE(server.requests().size(), 2);

    // An account at last: it registers with the server's password.
    server.respondXml("/provision/", "<provisioning><account><password>from server</password><SIP_domain>"
                                         + QByteArray::fromStdString(registrar.hostPort())
                                         + "</SIP_domain><SIP_transport_type>UDP</SIP_transport_type>"
                                           "</account></provisioning>");
    QVERIFY(clickInView("provisionButton"));
    QVERIFY2(harness_->waitFor(harness_->app().sipController(), "registered", true, kRegistrationTimeoutMs),
             registrar.output().c_str());
    QVERIFY(showsTheTabs());
    QCOMPARE(server.requests().size(), 3);
    QCOMPARE(server.requests().last().body, QByteArray("username=alice&password=typed"));
}

void AccountSetupEndToEndTest::registrationRefreshLeavesTheSettingsTabShown()
{
    // Two seconds granted: pjsua refreshes about every second.
    SippPeer registrar("register_refresh.xml", { { "expires", "2" } }, SippPeer::Transport::Udp, 1, 90);
    QVERIFY2(registrar.ready(), registrar.output().c_str());

    QVERIFY(harness_->start());
    QVERIFY(fillManualForm(QString::fromStdString(registrar.hostPort()), "alice", "pw"));
    QVERIFY(clickInView("registerButton"));
    QVERIFY2(harness_->waitFor(harness_->app().sipController(), "registered", true, kRegistrationTimeoutMs),
             registrar.output().c_str());
    QVERIFY(showsTheTabs());

    QVERIFY(harness_->click("navTab4"));
    QVERIFY(harness_->waitFor("screenStack", "currentIndex", kSettingsIndex));
    QSignalSpy reports(harness_->app().sipController(), &SipController::registrationChanged);
    QTRY_VERIFY2_WITH_TIMEOUT(reports.count() >= 2, registrar.output().c_str(), kRegistrationTimeoutMs);
    QVERIFY(harness_->app().sipController()->isRegistered());
    QCOMPARE(harness_->item("screenStack")->property("currentIndex").toInt(), kSettingsIndex);
    QCOMPARE(harness_->item("navBar")->property("currentIndex").toInt(), kSettingsIndex);
    QVERIFY(harness_->item("settingsScreen")->isVisible());
    // The un-REGISTER still finds the registrar.
    harness_->stop();
}

QTEST_MAIN(AccountSetupEndToEndTest)

#include "AccountSetupEndToEndTest.moc"
