#pragma once

#include "AccountData.h"
#include "AppSettings.h"
#include "SipAccountListener.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace orbivoice {
class SipAccount;
}
class MessageController;

// Owns the program's one engine account and what QML knows of it: the
// registration state and status line, the saved account, the set-up and edit
// flow, and the codec switches. Listens to the account's engine events.
class SipController : public QObject, public orbivoice::SipAccountListener {
    Q_OBJECT
    Q_PROPERTY(bool registered READ isRegistered NOTIFY registrationChanged)
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY registrationChanged)
    Q_PROPERTY(int registrationStatus READ registrationStatus NOTIFY registrationChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY registrationChanged)
    Q_PROPERTY(QString registeredIdentity READ registeredIdentity NOTIFY registrationChanged)
    Q_PROPERTY(bool editingExistingAccount READ editingExistingAccount NOTIFY editingExistingAccountChanged)

public:
    // The priority a codec switched on gets (0 switches it off).
    static constexpr int kCodecOnPriority = 128;

    explicit SipController(QObject* parent = nullptr);
    ~SipController() override;

    bool isRegistered() const { return registered_; }
    bool hasAccount() const;
    int registrationStatus() const { return registrationStatus_; }
    QString statusText() const { return statusText_; }
    QString registeredIdentity() const;
    bool editingExistingAccount() const { return editingExistingAccount_; }

    // The current engine account, or null; the caller does not own it.
    orbivoice::SipAccount* account() const { return account_.get(); }
    void setMessageController(MessageController* controller);
    // A provisioned account: applied like submitAccount, flagged provisioned.
    void submitProvisioned(const QVariantMap& values);

    // Taken exactly as passed: no trimming, no change of case, no expiry floor.
    Q_INVOKABLE void registerAccount(const QString& server, const QString& username, const QString& password,
                                     const QString& displayName, const QString& transport,
                                     const QString& outboundProxy = QString(),
                                     const QString& authUsername = QString(), int registrationExpiry = 300,
                                     const QString& srtpPolicy = QString());
    Q_INVOKABLE void unregister();
    Q_INVOKABLE void submitAccount(const QVariantMap& values);
    Q_INVOKABLE QVariantMap savedAccount() const;
    Q_INVOKABLE void editAccount();
    Q_INVOKABLE void cancelEdit();
    Q_INVOKABLE void submitEdit(const QString& server, const QString& username, const QString& password,
                                const QString& displayName, const QString& transport,
                                const QString& outboundProxy, const QString& authUsername,
                                int registrationExpiry, const QString& srtpPolicy);
    Q_INVOKABLE QString savedServer() const;
    Q_INVOKABLE QString savedUsername() const;
    Q_INVOKABLE QString savedPassword() const;
    Q_INVOKABLE QString savedDisplayName() const;
    Q_INVOKABLE QString savedTransport() const;
    Q_INVOKABLE QString savedOutboundProxy() const;
    Q_INVOKABLE QString savedAuthUsername() const;
    Q_INVOKABLE QString savedSrtpPolicy() const;
    Q_INVOKABLE int savedRegistrationExpiry() const;
    Q_INVOKABLE bool getCodecEnabled(const QString& codecId, bool defaultValue) const;
    Q_INVOKABLE void setCodecEnabled(const QString& codecId, bool enabled);
    Q_INVOKABLE void loadAndRegister();

    // orbivoice::SipAccountListener, called on the GUI thread.
    void onRegistrationState(int code, const std::string& reason) override;
    void onIncomingCall(int callId, const std::string& remoteUri, const std::string& remoteContact) override;
    void onInstantMessage(const std::string& from, const std::string& to, const std::string& body) override;
    void onMessageStatus(const std::string& to, const std::string& body, int status) override;

signals:
    void registrationChanged();
    void editingExistingAccountChanged();
    void incomingCall(int callId, const QString& remoteUri, const QString& displayName);

private:
    AccountData savedRecord(AccountData::Password password = AccountData::Password::Unprotect) const;
    void dropAccount();
    void createAccount(const AccountData& record, bool save);
    void applyAccount(const AccountData& record, bool staged);
    void handleRegistrationResult(int code, const QString& reason);
    void handleIncomingMessage(const QString& from, const QString& to, const QString& body);
    void handleMessageStatus(const QString& to, const QString& body, int status);
    void scheduleSavedAccountRegistration();

    std::unique_ptr<orbivoice::SipAccount> account_;
    mutable AppSettings settings_;
    bool registered_ = false;
    int registrationStatus_ = 0;
    QString statusText_;
    bool editingExistingAccount_ = false;
    std::optional<AccountData> pendingAccount_;
    QPointer<MessageController> messageController_;
    // Raised whenever the engine account goes away, so that a report of the
    // former account still waiting in the event queue is not taken for the new one.
    quint64 accountGeneration_ = 0;
};
