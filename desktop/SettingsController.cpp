#include "SettingsController.h"

#include "InAppLogSink.h"
#include "SipEngine.h"

SettingsController::SettingsController(QObject* parent)
    : QObject(parent)
    , settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Telvanta"), QStringLiteral("Telvanta"))
{
}

SettingsController::~SettingsController()
{
    // The message handler may still log from other threads while we go away.
    InAppLogSink::detach(this);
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
    if (consoleLogEnabled_.load() == enabled)
        return;
    consoleLogEnabled_.store(enabled);
    emit consoleLogEnabledChanged();
}

QString SettingsController::logText() const
{
    QMutexLocker lock(&logMutex_);
    return logLines_.join(QLatin1Char('\n'));
}

QString SettingsController::activeTransport() const
{
    return settings_.value(QStringLiteral("account/transport"), QStringLiteral("UDP")).toString().toUpper();
}

bool SettingsController::isProvisioned() const
{
    return settings_.value(QStringLiteral("account/provisioned"), false).toBool();
}

bool SettingsController::allowManualEdit() const
{
    if (!isProvisioned())
        return true;
    return settings_.value(QStringLiteral("account/allowManualEdit"), false).toBool();
}

QString SettingsController::activeSrtpPolicy() const
{
    return settings_.value(QStringLiteral("account/srtpPolicy"), QStringLiteral("disabled")).toString();
}

bool SettingsController::chatEnabled() const
{
    return settings_.value(QStringLiteral("features/chatEnabled"), true).toBool();
}

void SettingsController::clearLog()
{
    {
        QMutexLocker lock(&logMutex_);
        logLines_.clear();
    }
    emit logTextChanged();
}

void SettingsController::save()
{
    settings_.setValue(QStringLiteral("ui/darkMode"), darkMode_);
    settings_.setValue(QStringLiteral("network/stunServer"), stunServer_);
    settings_.setValue(QStringLiteral("network/turnServer"), turnServer_);
    settings_.sync();

    orbivoice::SipEngine& engine = orbivoice::SipEngine::instance();
    if (engine.isInitialized() && !stunServer_.isEmpty())
        engine.setStunServer(stunServer_.toUtf8().toStdString());
}

void SettingsController::load()
{
    darkMode_ = settings_.value(QStringLiteral("ui/darkMode"), false).toBool();
    stunServer_ = settings_.value(QStringLiteral("network/stunServer"), QString()).toString();
    turnServer_ = settings_.value(QStringLiteral("network/turnServer"), QString()).toString();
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
    settings_.setValue(key, value);
    settings_.sync();
}

void SettingsController::appendLog(const QString& line)
{
    {
        QMutexLocker lock(&logMutex_);
        logLines_.append(line);
        while (logLines_.size() > kMaxLogLines)
            logLines_.removeFirst();
    }
    if (consoleLogEnabled_.load())
        emit logTextChanged();
}
