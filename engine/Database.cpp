#include "Database.h"

#include "Logger.h"

namespace orbivoice {

bool Database::open(const std::string&)
{
    Logger::instance().warning("Database", "SQLite not available \xE2\x80\x94 database operations are no-ops");
    return false;
}

bool Database::isOpen() const { return handle_ != nullptr; }
bool Database::tableExists(const std::string&) { return false; }
bool Database::exec(const std::string&) { return false; }
Statement Database::prepare(const std::string&) { return Statement(); }
void Database::close() { }

bool Statement::bindText(int, const std::string&) { return false; }
bool Statement::bindInt(int, int) { return false; }
bool Statement::bindInt64(int, int64_t) { return false; }
bool Statement::step() { return false; }
std::string Statement::columnText(int) { return std::string(); }
int Statement::columnInt(int) { return 0; }
int64_t Statement::columnInt64(int) { return 0; }

} // namespace orbivoice
