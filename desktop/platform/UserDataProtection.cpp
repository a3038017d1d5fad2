/*
 * Seals small secrets with AES-256-GCM under a 32-byte per-user key kept in a file in the user's
 * data folder. protect and unprotect both go through loadKey, which reads the key with readKey;
 * for protect only, it first creates the key with createKey when the file is missing. A sealed
 * value is one format byte, a 12-byte nonce, the ciphertext (as long as the plain bytes) and a
 * 16-byte tag. The context string and the format byte are authenticated, so changing either makes
 * opening fail.
 */
#include "UserDataProtection.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <memory>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UserDataProtection {

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
// First byte of every sealed value, so the layout can change later.
constexpr char kFormatVersion = 1;
// Bound into the tag: a sealed value only opens as a Telvanta secret.
const char kContext[] = "Telvanta";

// Wipes the key from memory when it goes out of scope.
struct Key {
    unsigned char bytes[kKeySize] = {};
    ~Key() { OPENSSL_cleanse(bytes, sizeof(bytes)); }
};

QString keyDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Telvanta");
}

bool readAll(int fd, unsigned char* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, out + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

enum class KeyRead { Ok, Missing, Unusable };

// Accepts only a regular file of this user that nobody else can read.
KeyRead readKey(const QByteArray& path, Key& key)
{
    // With O_NOFOLLOW, a symbolic link at the key's path fails to open and ends in Unusable rather
    // than Missing; only ENOENT means there is no key yet.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return KeyRead::Missing;
        qWarning() << "[UserDataProtection] Cannot open key file" << QString::fromLocal8Bit(path)
                   << ::strerror(errno);
        return KeyRead::Unusable;
    }
    struct stat info {};
    KeyRead result = KeyRead::Unusable;
    // fstat on the open descriptor checks the file that is then read, not whatever the path names
    // later. The size must be exactly 32 bytes; a shorter or longer file is treated as damaged
    // rather than cut or padded.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        qWarning() << "[UserDataProtection] Key file is not a regular file of this user:"
                   << QString::fromLocal8Bit(path);
    else if ((info.st_mode & 077) != 0)
        qWarning() << "[UserDataProtection] Key file is accessible by other users, not using it:"
                   << QString::fromLocal8Bit(path);
    else if (info.st_size != kKeySize || !readAll(fd, key.bytes, kKeySize))
        qWarning() << "[UserDataProtection] Key file is damaged:" << QString::fromLocal8Bit(path);
    else
        result = KeyRead::Ok;
    ::close(fd);
    return result;
}

// Writes a new random key beside the final name and links it into place, so a
// reader never sees a half-written key and a concurrent creator's key wins.
bool createKey(const QByteArray& path)
{
    const QString directory = keyDirectory();
    // Owner-only permissions are set only on a folder this call creates; an existing folder's mode
    // is left as it is.
    if (!QDir().exists(directory)) {
        if (!QDir().mkpath(directory)) {
            qWarning() << "[UserDataProtection] Cannot create key folder" << directory;
            return false;
        }
        QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    Key key;
    if (RAND_priv_bytes(key.bytes, kKeySize) != 1) {
        qWarning() << "[UserDataProtection] No random bytes for a new key";
        return false;
    }
    QByteArray temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data()); // mode 0600, created exclusively
    if (fd < 0) {
        qWarning() << "[UserDataProtection] Cannot create key file" << QString::fromLocal8Bit(path)
                   << ::strerror(errno);
        return false;
    }
    const bool written = writeAll(fd, key.bytes, kKeySize) && ::fsync(fd) == 0;
    ::close(fd);
    bool linked = false;
    // link never replaces an existing name. So when another process linked its key first, EEXIST
    // counts as success and the caller's next readKey loads that key. The temporary name is
    // removed either way.
    if (written)
        linked = ::link(temporary.constData(), path.constData()) == 0 || errno == EEXIST;
    ::unlink(temporary.constData());
    if (!linked)
        qWarning() << "[UserDataProtection] Cannot store key file" << QString::fromLocal8Bit(path);
    return linked;
}

bool loadKey(Key& key, bool createWhenMissing)
{
    const QByteArray path = QFile::encodeName(keyFilePath());
    KeyRead read = readKey(path, key);
    // Only protect passes true, because a freshly created key could not open anything sealed
    // earlier.
    if (read == KeyRead::Missing && createWhenMissing && createKey(path))
        read = readKey(path, key);
    if (read == KeyRead::Missing)
        qWarning() << "[UserDataProtection] No key file at" << QString::fromLocal8Bit(path);
    return read == KeyRead::Ok;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

QString keyFilePath()
{
    return keyDirectory() + QStringLiteral("/protection.key");
}

QByteArray protect(const QByteArray& plain)
{
    Key key;
    if (!loadKey(key, true))
        return {};

    // The size is 1 + 12 + plain + 16, e.g. 34 bytes for a 5-byte secret. Even an empty secret
    // seals to 29 bytes, so an empty result always means failure.
    QByteArray sealed(1 + kNonceSize + plain.size() + kTagSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    out[0] = kFormatVersion;
    unsigned char* nonce = out + 1;
    unsigned char* cipherText = nonce + kNonceSize;
    unsigned char* tag = cipherText + plain.size();
    if (RAND_bytes(nonce, kNonceSize) != 1) {
        qWarning() << "[UserDataProtection] No random bytes for a nonce";
        return {};
    }

    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    // Update calls with a null output pass additional authenticated data: the context string, then
    // the format byte. GCM produces ciphertext as long as its input, so after the plain bytes
    // length equals plain.size(), the final call adds no bytes, and the tag fills the last 16.
    const bool ok = context
        && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1
        && EVP_EncryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(kContext),
                             sizeof(kContext) - 1) == 1
        && EVP_EncryptUpdate(context.get(), nullptr, &length, out, 1) == 1
        && EVP_EncryptUpdate(context.get(), cipherText, &length,
                             reinterpret_cast<const unsigned char*>(plain.constData()), plain.size()) == 1
        && EVP_EncryptFinal_ex(context.get(), cipherText + length, &length) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    if (!ok) {
        qWarning() << "[UserDataProtection] Encryption failed";
        return {};
    }
    return sealed;
}

bool unprotect(const QByteArray& sealed, QByteArray& plain)
{
    plain.clear();
    // Anything shorter than 29 bytes gives a negative size and is rejected before at(0) is
    // reached, so an empty input is refused here too.
    const int cipherSize = sealed.size() - 1 - kNonceSize - kTagSize;
    if (cipherSize < 0 || sealed.at(0) != kFormatVersion) {
        qWarning() << "[UserDataProtection] Protected value is not in a known form";
        return false;
    }
    Key key;
    if (!loadKey(key, false))
        return false;

    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    const unsigned char* nonce = in + 1;
    const unsigned char* cipherText = nonce + kNonceSize;
    // The tag is copied out because the set-tag control takes a non-const pointer while the sealed
    // bytes are const.
    QByteArray tag(reinterpret_cast<const char*>(cipherText + cipherSize), kTagSize);
    QByteArray opened(cipherSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(opened.data());

    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    // The additional data must be fed in the same order as in protect. The final call checks the
    // tag and fails on any change to the context, format byte, nonce, ciphertext or tag.
    const bool ok = context
        && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1
        && EVP_DecryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(kContext),
                             sizeof(kContext) - 1) == 1
        && EVP_DecryptUpdate(context.get(), nullptr, &length, in, 1) == 1
        && EVP_DecryptUpdate(context.get(), out, &length, cipherText, cipherSize) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), out + length, &length) == 1;
    if (!ok) {
        // Bytes decrypted before the tag check failed are wiped, so unverified plain text does not
        // stay in memory.
        OPENSSL_cleanse(opened.data(), opened.size());
        qWarning() << "[UserDataProtection] Protected value does not open with this user's key";
        return false;
    }
    plain = opened;
    return true;
}

} // namespace UserDataProtection
