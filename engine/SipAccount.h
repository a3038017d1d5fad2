#pragma once

#include "AccountConfig.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace orbivoice {

class SipAccountListener;
struct AccountShared;

// One pjsua account: registers as soon as it is created, places calls and
// sends messages for it, and delivers its events to a listener on the GUI
// thread. Created with new and deleted by its owner; the destructor removes
// the pjsua account.
class SipAccount {
public:
    SipAccount();
    ~SipAccount();

    SipAccount(const SipAccount&) = delete;
    SipAccount& operator=(const SipAccount&) = delete;

    bool create(const AccountConfig& config);
    void destroy();

    // The cleaned configuration of the last successful creation.
    const AccountConfig& config() const { return config_; }

    // Call id, or -1.
    int makeCall(const std::string& uri);
    int makeVideoCall(const std::string& uri);
    bool sendMessage(const std::string& to, const std::string& body);

    // Replacing (or clearing) the listener drops every event not yet delivered.
    void setListener(SipAccountListener* listener);

    // The pjsua account id, -1 while there is none.
    int pjsuaId() const { return liveAccId(); }

private:
    // Asks pjsua to register; a refusal reaches the listener as a failed
    // registration.
    void startRegistration(int accId);

    // The pjsua account id while it belongs to the running stack, else -1.
    int liveAccId() const;

    AccountConfig config_;
    // Listener, generation and mutex live in a shared block so that events
    // still queued for this account stay safe after the account is deleted.
    std::shared_ptr<AccountShared> shared_;
    std::atomic<int> accId_ { -1 };
    uint64_t stackGeneration_ = 0;
};

} // namespace orbivoice
