/*
 * Installs a callback on the Logger singleton that appends each line's level, tag and text under a
 * mutex, and removes it on destruction, so lines are collected only while the object lives.
 * Readers take the same mutex because the callback can run on any thread that logs.
 */
#pragma once

#include "Logger.h"

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Collects the engine's log lines while it exists.
class LogCapture {
public:
    struct Line {
        orbivoice::LogLevel level;
        std::string tag;
        std::string text;
    };

    LogCapture()
    {
        orbivoice::Logger::instance().setCallback(
            [this](orbivoice::LogLevel level, const std::string& tag, const std::string& line) {
                std::lock_guard<std::mutex> lock(mutex_);
                lines_.push_back({ level, tag, line });
            });
    }
    ~LogCapture() { orbivoice::Logger::instance().setCallback(nullptr); }

    // Returns a copy, so the caller can iterate without holding the lock.
    std::vector<Line> lines()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

    // True when a line ends with "<tag>: <message>".
    bool contains(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Line& line : lines_) {
            // A suffix match; the size check keeps the start offset from going below zero.
            if (line.text.size() >= message.size()
                && line.text.compare(line.text.size() - message.size(), message.size(), message) == 0)
                return true;
        }
        return false;
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<Line> lines_;
};

} // namespace testsupport
