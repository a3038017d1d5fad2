#pragma once

#include <QString>

// The account password as it lies in the settings store: protected for the
// current user and written as Base64 text. Both return the empty text on failure.
QString protectPassword(const QString& plain);
QString unprotectPassword(const QString& stored);
