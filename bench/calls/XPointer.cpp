/*
 * Runs xdotool as a child with this process's environment, so it reaches the X display named in
 * DISPLAY, and waits for it; only a normal exit with status zero counts as a click.
 */
#include "XPointer.h"

#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace bench {

bool clickAt(int x, int y)
{
    const std::string column = std::to_string(x);
    const std::string row = std::to_string(y);
    const char* argv[] = { TELVANTA_XDOTOOL, "mousemove", column.c_str(), row.c_str(), "click", "1", nullptr };
    pid_t child = -1;
    if (posix_spawn(&child, TELVANTA_XDOTOOL, nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace bench
