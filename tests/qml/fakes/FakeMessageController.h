/*
 * Fakes the message controller with properties a test can write. Its invokables only record the
 * call, except setCurrentConversation, which records, then stores the value and announces it.
 */
#pragma once

#include "FakeObject.h"

// Stands for MessageController. The conversation lists are what a test sets
// (fakeSet({ conversations: [...] })); writing currentConversation behaves as
// the controller's setter does: a different value is stored and announced.
class FakeMessageController : public FakeObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList conversations MEMBER conversations_ NOTIFY conversationsChanged)
    Q_PROPERTY(QVariantList currentMessages MEMBER currentMessages_ NOTIFY currentMessagesChanged)
    Q_PROPERTY(QString currentConversation READ currentConversation WRITE setCurrentConversation NOTIFY
                   currentConversationChanged)
    Q_PROPERTY(int unreadCount MEMBER unreadCount_ NOTIFY unreadCountChanged)

public:
    using FakeObject::FakeObject;

    QString currentConversation() const { return currentConversation_; }

    Q_INVOKABLE void sendMessage(const QString& destUri, const QString& body)
    {
        record(QStringLiteral("sendMessage"), { destUri, body });
    }
    Q_INVOKABLE void openConversation(const QString& remoteUri)
    {
        record(QStringLiteral("openConversation"), { remoteUri });
    }
    Q_INVOKABLE void clearUnread() { record(QStringLiteral("clearUnread")); }
    Q_INVOKABLE void setCurrentConversation(const QString& conversation)
    {
        // The call is recorded before the comparison, so setting the same value still counts as a
        // call.
        record(QStringLiteral("setCurrentConversation"), { conversation });
        // An unchanged value emits nothing.
        if (conversation == currentConversation_)
            return;
        currentConversation_ = conversation;
        emit currentConversationChanged();
        // currentMessages is announced as well, so bindings on the message list re-read it even
        // though this fake's list did not change.
        emit currentMessagesChanged();
    }

signals:
    void conversationsChanged();
    void currentMessagesChanged();
    void currentConversationChanged();
    void unreadCountChanged();
    // No member emits this signal; a test raises it by calling it.
    void newMessageReceived(const QString& fromUri, const QString& body);

private:
    QVariantList conversations_;
    QVariantList currentMessages_;
    QString currentConversation_;
    int unreadCount_ = 0;
};
