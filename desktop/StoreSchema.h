#pragma once

#include <QString>

namespace orbivoice {
class Database;
}

// The local store's file and tables.
namespace StoreSchema {

// "orbivoice.db" in the user's writable application data folder, which the
// caller creates before opening the store.
QString storeFilePath();

// Creates each of the tables "call_history", "contacts" and "settings" that the
// open store lacks, in that order; a table that exists is never altered. Does
// nothing while the store is not open.
void createMissingTables(orbivoice::Database& store);

} // namespace StoreSchema
