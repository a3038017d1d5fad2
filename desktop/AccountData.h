#pragma once

#include "AccountConfig.h"

#include <QString>
#include <QVariantMap>

class QSettings;

// The one SIP account as the application keeps it: what the user typed or
// provisioning sent, what is saved between runs (password protected), and
// what the engine gets when the account is created.
struct AccountData {
    QString server;
    QString username;
    QString password; // plain text while in memory only
    QString displayName;
    QString transport;
    QString outboundProxy;
    QString authUsername;
    int registrationExpiry = 300;
    QString srtpPolicy;
    bool provisioned = false;
    bool allowManualEdit = true;
    bool chatEnabled = true;

    AccountData();

    // Trims the texts (not the password), upper-cases the transport,
    // lower-cases the SRTP policy and raises an expiry below 30 to 300.
    static AccountData fromVariantMap(const QVariantMap& values);

    // Leave: for reads that only need the other fields, so the password is
    // not unprotected (nor its failure reported) on every property read.
    enum class Password { Unprotect, Leave };
    static AccountData load(QSettings& settings, Password password = Password::Unprotect);

    bool isValid() const;
    void save(QSettings& settings) const;
    QVariantMap toVariantMap() const;
    orbivoice::AccountConfig toEngineConfig(QSettings& settings) const;
};
