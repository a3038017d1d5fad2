#include "ProtectedPassword.h"

#include "platform/UserDataProtection.h"

#include <QByteArray>
#include <QDebug>

QString protectPassword(const QString& plain)
{
    const QByteArray sealed = UserDataProtection::protect(plain.toUtf8());
    if (sealed.isEmpty()) {
        qWarning() << "[AccountData] Password could not be protected; it is saved empty";
        return QString();
    }
    return QString::fromLatin1(sealed.toBase64());
}

QString unprotectPassword(const QString& stored)
{
    // Nothing stored is no failure: the account simply has no password.
    if (stored.isEmpty())
        return QString();
    // Characters outside the Base64 alphabet are skipped.
    const QByteArray sealed = QByteArray::fromBase64(stored.toLatin1());
    QByteArray plain;
    if (!UserDataProtection::unprotect(sealed, plain)) {
        qWarning() << "[AccountData] Saved password could not be unprotected; it loads empty";
        return QString();
    }
    return QString::fromUtf8(plain);
}
