#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace orbivoice {

enum class LogLevel : int {
    Verbose = 0,
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
};

// Formats every engine log line and hands it to the application's sink, or to
// standard error while no sink is installed. Thread-safe; the sink runs on the
// logging thread with the logger mutex held, so it must not log through Logger.
class Logger {
public:
    using Sink = std::function<void(LogLevel level, const std::string& tag, const std::string& line)>;

    static Logger& instance();

    void log(LogLevel level, const std::string& tag, const std::string& message);
    void debug(const std::string& tag, const std::string& message);
    void info(const std::string& tag, const std::string& message);
    void warning(const std::string& tag, const std::string& message);
    void error(const std::string& tag, const std::string& message);

    void setCallback(Sink sink);

    // Local time as "YYYY-MM-DD HH:MM:SS.mmm" (always 23 characters).
    static std::string timestamp();

    // The printed name of a level: "INFO", "ERROR", ... or "UNKNOWN".
    static const char* levelName(int level);

private:
    Logger() = default;

    const int minimumLevel_ = static_cast<int>(LogLevel::Info);
    Sink sink_;
    std::mutex mutex_;
};

} // namespace orbivoice
