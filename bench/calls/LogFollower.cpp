/*
 * Reads a growing log incrementally: update appends only the new bytes, splits off whole lines and
 * keeps an unfinished tail, and count resumes each needle's scan where it last stopped.
 */
#include "LogFollower.h"

namespace bench {

LogFollower::LogFollower(std::string path)
    : path_(std::move(path))
{
}

void LogFollower::update()
{
    if (!file_.is_open()) {
        file_.open(path_, std::ios::binary);
        if (!file_.is_open())
            return;
    }
    file_.clear(); // past the old end of the file
    char buffer[65536];
    // A short last read fails but still leaves its bytes in gcount, so they are kept before the
    // loop stops at end of file.
    while (file_.read(buffer, sizeof(buffer)) || file_.gcount() > 0) {
        partial_.append(buffer, static_cast<size_t>(file_.gcount()));
        if (file_.eof())
            break;
    }
    size_t start = 0;
    for (size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n', start)) {
        lines_.push_back(partial_.substr(start, end - start));
        start = end + 1;
    }
    partial_.erase(0, start);
}

int LogFollower::count(const std::string& needle)
{
    Counter& counter = counters_[needle];
    // A needle seen before scans only the lines added since; a new needle scans every line from
    // the first.
    for (; counter.scanned < lines_.size(); ++counter.scanned) {
        if (lines_[counter.scanned].find(needle) != std::string::npos)
            ++counter.count;
    }
    return counter.count;
}

std::string LogFollower::tail(size_t lines) const
{
    std::string text;
    for (size_t i = lines_.size() > lines ? lines_.size() - lines : 0; i < lines_.size(); ++i)
        text += lines_[i] + "\n";
    return text + partial_;
}

} // namespace bench
