// Chat through the real window: a conversation opened with the New Message
// dialog, a message typed and sent to pjproject's sample app on 127.0.0.1,
// its mark turning from sending to sent at the peer's answer, and the peer's
// reply raising the unread badges while the conversation is closed.

#include "AppHarness.h"
#include "CallingTestSupport.h"
#include "MessageController.h"
#include "PjsuaPeer.h"
#include "SippPeer.h"
#include "ThemeScreenshots.h"

#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <memory>

using calling::shownItem;
using calling::shownText;
using calling::waitUntil;
using testsupport::AppHarness;
using testsupport::PjsuaPeer;

class MessagingEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void chatRoundTripWithAPeer();

private:
    std::unique_ptr<AppHarness> harness_;
};

void MessagingEndToEndTest::initTestCase()
{
    harness_ = std::make_unique<AppHarness>();
}

void MessagingEndToEndTest::cleanup()
{
    harness_->stop();
}

void MessagingEndToEndTest::chatRoundTripWithAPeer()
{
    const auto pbx = calling::startPbx("pbx_answer.xml");
    QVERIFY2(pbx->ready(), pbx->output().c_str());
    PjsuaPeer peer;
    QVERIFY2(peer.ready(), peer.output().c_str());
    const auto stopApp = qScopeGuard([this] { harness_->stop(); });
    QVERIFY(calling::startRegistered(*harness_, *pbx));
    auto peerLog = [&] { return peer.output(); };

    // A new conversation with the peer, at its own port.
    QVERIFY(harness_->click("navTab3"));
    QVERIFY(harness_->waitFor("screenStack", "currentIndex", 3));
    QVERIFY(shownItem(*harness_, "noConversations"));
    QVERIFY(harness_->click("newChatButton"));
    QVERIFY(harness_->waitFor("newChatDialog", "opened", true));
    QVERIFY(harness_->typeText("newChatUri", QString::fromStdString(peer.uri())));
    QVERIFY(harness_->click("newChatOkButton"));
    QVERIFY(harness_->waitFor("chatStack", "currentIndex", 1));
    QCOMPARE(shownText(*harness_, "chatTitle"), QStringLiteral("sip:peer@127.0.0.1"));

    // Sent: the bullet while it goes, the check mark once the peer has it.
    QVERIFY(harness_->typeText("chatInput", "Hello from Telvanta"));
    QVERIFY(harness_->click("chatSendButton"));
    QVERIFY(harness_->waitFor("chatInput", "text", ""));
    QCOMPARE(shownText(*harness_, "messageBody"), QStringLiteral("Hello from Telvanta"));
    QVERIFY2(waitUntil([&] { return shownText(*harness_, "statusMark") == QStringLiteral("\u2713"); }),
             qPrintable(shownText(*harness_, "statusMark") + "\n" + QString::fromStdString(peer.output())));
    QVERIFY(calling::waitForOutput(peerLog, "Hello from Telvanta"));

    // Back to the list: the peer's answer raises the tab's and the row's badge.
    QVERIFY(harness_->click("chatBackButton"));
    QVERIFY(harness_->waitFor("chatStack", "currentIndex", 0));
    QCOMPARE(shownText(*harness_, "lastMessage"), QStringLiteral("Hello from Telvanta"));
    QVERIFY(!shownItem(*harness_, "unreadBadge"));
    peer.sendMessage(calling::ownUri(), "Hi, got it");
    QVERIFY2(harness_->waitFor(harness_->app().messageController(), "unreadCount", 1, calling::kCallTimeoutMs),
             peer.output().c_str());
    QVERIFY(waitUntil([&] {
        QQuickItem* tab = harness_->item("navTab3");
        QQuickItem* badge = tab ? tab->findChild<QQuickItem*>("badge") : nullptr;
        QObject* label = tab ? tab->findChild<QObject*>("badgeLabel") : nullptr;
        return badge && badge->isVisible() && label && label->property("text") == QLatin1String("1");
    }));
    QVERIFY(waitUntil([&] { return shownText(*harness_, "unreadBadgeText") == QLatin1String("1"); }));
    QCOMPARE(shownText(*harness_, "lastMessage"), QStringLiteral("Hi, got it"));
    QVERIFY(testsupport::saveScreenshotsInBothThemes(*harness_, "chat-list"));

    // Opening the conversation reads it: both messages, no badge left.
    QVERIFY(harness_->click("conversationRow"));
    QVERIFY(harness_->waitFor("chatStack", "currentIndex", 1));
    QVERIFY(harness_->waitFor(harness_->app().messageController(), "unreadCount", 0));
    const QStringList conversation { QStringLiteral("Hello from Telvanta"), QStringLiteral("Hi, got it") };
    QVERIFY(waitUntil([&] {
        QStringList bodies = calling::shownTexts(*harness_, "messageBody");
        std::sort(bodies.begin(), bodies.end());
        return bodies == conversation;
    }));
    QVERIFY(testsupport::saveScreenshotsInBothThemes(*harness_, "chat-conversation"));
}

QTEST_MAIN(MessagingEndToEndTest)

#include "MessagingEndToEndTest.moc"
