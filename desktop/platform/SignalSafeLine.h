#pragma once

#include <cstddef>
#include <cstdint>

// One line of text built in a fixed buffer and written with write(2): usable
// inside a signal handler, where printf and anything that allocates is not.
// Text beyond the buffer is cut off; a cut line still ends with a newline.
class SignalSafeLine {
public:
    SignalSafeLine& text(const char* value);
    SignalSafeLine& decimal(unsigned long long value);
    SignalSafeLine& signedDecimal(long long value);
    // "0x" and upper-case hexadecimal digits without leading zeros.
    SignalSafeLine& hexUpper(unsigned long long value);
    // An address as printf's %p writes it here: "0x" and lower-case digits.
    SignalSafeLine& pointer(std::uintptr_t value);
    // "0x" and exactly sixteen lower-case digits, for register values.
    SignalSafeLine& hex64(unsigned long long value);

    // Writes the line to each descriptor that is not negative, retrying
    // interrupted and partial writes. The buffer stays as it is.
    void writeTo(int fd, int otherFd = -1) const;

    void clear()
    {
        length_ = 0;
        cut_ = false;
    }
    const char* data() const { return buffer_; }
    std::size_t size() const { return length_; }

    // Writes raw bytes, retrying interrupted and partial writes.
    static bool writeAll(int fd, const char* data, std::size_t size);

private:
    SignalSafeLine& digits(unsigned long long value, unsigned base, bool upper, int minimumDigits);
    SignalSafeLine& character(char c);

    // Room for a full path (PATH_MAX) with the words around it.
    static constexpr std::size_t kCapacity = 4096 + 256;
    char buffer_[kCapacity];
    std::size_t length_ = 0;
    bool cut_ = false;
};
