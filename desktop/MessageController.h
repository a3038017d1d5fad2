#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

class SipController;

// One chat message of this run.
struct ChatMessage {
    QString id;        // "out_<n>_<ms>" or "in_<n>_<ms>"
    QString remoteUri; // the conversation key
    QString body;      // exactly as sent or received
    qint64 timestamp = 0; // milliseconds since the epoch
    bool isOutgoing = false;
    QString status;    // "sending", then "sent" or "failed"; received: "delivered"
    // Received messages only: the user has seen it (its conversation was open).
    bool read = false;
};

// The text chats of one program run, kept in memory and exchanged with peers
// as SIP MESSAGE requests through the current engine account.
class MessageController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList conversations READ conversations NOTIFY conversationsChanged)
    Q_PROPERTY(QVariantList currentMessages READ currentMessages NOTIFY currentMessagesChanged)
    Q_PROPERTY(QString currentConversation READ currentConversation WRITE setCurrentConversation
                   NOTIFY currentConversationChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)

public:
    explicit MessageController(QObject* parent = nullptr);
    ~MessageController() override;

    QVariantList conversations() const;
    QVariantList currentMessages() const;
    QString currentConversation() const { return currentConversation_; }
    int unreadCount() const { return unreadCount_; }

    Q_INVOKABLE void sendMessage(const QString& destUri, const QString& body);
    Q_INVOKABLE void openConversation(const QString& remoteUri);
    Q_INVOKABLE void clearUnread();
    Q_INVOKABLE void setCurrentConversation(const QString& uri);

    // The application core's side.
    void setSipController(SipController* controller);
    void handleIncomingMessage(const QString& from, const QString& to, const QString& body);
    void handleMessageStatus(const QString& to, const QString& body, int statusCode);

    // The conversation key and the request target, completed with the
    // current account's server.
    QString normalizeRemoteUri(const QString& uri) const;
    QString normalizeDestination(const QString& destUri) const;
    // The same with a given server (empty for none).
    static QString conversationKey(const QString& uri, const QString& server);
    static QString requestTarget(const QString& destUri, const QString& server);

signals:
    void conversationsChanged();
    void currentMessagesChanged();
    void currentConversationChanged();
    void unreadCountChanged();
    void newMessageReceived(const QString& fromUri, const QString& body);

private:
    QString accountServer() const;
    void rememberAddress(const QString& uri);
    QString addressFor(const QString& target) const;
    QString nextId(const char* prefix);
    void setStatus(const QString& id, const QString& status);
    void setUnreadCount(int count);
    int countUnread() const;

    QList<ChatMessage> messages_;
    // Where each conversation was last reached: its key drops the port and
    // the URI parameters, and the screens send to the key.
    QHash<QString, QString> addresses_;
    QString currentConversation_;
    int unreadCount_ = 0;
    int messageCounter_ = 0;
    QPointer<SipController> sipController_;
};
