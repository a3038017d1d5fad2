#pragma once

#include "AccountConfig.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct pjsua_on_stream_precreate_param;

namespace orbivoice {

class SrtpCryptoContext;

// Owns pjsua's life cycle: start and stop, SIP transports, codec priorities,
// MESSAGE sending, the RTCP switch and the video render device of new accounts.
// Driven from the GUI thread; only the stream hook runs on pjsua's thread.
class SipEngine {
public:
    static SipEngine& instance();
    ~SipEngine();

    SipEngine(const SipEngine&) = delete;
    SipEngine& operator=(const SipEngine&) = delete;

    bool initialize(const std::string& userAgent);
    bool isInitialized();
    void shutdown();

    // Port 0 picks any free port. A type outside the enum is refused.
    bool createTransport(Transport type, int port);
    void setCodecPriority(const std::string& codecId, int priority);
    bool sendMessage(int accId, const std::string& to, const std::string& body);

    // Runs inside initialize() between pjsua_init and pjsua_start, with the
    // engine mutex held: it must not call operations that take that mutex
    // (setting the hook is one of them).
    void setPostInitHook(std::function<void()> hook);

    void setRtcpEnabled(bool enabled);
    // "host" or "host:port" (3478 when none). Kept for the next initialize(),
    // which hands it to pjsua: a running stack keeps the server it started
    // with. Empty means no STUN (and says nothing while none was set).
    void setStunServer(const std::string& server);

    void setVideoRenderDevice(int index);
    int videoRenderDevice() const;

    // CA certificates that TLS transports trust when they check a server.
    // Empty (the default) means the system's CA bundle. Applies to TLS
    // transports created afterwards.
    void setTlsCaFile(const std::string& path);

    // Counts the stacks started by this process. Accounts remember the stack
    // they were made on, so an account from before a restart never acts on a
    // pjsua account id of a later stack. Lock-free for pjsua's threads.
    uint64_t stackGeneration() const { return stackGeneration_.load(); }

    static void onStreamPreCreate(int callId, pjsua_on_stream_precreate_param* param);

private:
    SipEngine();

    void configureDnsResolver();
    void configureVideoEncoders();

    // The engine mutex guards initialized_, postInitHook_, tlsCaFile_ and
    // stunServer_: each is read and written only while it is held.
    std::mutex mutex_;
    bool initialized_ = false;
    std::function<void()> postInitHook_;
    std::atomic<int> videoRenderDevice_ { -2 };
    // Read by the stream hook on pjsua's thread without the engine mutex, so a
    // GUI-thread caller holding the mutex inside pjsua can never deadlock it.
    std::atomic<bool> rtcpEnabled_ { true };
    std::string tlsCaFile_;
    std::string stunServer_;
    std::atomic<uint64_t> stackGeneration_ { 0 };
    // Open while the stack runs (guarded by the engine mutex).
    std::unique_ptr<SrtpCryptoContext> srtpCrypto_;
};

} // namespace orbivoice
