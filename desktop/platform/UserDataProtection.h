#pragma once

#include <QByteArray>
#include <QString>

// Per-user protection of small secrets: what one OS user protects only that
// user can read back. Bytes are sealed with AES-256-GCM under a random key kept
// in a file that only the user can read; every protection uses a fresh nonce.
namespace UserDataProtection {

// The sealed bytes, or an empty array on failure (a sealed value is never empty).
QByteArray protect(const QByteArray& plain);

// False when the bytes were not sealed with this user's key, were damaged, or
// the key cannot be read; `plain` is then cleared.
bool unprotect(const QByteArray& sealed, QByteArray& plain);

// Where the user's key lives: a file in the user's data folder.
QString keyFilePath();

} // namespace UserDataProtection
