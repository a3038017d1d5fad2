#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace orbivoice {

// The open SQLite connection, shared by the store and its live statements so
// that a statement never outlives the memory it points into. `handle` is null
// once the store has closed; a statement then answers as if it had no row.
struct DatabaseConnection {
    sqlite3* handle = nullptr;
};

// A prepared statement of the local store. Returned by value from
// Database::prepare and finalized when it goes out of scope. A statement whose
// preparation failed, or whose store has closed since, binds nothing and yields
// no row. Binds and column reads never fail loudly; failures are logged.
class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool bindText(int index, const std::string& value);
    bool bindInt(int index, int value);
    bool bindInt64(int index, int64_t value);

    // True while a result row is available. Once it has answered false the
    // statement is finished: a further step runs nothing again.
    bool step();

    // The current row's columns (from 0); empty or 0 without a current row.
    std::string columnText(int column);
    int columnInt(int column);
    int64_t columnInt64(int column);

private:
    friend class Database;
    Statement(std::shared_ptr<DatabaseConnection> connection, sqlite3_stmt* handle);

    bool usable() const;
    bool hasColumn(int column) const;
    void release();

    std::shared_ptr<DatabaseConnection> connection_;
    sqlite3_stmt* handle_ = nullptr;
    bool hasRow_ = false;
    bool finished_ = false;
};

// The local store: one SQLite file. While it is not open every operation
// answers false, empty or 0 without a word, and callers skip their work.
// Used from one thread at a time (the application uses it on the GUI thread).
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (and, when missing, creates with owner-only permissions) the file
    // at `path`, UTF-8. A store already open is closed first.
    bool open(const std::string& path);
    bool isOpen() const;
    bool tableExists(const std::string& table);
    bool exec(const std::string& sql);
    Statement prepare(const std::string& sql);
    // Statements still alive stay safe to use and destroy; they yield nothing.
    void close();

private:
    std::shared_ptr<DatabaseConnection> connection_;
};

} // namespace orbivoice
