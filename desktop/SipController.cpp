/*
 * Owns at most one SipAccount and turns saved or submitted account records into it. createAccount
 * drops the old account and bumps accountGeneration_, builds the engine config from the record,
 * and registers itself as listener. Engine callbacks for registration and messages are posted to
 * the main thread, guarded by a QPointer. Registration results are also matched against the
 * generation, so one from a replaced account is ignored. Hand-entered records are saved as soon as
 * the account is created. Staged records (edits, and provisioning during an edit) wait in
 * pendingAccount_ until a 2xx reply saves them; when they fail, the saved account is registered
 * again.
 */
#include "SipController.h"

#include "MainThreadDispatcher.h"
#include "MessageController.h"
#include "SettingsKeys.h"
#include "SipAccount.h"
#include "SipEngine.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace {

// A record from the form's fields exactly as given: no trimming, no change of
// case, no expiry floor.
AccountData recordFromFields(const QString& server, const QString& username, const QString& password,
                             const QString& displayName, const QString& transport, const QString& outboundProxy,
                             const QString& authUsername, int registrationExpiry, const QString& srtpPolicy)
{
    // The account flags (provisioned, manual edit, chat) keep AccountData's defaults; the edit
    // path copies them from the saved record afterwards.
    AccountData record;
    record.server = server;
    record.username = username;
    record.password = password;
    record.displayName = displayName;
    record.transport = transport;
    record.outboundProxy = outboundProxy;
    record.authUsername = authUsername;
    record.registrationExpiry = registrationExpiry;
    record.srtpPolicy = srtpPolicy;
    return record;
}

} // namespace

SipController::SipController(QObject* parent)
    : QObject(parent)
{
}

SipController::~SipController()
{
    // The listener is cleared before destroy so no callback reaches an object being torn down.
    if (account_) {
        account_->setListener(nullptr);
        account_->destroy();
    }
}

AccountData SipController::savedRecord(AccountData::Password password) const
{
    return AccountData::load(settings_, password);
}

bool SipController::hasAccount() const
{
    return savedRecord(AccountData::Password::Leave).isValid();
}

QString SipController::registeredIdentity() const
{
    const AccountData saved = savedRecord(AccountData::Password::Leave);
    if (!saved.isValid())
        return QString();
    // The transport "tls" for user at host shows as "user@host [TLS]".
    return saved.username + QLatin1Char('@') + saved.server + QStringLiteral(" [") + saved.transport.toUpper()
        + QLatin1Char(']');
}

void SipController::setMessageController(MessageController* controller)
{
    messageController_ = controller;
}

void SipController::dropAccount()
{
    // The generation goes up even with no account, so a result already posted for an earlier
    // account is discarded.
    ++accountGeneration_;
    if (!account_)
        return;
    account_->setListener(nullptr);
    account_->destroy();
    account_.reset();
}

void SipController::createAccount(const AccountData& record, bool save)
{
    // From here until the new account's first report the old state is void:
    // the set-up screen waits for that report.
    dropAccount();
    registered_ = false;
    registrationStatus_ = 0;

    // RTCP is switched engine-wide from this config before the new account exists.
    const orbivoice::AccountConfig config = record.toEngineConfig(settings_);
    orbivoice::SipEngine::instance().setRtcpEnabled(config.rtcpEnabled);
    account_ = std::make_unique<orbivoice::SipAccount>();
    account_->setListener(this);

    qInfo() << "[SipController] Creating account:" << record.server << record.username << record.transport
            << "srtp:" << record.srtpPolicy;
    // Only records that are not staged are saved here; staged ones wait for a 2xx in
    // handleRegistrationResult.
    if (account_->create(config)) {
        if (save)
            record.save(settings_);
        qInfo() << "[SipController] Account created, waiting for registration...";
        statusText_ = QStringLiteral("Registering...");
    } else {
        statusText_ = QStringLiteral("Failed to create SIP account");
        registrationStatus_ = -1;
        qWarning() << "[SipController] Account creation FAILED";
        // The staged record was never saved, so the stored account is intact and is registered
        // again.
        if (pendingAccount_) {
            pendingAccount_.reset();
            scheduleSavedAccountRegistration();
        }
    }
    emit registrationChanged();
}

void SipController::applyAccount(const AccountData& record, bool staged)
{
    // An invalid record leaves the running account and any pending record as they were.
    if (!record.isValid()) {
        statusText_ = QStringLiteral("Account requires server and username");
        registrationStatus_ = -1;
        emit registrationChanged();
        return;
    }
    if (staged)
        pendingAccount_ = record;
    createAccount(record, !staged);
}

void SipController::scheduleSavedAccountRegistration()
{
    // Deferred to the next event-loop turn, because the caller may be inside createAccount, which
    // loadAndRegister would otherwise enter again.
    QTimer::singleShot(0, this, &SipController::loadAndRegister);
}

void SipController::registerAccount(const QString& server, const QString& username, const QString& password,
                                    const QString& displayName, const QString& transport,
                                    const QString& outboundProxy, const QString& authUsername,
                                    int registrationExpiry, const QString& srtpPolicy)
{
    applyAccount(recordFromFields(server, username, password, displayName, transport, outboundProxy, authUsername,
                                  registrationExpiry, srtpPolicy),
                 false);
}

void SipController::unregister()
{
    dropAccount();
    registered_ = false;
    registrationStatus_ = 0;
    statusText_ = QStringLiteral("Unregistered");
    emit registrationChanged();
}

void SipController::submitAccount(const QVariantMap& values)
{
    AccountData record = AccountData::fromVariantMap(values);
    // While editing, the account flags come from the saved record rather than the form, and the
    // record is staged.
    if (editingExistingAccount_) {
        const AccountData saved = savedRecord(AccountData::Password::Leave);
        record.provisioned = saved.provisioned;
        record.allowManualEdit = saved.allowManualEdit;
        record.chatEnabled = saved.chatEnabled;
    }
    applyAccount(record, editingExistingAccount_);
}

void SipController::submitProvisioned(const QVariantMap& values)
{
    AccountData record = AccountData::fromVariantMap(values);
    // Provisioned is forced on. Outside an edit the record is saved once the account is created;
    // during an edit it waits for registration.
    record.provisioned = true;
    applyAccount(record, editingExistingAccount_);
}

QVariantMap SipController::savedAccount() const
{
    return savedRecord().toVariantMap();
}

void SipController::editAccount()
{
    // Editing starts only when a valid account is saved.
    if (editingExistingAccount_ || !hasAccount())
        return;
    editingExistingAccount_ = true;
    emit editingExistingAccountChanged();
}

void SipController::cancelEdit()
{
    if (!editingExistingAccount_)
        return;
    editingExistingAccount_ = false;
    pendingAccount_.reset();
    emit editingExistingAccountChanged();
    // If nothing is registered, for example while a staged record is still being tried, the saved
    // account replaces it.
    if (!registered_)
        loadAndRegister();
}

void SipController::submitEdit(const QString& server, const QString& username, const QString& password,
                               const QString& displayName, const QString& transport,
                               const QString& outboundProxy, const QString& authUsername,
                               int registrationExpiry, const QString& srtpPolicy)
{
    const AccountData saved = savedRecord(AccountData::Password::Leave);
    AccountData record = recordFromFields(server, username, password, displayName, transport, outboundProxy,
                                          authUsername, registrationExpiry, srtpPolicy);
    record.provisioned = saved.provisioned;
    record.allowManualEdit = saved.allowManualEdit;
    record.chatEnabled = saved.chatEnabled;
    // Always staged, whether or not editAccount was called first.
    applyAccount(record, true);
}

QString SipController::savedServer() const { return savedRecord(AccountData::Password::Leave).server; }
QString SipController::savedUsername() const { return savedRecord(AccountData::Password::Leave).username; }
QString SipController::savedPassword() const { return savedRecord().password; }
QString SipController::savedDisplayName() const { return savedRecord(AccountData::Password::Leave).displayName; }
QString SipController::savedTransport() const { return savedRecord(AccountData::Password::Leave).transport; }
QString SipController::savedOutboundProxy() const { return savedRecord(AccountData::Password::Leave).outboundProxy; }
QString SipController::savedAuthUsername() const { return savedRecord(AccountData::Password::Leave).authUsername; }
QString SipController::savedSrtpPolicy() const { return savedRecord(AccountData::Password::Leave).srtpPolicy; }

int SipController::savedRegistrationExpiry() const
{
    return savedRecord(AccountData::Password::Leave).registrationExpiry;
}

bool SipController::getCodecEnabled(const QString& codecId, bool defaultValue) const
{
    return settings_.value(SettingsKeys::codecKey(codecId), defaultValue).toBool();
}

void SipController::setCodecEnabled(const QString& codecId, bool enabled)
{
    settings_.setValue(SettingsKeys::codecKey(codecId), enabled);
    settings_.sync();
    orbivoice::SipEngine& engine = orbivoice::SipEngine::instance();
    // Stored and synced even when no engine is running. A running engine gets kCodecOnPriority for
    // on and 0 for off.
    if (engine.isInitialized())
        engine.setCodecPriority(codecId.toUtf8().toStdString(), enabled ? kCodecOnPriority : 0);
}

void SipController::loadAndRegister()
{
    // Without a valid saved account nothing happens and the status is left as it is.
    if (!hasAccount())
        return;
    const AccountData saved = savedRecord();
    qInfo() << "[SipController] Auto-registering saved account:" << saved.username << "@" << saved.server;
    createAccount(saved, false);
}

void SipController::handleRegistrationResult(int code, const QString& reason)
{
    registrationStatus_ = code;
    // 200 counts as registered; 401, 100 or a negative code do not.
    registered_ = code >= 200 && code <= 299;

    if (pendingAccount_) {
        if (registered_) {
            // The staged record is saved only now, once its credentials have been accepted.
            pendingAccount_->save(settings_);
            pendingAccount_.reset();
            if (editingExistingAccount_) {
                editingExistingAccount_ = false;
                emit editingExistingAccountChanged();
            }
        } else if (code < 0 || (code >= 300 && code != 401 && code != 407)) {
            // 401 and 407 are authentication challenges and 1xx is still in progress, so those
            // keep the staged record. 403, any other 300 or higher, or a negative code drops it
            // and brings back the saved account.
            pendingAccount_.reset();
            scheduleSavedAccountRegistration();
        }
    }

    if (registered_) {
        // Read after the save above, so a staged record that just registered is the one shown, as
        // "UDP | Name (user@host)", or "UDP | user@host" without a display name.
        const AccountData saved = savedRecord(AccountData::Password::Leave);
        const QString identity = saved.displayName.isEmpty()
            ? QStringLiteral("%1@%2").arg(saved.username, saved.server)
            : QStringLiteral("%1 (%2@%3)").arg(saved.displayName, saved.username, saved.server);
        statusText_ = QStringLiteral("%1 | %2").arg(saved.transport.toUpper(), identity);
    } else {
        // 403 with "Forbidden" reads "Registration failed: 403 Forbidden".
        statusText_ = QStringLiteral("Registration failed: %1 %2").arg(code).arg(reason);
    }
    emit registrationChanged();
}

void SipController::handleIncomingMessage(const QString& from, const QString& to, const QString& body)
{
    qInfo() << "[SipController] Instant message from:" << from;
    if (messageController_)
        messageController_->handleIncomingMessage(from, to, body);
}

void SipController::handleMessageStatus(const QString& to, const QString& body, int status)
{
    qInfo() << "[SipController] Message status to:" << to << "code:" << status;
    if (messageController_)
        messageController_->handleMessageStatus(to, body, status);
}

void SipController::onRegistrationState(int code, const std::string& reason)
{
    // Handled on a later turn of the event loop, after the engine's own task.
    QPointer<SipController> self(this);
    // Captured now; if the account is dropped or replaced before the task runs, the result is
    // ignored.
    const quint64 generation = accountGeneration_;
    // The reason is converted before posting because the referenced string need not outlive this
    // call.
    const QString reasonText = QString::fromUtf8(reason.data(), static_cast<int>(reason.size()));
    orbivoice::MainThreadDispatcher::instance().post([self, generation, code, reasonText] {
        if (self && self->accountGeneration_ == generation)
            self->handleRegistrationResult(code, reasonText);
    });
}

void SipController::onIncomingCall(int callId, const std::string& remoteUri, const std::string& remoteContact)
{
    const QString uri = QString::fromStdString(remoteUri);
    const QString contact = QString::fromStdString(remoteContact);
    qInfo() << "[SipController] Incoming call:" << callId << uri;
    // Emitted straight from the callback, unlike the registration and message callbacks, which are
    // posted.
    emit incomingCall(callId, uri, contact);
}

void SipController::onInstantMessage(const std::string& from, const std::string& to, const std::string& body)
{
    QPointer<SipController> self(this);
    const QString fromText = QString::fromStdString(from);
    const QString toText = QString::fromStdString(to);
    const QString bodyText = QString::fromStdString(body);
    // Messages are not matched against the account generation; only the controller's own lifetime
    // is checked.
    orbivoice::MainThreadDispatcher::instance().post([self, fromText, toText, bodyText] {
        if (self)
            self->handleIncomingMessage(fromText, toText, bodyText);
    });
}

void SipController::onMessageStatus(const std::string& to, const std::string& body, int status)
{
    QPointer<SipController> self(this);
    const QString toText = QString::fromStdString(to);
    const QString bodyText = QString::fromStdString(body);
    orbivoice::MainThreadDispatcher::instance().post([self, toText, bodyText, status] {
        if (self)
            self->handleMessageStatus(toText, bodyText, status);
    });
}
