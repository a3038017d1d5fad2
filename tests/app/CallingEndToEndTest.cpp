// Calls through the real window: the dial screen's keys and call buttons, the
// call overlay's controls and the recent-calls list, clicked as a user does,
// against real peers on 127.0.0.1 (sipp as the account's PBX, pjproject's
// sample app, the colour-bar video peer).

#include "AppHarness.h"
#include "CallController.h"
#include "CallingTestSupport.h"
#include "ColourBars.h"
#include "PjsuaPeer.h"
#include "SippPeer.h"
#include "ThemeScreenshots.h"
#include "VideoPeer.h"

#include <pjsua-lib/pjsua.h>

#include <QQuickWindow>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

using calling::kCallTimeoutMs;
using calling::shownItem;
using calling::shownText;
using calling::waitUntil;
using testsupport::AppHarness;
using testsupport::PjsuaPeer;
using testsupport::SippPeer;

// One AppHarness serves every test. cleanup stops the program after each test, and each test then
// starts it again through calling::startRegistered.
class CallingEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    // Makes the harness once, for all the tests.
    void initTestCase();
    // Runs after every test, also after a failed QVERIFY has returned early, so the next test
    // never finds the program running.
    void cleanup();

    void dialledByKeysThenCalledBackFromRecents();
    void busyAnswerShowsTheCallEndedNotice();
    void incomingCallAnsweredMutedHeldAndEndedByThePeer();
    void videoCallShowsTheColourBars();

private:
    // Clicks the dial screen's keys one by one.
    bool dialKeys(const QString& number);
    bool overlayShown(bool shown);
    // The controller's state as a string, such as "incoming" or "confirmed".
    QString callState() const { return harness_->app().callController()->callState(); }

    std::unique_ptr<AppHarness> harness_;
};

void CallingEndToEndTest::initTestCase()
{
    harness_ = std::make_unique<AppHarness>();
}

void CallingEndToEndTest::cleanup()
{
    harness_->stop();
}

// Each character picks the key named "key" plus that character: "1001" clicks key1, key0, key0 and
// key1. It returns false at the first failed click. The final wait catches a click that reached no
// key, because the field would then lack a digit.
bool CallingEndToEndTest::dialKeys(const QString& number)
{
    // The field's text is read first so the check holds for whatever was already shown there.
    const QString before = harness_->item("numberInput")->property("text").toString();
    for (const QChar digit : number) {
        if (!harness_->click(QStringLiteral("key") + digit))
            return false;
    }
    return harness_->waitFor("numberInput", "text", before + number);
}

bool CallingEndToEndTest::overlayShown(bool shown)
{
    // The same wait serves both directions, each bounded by kCallTimeoutMs.
    return harness_->waitFor("activeCallScreen", "visible", shown, kCallTimeoutMs);
}

void CallingEndToEndTest::dialledByKeysThenCalledBackFromRecents()
{
    // The sipp PBX that the account registers with, and that answers the call.
    const auto pbx = calling::startPbx("pbx_answer.xml");
    QVERIFY2(pbx->ready(), pbx->output().c_str());
    // The guard is declared after the PBX, so it is destroyed first. The program stops, and sends
    // its un-REGISTER, while the PBX still runs, even when a QVERIFY has returned early.
    const auto stopApp = qScopeGuard([this] { harness_->stop(); });
    // The account is saved before the start, so the program registers at once and shows the
    // Dialpad.
    QVERIFY(calling::startRegistered(*harness_, *pbx));

    QVERIFY(dialKeys("1001"));
    QVERIFY(testsupport::saveScreenshotsInBothThemes(*harness_, "dial"));
    QVERIFY(harness_->click("dialButton"));
    QVERIFY(overlayShown(true));
    // "confirmed" means the PBX answered. On a timeout, the message shows the PBX's SIP traffic.
    QVERIFY2(harness_->waitFor(harness_->app().callController(), "callState", "confirmed", kCallTimeoutMs),
             pbx->messages().c_str());
    // The request line must carry the dialled digits at the PBX's own host and port.
    const std::string target = "sip:1001@" + pbx->hostPort();
    QVERIFY2(pbx->messages().find("INVITE " + target) != std::string::npos, pbx->messages().c_str());
    QCOMPARE(shownText(*harness_, "callStatus"), QStringLiteral("Connected"));
    QCOMPARE(shownText(*harness_, "remoteName"), QStringLiteral("1001"));
    QVERIFY(shownItem(*harness_, "hangupButton"));
    QVERIFY(!shownItem(*harness_, "incomingButtons"));
    // The duration counts from the answer.
    QVERIFY(waitUntil([&] { return harness_->app().callController()->callDuration() >= 1; }));
    // Read after the wait, so it is at least 1. A value of 7 expects the label "0:07", zero-padded
    // to two digits.
    const int seconds = harness_->app().callController()->callDuration();
    QCOMPARE(shownText(*harness_, "callDuration"), QStringLiteral("0:%1").arg(seconds, 2, 10, QLatin1Char('0')));
    QVERIFY(testsupport::saveScreenshotsInBothThemes(*harness_, "call-connected", testsupport::ScreenRest::BestEffort));

    QVERIFY(harness_->click("hangupButton"));
    QVERIFY(overlayShown(false));
    // Polls the PBX's log until the BYE for this hang-up has reached the wire.
    QVERIFY2(calling::waitForOutput([&] { return pbx->messages(); }, "BYE " ), pbx->messages().c_str());
    // An end by this side is no failure: no notice.
    QVERIFY(!harness_->object("callEndedToast")->property("opened").toBool());
    // The number stays for a redial.
    QCOMPARE(harness_->item("numberInput")->property("text").toString(), QStringLiteral("1001"));

    // The call is in Recents, and a click on its row calls the same address.
    QVERIFY(harness_->click("navTab2"));
    // Index 2 is the screen that navTab2 chooses, the Recents list.
    QVERIFY(harness_->waitFor("screenStack", "currentIndex", 2));
    // The row names the full SIP address called, not just the digits typed.
    QVERIFY(waitUntil([&] { return shownText(*harness_, "recentsRowName") == QString::fromStdString(target); }));
    QCOMPARE(shownText(*harness_, "recentsRowKind"), QStringLiteral("Outgoing"));
    QVERIFY(!shownItem(*harness_, "recentsEmptyState"));

    // The first call is the only one listed so far, so row 0 is that call.
    QVERIFY(harness_->click("recentsRow_0"));
    QVERIFY(overlayShown(true));
    QVERIFY(harness_->waitFor(harness_->app().callController(), "callState", "confirmed", kCallTimeoutMs));
    QCOMPARE(harness_->app().callController()->remoteUri(), QString::fromStdString(target));
    QVERIFY(harness_->click("hangupButton"));
    QVERIFY(overlayShown(false));
    // A second row appears once the call from Recents has ended.
    QVERIFY(waitUntil([&] { return shownItem(*harness_, "recentsRow_1") != nullptr; }));
    QVERIFY(testsupport::saveScreenshotsInBothThemes(*harness_, "recents"));

    // Two INVITEs to the same number reached the PBX, each ended by a BYE.
    const std::string wire = pbx->messages();
    size_t invites = 0;
    // Each search starts one character past the last match, so every INVITE is counted once. One
    // comes from the keys and one from the Recents row.
    for (size_t at = wire.find("INVITE " + target); at != std::string::npos; at = wire.find("INVITE " + target, at + 1))
        ++invites;
    QCOMPARE(invites, size_t(2));
}

void CallingEndToEndTest::busyAnswerShowsTheCallEndedNotice()
{
    // This PBX scenario refuses the call with the status and reason given as keys.
    const auto pbx = calling::startPbx("pbx_refuse.xml", { { "status", "486" }, { "reason", "Busy Here" } });
    QVERIFY2(pbx->ready(), pbx->output().c_str());
    const auto stopApp = qScopeGuard([this] { harness_->stop(); });
    QVERIFY(calling::startRegistered(*harness_, *pbx));

    QVERIFY(dialKeys("202"));
    QVERIFY(harness_->click("dialButton"));
    // No overlay is waited for: the refusal alone must open the notice.
    QVERIFY2(harness_->waitFor("callEndedToast", "opened", true, kCallTimeoutMs), pbx->messages().c_str());
    // The notice shows "Busy" for the 486 response.
    QCOMPARE(harness_->object("callEndedToastLabel")->property("text").toString(), QStringLiteral("Busy"));
    QCOMPARE(harness_->app().callController()->lastSipCode(), 486);
    // After the refusal, the call overlay is not left on screen.
    QVERIFY(!harness_->item("activeCallScreen")->isVisible());
    // The notice goes by itself.
    QVERIFY(harness_->waitFor("callEndedToast", "opened", false, 10000));
}

void CallingEndToEndTest::incomingCallAnsweredMutedHeldAndEndedByThePeer()
{
    const auto pbx = calling::startPbx("pbx_answer.xml");
    QVERIFY2(pbx->ready(), pbx->output().c_str());
    // pjproject's sample app, which calls the program directly.
    PjsuaPeer caller;
    QVERIFY2(caller.ready(), caller.output().c_str());
    const auto stopApp = qScopeGuard([this] { harness_->stop(); });
    QVERIFY(calling::startRegistered(*harness_, *pbx));
    // Each poll re-reads the caller's growing output.
    auto callerLog = [&] { return caller.output(); };

    // The call goes straight to the program's own UDP address, not through the PBX.
    caller.call(calling::ownUri());
    QVERIFY2(overlayShown(true), caller.output().c_str());
    QCOMPARE(callState(), QStringLiteral("incoming"));
    QCOMPARE(shownText(*harness_, "callStatus"), QStringLiteral("Incoming Call"));
    QCOMPARE(shownText(*harness_, "remoteName"), QStringLiteral("peer"));
    QVERIFY(shownItem(*harness_, "answerButton"));
    QVERIFY(shownItem(*harness_, "declineButton"));
    QVERIFY(!shownItem(*harness_, "hangupButton"));
    QVERIFY(testsupport::saveScreenshotsInBothThemes(*harness_, "call-incoming", testsupport::ScreenRest::BestEffort));

    QVERIFY(harness_->click("answerButton"));
    QVERIFY(harness_->waitFor(harness_->app().callController(), "callState", "confirmed", kCallTimeoutMs));
    QVERIFY2(calling::waitForOutput(callerLog, "state changed to CONFIRMED"), caller.output().c_str());
    QVERIFY(shownItem(*harness_, "hangupButton"));
    // This id is passed to pjsua itself, which reports the call's media state apart from the
    // controller's properties.
    const int callId = harness_->app().callController()->activeCallId();
    // Confirms that the microphone reaches the call before the mute, so a later false result comes
    // from the mute.
    QVERIFY(waitUntil([&] { return calling::microphoneReachesCall(callId); }));

    // Mute: the microphone no longer reaches the call; the button says so.
    QVERIFY(harness_->click("muteButton"));
    QVERIFY(harness_->waitFor(harness_->app().callController(), "isMuted", true));
    QVERIFY(waitUntil([&] { return !calling::microphoneReachesCall(callId); }));
    QVERIFY(waitUntil([&] {
        QQuickItem* mute = harness_->item("muteButton");
        return mute && mute->findChild<QObject*>("caption")->property("text") == QLatin1String("Unmute");
    }));

    // Hold and resume: the peer sees both.
    const int activeBefore = caller.count("status is Active");
    QVERIFY(harness_->click("holdButton"));
    // The peer's log shows the hold as seen from its side.
    QVERIFY2(calling::waitForOutput(callerLog, "status is Remote hold"), caller.output().c_str());
    QVERIFY(harness_->waitFor("callStatus", "text", "On Hold"));
    // A resume before the hold's own exchange has ended would be refused.
    QVERIFY(waitUntil([&] { return calling::callMediaStatus(callId) == PJSUA_CALL_MEDIA_LOCAL_HOLD; }));
    QVERIFY(harness_->click("holdButton"));
    // A new Active line in the caller's log shows that the resume reached it.
    QVERIFY2(waitUntil([&] { return caller.count("status is Active") > activeBefore; }), caller.output().c_str());
    QVERIFY(harness_->waitFor("callStatus", "text", "Connected"));

    // The unmute must connect the microphone to the call again.
    QVERIFY(harness_->click("muteButton"));
    QVERIFY(harness_->waitFor(harness_->app().callController(), "isMuted", false));
    QVERIFY(waitUntil([&] { return calling::microphoneReachesCall(callId); }));

    // The peer hangs up after a connected second: the overlay goes, without a
    // notice, and Recents lists an incoming call (not a missed one).
    QVERIFY(waitUntil([&] { return harness_->app().callController()->callDuration() >= 1; }));
    // Ends the call from the peer's side.
    caller.hangupAll();
    QVERIFY2(overlayShown(false), caller.output().c_str());
    // An end by the peer, after a connected call, also opens no notice.
    QVERIFY(!harness_->object("callEndedToast")->property("opened").toBool());
    QVERIFY(harness_->click("navTab2"));
    // Polled, since the Recents row may appear after the tab is shown.
    QVERIFY(waitUntil([&] { return shownText(*harness_, "recentsRowKind") == QLatin1String("Incoming"); }));
}

void CallingEndToEndTest::videoCallShowsTheColourBars()
{
    const auto pbx = calling::startPbx("pbx_answer.xml");
    QVERIFY2(pbx->ready(), pbx->output().c_str());
    // The colour-bar video peer, sending pictures of 640x480.
    testsupport::VideoPeer peer("640x480");
    QVERIFY2(peer.ready(), peer.output().c_str());
    const auto stopApp = qScopeGuard([this] { harness_->stop(); });
    QVERIFY(calling::startRegistered(*harness_, *pbx));
    QQuickWindow* window = harness_->window();
    // Both values are taken before the call so the end of the test can compare them.
    const int maximumWidthBefore = window->maximumWidth();
    const QSize sizeBefore = window->size();

    // The peer's full URI is typed into the field, since it cannot be dialled with the number
    // keys.
    QVERIFY(harness_->typeText("numberInput", QString::fromStdString(peer.uri())));
    QVERIFY(harness_->click("videoDialButton"));
    QVERIFY2(harness_->waitFor(harness_->app().callController(), "callState", "confirmed", kCallTimeoutMs),
             peer.output().c_str());
    QVERIFY(harness_->app().callController()->hasVideo());
    QVERIFY(shownItem(*harness_, "videoArea"));
    // The avatar gives way to the video.
    QVERIFY(!shownItem(*harness_, "avatar"));
    QCOMPARE(shownText(*harness_, "callStatus"), QStringLiteral("Video Connected"));

    // The bars as the window paints them, sampled along the picture's upper
    // half (the "Waiting for video..." label sits in its middle).
    QString failures = QStringLiteral("no picture");
    // The check runs again on each poll until a frame is shown and its bars pass. `failures` keeps
    // the last problem for the message, and it stays "no picture" if no frame ever arrived.
    const bool bars = waitUntil([&] {
        const QRect picture = calling::videoPicture(*harness_);
        if (picture.isEmpty())
            return false;
        const QImage image = harness_->grab();
        // A picture 480 pixels high gives a band of its top 240 rows.
        const QRect upperHalf(picture.left(), picture.top(), picture.width(), picture.height() / 2);
        failures = colourbars::checkBars(image, upperHalf, 40);
        return failures.isEmpty();
    });
    // Joins the last bar-check problems with the peer's output.
    QVERIFY2(bars, qPrintable(failures + "\n" + QString::fromStdString(peer.output())));
    QVERIFY(testsupport::saveScreenshotsInBothThemes(*harness_, "video-call", testsupport::ScreenRest::BestEffort));

    QVERIFY(harness_->click("hangupButton"));
    QVERIFY(overlayShown(false));
    // The window's limits and size are those from before the call.
    QVERIFY2(waitUntil([&] { return window->size() == sizeBefore; }),
             qPrintable(QStringLiteral("%1 x %2").arg(window->width()).arg(window->height())));
    // The maximum width is compared once the size has come back.
    QCOMPARE(window->maximumWidth(), maximumWidthBefore);
}

QTEST_MAIN(CallingEndToEndTest)

#include "CallingEndToEndTest.moc"
