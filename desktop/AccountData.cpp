#include "AccountData.h"

#include "ProtectedPassword.h"

#include <QSettings>

namespace {

const QString kDefaultTransport = QStringLiteral("UDP");
const QString kDefaultSrtpPolicy = QStringLiteral("disabled");
constexpr int kDefaultExpiry = 300;
constexpr int kMinimumExpiry = 30;

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Provisioning replies may pad values: compare the meaning, not the blanks.
bool sameWord(const QString& text, const char* word)
{
    return text.trimmed().compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

AccountData::AccountData()
    : transport(kDefaultTransport)
    , srtpPolicy(kDefaultSrtpPolicy)
{
}

AccountData AccountData::fromVariantMap(const QVariantMap& values)
{
    AccountData account;
    account.server = values.value(QStringLiteral("server"), QString()).toString().trimmed();
    account.username = values.value(QStringLiteral("username"), QString()).toString().trimmed();
    account.password = values.value(QStringLiteral("password"), QString()).toString();
    account.displayName = values.value(QStringLiteral("displayName"), QString()).toString().trimmed();
    account.transport = values.value(QStringLiteral("transport"), kDefaultTransport).toString().toUpper();
    account.outboundProxy = values.value(QStringLiteral("outboundProxy"), QString()).toString().trimmed();
    account.authUsername = values.value(QStringLiteral("authUsername"), QString()).toString().trimmed();
    account.registrationExpiry = values.value(QStringLiteral("registrationExpiry"), kDefaultExpiry).toInt();
    if (account.registrationExpiry < kMinimumExpiry)
        account.registrationExpiry = kDefaultExpiry;
    account.srtpPolicy = values.value(QStringLiteral("srtpPolicy"), kDefaultSrtpPolicy).toString().toLower();
    account.provisioned = values.value(QStringLiteral("provisioned"), false).toBool();
    account.allowManualEdit = values.value(QStringLiteral("allowManualEdit"), true).toBool();
    account.chatEnabled = values.value(QStringLiteral("chatEnabled"), true).toBool();
    return account;
}

AccountData AccountData::load(QSettings& settings, Password password)
{
    QVariantMap values;
    values.insert(QStringLiteral("server"), settings.value(QStringLiteral("account/server"), QString()));
    values.insert(QStringLiteral("username"), settings.value(QStringLiteral("account/username"), QString()));
    if (password == Password::Unprotect)
        values.insert(QStringLiteral("password"),
                      unprotectPassword(settings.value(QStringLiteral("account/password"), QString()).toString()));
    values.insert(QStringLiteral("displayName"), settings.value(QStringLiteral("account/displayName"), QString()));
    values.insert(QStringLiteral("transport"), settings.value(QStringLiteral("account/transport"), kDefaultTransport));
    values.insert(QStringLiteral("outboundProxy"),
                  settings.value(QStringLiteral("account/outboundProxy"), QString()));
    values.insert(QStringLiteral("authUsername"), settings.value(QStringLiteral("account/authUsername"), QString()));
    values.insert(QStringLiteral("registrationExpiry"),
                  settings.value(QStringLiteral("account/registrationExpiry"), kDefaultExpiry));
    values.insert(QStringLiteral("srtpPolicy"),
                  settings.value(QStringLiteral("account/srtpPolicy"), kDefaultSrtpPolicy));
    values.insert(QStringLiteral("provisioned"), settings.value(QStringLiteral("account/provisioned"), false));
    values.insert(QStringLiteral("allowManualEdit"),
                  settings.value(QStringLiteral("account/allowManualEdit"), true));
    values.insert(QStringLiteral("chatEnabled"), settings.value(QStringLiteral("features/chatEnabled"), true));
    return fromVariantMap(values);
}

bool AccountData::isValid() const
{
    return !server.trimmed().isEmpty() && !username.trimmed().isEmpty();
}

void AccountData::save(QSettings& settings) const
{
    settings.setValue(QStringLiteral("account/server"), server);
    settings.setValue(QStringLiteral("account/username"), username);
    settings.setValue(QStringLiteral("account/password"), protectPassword(password));
    settings.setValue(QStringLiteral("account/displayName"), displayName);
    settings.setValue(QStringLiteral("account/transport"), transport);
    settings.setValue(QStringLiteral("account/outboundProxy"), outboundProxy);
    settings.setValue(QStringLiteral("account/authUsername"), authUsername);
    settings.setValue(QStringLiteral("account/registrationExpiry"), registrationExpiry);
    settings.setValue(QStringLiteral("account/srtpPolicy"), srtpPolicy);
    settings.setValue(QStringLiteral("account/provisioned"), provisioned);
    settings.setValue(QStringLiteral("account/allowManualEdit"), allowManualEdit);
    settings.setValue(QStringLiteral("features/chatEnabled"), chatEnabled);
    settings.sync();
}

QVariantMap AccountData::toVariantMap() const
{
    QVariantMap values;
    values.insert(QStringLiteral("server"), server);
    values.insert(QStringLiteral("username"), username);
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
    if (sameWord(transport, "TCP"))
        config.transport = 1;
    else if (sameWord(transport, "TLS"))
        config.transport = 2;
    else
        config.transport = 0;
    if (sameWord(srtpPolicy, "mandatory"))
        config.srtpPolicy = 2;
    else if (sameWord(srtpPolicy, "optional"))
        config.srtpPolicy = 1;
    else
        config.srtpPolicy = 0;
    config.stunServer = utf8(settings.value(QStringLiteral("network/stunServer"), QString()).toString());
    config.rtcpEnabled = settings.value(QStringLiteral("network/enableRtcp"), true).toBool();
    config.rtcpMux = settings.value(QStringLiteral("network/enableRtcpMux"), false).toBool();
    return config;
}
