#pragma once

// A local store with the application's tables, in a fresh temporary folder.

#include "Database.h"
#include "StoreSchema.h"

#include <QTemporaryDir>

#include <string>

namespace testsupport {

class TestStore {
public:
    TestStore() { open(); }

    orbivoice::Database& db() { return db_; }
    orbivoice::Database* operator->() { return &db_; }
    bool isOpen() const { return db_.isOpen(); }

    // What a restart of the application does to the store.
    bool reopen()
    {
        db_.close();
        return open();
    }

    // Runs one statement with 64-bit integer and text parameters, in order.
    template <typename... Values>
    bool run(const char* sql, const Values&... values)
    {
        orbivoice::Statement statement = db_.prepare(sql);
        int index = 0;
        const bool bound = (bind(statement, ++index, values) && ...);
        statement.step();
        return bound;
    }

private:
    bool open()
    {
        const bool opened = db_.open((folder_.path() + QStringLiteral("/orbivoice.db")).toStdString());
        StoreSchema::createMissingTables(db_);
        return opened;
    }
    static bool bind(orbivoice::Statement& statement, int index, const char* value)
    {
        return statement.bindText(index, value);
    }
    static bool bind(orbivoice::Statement& statement, int index, const std::string& value)
    {
        return statement.bindText(index, value);
    }
    static bool bind(orbivoice::Statement& statement, int index, qint64 value)
    {
        return statement.bindInt64(index, value);
    }

    QTemporaryDir folder_;
    orbivoice::Database db_;
};

} // namespace testsupport
