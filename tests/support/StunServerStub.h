#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A STUN server on 127.0.0.1 (UDP, a free port) that answers every Binding
// Request with the sender's own address, as MAPPED-ADDRESS and, for an
// RFC 5389 request, XOR-MAPPED-ADDRESS too. It keeps each request it got.
// Enough for pjsua's server check and its mapped-address lookup.
class StunServerStub {
public:
    StunServerStub();
    ~StunServerStub();

    StunServerStub(const StunServerStub&) = delete;
    StunServerStub& operator=(const StunServerStub&) = delete;

    bool ready() const { return socket_ >= 0; }
    int port() const { return port_; }
    // "127.0.0.1:<port>"
    std::string address() const;

    // Binding Requests received so far.
    int bindingRequests() const;
    // Waits until at least `count` Binding Requests have arrived.
    bool waitForBindingRequests(int count, std::chrono::milliseconds timeout) const;

private:
    void serve();

    int socket_ = -1;
    int port_ = -1;
    std::atomic<bool> stopping_ { false };
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    int bindingRequests_ = 0;
    std::thread thread_;
};

} // namespace testsupport
