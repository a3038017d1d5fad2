/*
 * Tests MessageController, the chat model, in two ways: as pure string helpers (conversationKey,
 * requestTarget) and wired to a real SipController and SipEngine that exchange UDP traffic with
 * sipp and pjsua peer processes on localhost. initTestCase sets up the engine singleton once for
 * the whole run, and cleanupTestCase shuts it down. Each test builds its own SipController and
 * MessageController, and the tests that need traffic link them both ways with setSipController and
 * setMessageController. A Signals recorder logs emissions in order, so tests check both the order
 * and the state read back through conversations(), currentMessages() and unreadCount().
 */
#include "MessageController.h"
#include "PjsuaPeer.h"
#include "PjsuaProbe.h"
#include "QtTestSupport.h"
#include "SipAccountListener.h"
#include "SipController.h"
#include "SipEngine.h"
#include "SippPeer.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using testsupport::engineUdpPort;
using testsupport::IsolatedUserFolders;
using testsupport::PjsuaPeer;
using testsupport::QtMessageCapture;
using testsupport::SippPeer;

namespace {

// Upper bound for every QTRY wait and for peer.finish, which cover round trips to the peer
// processes.
constexpr int kTimeoutMs = 15000;

// A server where nobody listens: the account exists (and may send) without a registrar.
QString deadServer()
{
    // Each call asks for a free port anew, so two calls need not give the same server string; the
    // account can still send because no registrar answer is needed.
    return QStringLiteral("127.0.0.1:%1").arg(testsupport::freeLocalPort());
}

// The signals of the controller, in order.
class Signals : public QObject {
public:
    // Recording starts at construction and uses this object as the connection context, so a
    // Signals made after setup sees only what follows, and its connections end with it.
    explicit Signals(MessageController& chats)
    {
        connect(&chats, &MessageController::conversationsChanged, this, [this] { names << "conversations"; });
        connect(&chats, &MessageController::currentMessagesChanged, this, [this] { names << "currentMessages"; });
        connect(&chats, &MessageController::currentConversationChanged, this,
                [this] { names << "currentConversation"; });
        connect(&chats, &MessageController::unreadCountChanged, this, [this] { names << "unreadCount"; });
        // Sender and body go into one entry, so a comparison checks both arguments and their place
        // among the other signals.
        connect(&chats, &MessageController::newMessageReceived, this,
                [this](const QString& from, const QString& body) { names << "newMessage " + from + " " + body; });
    }
    QStringList names;
};

// Linear search by the "uri" field; when nothing matches it returns an empty map, so value() gives
// 0 or an empty string instead of failing.
QVariantMap conversationOf(const MessageController& chats, const QString& key)
{
    for (const QVariant& entry : chats.conversations())
        if (entry.toMap().value("uri").toString() == key)
            return entry.toMap();
    return {};
}

// Statuses of the open conversation's messages in list order; empty when no conversation is open.
QStringList statuses(const MessageController& chats)
{
    QStringList result;
    for (const QVariant& message : chats.currentMessages())
        result << message.toMap().value("status").toString();
    return result;
}

} // namespace

class MessageControllerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void conversationKey_data();
    void conversationKey();
    void requestTarget_data();
    void requestTarget();
    void keysFollowTheCurrentAccount();
    void blankInputIsIgnored_data();
    void blankInputIsIgnored();
    void finalAnswerSetsTheStatus_data();
    void finalAnswerSetsTheStatus();
    void sendingFailsAtOnce_data();
    void sendingFailsAtOnce();
    void statusGoesToTheNewestPendingMatch();
    void incomingMessageForAConversationNotOpen();
    void sendingToTheKeyReachesThePeer_data();
    void sendingToTheKeyReachesThePeer();
    void unreadCounting_data();
    void unreadCounting();
    void messageIdsCountBothDirections();
    void messagesAfterTheChatControllerIsGone();

private:
    // Created in initTestCase and deleted in cleanupTestCase, so the folders stay isolated for
    // every test in between.
    IsolatedUserFolders* folders_ = nullptr;
};

// Runs once; the engine is process-wide, so this single initialization and one UDP transport serve
// all tests. Port 0 lets the system choose, and engineUdpPort reads the choice back later.
void MessageControllerTest::initTestCase()
{
    folders_ = new IsolatedUserFolders;
    testsupport::installQueuedMainThreadPoster();
    testsupport::shortenSipTimers();
    QVERIFY(orbivoice::SipEngine::instance().initialize("Telvanta/1.1.4"));
    QVERIFY(orbivoice::SipEngine::instance().createTransport(orbivoice::TransportUdp, 0));
}

void MessageControllerTest::cleanupTestCase()
{
    // The engine is shut down before the folders it ran under are released.
    orbivoice::SipEngine::instance().shutdown();
    delete folders_;
}

void MessageControllerTest::conversationKey_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("key");
    // Worked example: the text between the brackets is taken, "sips" becomes "sip", and the port
    // and parameters are cut, giving sip:desk@host. The server column matters only when the input
    // has no '@'.
    QTest::newRow("display name, brackets, sips, port, parameters")
        << "Desk <sips:desk@host:5061;transport=tls>" << "any" << "sip:desk@host";
    QTest::newRow("parameters") << "sip:1001@host;user=phone" << "any" << "sip:1001@host";
    QTest::newRow("no scheme, port") << "1001@host:5060" << "any" << "sip:1001@host";
    QTest::newRow("scheme without host") << "sip:1001" << "any" << "sip:1001";
    QTest::newRow("bare user at the server") << "1001" << "host" << "sip:1001@host";
    QTest::newRow("bare user without a server") << "1001" << "" << "sip:1001";
    QTest::newRow("white space around") << "  <sip:1001@host>\t" << "any" << "sip:1001@host";
    // Only a lower-case scheme is recognized, so "SIP:" stays in the user part and "sip:" is
    // prefixed.
    QTest::newRow("capital scheme is part of the user") << "SIP:1001@host" << "any" << "sip:SIP:1001@host";
    QTest::newRow("'>' before '<' keeps the text") << "a>b<c" << "" << "sip:a>b<c";
    QTest::newRow("leading ';' stays") << ";1001" << "host" << "sip:;1001@host";
    // The colon right after '@' is not taken as a port separator, so nothing is cut.
    QTest::newRow("leading ':' of the host stays") << "sip:1001@:5060" << "any" << "sip:1001@:5060";
}

void MessageControllerTest::conversationKey()
{
    QFETCH(QString, given);
    QFETCH(QString, server);
    QTEST(MessageController::conversationKey(given, server), "key");
}

void MessageControllerTest::requestTarget_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("target");
    // Unlike conversationKey, input that already starts with sip: or sips: passes through
    // untouched, without trimming or port removal; a bare user gets the server appended, and
    // user@host only gets the scheme.
    QTest::newRow("bare user at the server") << "1001" << "host" << "sip:1001@host";
    QTest::newRow("own host kept") << "1001@other" << "host" << "sip:1001@other";
    QTest::newRow("sip: unchanged") << "sip:1001" << "host" << "sip:1001";
    QTest::newRow("sips: unchanged") << "sips:1001@other:5061" << "host" << "sips:1001@other:5061";
    QTest::newRow("sip: not even trimmed") << "sip:1001 " << "host" << "sip:1001 ";
    QTest::newRow("no server") << "1001" << "" << "sip:1001";
    QTest::newRow("capital scheme is no scheme") << "SIP:1001" << "host" << "sip:SIP:1001@host";
}

void MessageControllerTest::requestTarget()
{
    QFETCH(QString, destination);
    QFETCH(QString, server);
    QTEST(MessageController::requestTarget(destination, server), "target");
}

// Without an account the server is empty, so both helpers give a key without a host. After
// registerAccount both append the account's server, including its port.
void MessageControllerTest::keysFollowTheCurrentAccount()
{
    SipController sip;
    MessageController chats;
    chats.setSipController(&sip);
    QCOMPARE(chats.normalizeRemoteUri("1001"), QStringLiteral("sip:1001"));
    QCOMPARE(chats.normalizeDestination("1001"), QStringLiteral("sip:1001"));

    const QString server = deadServer();
    sip.registerAccount(server, "alice", "pw", "", "UDP");
    // registerAccount takes effect at once for these helpers; nothing is awaited before this
    // check.
    QCOMPARE(chats.normalizeRemoteUri("1001"), "sip:1001@" + server);
    QCOMPARE(chats.normalizeDestination("1001"), "sip:1001@" + server);
}

void MessageControllerTest::blankInputIsIgnored_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("body");
    QTest::newRow("body of blanks") << "sip:1001@host" << " \t ";
    QTest::newRow("empty body") << "sip:1001@host" << "";
    QTest::newRow("destination of blanks") << "  " << "hello";
}

// Blank body or blank destination: no signal, no conversation and no log line.
void MessageControllerTest::blankInputIsIgnored()
{
    QFETCH(QString, destination);
    QFETCH(QString, body);
    MessageController chats;
    Signals seen(chats);
    QtMessageCapture log;
    chats.sendMessage(destination, body);
    QCOMPARE(seen.names, QStringList());
    QVERIFY(chats.conversations().isEmpty());
    QVERIFY(log.lines().isEmpty());
}

void MessageControllerTest::finalAnswerSetsTheStatus_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("status");
    QTest::newRow("200") << 200 << "sent";
    QTest::newRow("202") << 202 << "sent";
    QTest::newRow("404") << 404 << "failed";
}

void MessageControllerTest::finalAnswerSetsTheStatus()
{
    QFETCH(int, code);
    QFETCH(QString, status);
    // The sipp scenario takes the method and the status code of this row.
    SippPeer peer("respond.xml", { { "method", "MESSAGE" }, { "status", std::to_string(code) } });
    QVERIFY2(peer.ready(), peer.output().c_str());
    SipController sip;
    sip.registerAccount(deadServer(), "alice", "pw", "", "UDP");
    MessageController chats;
    chats.setSipController(&sip);
    sip.setMessageController(&chats);

    const QString target = QString::fromStdString(peer.uri("bob"));
    chats.openConversation(target);
    const QString body = QStringLiteral("<b>Grüße</b> & \"quotes\"");
    // Made after openConversation, so only the signals of the send are recorded.
    Signals seen(chats);
    chats.sendMessage(target, body);
    // The message is stored at once as "sending", emitting conversations then currentMessages; an
    // outgoing message leaves unreadCount unchanged.
    QCOMPARE(seen.names, (QStringList { "conversations", "currentMessages" }));
    QCOMPARE(statuses(chats), QStringList { "sending" });
    QCOMPARE(chats.currentConversation(), QStringLiteral("sip:bob@127.0.0.1"));
    QCOMPARE(chats.unreadCount(), 0);

    // The final answer arrives asynchronously: 200 and 202 map to "sent", 404 to "failed". The
    // update emits currentMessages then conversations, after the first two entries.
    QTRY_COMPARE_WITH_TIMEOUT(statuses(chats), QStringList { status }, kTimeoutMs);
    QCOMPARE(seen.names.mid(2), (QStringList { "currentMessages", "conversations" }));
    const QVariantMap message = chats.currentMessages().first().toMap();
    QCOMPARE(message.value("body").toString(), body);
    QCOMPARE(message.value("isOutgoing").toBool(), true);
    QCOMPARE(conversationOf(chats, "sip:bob@127.0.0.1").value("lastMessage").toString(), body);

    // finish waits for the sipp run to end, and 0 means the scenario completed.
    QCOMPARE(peer.finish(std::chrono::milliseconds(kTimeoutMs)), 0);
    const std::string wire = peer.messages();
    // The body is sent verbatim as UTF-8 text/plain; its markup, ampersand and quotes are not
    // escaped.
    QVERIFY(wire.find("MESSAGE " + peer.uri("bob")) != std::string::npos);
    QVERIFY(wire.find("Content-Type: text/plain;charset=UTF-8") != std::string::npos);
    QVERIFY(wire.find(body.toStdString()) != std::string::npos);
}

void MessageControllerTest::sendingFailsAtOnce_data()
{
    QTest::addColumn<bool>("withAccount");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("warned");
    // Without an account the message is stored and then marked failed at once, with a warning. The
    // engine refuses a destination containing a line break, and nothing is logged; its key loses
    // the trailing ": 1" as if it were a port.
    QTest::newRow("no account") << false << "1001" << "sip:1001" << true;
    QTest::newRow("refused by the engine")
        << true << "sip:bob@127.0.0.1\r\nX-Injected: 1" << "sip:bob@127.0.0.1\r\nX-Injected" << false;
}

void MessageControllerTest::sendingFailsAtOnce()
{
    QFETCH(bool, withAccount);
    QFETCH(QString, destination);
    QFETCH(QString, key);
    QFETCH(bool, warned);
    SipController sip;
    if (withAccount)
        sip.registerAccount(deadServer(), "alice", "pw", "", "UDP");
    MessageController chats;
    chats.setSipController(&sip);
    Signals seen(chats);
    QtMessageCapture log;

    chats.sendMessage(destination, "hello");
    // A failure at send time emits currentMessages twice, with no second conversations signal,
    // unlike an asynchronous final answer.
    QCOMPARE(seen.names, (QStringList { "conversations", "currentMessages", "currentMessages" }));
    QCOMPARE(log.contains("[W] [MessageController] Cannot send: no SIP account"), warned);
    // Opening the conversation after the send shows the failed message, so it was stored under
    // this key.
    chats.openConversation(destination);
    QCOMPARE(chats.currentConversation(), key);
    QCOMPARE(statuses(chats), QStringList { "failed" });
}

// Statuses are matched by peer and body to the newest message still "sending". The first 200 hits
// the second "same text" message, and the 404 hits the first. The third 200 finds no pending
// match, so nothing changes and no signal fires: only three pairs are recorded.
void MessageControllerTest::statusGoesToTheNewestPendingMatch()
{
    SipController sip;
    sip.registerAccount(deadServer(), "alice", "pw", "", "UDP");
    MessageController chats;
    chats.setSipController(&sip);
    // Nobody answers there; the statuses below are handed in as SipController would.
    const QString peer = "sip:bob@" + deadServer();
    chats.openConversation(peer);
    chats.sendMessage(peer, "same text");
    chats.sendMessage(peer, "same text");
    chats.sendMessage(peer, "other text");
    QCOMPARE(statuses(chats), (QStringList { "sending", "sending", "sending" }));

    Signals seen(chats);
    chats.handleMessageStatus(peer, "same text", 200);
    QCOMPARE(statuses(chats), (QStringList { "sending", "sent", "sending" }));
    // The angle brackets are removed by key normalization, so this still matches the same
    // conversation.
    chats.handleMessageStatus("<" + peer + ">", "same text", 404);
    QCOMPARE(statuses(chats), (QStringList { "failed", "sent", "sending" }));
    chats.handleMessageStatus(peer, "same text", 200); // nothing pending matches
    QCOMPARE(statuses(chats), (QStringList { "failed", "sent", "sending" }));
    QCOMPARE(seen.names, (QStringList { "currentMessages", "conversations", "currentMessages", "conversations",
                                        "currentMessages", "conversations" }));
}

void MessageControllerTest::incomingMessageForAConversationNotOpen()
{
    // A pjsua process that sends and receives MESSAGE requests over UDP.
    PjsuaPeer peer;
    QVERIFY2(peer.ready(), peer.output().c_str());
    SipController sip;
    sip.registerAccount(deadServer(), "alice", "pw", "", "UDP");
    MessageController chats;
    chats.setSipController(&sip);
    sip.setMessageController(&chats);
    chats.openConversation("sip:someone-else@127.0.0.1");
    Signals seen(chats);

    const std::string body = "<img src=\"http://127.0.0.1:9/x\"> hi & bye";
    // The message goes straight to the engine's own UDP port, so no registrar is involved.
    peer.sendMessage("sip:alice@127.0.0.1:" + std::to_string(engineUdpPort()), body);
    // The conversation is not the open one, so the message counts as unread; the signals fire as
    // unreadCount, conversations, currentMessages, then newMessageReceived with the key and body.
    // currentMessages fires even though the open list stays empty.
    QTRY_COMPARE_WITH_TIMEOUT(chats.unreadCount(), 1, kTimeoutMs);
    const QString key = QStringLiteral("sip:peer@127.0.0.1");
    QCOMPARE(seen.names, (QStringList { "unreadCount", "conversations", "currentMessages",
                                        "newMessage " + key + " " + QString::fromStdString(body) }));
    QVERIFY(chats.currentMessages().isEmpty());
    QCOMPARE(conversationOf(chats, key).value("unread").toInt(), 1);
    QCOMPARE(conversationOf(chats, key).value("lastMessage").toString(), QString::fromStdString(body));

    // Opening with the peer's full URI, port included, maps to the same key and clears its unread
    // count. Incoming messages carry status "delivered".
    chats.openConversation(QString::fromStdString(peer.uri()));
    QCOMPARE(chats.unreadCount(), 0);
    QCOMPARE(conversationOf(chats, key).value("unread").toInt(), 0);
    const QVariantMap message = chats.currentMessages().first().toMap();
    QCOMPARE(message.value("status").toString(), QStringLiteral("delivered"));
    QCOMPARE(message.value("isOutgoing").toBool(), false);
    QCOMPARE(message.value("body").toString(), QString::fromStdString(body));

    // The answer goes back over the wire; the sample app accepts it with 200.
    chats.sendMessage(QString::fromStdString(peer.uri()), "and back");
    // The reply is appended after the incoming message, and the peer's 200 moves it to "sent".
    QTRY_COMPARE_WITH_TIMEOUT(statuses(chats), (QStringList { "delivered", "sent" }), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(peer.output().find("and back") != std::string::npos, kTimeoutMs);
}

void MessageControllerTest::sendingToTheKeyReachesThePeer_data()
{
    QTest::addColumn<bool>("peerWritesFirst");
    QTest::newRow("opened at the peer's address") << false;
    QTest::newRow("a message came from the peer's address") << true;
}

// The chat screen sends to the conversation's key, which has no port: the
// message still goes to the port at which the conversation was reached.
void MessageControllerTest::sendingToTheKeyReachesThePeer()
{
    // The key lacks the peer's port either way; the port must come from the address used to open
    // the conversation or from the incoming From.
    QFETCH(bool, peerWritesFirst);
    PjsuaPeer peer;
    QVERIFY2(peer.ready(), peer.output().c_str());
    SipController sip;
    sip.registerAccount(deadServer(), "alice", "pw", "", "UDP");
    MessageController chats;
    chats.setSipController(&sip);
    sip.setMessageController(&chats);
    const QString key = QStringLiteral("sip:peer@127.0.0.1");

    // A sender's From header as the engine hands it on, with the port (the
    // sample app itself leaves its port out of its From).
    if (peerWritesFirst)
        chats.handleIncomingMessage("\"Peer\" <" + QString::fromStdString(peer.uri()) + ">", "sip:alice@127.0.0.1",
                                    "hello there");
    chats.openConversation(peerWritesFirst ? key : QString::fromStdString(peer.uri()));
    QCOMPARE(chats.currentConversation(), key);

    chats.sendMessage(key, "to the key");
    // Only the last status is checked, because in the peer-writes-first row the incoming
    // "delivered" message comes first.
    QTRY_VERIFY_WITH_TIMEOUT(statuses(chats).endsWith("sent"), kTimeoutMs);
    QVERIFY2(peer.output().find("to the key") != std::string::npos, peer.output().c_str());
}

void MessageControllerTest::unreadCounting_data()
{
    // Steps: "in A" a message from A arrives; "open A" openConversation;
    // "set A" / "set -" writes currentConversation (A or empty); "clear" clearUnread.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("counts"); // unreadCount after each step
    QTest::addColumn<int>("unreadOfA");      // the conversation entry's "unread" at the end

    // Worked example for "opening reads it": in A, in A, in B gives 1, 2, 3, and opening A
    // subtracts A's 2, leaving 1. In "clear" the total drops to 0 while the entries keep their
    // counts, so opening A recounts only B's 1.
    QTest::newRow("another conversation counts") << QStringList { "in A", "in A" } << QList<int> { 1, 2 } << 2;
    QTest::newRow("the open conversation does not count")
        << QStringList { "open A", "in A" } << QList<int> { 0, 0 } << 0;
    QTest::newRow("opening reads it") << QStringList { "in A", "in A", "in B", "open A" } << QList<int> { 1, 2, 3, 1 }
                                      << 0;
    QTest::newRow("read stays read when B is opened")
        << QStringList { "in A", "in A", "open A", "open B" } << QList<int> { 1, 2, 0, 0 } << 0;
    QTest::newRow("seen on arrival stays read") << QStringList { "open A", "in A", "open B", "in A" }
                                                << QList<int> { 0, 0, 0, 1 } << 1;
    QTest::newRow("unseen ones count when B is opened")
        << QStringList { "in A", "in A", "open B" } << QList<int> { 1, 2, 2 } << 2;
    QTest::newRow("leaving the conversation, then a message")
        << QStringList { "open A", "set -", "in A" } << QList<int> { 0, 0, 1 } << 1;
    // Writing currentConversation marks A's entry read (unread 0) but leaves the total at 1.
    QTest::newRow("a write of the property recounts nothing")
        << QStringList { "in A", "set A" } << QList<int> { 1, 1 } << 0;
    QTest::newRow("clearing zeroes, the next open counts the unseen")
        << QStringList { "in A", "in B", "clear", "open A" } << QList<int> { 1, 2, 0, 1 } << 0;
}

void MessageControllerTest::unreadCounting()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, counts);
    MessageController chats;
    const QHash<QString, QString> peers { { "A", "\"Ann\" <sip:ann@127.0.0.1:5099;transport=udp>" },
                                          { "B", "sip:bob@127.0.0.1" } };
    QList<int> seen;
    for (const QString& step : steps) {
        // Yields the peer letter; for "clear" it is empty and not used.
        const QString who = step.section(' ', 1);
        if (step.startsWith("in "))
            chats.handleIncomingMessage(peers.value(who), "sip:alice@127.0.0.1", "text");
        else if (step.startsWith("open "))
            chats.openConversation(peers.value(who));
        else if (step == "set -")
            chats.setCurrentConversation(QString());
        else if (step.startsWith("set "))
            chats.setCurrentConversation(chats.normalizeRemoteUri(peers.value(who)));
        else if (step == "clear")
            chats.clearUnread();
        seen << chats.unreadCount();
    }
    QCOMPARE(seen, counts);
    QTEST(conversationOf(chats, "sip:ann@127.0.0.1").value("unread").toInt(), "unreadOfA");
}

// A single counter numbers both directions: the incoming message gets in_1_ and the outgoing one
// out_2_. The id's third part is a time no later than the stored timestamp, which is held as a
// 64-bit integer.
void MessageControllerTest::messageIdsCountBothDirections()
{
    MessageController chats;
    chats.openConversation("sip:bob@127.0.0.1");
    chats.handleIncomingMessage("sip:bob@127.0.0.1", "sip:alice@127.0.0.1", "first");
    // No SipController is attached, so the send fails at once but still takes an id.
    chats.sendMessage("sip:bob@127.0.0.1", "second"); // no account: failed
    const QVariantList messages = chats.currentMessages();
    QCOMPARE(messages.size(), 2);
    const QVariantMap in = messages.at(0).toMap();
    const QVariantMap out = messages.at(1).toMap();
    QVERIFY2(in.value("id").toString().startsWith("in_1_"), qPrintable(in.value("id").toString()));
    QVERIFY2(out.value("id").toString().startsWith("out_2_"), qPrintable(out.value("id").toString()));
    QVERIFY(in.value("timestamp").toLongLong() >= in.value("id").toString().section('_', 2).toLongLong());
    QCOMPARE(in.value("timestamp").typeId(), QMetaType::LongLong);

    // Leaving the conversation empties the open list, not the count.
    chats.setCurrentConversation(QString());
    // The open list is emptied, while the conversation itself is kept.
    QVERIFY(chats.currentMessages().isEmpty());
    QCOMPARE(chats.conversations().size(), 1);
}

void MessageControllerTest::messagesAfterTheChatControllerIsGone()
{
    SipController sip;
    auto chats = std::make_unique<MessageController>();
    sip.setMessageController(chats.get());
    // SipController is used through its SipAccountListener base, so the callbacks run as the
    // engine would call them, with no network.
    auto& listener = static_cast<orbivoice::SipAccountListener&>(sip);
    listener.onInstantMessage("sip:bob@127.0.0.1", "sip:alice@127.0.0.1", "before");
    // The callbacks' effects are posted to the main thread, so they show only after the queue is
    // drained.
    QVERIFY(testsupport::drainQueuedTasks());
    QCOMPARE(chats->unreadCount(), 1);

    // The controller is destroyed while sip still holds its pointer. The later callbacks are
    // drained and must still produce their log line.
    chats.reset();
    QtMessageCapture log;
    listener.onInstantMessage("sip:bob@127.0.0.1", "sip:alice@127.0.0.1", "after");
    listener.onMessageStatus("sip:bob@127.0.0.1", "after", 200);
    QVERIFY(testsupport::drainQueuedTasks());
    QVERIFY(log.contains("[SipController] Instant message from:"));
}

// Runs with a core application and no GUI.
QTEST_GUILESS_MAIN(MessageControllerTest)
#include "MessageControllerTest.moc"
