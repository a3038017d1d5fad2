#pragma once

// The account a test or benchmark saves before the program starts, so that
// the program registers with it at start-up. Saved to the settings of the
// current user folders (a test points them at a temporary folder first).

#include "AccountData.h"
#include "AppSettings.h"

#include <QString>

#include <string>

namespace testsupport {

inline bool saveAccount(const std::string& server, const QString& username = QStringLiteral("alice"),
                        const QString& displayName = {})
{
    AppSettings settings;
    AccountData account;
    account.server = QString::fromStdString(server);
    account.username = username;
    account.password = QStringLiteral("secret");
    account.displayName = displayName;
    account.save(settings);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace testsupport
