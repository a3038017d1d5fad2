#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Reads a program's log file as it grows, line by line, without reading it
// all again on every look (a hundred calls write megabytes).
class LogFollower {
public:
    explicit LogFollower(std::string path);

    // Reads what was appended since the last look.
    void update();

    // Lines holding `needle` so far (counted once per line).
    int count(const std::string& needle);
    // Every whole line so far, oldest first.
    const std::vector<std::string>& lines() const { return lines_; }
    // The last `lines` lines, for a failure report.
    std::string tail(size_t lines = 40) const;

private:
    struct Counter {
        size_t scanned = 0;
        int count = 0;
    };

    std::string path_;
    std::ifstream file_;
    std::string partial_;
    std::vector<std::string> lines_;
    std::map<std::string, Counter> counters_;
};

} // namespace bench
