#pragma once

#include <cstdint>
#include <string>

namespace orbivoice {

// A prepared statement of the local store. This build has no database engine
// behind the store, so a statement binds nothing and yields no row.
class Statement {
public:
    Statement() = default;

    bool bindText(int index, const std::string& value);
    bool bindInt(int index, int value);
    bool bindInt64(int index, int64_t value);

    // True while a result row is available.
    bool step();

    std::string columnText(int column);
    int columnInt(int column);
    int64_t columnInt64(int column);

private:
    void* handle_ = nullptr;
};

// The local store. Built without a database engine: open() fails with a
// warning, and callers skip their work while isOpen() is false.
class Database {
public:
    Database() = default;

    bool open(const std::string& path);
    bool isOpen() const;
    bool tableExists(const std::string& table);
    bool exec(const std::string& sql);
    Statement prepare(const std::string& sql);
    void close();

private:
    void* handle_ = nullptr;
};

} // namespace orbivoice
