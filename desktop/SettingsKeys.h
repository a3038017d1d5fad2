#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

// A saved setting: its key, and what a read gives when nothing is stored.
template <typename T>
struct SettingKey {
    const char* name;
    T defaultValue;

    QString key() const { return QLatin1String(name); }

    // The settings file on Linux hands booleans back as the texts "true" and
    // "false"; the conversion to T reads those right.
    T read(const QSettings& settings) const
    {
        return settings.value(key(), QVariant::fromValue(defaultValue)).template value<T>();
    }
    // As stored, unconverted, with the default when absent.
    QVariant readRaw(const QSettings& settings) const { return settings.value(key(), QVariant::fromValue(defaultValue)); }
    void write(QSettings& settings, const T& value) const { settings.setValue(key(), QVariant::fromValue(value)); }
};

// Every key of the application's saved settings, with its default.
namespace SettingsKeys {

// The account record. The password is stored protected, never in clear.
inline const SettingKey<QString> AccountServer { "account/server", QString() };
inline const SettingKey<QString> AccountUsername { "account/username", QString() };
inline const SettingKey<QString> AccountPassword { "account/password", QString() };
inline const SettingKey<QString> AccountDisplayName { "account/displayName", QString() };
inline const SettingKey<QString> AccountTransport { "account/transport", QStringLiteral("UDP") };
inline const SettingKey<QString> AccountOutboundProxy { "account/outboundProxy", QString() };
inline const SettingKey<QString> AccountAuthUsername { "account/authUsername", QString() };
inline const SettingKey<int> AccountRegistrationExpiry { "account/registrationExpiry", 300 };
inline const SettingKey<QString> AccountSrtpPolicy { "account/srtpPolicy", QStringLiteral("disabled") };
inline const SettingKey<bool> AccountProvisioned { "account/provisioned", false };
inline const SettingKey<bool> AccountAllowManualEdit { "account/allowManualEdit", true };
inline const SettingKey<bool> ChatEnabled { "features/chatEnabled", true };

// The window and the network.
inline const SettingKey<bool> DarkMode { "ui/darkMode", false };
inline const SettingKey<QString> StunServer { "network/stunServer", QString() };
inline const SettingKey<QString> TurnServer { "network/turnServer", QString() };
inline const SettingKey<bool> EnableRtcp { "network/enableRtcp", true };
inline const SettingKey<bool> EnableRtcpMux { "network/enableRtcpMux", false };

// The group of the codecs' on/off switches, each keyed by pjsua's codec id
// ("PCMU/8000", so one sub-group deeper).
inline const QString CodecGroup = QStringLiteral("codecs");

// A codec's on/off switch.
inline QString codecKey(const QString& codecId)
{
    return CodecGroup + QLatin1Char('/') + codecId;
}

} // namespace SettingsKeys
