/*
 * Backs the settings screen. Dark mode and the STUN and TURN servers live in members: the setters
 * only notify, save() writes them and syncs, and load() reads them back. Account facts are read
 * from settings_ on every call and never cached. The owned in-app log forwards its appends as
 * logTextChanged, and the destructor detaches it from the message handler's route.
 */
#include "SettingsController.h"

#include "InAppLogSink.h"
#include "SettingsKeys.h"
#include "SipEngine.h"

using namespace SettingsKeys;

SettingsController::SettingsController(QObject* parent)
    : QObject(parent)
{
    // Direct: an append announces itself on the thread that logged the line.
    connect(&log_, &InAppLog::linesAppended, this, &SettingsController::logTextChanged, Qt::DirectConnection);
}

SettingsController::~SettingsController()
{
    // The message handler may still log from other threads while we go away.
    InAppLogSink::detach(&log_);
}

void SettingsController::setDarkMode(bool enabled)
{
    if (darkMode_ == enabled)
        return;
    darkMode_ = enabled;
    emit darkModeChanged();
}

void SettingsController::setStunServer(const QString& server)
{
    if (stunServer_ == server)
        return;
    stunServer_ = server;
    emit settingsChanged();
}

void SettingsController::setTurnServer(const QString& server)
{
    if (turnServer_ == server)
        return;
    turnServer_ = server;
    emit settingsChanged();
}

void SettingsController::setConsoleLogEnabled(bool enabled)
{
    // Turning the console log off stops appends from announcing themselves; the lines are still
    // kept.
    if (log_.isAnnouncing() == enabled)
        return;
    log_.setAnnouncing(enabled);
    emit consoleLogEnabledChanged();
}

QString SettingsController::logText() const
{
    return log_.text();
}

QString SettingsController::activeTransport() const
{
    return AccountTransport.read(settings_).toUpper();
}

bool SettingsController::isProvisioned() const
{
    return AccountProvisioned.read(settings_);
}

bool SettingsController::allowManualEdit() const
{
    // An account that was set up by hand can always be edited.
    if (!isProvisioned())
        return true;
    // A provisioned account is locked unless the server said otherwise.
    return settings_.value(AccountAllowManualEdit.key(), false).toBool();
}

QString SettingsController::activeSrtpPolicy() const
{
    return AccountSrtpPolicy.read(settings_);
}

bool SettingsController::chatEnabled() const
{
    return ChatEnabled.read(settings_);
}

void SettingsController::clearLog()
{
    log_.clear();
    emit logTextChanged();
}

void SettingsController::save()
{
    DarkMode.write(settings_, darkMode_);
    StunServer.write(settings_, stunServer_);
    TurnServer.write(settings_, turnServer_);
    settings_.sync();

    // The STUN server reaches a running engine only when one is initialized and the text is not
    // empty. The TURN server is only saved.
    orbivoice::SipEngine& engine = orbivoice::SipEngine::instance();
    if (engine.isInitialized() && !stunServer_.isEmpty())
        engine.setStunServer(stunServer_.toUtf8().toStdString());
}

void SettingsController::load()
{
    darkMode_ = DarkMode.read(settings_);
    stunServer_ = StunServer.read(settings_);
    turnServer_ = TurnServer.read(settings_);
    // Both signals go out even when nothing changed, so bindings reread every value.
    emit darkModeChanged();
    emit settingsChanged();
}

QVariant SettingsController::getSetting(const QString& key, const QVariant& defaultValue) const
{
    return settings_.value(key, defaultValue);
}

QVariant SettingsController::getSetting(const QString& key) const
{
    return settings_.value(key);
}

void SettingsController::setSetting(const QString& key, const QVariant& value)
{
    // Each generic write is synced at once, unlike the setters above, which wait for save().
    settings_.setValue(key, value);
    settings_.sync();
}
