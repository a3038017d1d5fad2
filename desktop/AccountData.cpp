/*
 * Converts the one SIP account between a QVariantMap, QSettings and the engine's AccountConfig.
 * fromVariantMap is the single cleaning step: load gathers the stored values into a map and passes
 * it there, so saved and typed input are normalised alike. save writes every field, with the
 * password protected, and syncs. toVariantMap returns the fields as they are. toEngineConfig
 * builds the SIP URI, maps the transport and SRTP text to engine values, and adds STUN and RTCP
 * settings read from the given settings.
 */
#include "AccountData.h"

#include "ProtectedPassword.h"
#include "SettingsKeys.h"

#include <QSettings>

using namespace SettingsKeys;

namespace {

// The shortest registration expiry kept. fromVariantMap replaces anything lower with the stored
// default, including 0 from a non-numeric value.
constexpr int kMinimumExpiry = 30;

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Provisioning replies may pad values: compare the meaning, not the blanks.
bool sameWord(const QString& text, const char* word)
{
    // For example, " tcp" and "TCP" compare equal. Empty or unknown text matches no word, so the
    // caller falls to its last branch.
    return text.trimmed().compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

// Transport and SRTP policy start from their settings defaults. The other fields take the
// initialisers in the struct.
AccountData::AccountData()
    : transport(AccountTransport.defaultValue)
    , srtpPolicy(AccountSrtpPolicy.defaultValue)
{
}

AccountData AccountData::fromVariantMap(const QVariantMap& values)
{
    AccountData account;
    account.server = values.value(QStringLiteral("server"), QString()).toString().trimmed();
    account.username = values.value(QStringLiteral("username"), QString()).toString().trimmed();
    // Left untrimmed, so blanks at either end stay part of the password.
    account.password = values.value(QStringLiteral("password"), QString()).toString();
    account.displayName = values.value(QStringLiteral("displayName"), QString()).toString().trimmed();
    // Upper-cased but not trimmed. toEngineConfig trims when it compares.
    account.transport = values.value(QStringLiteral("transport"), AccountTransport.defaultValue).toString().toUpper();
    account.outboundProxy = values.value(QStringLiteral("outboundProxy"), QString()).toString().trimmed();
    account.authUsername = values.value(QStringLiteral("authUsername"), QString()).toString().trimmed();
    account.registrationExpiry = values.value(QStringLiteral("registrationExpiry"), AccountRegistrationExpiry.defaultValue).toInt();
    // For example, 20 becomes the default, while 30 stays 30.
    if (account.registrationExpiry < kMinimumExpiry)
        account.registrationExpiry = AccountRegistrationExpiry.defaultValue;
    account.srtpPolicy = values.value(QStringLiteral("srtpPolicy"), AccountSrtpPolicy.defaultValue).toString().toLower();
    account.provisioned = values.value(QStringLiteral("provisioned"), AccountProvisioned.defaultValue).toBool();
    account.allowManualEdit = values.value(QStringLiteral("allowManualEdit"), AccountAllowManualEdit.defaultValue).toBool();
    account.chatEnabled = values.value(QStringLiteral("chatEnabled"), ChatEnabled.defaultValue).toBool();
    return account;
}

AccountData AccountData::load(QSettings& settings, Password password)
{
    // Read as stored and cleaned by fromVariantMap like any other input.
    QVariantMap values;
    values.insert(QStringLiteral("server"), AccountServer.readRaw(settings));
    values.insert(QStringLiteral("username"), AccountUsername.readRaw(settings));
    // With Leave the map has no password entry, so the record's password is empty. save would then
    // write the protected empty text over the stored one.
    if (password == Password::Unprotect)
        values.insert(QStringLiteral("password"), unprotectPassword(AccountPassword.read(settings)));
    values.insert(QStringLiteral("displayName"), AccountDisplayName.readRaw(settings));
    values.insert(QStringLiteral("transport"), AccountTransport.readRaw(settings));
    values.insert(QStringLiteral("outboundProxy"), AccountOutboundProxy.readRaw(settings));
    values.insert(QStringLiteral("authUsername"), AccountAuthUsername.readRaw(settings));
    values.insert(QStringLiteral("registrationExpiry"), AccountRegistrationExpiry.readRaw(settings));
    values.insert(QStringLiteral("srtpPolicy"), AccountSrtpPolicy.readRaw(settings));
    values.insert(QStringLiteral("provisioned"), AccountProvisioned.readRaw(settings));
    values.insert(QStringLiteral("allowManualEdit"), AccountAllowManualEdit.readRaw(settings));
    values.insert(QStringLiteral("chatEnabled"), ChatEnabled.readRaw(settings));
    return fromVariantMap(values);
}

bool AccountData::isValid() const
{
    // Trims again, so a record built without fromVariantMap still fails on a server or username
    // made only of blanks.
    return !server.trimmed().isEmpty() && !username.trimmed().isEmpty();
}

void AccountData::save(QSettings& settings) const
{
    AccountServer.write(settings, server);
    AccountUsername.write(settings, username);
    AccountPassword.write(settings, protectPassword(password));
    AccountDisplayName.write(settings, displayName);
    AccountTransport.write(settings, transport);
    AccountOutboundProxy.write(settings, outboundProxy);
    AccountAuthUsername.write(settings, authUsername);
    AccountRegistrationExpiry.write(settings, registrationExpiry);
    AccountSrtpPolicy.write(settings, srtpPolicy);
    AccountProvisioned.write(settings, provisioned);
    AccountAllowManualEdit.write(settings, allowManualEdit);
    ChatEnabled.write(settings, chatEnabled);
    // Flushes to storage now instead of leaving it to QSettings' own timing.
    settings.sync();
}

QVariantMap AccountData::toVariantMap() const
{
    QVariantMap values;
    values.insert(QStringLiteral("server"), server);
    values.insert(QStringLiteral("username"), username);
    // The plain in-memory password, not the protected form that save writes.
    values.insert(QStringLiteral("password"), password);
    values.insert(QStringLiteral("displayName"), displayName);
    values.insert(QStringLiteral("transport"), transport);
    values.insert(QStringLiteral("outboundProxy"), outboundProxy);
    values.insert(QStringLiteral("authUsername"), authUsername);
    values.insert(QStringLiteral("registrationExpiry"), registrationExpiry);
    values.insert(QStringLiteral("srtpPolicy"), srtpPolicy);
    values.insert(QStringLiteral("provisioned"), provisioned);
    values.insert(QStringLiteral("allowManualEdit"), allowManualEdit);
    values.insert(QStringLiteral("chatEnabled"), chatEnabled);
    return values;
}

orbivoice::AccountConfig AccountData::toEngineConfig(QSettings& settings) const
{
    orbivoice::AccountConfig config;
    config.server = utf8(server);
    config.username = utf8(username);
    config.password = utf8(password);
    config.displayName = utf8(displayName);
    config.sipUri = "sip:" + config.username + "@" + config.server;
    config.outboundProxy = utf8(outboundProxy);
    config.authUsername = utf8(authUsername);
    config.registrationExpiry = registrationExpiry;
    // The record keeps what the user or provisioning wrote: text that names
    // no transport or policy means the defaults, UDP and no SRTP.
    if (sameWord(transport, "TCP"))
        config.transport = orbivoice::TransportTcp;
    else if (sameWord(transport, "TLS"))
        config.transport = orbivoice::TransportTls;
    else
        config.transport = orbivoice::TransportUdp;
    // The same rule as for the transport: "Mandatory " gives SrtpMandatory, while empty or
    // misspelled text gives SrtpDisabled.
    if (sameWord(srtpPolicy, "mandatory"))
        config.srtpPolicy = orbivoice::SrtpMandatory;
    else if (sameWord(srtpPolicy, "optional"))
        config.srtpPolicy = orbivoice::SrtpOptional;
    else
        config.srtpPolicy = orbivoice::SrtpDisabled;
    // STUN and RTCP come from the settings passed in, not from the account record, so each call
    // picks up their current saved values.
    config.stunServer = utf8(StunServer.read(settings));
    config.rtcpEnabled = EnableRtcp.read(settings);
    config.rtcpMux = EnableRtcpMux.read(settings);
    return config;
}
