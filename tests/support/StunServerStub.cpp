#include "StunServerStub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace testsupport {

namespace {

constexpr uint16_t kBindingRequest = 0x0001;
constexpr uint16_t kBindingResponse = 0x0101;
constexpr uint16_t kMappedAddress = 0x0001;
constexpr uint16_t kXorMappedAddress = 0x0020;
constexpr uint32_t kMagicCookie = 0x2112A442;
constexpr size_t kHeaderSize = 20; // type, length, cookie or id, transaction id

// Big-endian writer, as STUN's wire format needs: 5060 (0x13C4) becomes bytes 0x13, 0xC4.
void put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, static_cast<uint16_t>(value >> 16));
    put16(out, static_cast<uint16_t>(value));
}

// An IPv4 address attribute: reserved byte, family 1, port, address.
void putAddress(std::vector<uint8_t>& out, uint16_t type, uint16_t port, uint32_t address)
{
    put16(out, type);
    // Value length 8: reserved byte, family byte, 2-byte port, 4-byte IPv4 address.
    put16(out, 8);
    out.push_back(0);
    out.push_back(1);
    put16(out, port);
    put32(out, address);
}

} // namespace

StunServerStub::StunServerStub()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(local);
    // Binding port 0 lets the kernel pick a free port; getsockname then reads which one it was.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        ::close(fd);
        return;
    }
    socket_ = fd;
    port_ = ntohs(local.sin_port);
    thread_ = std::thread([this] { serve(); });
}

StunServerStub::~StunServerStub()
{
    // serve() polls in 50 ms slices, so it sees this flag within about one slice; joining before
    // close keeps the thread off a closed descriptor.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (socket_ >= 0)
        ::close(socket_);
}

std::string StunServerStub::address() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

int StunServerStub::bindingRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bindingRequests_;
}

bool StunServerStub::waitForBindingRequests(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return bindingRequests_ >= count; });
}

void StunServerStub::serve()
{
    uint8_t request[1500];
    while (!stopping_) {
        pollfd readable { socket_, POLLIN, 0 };
        if (::poll(&readable, 1, 50) <= 0)
            continue;
        sockaddr_in sender {};
        socklen_t senderLength = sizeof(sender);
        const ssize_t size = ::recvfrom(socket_, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&sender),
                                        &senderLength);
        // A datagram shorter than a STUN header has no full type and transaction id to echo, so it
        // is dropped unanswered and uncounted.
        if (size < static_cast<ssize_t>(kHeaderSize))
            continue;
        const uint16_t type = static_cast<uint16_t>(request[0] << 8 | request[1]);
        if (type != kBindingRequest)
            continue;
        uint32_t cookie;
        std::memcpy(&cookie, request + 4, 4);
        // Bytes 4 to 7 hold the magic cookie only in RFC 5389 requests; in the older format they
        // are part of the transaction id, and such a request gets only MAPPED-ADDRESS.
        const bool rfc5389 = ntohl(cookie) == kMagicCookie;

        const uint16_t port = ntohs(sender.sin_port);
        const uint32_t address = ntohl(sender.sin_addr.s_addr);
        std::vector<uint8_t> attributes;
        putAddress(attributes, kMappedAddress, port, address);
        if (rfc5389)
            putAddress(attributes, kXorMappedAddress, port ^ (kMagicCookie >> 16), address ^ kMagicCookie);

        std::vector<uint8_t> response;
        put16(response, kBindingResponse);
        // The length field covers the attributes only, not the 20-byte header.
        put16(response, static_cast<uint16_t>(attributes.size()));
        // The cookie (or the old format's first id bytes) and the id, echoed.
        response.insert(response.end(), request + 4, request + kHeaderSize);
        response.insert(response.end(), attributes.begin(), attributes.end());
        ::sendto(socket_, response.data(), response.size(), 0, reinterpret_cast<sockaddr*>(&sender), senderLength);

        {
            // Counted after sendto has returned, so a waiter woken here knows the answer has
            // already been handed to the socket.
            std::lock_guard<std::mutex> lock(mutex_);
            ++bindingRequests_;
        }
        arrived_.notify_all();
    }
}

} // namespace testsupport
