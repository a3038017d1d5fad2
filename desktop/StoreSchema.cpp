/*
 * Locates the local database file and fills a newly opened store with the tables it lacks. Each
 * entry in the table list pairs a name with its full CREATE statement. The creation step asks the
 * store about each name in turn, so running it at every start is harmless.
 */
#include "StoreSchema.h"

#include "Database.h"

#include <QStandardPaths>

namespace StoreSchema {

namespace {

struct Table {
    const char* name;
    const char* create;
};

// The statements have no IF NOT EXISTS clause, so the tableExists check below is what keeps a
// second run from failing on tables already made.
const Table kTables[] = {
    { "call_history",
      "CREATE TABLE call_history (  id              INTEGER PRIMARY KEY AUTOINCREMENT,  remote_uri      TEXT    NOT NULL,  remote_display  TEXT,  direction       INTEGER NOT NULL DEFAULT 1,  start_time      INTEGER NOT NULL DEFAULT 0,  end_time        INTEGER NOT NULL DEFAULT 0,  duration        INTEGER NOT NULL DEFAULT 0,  missed          INTEGER NOT NULL DEFAULT 0)" },
    { "contacts",
      "CREATE TABLE contacts (  id           INTEGER PRIMARY KEY AUTOINCREMENT,  name         TEXT    NOT NULL,  sip_uri      TEXT,  phone_number TEXT,  email        TEXT,  avatar_path  TEXT,  is_favorite  INTEGER NOT NULL DEFAULT 0,  created_at   INTEGER NOT NULL DEFAULT 0,  updated_at   INTEGER NOT NULL DEFAULT 0)" },
    { "settings", "CREATE TABLE settings (  key   TEXT PRIMARY KEY,  value TEXT)" },
};

} // namespace

QString storeFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/orbivoice.db");
}

void createMissingTables(orbivoice::Database& store)
{
    if (!store.isOpen())
        return;
    for (const Table& table : kTables) {
        // Each table is checked on its own, so a store holding only "contacts" gets just the other
        // two. A failed statement does not stop the tables after it.
        if (!store.tableExists(table.name))
            store.exec(table.create); // a failure is logged by the store
    }
}

} // namespace StoreSchema
