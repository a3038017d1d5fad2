// The Settings tab of the real program, driven through its window: what its
// pages save comes back after a restart (dark mode, RTCP off, a codec switched
// off, the STUN server) and reaches pjsua; the audio wizard's tests on pjsua's
// null sound device start, stop, and stop when the wizard is left; every page
// opens and returns to the list.

#include "AppHarness.h"
#include "AudioController.h"
#include "PjsuaProbe.h"
#include "SavedAccount.h"
#include "SettingsController.h"
#include "SipController.h"
#include "SippPeer.h"
#include "StunServerStub.h"
#include "ThemeScreenshots.h"

#include <QtTest>

#include <pjsua-lib/pjsua.h>

#include <memory>

using testsupport::AppHarness;
using testsupport::codecPriority;
using testsupport::SippPeer;

namespace {

// The screenStack index that shows the Settings tab; openSettingsTab waits for it after clicking
// navTab4.
constexpr int kSettingsIndex = 4;

} // namespace

// Each test function starts the real program through the harness, drives it by object names, and
// leaves it stopped; one harness serves all three test functions.
class SettingsScreensEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    // Builds the harness once and points ALSA at a configuration with no devices before any test
    // starts the program, so pjsua can only open its null device.
    void initTestCase();
    // Runs after every test function, including one that a failed QVERIFY left early, so the next
    // test never finds the program still running.
    void cleanup();

    // Changes made through the window must hold after restart() and also show up in pjsua's codec
    // priorities and in requests reaching the STUN stub.
    void choicesSurviveARestartAndReachTheEngine();
    void audioWizardTestsStopWhenTheWizardIsLeft();
    void everyPageOpensAndGoesBack();

private:
    // Past the set-up screen if it shows, then onto the Settings tab's list.
    bool openSettingsTab();
    // Precondition: the Settings list is showing; the entry is clicked and the call succeeds only
    // once settingsPageStack reaches pageIndex.
    bool openPage(const QString& entry, int pageIndex);
    bool clickInView(QQuickItem* item);
    bool clickInView(const QString& objectName) { return clickInView(harness_->item(objectName)); }

    // Created once in initTestCase and shared; each test calls start or restart on it, and stop
    // ends the run.
    std::unique_ptr<AppHarness> harness_;
};

void SettingsScreensEndToEndTest::initTestCase()
{
    harness_ = std::make_unique<AppHarness>();
    // No sound device at all: the tests run on pjsua's null device.
    qputenv("ALSA_CONFIG_PATH", TELVANTA_TEST_DATA "/alsa/no-devices.conf");
}

void SettingsScreensEndToEndTest::cleanup()
{
    harness_->stop();
}

// Scrolls before clicking, because an entry that lies below the visible part of the list would not
// be hit by the click; if scrolling fails, no click is made.
bool SettingsScreensEndToEndTest::clickInView(QQuickItem* item)
{
    return harness_->scrollIntoView(item) && harness_->click(item);
}

// The set-up screen shows when no account has been saved; skipping it reveals the navBar. Each
// step short-circuits, so the first failing step returns false. Index 0 of settingsPageStack is
// the list itself.
bool SettingsScreensEndToEndTest::openSettingsTab()
{
    if (harness_->item("accountSetupScreen")->isVisible() && !clickInView("skipLink"))
        return false;
    return harness_->waitFor("navBar", "visible", true) && harness_->click("navTab4")
        && harness_->waitFor("screenStack", "currentIndex", kSettingsIndex)
        && harness_->waitFor("settingsPageStack", "currentIndex", 0);
}

bool SettingsScreensEndToEndTest::openPage(const QString& entry, int pageIndex)
{
    return clickInView(entry) && harness_->waitFor("settingsPageStack", "currentIndex", pageIndex);
}

void SettingsScreensEndToEndTest::choicesSurviveARestartAndReachTheEngine()
{
    // Started before the program so that its address can be typed into the network page;
    // bindingRequests counts what reaches it.
    testsupport::StunServerStub stun;
    QVERIFY(stun.ready());
    const QString stunAddress = QString::fromStdString(stun.address());

    QVERIFY(harness_->start());
    QVERIFY(openSettingsTab());
    // Captured before the switch so that a change of window colour proves the theme was applied.
    const QColor lightBackground = harness_->window()->color();
    // PCMU starts enabled in the engine, so a priority of 0 later can only come from the switch.
    QVERIFY(codecPriority("PCMU/8000") > 0);

    QVERIFY(clickInView("darkModeSwitch"));
    QVERIFY(harness_->waitFor(harness_->app().settingsController(), "darkMode", true));
    QVERIFY(harness_->window()->color() != lightBackground);
    const QColor darkBackground = harness_->window()->color();

    QVERIFY(openPage("settingsEntry_network", 2));
    // Confirms that RTCP starts on, so the click below turns it off rather than on.
    QVERIFY(harness_->waitFor("rtcpSwitch", "checked", true));
    QVERIFY(clickInView("rtcpSwitch"));
    QVERIFY(harness_->waitFor("rtcpSwitch", "checked", false));
    QVERIFY(harness_->scrollIntoView(harness_->item("stunField")));
    QVERIFY(harness_->typeText("stunField", stunAddress));
    // The STUN field is only stored by this button; the wait on stunServer proves that the
    // controller received it.
    QVERIFY(clickInView("saveNetworkButton"));
    QVERIFY(harness_->waitFor(harness_->app().settingsController(), "stunServer", stunAddress));
    QVERIFY(harness_->waitFor("savedIndicator", "visible", true));
    QVERIFY(clickInView("networkBackButton"));
    QVERIFY(harness_->waitFor("settingsPageStack", "currentIndex", 0));

    QVERIFY(openPage("settingsEntry_codecs", 4));
    QVERIFY(harness_->waitFor("codecSwitch_PCMU/8000", "checked", true));
    QVERIFY(clickInView("codecSwitch_PCMU/8000"));
    QVERIFY(harness_->waitFor("codecSwitch_PCMU/8000", "checked", false));
    // Switching the codec off reaches the running engine at once, without a restart.
    QCOMPARE(codecPriority("PCMU/8000"), 0);
    // The STUN server waits for the next start.
    QCOMPARE(stun.bindingRequests(), 0);

    // Reloads everything from the saved settings; the STUN server is now used and sends a binding
    // request within 10 s.
    QVERIFY(harness_->restart());
    QVERIFY(stun.waitForBindingRequests(1, std::chrono::seconds(10)));
    QCOMPARE(codecPriority("PCMU/8000"), 0);
    QCOMPARE(harness_->app().settingsController()->darkMode(), true);
    // Compared with the colour from before the restart, this proves that dark mode is applied at
    // start-up and not only stored as a flag.
    QCOMPARE(harness_->window()->color(), darkBackground);

    QVERIFY(openSettingsTab());
    QVERIFY(harness_->waitFor("darkModeSwitch", "checked", true));
    QVERIFY(openPage("settingsEntry_network", 2));
    QVERIFY(harness_->waitFor("rtcpSwitch", "checked", false));
    QVERIFY(harness_->waitFor("stunField", "text", stunAddress));
    QVERIFY(clickInView("networkBackButton"));
    QVERIFY(openPage("settingsEntry_codecs", 4));
    QVERIFY(harness_->waitFor("codecSwitch_PCMU/8000", "checked", false));
    // Only the codec that was switched off changed; PCMA stayed on.
    QVERIFY(harness_->waitFor("codecSwitch_PCMA/8000", "checked", true));

    // Switched on again: it reaches the running engine too.
    QVERIFY(clickInView("codecSwitch_PCMU/8000"));
    QVERIFY(harness_->waitFor("codecSwitch_PCMU/8000", "checked", true));
    QVERIFY(codecPriority("PCMU/8000") > 0);
}

void SettingsScreensEndToEndTest::audioWizardTestsStopWhenTheWizardIsLeft()
{
    QVERIFY(harness_->start());
    QVERIFY(openSettingsTab());
    // Its micTesting and speakerTesting properties are what the wizard's buttons drive; each step
    // waits on them.
    AudioController* audio = harness_->app().audioController();
    // The bridge adds and removes ports at its next tick: counts are waited for.
    const unsigned idlePorts = pjsua_conf_get_active_ports();

    QVERIFY(clickInView("settingsEntry_audioWizard"));
    QVERIFY(harness_->waitFor("audioWizardPopup", "opened", true));
    QQuickItem* wizard = harness_->item("audioWizardScreen");
    QVERIFY(wizard);
    // On its first open the wizard starts at the microphone step.
    QVERIFY(harness_->waitFor(wizard, "currentStep", 0));
    QVERIFY(testsupport::saveScreenshotsInBothThemes(*harness_, "audio-wizard"));

    // Step 1: the microphone test starts and stops at its button.
    QQuickItem* micButton = AppHarness::item(wizard, "micTestArea");
    QVERIFY(harness_->click(micButton));
    QVERIFY(harness_->waitFor(audio, "micTesting", true));
    // Polled, because the bridge adds the test's port at its next tick; with 2 idle ports the
    // count must reach 3.
    QTRY_COMPARE(pjsua_conf_get_active_ports(), idlePorts + 1);
    QVERIFY(harness_->click(micButton));
    QVERIFY(harness_->waitFor(audio, "micTesting", false));
    QTRY_COMPARE(pjsua_conf_get_active_ports(), idlePorts);

    // Next stops it too.
    QVERIFY(harness_->click(micButton));
    QVERIFY(harness_->waitFor(audio, "micTesting", true));
    // Moving on while the microphone test runs must end that test.
    QVERIFY(harness_->click(AppHarness::item(wizard, "nextNavArea")));
    QVERIFY(harness_->waitFor(wizard, "currentStep", 1));
    QVERIFY(harness_->waitFor(audio, "micTesting", false));

    // Step 2: the speaker test; the close button ends it with the wizard.
    QQuickItem* speakerButton = AppHarness::item(wizard, "spkTestArea");
    QVERIFY(harness_->click(speakerButton));
    QVERIFY(harness_->waitFor(audio, "speakerTesting", true));
    QVERIFY(harness_->click(speakerButton));
    QVERIFY(harness_->waitFor(audio, "speakerTesting", false));
    QVERIFY(harness_->click(speakerButton));
    QVERIFY(harness_->waitFor(audio, "speakerTesting", true));
    // Closing the popup while the speaker test runs must stop it and release its port.
    QVERIFY(harness_->click(AppHarness::item(wizard, "wizardClose")));
    QVERIFY(harness_->waitFor("audioWizardPopup", "visible", false));
    QVERIFY(harness_->waitFor(audio, "speakerTesting", false));
    QTRY_COMPARE(pjsua_conf_get_active_ports(), idlePorts);

    // Opened again on its last step; Escape closes it and the test stops.
    QVERIFY(clickInView("settingsEntry_audioWizard"));
    QVERIFY(harness_->waitFor("audioWizardPopup", "opened", true));
    // The wizard item outlives the popup's close, so it reopens on the step it was left at.
    QCOMPARE(wizard->property("currentStep").toInt(), 1);
    QVERIFY(harness_->click(speakerButton));
    QVERIFY(harness_->waitFor(audio, "speakerTesting", true));
    // The key is sent to the window; the open popup handles it and closes.
    QTest::keyClick(harness_->window(), Qt::Key_Escape);
    QVERIFY(harness_->waitFor("audioWizardPopup", "visible", false));
    QVERIFY(harness_->waitFor(audio, "speakerTesting", false));

    // The microphone, left the same way from the first step.
    QVERIFY(clickInView("settingsEntry_audioWizard"));
    QVERIFY(harness_->waitFor("audioWizardPopup", "opened", true));
    // Goes back to the microphone step, so the Escape below is tested with the microphone running.
    QVERIFY(harness_->click(AppHarness::item(wizard, "backNavArea")));
    QVERIFY(harness_->waitFor(wizard, "currentStep", 0));
    QVERIFY(harness_->click(micButton));
    QVERIFY(harness_->waitFor(audio, "micTesting", true));
    QTest::keyClick(harness_->window(), Qt::Key_Escape);
    QVERIFY(harness_->waitFor("audioWizardPopup", "visible", false));
    QVERIFY(harness_->waitFor(audio, "micTesting", false));
    QTRY_COMPARE(pjsua_conf_get_active_ports(), idlePorts);
}

void SettingsScreensEndToEndTest::everyPageOpensAndGoesBack()
{
    // A registered account, so the list and the security page show one.
    SippPeer registrar("register_status.xml", { { "status", "200" } }, SippPeer::Transport::Udp, 1, 60);
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    bool saved = false;
    // The account is saved inside the callback given to start; its result is kept in saved and
    // checked once start returns.
    QVERIFY(harness_->start([&] {
        saved = testsupport::saveAccount(registrar.hostPort(), QStringLiteral("alice"), QStringLiteral("Alice"));
    }));
    QVERIFY(saved);
    // Allows up to 15 s for registration; on failure the registrar's output explains why.
    QVERIFY2(harness_->waitFor(harness_->app().sipController(), "registered", true, 15000),
             registrar.output().c_str());
    QVERIFY(openSettingsTab());
    QVERIFY(harness_->waitFor("unregisterButton", "visible", true));
    // It appeared while the tab was hidden; it still takes its half of the row.
    QQuickItem* unregister = harness_->item("unregisterButton");
    QQuickItem* edit = harness_->item("editAccountButton");
    // Polled until layout settles: both buttons must be non-zero and equal in width.
    QTRY_VERIFY(unregister->width() > 0 && unregister->width() == edit->width());
    QVERIFY(testsupport::saveScreenshotsInBothThemes(*harness_, "settings"));

    // One row per page: the list entry to click, the settingsPageStack index it opens, the page
    // item, its back button and the screenshot name.
    struct Page {
        const char* entry;
        int index;
        const char* page;
        const char* backButton;
        const char* screenshot;
    };
    const Page pages[] = {
        { "settingsEntry_audio", 1, "audioSettings", "audioSettingsBack", "settings-audio" },
        { "settingsEntry_network", 2, "networkSettings", "networkBackButton", "settings-network" },
        { "settingsEntry_security", 3, "securitySettings", "securityBackButton", "settings-security" },
        { "settingsEntry_codecs", 4, "codecSettings", "codecBackButton", "settings-codecs" },
    };
    // Every page has to return to index 0, so that the next openPage starts from the list again.
    for (const Page& page : pages) {
        QVERIFY2(openPage(page.entry, page.index), page.entry);
        QVERIFY2(harness_->waitFor(page.page, "visible", true), page.page);
        QVERIFY(harness_->waitFor("settingsList", "visible", false));
        QVERIFY(testsupport::saveScreenshotsInBothThemes(*harness_, page.screenshot));
        QVERIFY2(harness_->click(page.backButton), page.backButton);
        QVERIFY(harness_->waitFor("settingsPageStack", "currentIndex", 0));
        QVERIFY(harness_->waitFor("settingsList", "visible", true));
    }
    harness_->stop();
}

// QTEST_MAIN supplies main(), creates the application object and runs the private slots in
// declaration order, calling cleanup after each test function.
QTEST_MAIN(SettingsScreensEndToEndTest)

#include "SettingsScreensEndToEndTest.moc"
