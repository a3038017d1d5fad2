/*
 * Fakes the SIP controller. Its account and edit methods only record their arguments. The saved*()
 * readers derive their values from the map a test gives with fakeSetResult("savedAccount", ...),
 * so they follow one source. The codec switches live in a hash that is separate from the
 * properties and is emptied on fakeReset. The five registration properties share
 * registrationChanged, so a fakeSet that touches several of them emits it once.
 */
#pragma once

#include "FakeObject.h"

#include <QHash>

// Stands for SipController. getCodecEnabled/setCodecEnabled keep the switches
// in memory; savedAccount() and the saved*() methods return what a test set
// with fakeSetResult (empty values otherwise).
class FakeSipController : public FakeObject {
    Q_OBJECT
    Q_PROPERTY(bool registered MEMBER registered_ NOTIFY registrationChanged)
    Q_PROPERTY(bool hasAccount MEMBER hasAccount_ NOTIFY registrationChanged)
    Q_PROPERTY(int registrationStatus MEMBER registrationStatus_ NOTIFY registrationChanged)
    Q_PROPERTY(QString statusText MEMBER statusText_ NOTIFY registrationChanged)
    Q_PROPERTY(QString registeredIdentity MEMBER registeredIdentity_ NOTIFY registrationChanged)
    Q_PROPERTY(bool editingExistingAccount MEMBER editingExistingAccount_ NOTIFY editingExistingAccountChanged)

public:
    using FakeObject::FakeObject;

    // The defaults let QML pass as few as five arguments, but the recorded list always has nine.
    // For example, registerAccount(s, u, p, d, "UDP") records an empty outboundProxy, an empty
    // authUsername, 300 and an empty srtpPolicy.
    Q_INVOKABLE void registerAccount(const QString& server, const QString& username, const QString& password,
                                     const QString& displayName, const QString& transport,
                                     const QString& outboundProxy = QString(),
                                     const QString& authUsername = QString(), int registrationExpiry = 300,
                                     const QString& srtpPolicy = QString())
    {
        record(QStringLiteral("registerAccount"), { server, username, password, displayName, transport,
                                                    outboundProxy, authUsername, registrationExpiry, srtpPolicy });
    }
    Q_INVOKABLE void unregister() { record(QStringLiteral("unregister")); }
    // The whole map is a single argument, so fakeCallsTo("submitAccount")[0][0] is the map itself.
    Q_INVOKABLE void submitAccount(const QVariantMap& values) { record(QStringLiteral("submitAccount"), { values }); }
    // If no result is set this returns an empty map. A set value is converted with
    // QVariant::value, so a value that does not convert to a map also gives an empty map.
    Q_INVOKABLE QVariantMap savedAccount() const { return result(QStringLiteral("savedAccount"), QVariantMap()); }
    Q_INVOKABLE void editAccount() { record(QStringLiteral("editAccount")); }
    Q_INVOKABLE void cancelEdit() { record(QStringLiteral("cancelEdit")); }
    Q_INVOKABLE void submitEdit(const QString& server, const QString& username, const QString& password,
                                const QString& displayName, const QString& transport,
                                const QString& outboundProxy, const QString& authUsername,
                                int registrationExpiry, const QString& srtpPolicy)
    {
        record(QStringLiteral("submitEdit"), { server, username, password, displayName, transport, outboundProxy,
                                               authUsername, registrationExpiry, srtpPolicy });
    }
    // Each saved*() reads one key of savedAccount(), and a missing key gives an empty string.
    Q_INVOKABLE QString savedServer() const { return savedText(QStringLiteral("server")); }
    Q_INVOKABLE QString savedUsername() const { return savedText(QStringLiteral("username")); }
    Q_INVOKABLE QString savedPassword() const { return savedText(QStringLiteral("password")); }
    Q_INVOKABLE QString savedDisplayName() const { return savedText(QStringLiteral("displayName")); }
    Q_INVOKABLE QString savedTransport() const { return savedText(QStringLiteral("transport")); }
    Q_INVOKABLE QString savedOutboundProxy() const { return savedText(QStringLiteral("outboundProxy")); }
    Q_INVOKABLE QString savedAuthUsername() const { return savedText(QStringLiteral("authUsername")); }
    Q_INVOKABLE QString savedSrtpPolicy() const { return savedText(QStringLiteral("srtpPolicy")); }
    Q_INVOKABLE int savedRegistrationExpiry() const
    {
        // A missing key gives 300, and {registrationExpiry: 600} gives 600. A text that is not a
        // number converts to 0.
        return savedAccount().value(QStringLiteral("registrationExpiry"), 300).toInt();
    }
    // A codec never set through setCodecEnabled returns the caller's defaultValue.
    Q_INVOKABLE bool getCodecEnabled(const QString& codecId, bool defaultValue) const
    {
        return codecs_.value(codecId, defaultValue);
    }
    Q_INVOKABLE void setCodecEnabled(const QString& codecId, bool enabled)
    {
        record(QStringLiteral("setCodecEnabled"), { codecId, enabled });
        // The last value set for a codec wins.
        codecs_.insert(codecId, enabled);
    }
    Q_INVOKABLE void loadAndRegister() { record(QStringLiteral("loadAndRegister")); }

signals:
    void registrationChanged();
    void editingExistingAccountChanged();
    // No member emits this signal; a test calls it to simulate an incoming call.
    void incomingCall(int callId, const QString& remoteUri, const QString& displayName);

protected:
    // Only the codec switches are cleared here. savedAccount lives among the results, which
    // fakeReset clears separately.
    void resetOwnState() override { codecs_.clear(); }

private:
    // savedAccount() as set by the test: the saved*() methods read its keys.
    QString savedText(const QString& key) const { return savedAccount().value(key).toString(); }

    bool registered_ = false;
    bool hasAccount_ = false;
    int registrationStatus_ = 0;
    QString statusText_;
    QString registeredIdentity_;
    bool editingExistingAccount_ = false;
    QHash<QString, bool> codecs_;
};
