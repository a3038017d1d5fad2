/*
 * Builds a line in a fixed member buffer one character at a time and writes it with write(2), so
 * it can be used inside a signal handler. Every number formatter ends in digits, which feeds
 * character, which records a cut instead of writing past the buffer.
 */
#include "SignalSafeLine.h"

#include <cerrno>
#include <unistd.h>

SignalSafeLine& SignalSafeLine::character(char c)
{
    if (length_ < kCapacity)
        buffer_[length_++] = c;
    else
        cut_ = true;
    return *this;
}

SignalSafeLine& SignalSafeLine::text(const char* value)
{
    if (value)
        for (; *value; ++value)
            character(*value);
    return *this;
}

SignalSafeLine& SignalSafeLine::digits(unsigned long long value, unsigned base, bool upper, int minimumDigits)
{
    const char* const set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[64];
    int count = 0;
    do {
        // Digits come out least significant first, are padded, then written back to front. For
        // example, digits(0x2a, 16, false, 4) collects "a2", pads it to "a200" and writes "002a".
        reversed[count++] = set[value % base];
        value /= base;
    } while (value != 0);
    while (count < minimumDigits)
        reversed[count++] = '0';
    while (count > 0)
        character(reversed[--count]);
    return *this;
}

SignalSafeLine& SignalSafeLine::decimal(unsigned long long value)
{
    return digits(value, 10, false, 1);
}

SignalSafeLine& SignalSafeLine::signedDecimal(long long value)
{
    if (value < 0) {
        character('-');
        // Negate in unsigned arithmetic so the smallest value stays defined.
        return digits(0ULL - static_cast<unsigned long long>(value), 10, false, 1);
    }
    return digits(static_cast<unsigned long long>(value), 10, false, 1);
}

SignalSafeLine& SignalSafeLine::hexUpper(unsigned long long value)
{
    return text("0x").digits(value, 16, true, 1);
}

SignalSafeLine& SignalSafeLine::pointer(std::uintptr_t value)
{
    return text("0x").digits(value, 16, false, 1);
}

SignalSafeLine& SignalSafeLine::hex64(unsigned long long value)
{
    return text("0x").digits(value, 16, false, 16);
}

bool SignalSafeLine::writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin forever.
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

void SignalSafeLine::writeTo(int fd, int otherFd) const
{
    // The newline is written after the buffer's bytes, so a line cut at full capacity still ends
    // with one. The results of the writes are not reported.
    const bool addNewline = cut_ && length_ > 0 && buffer_[length_ - 1] != '\n';
    const int targets[] = { fd, otherFd };
    for (const int target : targets) {
        if (target < 0)
            continue;
        writeAll(target, buffer_, length_);
        if (addNewline)
            writeAll(target, "\n", 1);
    }
}
