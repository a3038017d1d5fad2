/*
 * Formats timestamped log lines under one mutex and drops those below the minimum level. Each line
 * goes to the installed sink or, with none set, to stderr. The sink runs with the mutex held, so
 * it must not log through this logger on the same thread.
 */
#include "Logger.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace orbivoice {

Logger& Logger::instance()
{
    // Never destroyed: engine objects with static lifetime still log from their
    // destructors at process exit, after function statics built later are gone.
    static Logger* logger = new Logger();
    return *logger;
}

const char* Logger::levelName(int level)
{
    switch (level) {
    case 0: return "VERBOSE";
    case 1: return "DEBUG";
    case 2: return "INFO";
    case 3: return "WARNING";
    case 4: return "ERROR";
    default: return "UNKNOWN";
    }
}

void Logger::log(LogLevel level, const std::string& tag, const std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // With a minimum of 2, levels 0 and 1 (VERBOSE, DEBUG) are dropped.
    if (static_cast<int>(level) < minimumLevel_)
        return;

    const std::string time = timestamp();
    const char* name = levelName(static_cast<int>(level));
    std::string line;
    // The 6 separator characters plus a level name of at most 7 fit in the 16 spare.
    line.reserve(time.size() + 16 + tag.size() + message.size());
    line.append(time).append(" [").append(name).append("] ").append(tag).append(": ").append(message);

    // The sink gets the whole formatted line, and the level and tag separately.
    if (sink_)
        sink_(level, tag, line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void Logger::debug(const std::string& tag, const std::string& message) { log(LogLevel::Debug, tag, message); }
void Logger::info(const std::string& tag, const std::string& message) { log(LogLevel::Info, tag, message); }
void Logger::warning(const std::string& tag, const std::string& message) { log(LogLevel::Warning, tag, message); }
void Logger::error(const std::string& tag, const std::string& message) { log(LogLevel::Error, tag, message); }

void Logger::setCallback(Sink sink)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = std::move(sink);
}

std::string Logger::timestamp()
{
    using namespace std::chrono;
    // Units of 100 ns since the epoch.
    const long long units = duration_cast<duration<long long, std::ratio<1, 10000000>>>(
                                system_clock::now().time_since_epoch())
                                .count();
    const std::time_t seconds = static_cast<std::time_t>(units / 10000000);
    // Milliseconds within the second: 17000012345678 units gives 1700001 s, then 1700001234 -
    // 1700001000 = 234 ms.
    const int millis = static_cast<int>(units / 10000 - static_cast<long long>(seconds) * 1000);

    std::tm local {};
    localtime_r(&seconds, &local);
    char text[32];
    // The 19-character date and time leave room in 32 bytes for the ".mmm" suffix and its
    // terminator.
    const size_t length = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + length, sizeof(text) - length, ".%03d", millis);
    return text;
}

} // namespace orbivoice
