#include "Database.h"

#include "Logger.h"

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace orbivoice {

namespace {

const char kTag[] = "Database";

// Statements are prepared from fixed texts with "?" parameters, so their text
// carries no user data. sqlite3_sql() gives that text as prepared, never with
// the bound values (which is what sqlite3_expanded_sql() would add).
std::string statementText(sqlite3_stmt* statement)
{
    const char* sql = sqlite3_sql(statement);
    return sql ? std::string(sql) : std::string();
}

std::string reason(sqlite3* handle, int code)
{
    // The connection's message is the more precise one ("NOT NULL constraint
    // failed: contacts.name") when it belongs to this failure.
    if (handle && sqlite3_errcode(handle) == code)
        return sqlite3_errmsg(handle);
    return sqlite3_errstr(code);
}

void logFailure(const std::string& what, sqlite3* handle, int code)
{
    Logger::instance().error(kTag, what + ": " + reason(handle, code) + " (" + std::to_string(code) + ")");
}

// The store holds names, numbers and call times: create the file readable by
// its owner alone before SQLite opens it (SQLite would create it 0644, and its
// journal files take the main file's permissions). An existing file is left as
// it is; any failure here shows up in SQLite's own open just after.
void createOwnerOnlyFile(const std::string& path)
{
    if (path.empty() || path == ":memory:")
        return;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

Database::~Database()
{
    close();
}

bool Database::open(const std::string& path)
{
    close();
    createOwnerOnlyFile(path);

    sqlite3* handle = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Opening is lazy: read the schema once so that a file which is not a
    // database (or is damaged) fails here rather than at the first query.
    if (code == SQLITE_OK)
        code = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        const std::string why = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code);
        Logger::instance().warning(kTag, "Cannot open the store at " + path + ": " + why);
        sqlite3_close_v2(handle); // also frees the handle of a failed open; null is harmless
        return false;
    }
    connection_ = std::make_shared<DatabaseConnection>();
    connection_->handle = handle;
    return true;
}

bool Database::isOpen() const
{
    return connection_ && connection_->handle;
}

bool Database::tableExists(const std::string& table)
{
    if (!isOpen())
        return false;
    Statement query = prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    return query.bindText(1, table) && query.step();
}

bool Database::exec(const std::string& sql)
{
    if (!isOpen())
        return false;
    const int code = sqlite3_exec(connection_->handle, sql.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        logFailure("Failed to execute \"" + sql + "\"", connection_->handle, code);
        return false;
    }
    return true;
}

Statement Database::prepare(const std::string& sql)
{
    if (!isOpen())
        return Statement();
    sqlite3_stmt* handle = nullptr;
    const int code = sqlite3_prepare_v2(connection_->handle, sql.c_str(), static_cast<int>(sql.size() + 1),
                                        &handle, nullptr);
    if (code != SQLITE_OK || !handle) {
        // A text that is only a comment or blank prepares to no statement.
        logFailure("Failed to prepare \"" + sql + "\"", connection_->handle, code == SQLITE_OK ? SQLITE_MISUSE : code);
        sqlite3_finalize(handle);
        return Statement();
    }
    return Statement(connection_, handle);
}

void Database::close()
{
    if (!connection_)
        return;
    // Statements share the connection record: clearing its handle makes them
    // answer empty from now on. sqlite3_close_v2 keeps the connection as a
    // "zombie" until the last of them has finalized its handle.
    sqlite3* handle = std::exchange(connection_->handle, nullptr);
    connection_.reset();
    if (handle)
        sqlite3_close_v2(handle);
}

Statement::Statement(std::shared_ptr<DatabaseConnection> connection, sqlite3_stmt* handle)
    : connection_(std::move(connection))
    , handle_(handle)
{
}

Statement::~Statement()
{
    release();
}

Statement::Statement(Statement&& other) noexcept
    : connection_(std::move(other.connection_))
    , handle_(std::exchange(other.handle_, nullptr))
    , hasRow_(std::exchange(other.hasRow_, false))
    , finished_(std::exchange(other.finished_, false))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        release();
        connection_ = std::move(other.connection_);
        handle_ = std::exchange(other.handle_, nullptr);
        hasRow_ = std::exchange(other.hasRow_, false);
        finished_ = std::exchange(other.finished_, false);
    }
    return *this;
}

void Statement::release()
{
    // Finalizing is allowed after the store has closed: that is what lets the
    // closed connection go.
    if (handle_)
        sqlite3_finalize(handle_);
    handle_ = nullptr;
    hasRow_ = false;
    connection_.reset();
}

bool Statement::usable() const
{
    return handle_ && connection_ && connection_->handle;
}

bool Statement::bindText(int index, const std::string& value)
{
    if (!usable())
        return false;
    const int code = sqlite3_bind_text(handle_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    if (code != SQLITE_OK) {
        logFailure("Failed to bind parameter " + std::to_string(index) + " of \"" + statementText(handle_) + "\"",
                   connection_->handle, code);
        return false;
    }
    return true;
}

bool Statement::bindInt(int index, int value)
{
    if (!usable())
        return false;
    const int code = sqlite3_bind_int(handle_, index, value);
    if (code != SQLITE_OK) {
        logFailure("Failed to bind parameter " + std::to_string(index) + " of \"" + statementText(handle_) + "\"",
                   connection_->handle, code);
        return false;
    }
    return true;
}

bool Statement::bindInt64(int index, int64_t value)
{
    if (!usable())
        return false;
    const int code = sqlite3_bind_int64(handle_, index, static_cast<sqlite3_int64>(value));
    if (code != SQLITE_OK) {
        logFailure("Failed to bind parameter " + std::to_string(index) + " of \"" + statementText(handle_) + "\"",
                   connection_->handle, code);
        return false;
    }
    return true;
}

bool Statement::step()
{
    hasRow_ = false;
    // SQLite would run a finished statement again from the start: an INSERT
    // stepped twice would write its row twice.
    if (!usable() || finished_)
        return false;
    const int code = sqlite3_step(handle_);
    if (code == SQLITE_ROW) {
        hasRow_ = true;
        return true;
    }
    finished_ = true;
    if (code != SQLITE_DONE)
        logFailure("Failed to step \"" + statementText(handle_) + "\"", connection_->handle, code);
    return false;
}

bool Statement::hasColumn(int column) const
{
    return hasRow_ && usable() && column >= 0 && column < sqlite3_data_count(handle_);
}

std::string Statement::columnText(int column)
{
    if (!hasColumn(column))
        return std::string();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
    if (!text)
        return std::string(); // NULL
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(handle_, column)));
}

int Statement::columnInt(int column)
{
    return hasColumn(column) ? sqlite3_column_int(handle_, column) : 0;
}

int64_t Statement::columnInt64(int column)
{
    return hasColumn(column) ? static_cast<int64_t>(sqlite3_column_int64(handle_, column)) : 0;
}

} // namespace orbivoice
