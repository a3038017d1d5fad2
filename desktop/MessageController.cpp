/*
 * Keeps every chat message of the run in one list, each filed under a conversation key made from
 * the peer's URI. The conversation list, the open conversation's messages and the unread count are
 * all derived from that list on demand. Sends go through the SipController's account. Their
 * outcome arrives later in handleMessageStatus, which matches the newest still-sending outgoing
 * message with the same key and body. addresses_ remembers the full address behind a key that
 * dropped a port or parameters, so replies from the conversation view go where the peer was last
 * reached.
 */
#include "MessageController.h"

#include "SipAccount.h"
#include "SipController.h"

#include <QDateTime>
#include <QDebug>
#include <QMap>
#include <QVariantMap>

#include <algorithm>

namespace {

// The status texts that QML sees and that the status matching compares against.
const QString kSending = QStringLiteral("sending");
const QString kSent = QStringLiteral("sent");
const QString kFailed = QStringLiteral("failed");
const QString kDelivered = QStringLiteral("delivered");

// The summary row of one conversation, built afresh by conversations().
struct Conversation {
    QString uri;
    QString lastMessage;
    qint64 lastTimestamp = 0;
    int unread = 0;
};

} // namespace

MessageController::MessageController(QObject* parent)
    : QObject(parent)
{
}

MessageController::~MessageController() = default;

void MessageController::setSipController(SipController* controller)
{
    // Held in a QPointer, so a deleted controller reads as null and sends then fail as having no
    // account.
    sipController_ = controller;
}

QString MessageController::accountServer() const
{
    const orbivoice::SipAccount* account = sipController_ ? sipController_->account() : nullptr;
    // With no controller or account the server is empty, and bare names are not completed with a
    // host.
    return account ? QString::fromStdString(account->config().server) : QString();
}

// Example: "Bob <sips:bob@host:5062;transport=tls>" keeps the bracket contents, is cut at the
// semicolon, loses the sips: scheme and then the port, and gives "sip:bob@host"; sips and sip
// peers share one key.
QString MessageController::conversationKey(const QString& uri, const QString& server)
{
    QString text = uri.trimmed();
    const qsizetype open = text.indexOf(QLatin1Char('<'));
    const qsizetype close = text.indexOf(QLatin1Char('>'));
    if (open >= 0 && close > open)
        text = text.mid(open + 1, close - open - 1);
    // Greater than zero, so a leading semicolon is kept rather than emptying the text.
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
    if (semicolon > 0)
        text = text.left(semicolon);

    QString scheme;
    if (text.startsWith(QLatin1String("sips:")))
        scheme = QStringLiteral("sips:");
    else if (text.startsWith(QLatin1String("sip:")))
        scheme = QStringLiteral("sip:");
    const QString rest = text.mid(scheme.size());

    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        QString host = rest.mid(at + 1);
        const qsizetype colon = host.indexOf(QLatin1Char(':'));
        if (colon > 0)
            host = host.left(colon);
        return QStringLiteral("sip:") + rest.left(at) + QLatin1Char('@') + host;
    }
    // A URI with a scheme but no user part, such as "sip:host", stays without the server.
    if (!scheme.isEmpty())
        return QStringLiteral("sip:") + rest;
    // Bare text such as "1001" with server "pbx" gives "sip:1001@pbx"; with no server it gives
    // "sip:1001".
    if (!server.isEmpty())
        return QStringLiteral("sip:") + text + QLatin1Char('@') + server;
    return QStringLiteral("sip:") + text;
}

QString MessageController::requestTarget(const QString& destUri, const QString& server)
{
    return QString::fromStdString(orbivoice::completeTarget(destUri.toStdString(), server.toStdString()));
}

QString MessageController::normalizeRemoteUri(const QString& uri) const
{
    return conversationKey(uri, accountServer());
}

QString MessageController::normalizeDestination(const QString& destUri) const
{
    return requestTarget(destUri, accountServer());
}

// The address in a header value or typed text: the URI inside angle brackets,
// else the text itself; completed as a send would complete it. Remembered
// under its conversation key when the key has lost something of it.
void MessageController::rememberAddress(const QString& uri)
{
    QString text = uri.trimmed();
    const qsizetype open = text.indexOf(QLatin1Char('<'));
    const qsizetype close = text.indexOf(QLatin1Char('>'));
    if (open >= 0 && close > open)
        text = text.mid(open + 1, close - open - 1).trimmed();
    if (text.isEmpty())
        return;
    const QString address = normalizeDestination(text);
    const QString key = normalizeRemoteUri(address);
    // The pair is stored only when the key lost something, for example a completed
    // "sip:bob@host:5062" under "sip:bob@host". An address equal to its key leaves any earlier
    // entry for that key in place.
    if (address != key)
        addresses_.insert(key, address);
}

// A target that is a conversation key alone goes where that conversation was
// last reached, so that an answer from the conversation view reaches a peer
// at a port of its own; any other target is taken as given.
QString MessageController::addressFor(const QString& target) const
{
    // A target that still carries a port or parameters is not a bare key and is sent exactly as
    // given.
    if (target != normalizeRemoteUri(target))
        return target;
    return addresses_.value(target, target);
}

QString MessageController::nextId(const char* prefix)
{
    // The counter keeps ids unique within a run even when two messages share a millisecond.
    ++messageCounter_;
    return QStringLiteral("%1_%2_%3")
        .arg(QLatin1String(prefix))
        .arg(messageCounter_)
        .arg(QDateTime::currentMSecsSinceEpoch());
}

void MessageController::setStatus(const QString& id, const QString& status)
{
    // Ids are unique, so the first match is the only one.
    for (ChatMessage& message : messages_) {
        if (message.id == id) {
            message.status = status;
            return;
        }
    }
}

void MessageController::setUnreadCount(int count)
{
    // Emits only on a real change.
    if (count == unreadCount_)
        return;
    unreadCount_ = count;
    emit unreadCountChanged();
}

// Received messages not yet seen, outside the open conversation.
int MessageController::countUnread() const
{
    int count = 0;
    for (const ChatMessage& message : messages_) {
        if (!message.isOutgoing && !message.read && message.remoteUri != currentConversation_)
            ++count;
    }
    return count;
}

void MessageController::sendMessage(const QString& destUri, const QString& body)
{
    // An empty or whitespace-only body or destination records nothing.
    if (body.trimmed().isEmpty() || destUri.trimmed().isEmpty())
        return;
    // Remembered before resolving, so an address typed with a port is both used now and kept for
    // later replies.
    rememberAddress(destUri);
    const QString target = addressFor(normalizeDestination(destUri));
    ChatMessage message;
    message.id = nextId("out");
    // The key is taken from the resolved target, so the message lands in the same conversation as
    // the peer's answers.
    message.remoteUri = normalizeRemoteUri(target);
    message.body = body;
    message.timestamp = QDateTime::currentMSecsSinceEpoch();
    message.isOutgoing = true;
    message.status = kSending;
    messages_.append(message);
    // The message shows as sending before the account is even tried.
    emit conversationsChanged();
    emit currentMessagesChanged();

    orbivoice::SipAccount* account = sipController_ ? sipController_->account() : nullptr;
    if (!account) {
        qWarning() << "[MessageController] Cannot send: no SIP account";
        setStatus(message.id, kFailed);
        emit currentMessagesChanged();
        return;
    }
    // On success the status waits for the final answer (handleMessageStatus).
    if (!account->sendMessage(target.toStdString(), body.toStdString())) {
        // An immediate refusal ends the message as failed, and no status answer is awaited.
        setStatus(message.id, kFailed);
        emit currentMessagesChanged();
    }
}

void MessageController::handleIncomingMessage(const QString& from, const QString& to, const QString& body)
{
    Q_UNUSED(to);
    rememberAddress(from);
    ChatMessage message;
    message.remoteUri = normalizeRemoteUri(from);
    message.id = nextId("in");
    message.body = body;
    message.timestamp = QDateTime::currentMSecsSinceEpoch();
    message.isOutgoing = false;
    message.status = kDelivered;
    // A message for the open conversation is seen as it arrives.
    message.read = message.remoteUri == currentConversation_;
    messages_.append(message);

    // Counted up directly instead of recounted; only messages outside the open conversation add to
    // the count.
    if (!message.read) {
        ++unreadCount_;
        emit unreadCountChanged();
    }
    emit conversationsChanged();
    emit currentMessagesChanged();
    // Emitted also for a message to the open conversation.
    emit newMessageReceived(message.remoteUri, body);
}

void MessageController::handleMessageStatus(const QString& to, const QString& body, int statusCode)
{
    const QString key = normalizeRemoteUri(to);
    // Any code outside 200 to 299 marks the message failed.
    const QString status = statusCode >= 200 && statusCode <= 299 ? kSent : kFailed;
    // Searched from the newest, so of two identical bodies still sending to one peer, the first
    // answer marks the later message.
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
        if (it->isOutgoing && it->remoteUri == key && it->body == body && it->status == kSending) {
            it->status = status;
            break;
        }
    }
    // The signals are emitted even when no message matched.
    emit currentMessagesChanged();
    emit conversationsChanged();
}

void MessageController::openConversation(const QString& remoteUri)
{
    rememberAddress(remoteUri);
    const QString key = normalizeRemoteUri(remoteUri);
    if (key != currentConversation_) {
        currentConversation_ = key;
        emit currentConversationChanged();
        emit currentMessagesChanged();
    }
    // What is shown now has been seen, also after the user moves on.
    for (ChatMessage& message : messages_) {
        // Marked read for good, so the messages stay read after another conversation is opened.
        if (!message.isOutgoing && message.remoteUri == currentConversation_)
            message.read = true;
    }
    // Recounted over all messages, since opening a conversation can clear several unread ones at
    // once.
    setUnreadCount(countUnread());
    emit conversationsChanged();
}

void MessageController::setCurrentConversation(const QString& uri)
{
    // Takes the text as given, without normalizing it, marking messages read or recounting unread.
    if (uri == currentConversation_)
        return;
    currentConversation_ = uri;
    emit currentConversationChanged();
    emit currentMessagesChanged();
}

void MessageController::clearUnread()
{
    // Only zeroes the count; the messages stay unread, so a later recount in openConversation
    // brings them back.
    setUnreadCount(0);
}

QVariantList MessageController::conversations() const
{
    QMap<QString, Conversation> byKey;
    for (const ChatMessage& message : messages_) {
        auto it = byKey.find(message.remoteUri);
        if (it == byKey.end()) {
            // The unread count starts at zero and is filled in by the second pass.
            byKey.insert(message.remoteUri, { message.remoteUri, message.body, message.timestamp, 0 });
        } else if (message.timestamp > it->lastTimestamp) {
            it->lastMessage = message.body;
            it->lastTimestamp = message.timestamp;
        }
    }
    for (const ChatMessage& message : messages_) {
        if (!message.isOutgoing && !message.read && message.remoteUri != currentConversation_)
            ++byKey[message.remoteUri].unread;
    }

    QList<Conversation> ordered = byKey.values(); // ascending keys
    // Newest conversation first; the sort is stable, so conversations with equal timestamps keep
    // the ascending key order from the map.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Conversation& a, const Conversation& b) {
        return a.lastTimestamp > b.lastTimestamp;
    });
    QVariantList result;
    for (const Conversation& entry : ordered) {
        result.append(QVariantMap { { QStringLiteral("uri"), entry.uri },
                                    { QStringLiteral("lastMessage"), entry.lastMessage },
                                    { QStringLiteral("lastTimestamp"), entry.lastTimestamp },
                                    { QStringLiteral("unread"), entry.unread } });
    }
    return result;
}

QVariantList MessageController::currentMessages() const
{
    QVariantList result;
    // No conversation is open, so no messages are shown.
    if (currentConversation_.isEmpty())
        return result;
    // Returned in arrival order, oldest first.
    for (const ChatMessage& message : messages_) {
        if (message.remoteUri != currentConversation_)
            continue;
        result.append(QVariantMap { { QStringLiteral("id"), message.id },
                                    { QStringLiteral("remoteUri"), message.remoteUri },
                                    { QStringLiteral("body"), message.body },
                                    { QStringLiteral("timestamp"), message.timestamp },
                                    { QStringLiteral("isOutgoing"), message.isOutgoing },
                                    { QStringLiteral("status"), message.status } });
    }
    return result;
}
