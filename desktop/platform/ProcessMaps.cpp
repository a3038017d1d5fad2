/*
 * Reads this process's memory map from the kernel with plain open, read and close calls, so a
 * signal handler can use it. forEachLine splits the file into lines, and parse cuts each line into
 * start, end, offset and path. findModule walks those lines, tracking which file's mappings it is
 * in, to report the file holding an address and that file's load base. copyTo streams the map
 * unchanged to a descriptor. Every buffer lives on the stack; nothing allocates.
 */
#include "ProcessMaps.h"

#include "SignalSafeLine.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ProcessMaps {

namespace {

const char kMapsPath[] = "/proc/self/maps";

// Hands the map to a callback one line at a time (without its newline). A line
// longer than the buffer is cut. The callback returns false to stop early.
template <typename LineHandler>
bool forEachLine(LineHandler&& handle)
{
    const int fd = ::open(kMapsPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char chunk[4096];
    char line[PATH_MAX + 256];
    std::size_t lineLength = 0;
    bool more = true;
    bool ok = true;
    while (more) {
        // EINTR from a signal arriving during the read is retried. Any other error stops the scan
        // and makes the result false, while a clean end of file keeps it true.
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got && more; ++i) {
            if (chunk[i] != '\n') {
                // One byte is kept free for the terminating zero, and bytes past that limit are
                // dropped until the newline, so a long line reaches the callback cut rather than
                // split in two.
                if (lineLength < sizeof(line) - 1)
                    line[lineLength++] = chunk[i];
                continue;
            }
            line[lineLength] = '\0';
            more = handle(line);
            lineLength = 0;
        }
    }
    ::close(fd);
    return ok;
}

// Reads hexadecimal digits of either case up to the first other character and returns a pointer to
// that character. With no digits the value is 0 and the pointer is unchanged; for example, "7f3a-"
// gives 0x7f3a and points at '-'.
const char* parseHex(const char* text, std::uintptr_t& value)
{
    value = 0;
    for (;; ++text) {
        const char c = *text;
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return text;
        value = value * 16 + digit;
    }
}

const char* skipField(const char* text)
{
    while (*text == ' ')
        ++text;
    while (*text && *text != ' ')
        ++text;
    return text;
}

// One line: "start-end perms offset dev inode   path"; the path may be
// missing and may hold blanks.
struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::uintptr_t offset = 0;
    const char* path = "";
};

bool parse(const char* line, Mapping& mapping)
{
    const char* p = parseHex(line, mapping.start);
    if (*p != '-')
        return false;
    p = parseHex(p + 1, mapping.end);
    p = skipField(p); // permissions
    while (*p == ' ')
        ++p;
    p = parseHex(p, mapping.offset);
    p = skipField(p); // device
    p = skipField(p); // inode
    while (*p == ' ')
        ++p;
    mapping.path = p;
    return true;
}

void copyPath(char* target, const char* source)
{
    std::size_t i = 0;
    for (; source[i] && i < PATH_MAX - 1; ++i)
        target[i] = source[i];
    target[i] = '\0';
}

} // namespace

const char* fileName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/')
            name = p + 1;
    return name;
}

bool findModule(std::uintptr_t address, Module& module)
{
    // The file whose mappings the scan is in, and where its first one starts.
    char currentPath[PATH_MAX];
    currentPath[0] = '\0';
    std::uintptr_t currentBase = 0;
    bool found = false;

    forEachLine([&](const char* line) {
        Mapping mapping;
        if (!parse(line, mapping))
            return true;
        // Only real files are modules; "[stack]", "[heap]", "[vdso]" and
        // anonymous memory are not.
        if (mapping.path[0] != '/') {
            // A line that is not a file ends the current file, so the next file mapping starts a
            // new base even if its path is the same.
            currentPath[0] = '\0';
            return true;
        }
        // A new module begins at a mapping with offset 0 or when the path changes; later mappings
        // of the same file keep its base. For example, a first mapping at 0x5000 with offset
        // 0x1000 gives base 0x4000.
        if (mapping.offset == 0 || std::strcmp(mapping.path, currentPath) != 0) {
            copyPath(currentPath, mapping.path);
            currentBase = mapping.start - mapping.offset;
        }
        if (address >= mapping.start && address < mapping.end) {
            module.base = currentBase;
            copyPath(module.path, mapping.path);
            found = true;
            return false;
        }
        return true;
    });
    if (!found) {
        module.base = 0;
        module.path[0] = '\0';
    }
    return found;
}

bool copyTo(int fd)
{
    const int maps = ::open(kMapsPath, O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return false;
    char chunk[4096];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(maps, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (!SignalSafeLine::writeAll(fd, chunk, static_cast<std::size_t>(got))) {
            ok = false;
            break;
        }
    }
    ::close(maps);
    return ok;
}

} // namespace ProcessMaps
