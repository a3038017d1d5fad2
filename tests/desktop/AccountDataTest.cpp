/*
 * Tests AccountData's map conversion, normalisation, engine configuration and saving through
 * AppSettings, together with password protection tied to a per-user key file. Every test runs
 * inside isolated user folders that are created once in initTestCase. init empties the settings
 * store before each test, so every row starts from the defaults. The fromVariantMap rows list only
 * the fields that should differ from a default AccountData, and withChanges lays them over the
 * default map for a whole-map comparison. The password tests read the raw settings file and the
 * stored value, then damage the value in several ways to check that loading gives an empty
 * password while the rest of the account survives.
 */
#include "AccountData.h"
#include "AppSettings.h"
#include "ProtectedPassword.h"
#include "QtTestSupport.h"
#include "platform/UserDataProtection.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <sys/stat.h>

using testsupport::IsolatedUserFolders;
using testsupport::QtMessageCapture;

namespace {

// Returns a new AppSettings as a QSettings pointer. Callers own it and wrap it in unique_ptr, so
// each use opens its own store object.
QSettings* openStore()
{
    return new AppSettings;
}

// The map of a default-constructed AccountData. It is the baseline for the expected rows and for
// loading from an emptied store.
QVariantMap defaults()
{
    return AccountData().toVariantMap();
}

// Copies each key of changes into map, replacing any value already there. The map is taken by
// value, so the caller's copy is untouched. For example, defaults() with {transport: "TCP"} gives
// the default map with only transport changed.
QVariantMap withChanges(QVariantMap map, const QVariantMap& changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Sets every account field away from its default. The password has leading, inner and trailing
// blanks and a non-ASCII letter, and must come through saving, loading and the engine config
// unchanged.
QVariantMap fullAccount()
{
    return {
        { "server", "127.0.0.1:5080" }, { "username", "alice" }, { "password", "  s3cr\u00e9t pass " },
        { "displayName", "Alice Example" }, { "transport", "TCP" }, { "outboundProxy", "proxy.example.org:5060" },
        { "authUsername", "alice-auth" }, { "registrationExpiry", 600 }, { "srtpPolicy", "optional" },
        { "provisioned", true }, { "allowManualEdit", false }, { "chatEnabled", false },
    };
}

} // namespace

class AccountDataTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fromVariantMap_data();
    void fromVariantMap();
    void isValidLooksThroughBlanks();
    void engineConfigTakesNetworkSettings();
    void saveAndLoadRoundTrip();
    void recordFromArgumentsLoadsNormalised();
    void booleansStoredAsTextLoad();
    void clearPasswordNeverReachesTheStore();
    void damagedPasswordLoadsEmpty_data();
    void damagedPasswordLoadsEmpty();
    void keyFileIsPrivate();
    void keyFileOpenToOthersIsRefused();

private:
    // Set once in initTestCase and kept for the whole run. The tests take the settings file path
    // and the data home from it.
    IsolatedUserFolders* folders_ = nullptr;
};

void AccountDataTest::initTestCase()
{
    folders_ = new IsolatedUserFolders;
}

// Clears the store and syncs it to disk before each test, so no row sees another's saved values.
// The key file is not removed here.
void AccountDataTest::init()
{
    std::unique_ptr<QSettings> store(openStore());
    store->clear();
    store->sync();
}

// Each row gives an input map, the fields expected to differ from the defaults, and the transport
// and SRTP numbers the engine config should carry. Texts are trimmed except the password.
// Transport is upper-cased but keeps its blanks, while the engine mapping looks through them: "
// tcp " is kept as " TCP " and still maps to 1. SRTP is lower-cased and maps mandatory to 2,
// optional to 1 and anything else to 0.
void AccountDataTest::fromVariantMap_data()
{
    QTest::addColumn<QVariantMap>("input");
    QTest::addColumn<QVariantMap>("expectedChanges"); // from the defaults
    QTest::addColumn<int>("engineTransport");
    QTest::addColumn<int>("engineSrtp");

    QTest::newRow("empty map gives the defaults") << QVariantMap() << QVariantMap() << 0 << 0;
    QTest::newRow("texts trimmed, password untouched")
        << QVariantMap { { "server", "  sip.example.org " }, { "username", "\talice " },
                         { "password", "  pa ss " }, { "displayName", " Alice " },
                         { "outboundProxy", " proxy:5060 " }, { "authUsername", " auth " } }
        << QVariantMap { { "server", "sip.example.org" }, { "username", "alice" }, { "password", "  pa ss " },
                         { "displayName", "Alice" }, { "outboundProxy", "proxy:5060" }, { "authUsername", "auth" } }
        << 0 << 0;
    QTest::newRow("transport tcp") << QVariantMap { { "transport", "tcp" } } << QVariantMap { { "transport", "TCP" } }
                                   << 1 << 0;
    QTest::newRow("padded transport keeps blanks but still means TCP")
        << QVariantMap { { "transport", " tcp " } } << QVariantMap { { "transport", " TCP " } } << 1 << 0;
    QTest::newRow("TLS with a trailing blank") << QVariantMap { { "transport", "TLS " } }
                                               << QVariantMap { { "transport", "TLS " } } << 2 << 0;
    QTest::newRow("unknown transport means UDP") << QVariantMap { { "transport", "sctp" } }
                                                 << QVariantMap { { "transport", "SCTP" } } << 0 << 0;
    // A transport key that is present but empty stays empty and maps to engine transport 0.
    QTest::newRow("present empty transport stays empty") << QVariantMap { { "transport", "" } }
                                                         << QVariantMap { { "transport", "" } } << 0 << 0;
    QTest::newRow("srtp Mandatory") << QVariantMap { { "srtpPolicy", "Mandatory" } }
                                    << QVariantMap { { "srtpPolicy", "mandatory" } } << 0 << 2;
    QTest::newRow("padded srtp optional") << QVariantMap { { "srtpPolicy", " OPTIONAL" } }
                                          << QVariantMap { { "srtpPolicy", " optional" } } << 0 << 1;
    QTest::newRow("unknown srtp means disabled") << QVariantMap { { "srtpPolicy", "sdes" } }
                                                 << QVariantMap { { "srtpPolicy", "sdes" } } << 0 << 0;
    // Values below 30, negatives and non-numbers leave the default expiry, which is why
    // expectedChanges is empty here. 30 and any larger value are kept, and the text "45" becomes
    // the number 45.
    QTest::newRow("expiry 29 floors to 300") << QVariantMap { { "registrationExpiry", 29 } } << QVariantMap() << 0 << 0;
    QTest::newRow("expiry 30 stays") << QVariantMap { { "registrationExpiry", 30 } }
                                     << QVariantMap { { "registrationExpiry", 30 } } << 0 << 0;
    QTest::newRow("expiry has no upper limit") << QVariantMap { { "registrationExpiry", 86400 } }
                                               << QVariantMap { { "registrationExpiry", 86400 } } << 0 << 0;
    QTest::newRow("expiry as text") << QVariantMap { { "registrationExpiry", "45" } }
                                    << QVariantMap { { "registrationExpiry", 45 } } << 0 << 0;
    QTest::newRow("expiry not a number") << QVariantMap { { "registrationExpiry", "soon" } } << QVariantMap() << 0
                                         << 0;
    QTest::newRow("negative expiry") << QVariantMap { { "registrationExpiry", -60 } } << QVariantMap() << 0 << 0;
    // Flag texts: "TRUE" and "yes" give true, "False" and "0" give false, and an empty text gives
    // false.
    QTest::newRow("flags from texts, any case")
        << QVariantMap { { "provisioned", "TRUE" }, { "allowManualEdit", "False" }, { "chatEnabled", "0" } }
        << QVariantMap { { "provisioned", true }, { "allowManualEdit", false }, { "chatEnabled", false } } << 0 << 0;
    QTest::newRow("empty text flag is false, other texts true")
        << QVariantMap { { "provisioned", "yes" }, { "chatEnabled", "" } }
        << QVariantMap { { "provisioned", true }, { "chatEnabled", false } } << 0 << 0;
}

// The whole map is compared, not single fields, so a conversion that changed an unrelated field
// would also fail. The engine config is built against the store that init emptied.
void AccountDataTest::fromVariantMap()
{
    QFETCH(QVariantMap, input);
    QFETCH(QVariantMap, expectedChanges);
    QFETCH(int, engineTransport);
    QFETCH(int, engineSrtp);

    const AccountData account = AccountData::fromVariantMap(input);
    QCOMPARE(account.toVariantMap(), withChanges(defaults(), expectedChanges));

    std::unique_ptr<QSettings> store(openStore());
    const orbivoice::AccountConfig config = account.toEngineConfig(*store);
    QCOMPARE(config.transport, engineTransport);
    QCOMPARE(config.srtpPolicy, engineSrtp);
}

// isValid needs both server and username to be non-blank after trimming. A server of only spaces
// fails, and so does a tab-only username, but a leading blank on the server does not.
void AccountDataTest::isValidLooksThroughBlanks()
{
    AccountData account;
    account.server = QStringLiteral("   ");
    account.username = QStringLiteral("alice");
    QVERIFY(!account.isValid());
    account.server = QStringLiteral(" sip.example.org");
    QVERIFY(account.isValid());
    account.username = QStringLiteral("\t");
    QVERIFY(!account.isValid());
}

// The SIP URI is built as sip:username@server, and the password passes through unchanged. The
// network values come from the store: with nothing saved, STUN and realm are empty, RTCP is on and
// RTCP mux is off.
void AccountDataTest::engineConfigTakesNetworkSettings()
{
    std::unique_ptr<QSettings> store(openStore());
    const AccountData account = AccountData::fromVariantMap(fullAccount());

    orbivoice::AccountConfig config = account.toEngineConfig(*store);
    QCOMPARE(config.sipUri, std::string("sip:alice@127.0.0.1:5080"));
    QCOMPARE(config.password, std::string("  s3cr\u00e9t pass "));
    QCOMPARE(config.authUsername, std::string("alice-auth"));
    QCOMPARE(config.outboundProxy, std::string("proxy.example.org:5060"));
    QCOMPARE(config.registrationExpiry, 600);
    QVERIFY(config.stunServer.empty());
    QVERIFY(config.rtcpEnabled);
    QVERIFY(!config.rtcpMux);
    QVERIFY(config.realm.empty());

    // As the settings file hands them back: texts.
    store->setValue("network/stunServer", "stun.example.org:3478");
    // Written as the texts "false" and "true", as the comment above describes; the config must
    // turn each into the matching boolean.
    store->setValue("network/enableRtcp", "false");
    store->setValue("network/enableRtcpMux", "true");
    config = account.toEngineConfig(*store);
    QCOMPARE(config.stunServer, std::string("stun.example.org:3478"));
    QVERIFY(!config.rtcpEnabled);
    QVERIFY(config.rtcpMux);
}

// save goes through one store object that is destroyed before a second one loads. The raw keys
// show the layout: the expiry sits under account/ and the chat flag under features/.
void AccountDataTest::saveAndLoadRoundTrip()
{
    const AccountData original = AccountData::fromVariantMap(fullAccount());
    {
        std::unique_ptr<QSettings> store(openStore());
        original.save(*store);
    }
    // A fresh store object reads the file, not a cache of the writer.
    std::unique_ptr<QSettings> store(openStore());
    QCOMPARE(AccountData::load(*store).toVariantMap(), original.toVariantMap());
    QCOMPARE(store->value("account/registrationExpiry").toInt(), 600);
    QCOMPARE(store->value("features/chatEnabled").toBool(), false);
}

// save writes the fields as given, so the untrimmed server reads back unchanged. load applies the
// same normalisation as fromVariantMap: the server is trimmed, "tls" becomes "TLS", expiry 10
// falls back to 300 and "Mandatory" becomes "mandatory", while the password keeps its leading
// blank.
void AccountDataTest::recordFromArgumentsLoadsNormalised()
{
    AccountData raw;
    raw.server = QStringLiteral(" sip.example.org ");
    raw.username = QStringLiteral(" bob");
    raw.password = QStringLiteral(" pw");
    raw.transport = QStringLiteral("tls");
    raw.registrationExpiry = 10;
    raw.srtpPolicy = QStringLiteral("Mandatory");
    {
        std::unique_ptr<QSettings> store(openStore());
        raw.save(*store);
        QCOMPARE(store->value("account/server").toString(), raw.server);
    }
    std::unique_ptr<QSettings> store(openStore());
    const AccountData loaded = AccountData::load(*store);
    QCOMPARE(loaded.server, QStringLiteral("sip.example.org"));
    QCOMPARE(loaded.username, QStringLiteral("bob"));
    QCOMPARE(loaded.password, QStringLiteral(" pw"));
    QCOMPARE(loaded.transport, QStringLiteral("TLS"));
    QCOMPARE(loaded.registrationExpiry, 300);
    QCOMPARE(loaded.srtpPolicy, QStringLiteral("mandatory"));
}

// Booleans saved as texts load as booleans. After the store is cleared, loading gives exactly a
// default AccountData.
void AccountDataTest::booleansStoredAsTextLoad()
{
    std::unique_ptr<QSettings> store(openStore());
    store->setValue("account/provisioned", "true");
    store->setValue("account/allowManualEdit", "false");
    store->setValue("features/chatEnabled", "false");
    const AccountData loaded = AccountData::load(*store);
    QVERIFY(loaded.provisioned);
    QVERIFY(!loaded.allowManualEdit);
    QVERIFY(!loaded.chatEnabled);

    store->clear();
    const AccountData empty = AccountData::load(*store);
    QCOMPARE(empty.toVariantMap(), defaults());
}

// Saves one password twice, then inspects the raw settings file and the captured Qt messages.
// Neither the clear password nor its Base64 form may appear in the file or the log. The two stored
// values must differ, and load must still recover the clear password.
void AccountDataTest::clearPasswordNeverReachesTheStore()
{
    const QString password = QStringLiteral("Correct-Horse-Battery-Staple");
    AccountData account = AccountData::fromVariantMap(fullAccount());
    account.password = password;

    QtMessageCapture capture;
    std::unique_ptr<QSettings> store(openStore());
    account.save(*store);
    const QString first = store->value("account/password").toString();
    account.save(*store);
    const QString second = store->value("account/password").toString();

    QFile file(folders_->settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    QVERIFY(!contents.isEmpty());
    QVERIFY(!contents.contains(password.toUtf8()));
    QVERIFY(!contents.contains(password.toUtf8().toBase64()));
    QVERIFY(!first.isEmpty());
    QVERIFY2(first != second, "every protection takes a fresh nonce");
    QCOMPARE(AccountData::load(*store).password, password);
    QVERIFY(!capture.lines().join('\n').contains(password));
}

// Each row names the damage done to the stored password before load: text that is not Base64, a
// well-formed value sealed by nobody, the sealed bytes cut short by one, one bit flipped, or the
// key file replaced.
void AccountDataTest::damagedPasswordLoadsEmpty_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("not Base64 at all") << "junk";
    QTest::newRow("random bytes") << "random";
    QTest::newRow("cut short") << "truncate";
    QTest::newRow("one byte changed") << "flip";
    QTest::newRow("another user's key") << "otherKey";
}

void AccountDataTest::damagedPasswordLoadsEmpty()
{
    QFETCH(QString, damage);
    const QString password = QStringLiteral("hunter2-secret");
    AccountData account = AccountData::fromVariantMap(fullAccount());
    account.password = password;
    std::unique_ptr<QSettings> store(openStore());
    account.save(*store);

    // The stored value is Base64 of the sealed bytes. Decoding it lets the truncate and flip rows
    // change the bytes themselves and re-encode them.
    QByteArray sealed = QByteArray::fromBase64(store->value("account/password").toString().toLatin1());
    if (damage == "junk") {
        store->setValue("account/password", "%%% not a protected value %%%");
    } else if (damage == "random") {
        // Shaped like a protected value, but sealed by nobody.
        store->setValue("account/password",
                        QString::fromLatin1((QByteArray(1, '\x01') + QByteArray(47, '\x5a')).toBase64()));
    } else if (damage == "truncate") {
        store->setValue("account/password", QString::fromLatin1(sealed.left(sealed.size() - 1).toBase64()));
    } else if (damage == "flip") {
        // XOR with 1 flips the lowest bit of the middle byte. The value still decodes as Base64
        // and keeps its length, so only the content is wrong.
        sealed[sealed.size() / 2] = static_cast<char>(sealed.at(sealed.size() / 2) ^ 0x01);
        store->setValue("account/password", QString::fromLatin1(sealed.toBase64()));
    } else {
        // What another user (or this user on another machine) has: a different key.
        QVERIFY(QFile::remove(UserDataProtection::keyFilePath()));
        // Removing the key file and then protecting a value creates a new key, while the saved
        // password was sealed with the old one.
        QVERIFY(!UserDataProtection::protect("new key").isEmpty());
    }

    // The expected warning is swallowed. The capture must show neither the clear password nor the
    // damaged stored value, and the username and server must still load.
    QtMessageCapture capture;
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^\\[AccountData\\] Saved password could not be unprotected")));
    const AccountData loaded = AccountData::load(*store);
    QCOMPARE(loaded.password, QString());
    QCOMPARE(loaded.username, QStringLiteral("alice"));
    QCOMPARE(loaded.server, QStringLiteral("127.0.0.1:5080"));
    QVERIFY(!capture.lines().join('\n').contains(password));
    QVERIFY(!capture.lines().join('\n').contains(store->value("account/password").toString()));
}

// The key file is removed first, so protectPassword has to create it again. The test then requires
// owner-only 0600 permissions, a size of 32 bytes and a path inside the isolated data home.
void AccountDataTest::keyFileIsPrivate()
{
    QFile::remove(UserDataProtection::keyFilePath());
    QVERIFY(!protectPassword(QStringLiteral("x")).isEmpty());
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(UserDataProtection::keyFilePath()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
    QCOMPARE(info.st_size, 32);
    QVERIFY(UserDataProtection::keyFilePath().startsWith(folders_->dataHome()));
}

// Opening the key file to 0644 makes both unprotecting and protecting refuse the key, each with
// its warning in that order. save then stores an empty password but keeps the username. Setting
// 0600 again makes the same stored value unprotect, which shows the key itself was not replaced.
void AccountDataTest::keyFileOpenToOthersIsRefused()
{
    const QString stored = protectPassword(QStringLiteral("before"));
    QVERIFY(!stored.isEmpty());
    const QByteArray path = QFile::encodeName(UserDataProtection::keyFilePath());
    QCOMPARE(::chmod(path.constData(), 0644), 0);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Key file is accessible by other users"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Saved password could not be unprotected"));
    QCOMPARE(unprotectPassword(stored), QString());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Key file is accessible by other users"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Password could not be protected; it is saved empty"));
    AccountData account = AccountData::fromVariantMap(fullAccount());
    std::unique_ptr<QSettings> store(openStore());
    account.save(*store);
    QCOMPARE(store->value("account/password").toString(), QString());
    QCOMPARE(store->value("account/username").toString(), QStringLiteral("alice"));

    QCOMPARE(::chmod(path.constData(), 0600), 0);
    QCOMPARE(unprotectPassword(stored), QStringLiteral("before"));
}

QTEST_GUILESS_MAIN(AccountDataTest)
#include "AccountDataTest.moc"
