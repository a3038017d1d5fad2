#pragma once

#include <string>
#include <sys/types.h>

namespace bench {

// A program that places and ends audio calls the way its user does, driven
// and watched from outside: each call is placed, connected, ended, and the
// program is back where the next call starts.
class Caller {
public:
    virtual ~Caller() = default;

    virtual const char* name() const = 0;
    virtual pid_t pid() const = 0;

    // Places the next call; returns once it is connected.
    virtual bool placeCall() = 0;
    // Ends the connected call; returns once the program is ready for the next.
    virtual bool endCall() = 0;

    // What went wrong, with the program's last log lines, after a false.
    const std::string& failure() const { return failure_; }

protected:
    std::string failure_;
};

} // namespace bench
