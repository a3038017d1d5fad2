/*
 * Checks that StoreSchema places the store file under the isolated per-user data folder and
 * creates the call history, contacts and settings tables only when they are missing. One set of
 * isolated user folders is created for the whole test case. Before each test, init() empties the
 * data home and recreates only the store's parent folder. createText reads the stored CREATE
 * statement back from sqlite_master. The tests compare it with exact text, so any change in the
 * schema's wording or spacing breaks them.
 */
#include "Database.h"
#include "LogCapture.h"
#include "QtTestSupport.h"
#include "StoreSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QtTest>

using orbivoice::Database;
using orbivoice::Statement;
using testsupport::IsolatedUserFolders;

namespace {

// These are compared character for character with the sql column of sqlite_master, so they must
// match the schema's statements exactly, including the runs of spaces inside the parentheses.
const char kCreateCallHistory[]
    = "CREATE TABLE call_history (  id              INTEGER PRIMARY KEY AUTOINCREMENT,  remote_uri      TEXT    NOT "
      "NULL,  remote_display  TEXT,  direction       INTEGER NOT NULL DEFAULT 1,  start_time      INTEGER NOT NULL "
      "DEFAULT 0,  end_time        INTEGER NOT NULL DEFAULT 0,  duration        INTEGER NOT NULL DEFAULT 0,  missed   "
      "       INTEGER NOT NULL DEFAULT 0)";
const char kCreateContacts[]
    = "CREATE TABLE contacts (  id           INTEGER PRIMARY KEY AUTOINCREMENT,  name         TEXT    NOT NULL,  "
      "sip_uri      TEXT,  phone_number TEXT,  email        TEXT,  avatar_path  TEXT,  is_favorite  INTEGER NOT NULL "
      "DEFAULT 0,  created_at   INTEGER NOT NULL DEFAULT 0,  updated_at   INTEGER NOT NULL DEFAULT 0)";
const char kCreateSettings[] = "CREATE TABLE settings (  key   TEXT PRIMARY KEY,  value TEXT)";

// The table's CREATE text as the store keeps it, empty when it is missing.
QString createText(Database& store, const char* table)
{
    // The type filter limits the lookup to tables, so an index or trigger with the same name is
    // not returned.
    Statement query = store.prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?");
    // A failed bind and a missing row (step() false) both give an empty string, so a missing table
    // never equals the expected text.
    if (!query.bindText(1, table) || !query.step())
        return QString();
    return QString::fromStdString(query.columnText(0));
}

} // namespace

class StoreSchemaTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void storeLivesInTheApplicationDataFolder();
    void freshStoreGetsAllThreeTables();
    void existingTablesAreLeftAlone();
    void closedStoreIsLeftAlone();

private:
    // Created in initTestCase and deleted in cleanupTestCase, so every test function shares the
    // same folders; init() only empties their data home.
    IsolatedUserFolders* folders_ = nullptr;
};

void StoreSchemaTest::initTestCase()
{
    // These two names are the two folder levels that storeLivesInTheApplicationDataFolder expects
    // between the data home and the file name, so they must be set before storeFilePath() is first
    // called.
    QCoreApplication::setOrganizationName(QStringLiteral("Telvanta"));
    QCoreApplication::setApplicationName(QStringLiteral("Telvanta"));
    folders_ = new IsolatedUserFolders;
}

void StoreSchemaTest::cleanupTestCase()
{
    delete folders_;
}

void StoreSchemaTest::init()
{
    // Removes any store left by an earlier test, then recreates only the parent folder and not the
    // file, so closedStoreIsLeftAlone can check that no file appears.
    QDir(folders_->dataHome()).removeRecursively();
    QVERIFY(QDir().mkpath(QFileInfo(StoreSchema::storeFilePath()).path()));
}

void StoreSchemaTest::storeLivesInTheApplicationDataFolder()
{
    QCOMPARE(StoreSchema::storeFilePath(), folders_->dataHome() + QStringLiteral("/Telvanta/Telvanta/orbivoice.db"));
}

void StoreSchemaTest::freshStoreGetsAllThreeTables()
{
    testsupport::LogCapture capture;
    Database store;
    // The file does not exist yet, so this open yields an empty database and every table must come
    // from createMissingTables.
    QVERIFY(store.open(StoreSchema::storeFilePath().toStdString()));
    StoreSchema::createMissingTables(store);
    QCOMPARE(createText(store, "call_history"), QString::fromLatin1(kCreateCallHistory));
    QCOMPARE(createText(store, "contacts"), QString::fromLatin1(kCreateContacts));
    QCOMPARE(createText(store, "settings"), QString::fromLatin1(kCreateSettings));

    // A second start finds everything in place.
    store.close();
    // Closing and reopening the same file acts like a restart; the second createMissingTables call
    // must leave the stored text exactly as the first call wrote it.
    QVERIFY(store.open(StoreSchema::storeFilePath().toStdString()));
    StoreSchema::createMissingTables(store);
    QCOMPARE(createText(store, "call_history"), QString::fromLatin1(kCreateCallHistory));
    // The capture spans both runs, so neither creating the tables nor finding them already present
    // may log anything.
    QVERIFY(capture.lines().empty());
}

void StoreSchemaTest::existingTablesAreLeftAlone()
{
    Database store;
    QVERIFY(store.open(StoreSchema::storeFilePath().toStdString()));
    // An older and narrower contacts table; the check at 105 shows that createMissingTables
    // neither replaces nor alters a table that already exists.
    const QString olderContacts = QStringLiteral("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT)");
    QVERIFY(store.exec(olderContacts.toStdString()));
    // The row proves the existing table's data survives, not only its definition.
    QVERIFY(store.exec("INSERT INTO contacts (name) VALUES ('kept')"));

    StoreSchema::createMissingTables(store);
    QCOMPARE(createText(store, "contacts"), olderContacts);
    // The two tables that were missing are still created next to the old one.
    QCOMPARE(createText(store, "call_history"), QString::fromLatin1(kCreateCallHistory));
    QCOMPARE(createText(store, "settings"), QString::fromLatin1(kCreateSettings));
    Statement kept = store.prepare("SELECT name FROM contacts");
    QVERIFY(kept.step());
    QCOMPARE(kept.columnText(0), std::string("kept"));
}

void StoreSchemaTest::closedStoreIsLeftAlone()
{
    testsupport::LogCapture capture;
    Database store;
    // The Database was never opened; the call must not open it, must not log, and must not create
    // the file at the store path.
    StoreSchema::createMissingTables(store);
    QVERIFY(!store.isOpen());
    QVERIFY(capture.lines().empty());
    QVERIFY(!QFile::exists(StoreSchema::storeFilePath()));
}

QTEST_GUILESS_MAIN(StoreSchemaTest)
#include "StoreSchemaTest.moc"
