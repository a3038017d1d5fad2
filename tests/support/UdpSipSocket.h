/*
 * A raw SIP client on loopback UDP. The constructor binds a kernel-chosen port and fixes the
 * engine's port as the one destination of send(). A test builds text with request(), sends it, and
 * matches answers with responseTo(). responseTo() reads datagrams through receive(), picks the
 * first SIP response whose Call-ID header equals the one asked for, and parses its status code,
 * using Response::header for the lookup. Nothing is checked on the way out, so any text goes.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>

namespace testsupport {

// A hand-written SIP peer on a UDP socket of 127.0.0.1: sends whatever text a
// test composes (malformed on purpose, if need be) and reads the answers.
// Used where a scripted peer cannot say what the test needs to say.
class UdpSipSocket {
public:
    struct Response {
        // Stays 0 until responseTo() parses the status line.
        int code = 0;
        std::string text;

        // The value of the first header named `name` (case-insensitive), or "".
        std::string header(const std::string& name) const
        {
            // Starts after the first CRLF, skipping the status line, and stops at the blank line,
            // so body text is never taken for a header.
            size_t at = text.find("\r\n");
            while (at != std::string::npos && at + 2 < text.size() && text.compare(at, 4, "\r\n\r\n") != 0) {
                const size_t start = at + 2;
                const size_t end = text.find("\r\n", start);
                const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
                const size_t colon = line.find(':');
                // The colon must sit right after the name: for "Call-ID" that is position 7, so
                // "Call-ID: abc" matches with value "abc", while "Call-ID-X:" or a space before
                // the colon does not.
                if (colon != std::string::npos && colon == name.size()
                    && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
                    const size_t value = line.find_first_not_of(" \t", colon + 1);
                    return value == std::string::npos ? std::string() : line.substr(value);
                }
                // npos ends the loop when the last line has no CRLF.
                at = end;
            }
            return std::string();
        }
    };

    explicit UdpSipSocket(int enginePort)
        : fd_(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        socklen_t length = sizeof(local);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        // Port 0 was bound, so the kernel's choice is read back here.
        port_ = ntohs(local.sin_port);
        // Room for every answer to a burst.
        const int buffer = 4 * 1024 * 1024;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
        engine_.sin_family = AF_INET;
        engine_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        engine_.sin_port = htons(static_cast<uint16_t>(enginePort));
    }
    ~UdpSipSocket() { ::close(fd_); }

    UdpSipSocket(const UdpSipSocket&) = delete;
    UdpSipSocket& operator=(const UdpSipSocket&) = delete;

    int port() const { return port_; }
    std::string hostPort() const { return "127.0.0.1:" + std::to_string(port_); }

    bool send(const std::string& datagram)
    {
        // True only when the whole datagram went out in one send.
        return ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&engine_),
                        sizeof(engine_))
            == static_cast<ssize_t>(datagram.size());
    }

    // The next datagram from anyone, or nothing when `timeout` passes first.
    std::optional<std::string> receive(std::chrono::milliseconds timeout)
    {
        pollfd waiting { fd_, POLLIN, 0 };
        if (::poll(&waiting, 1, static_cast<int>(timeout.count())) <= 0)
            return std::nullopt;
        // 70000 bytes exceed the largest UDP payload, so a datagram is never cut short.
        std::string buffer(70000, '\0');
        const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (got < 0)
            return std::nullopt;
        buffer.resize(static_cast<size_t>(got));
        return buffer;
    }

    // The first response carrying `callId`; other datagrams are skipped.
    std::optional<Response> responseTo(const std::string& callId,
                                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            // Recomputed each turn so skipped datagrams eat into the one timeout instead of
            // restarting it.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline
                                                                                    - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            const std::optional<std::string> datagram = receive(left);
            if (!datagram)
                return std::nullopt;
            Response response;
            response.text = *datagram;
            // Requests the engine sends to this socket fail the "SIP/2.0 " test and are skipped,
            // as are responses to other calls.
            if (response.text.compare(0, 8, "SIP/2.0 ") != 0 || response.header("Call-ID") != callId)
                continue;
            // atoi reads the digits after the 8-character prefix: "SIP/2.0 486 Busy Here" gives
            // 486.
            response.code = std::atoi(response.text.c_str() + 8);
            return response;
        }
    }

    // A request from this socket to alice at the engine. `contentLength`
    // overrides the true body length when set (to lie about it).
    std::string request(const std::string& method, int enginePort, const std::string& callId,
                        const std::string& extraHeaders = std::string(), const std::string& body = std::string(),
                        std::optional<size_t> contentLength = std::nullopt)
    {
        const std::string target = "sip:alice@127.0.0.1:" + std::to_string(enginePort);
        // The branch carries the RFC 3261 z9hG4bK prefix plus the Call-ID and a fresh sequence
        // number, so each request is a new transaction even within one call; CSeq stays 1 and the
        // From tag comes from the port. extraHeaders is pasted in verbatim, so each of its lines
        // must end in CRLF.
        std::string text = method + " " + target + " SIP/2.0\r\n"
            + "Via: SIP/2.0/UDP " + hostPort() + ";rport;branch=z9hG4bK-" + callId + "-" + std::to_string(++sequence_)
            + "\r\n" + "Max-Forwards: 70\r\n" + "From: <sip:hostile@" + hostPort() + ">;tag=h" + std::to_string(port_)
            + "\r\n" + "To: <" + target + ">\r\n" + "Call-ID: " + callId + "\r\n" + "CSeq: 1 " + method + "\r\n"
            + "Contact: <sip:hostile@" + hostPort() + ">\r\n" + extraHeaders;
        if (!body.empty())
            text += "Content-Type: text/plain\r\n";
        // With contentLength set to, say, 100 for a 10-byte body, the header says 100 while only
        // 10 bytes follow.
        text += "Content-Length: " + std::to_string(contentLength.value_or(body.size())) + "\r\n\r\n" + body;
        return text;
    }

private:
    int fd_;
    int port_ = 0;
    sockaddr_in engine_ {};
    // Feeds the branch suffix; atomic so concurrent request() calls still get distinct values.
    std::atomic<int> sequence_ { 0 };
};

} // namespace testsupport
