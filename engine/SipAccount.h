#pragma once

#include "AccountConfig.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace orbivoice {

class SipAccountListener;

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
    int pjsuaId() const { return accId_.load(); }

private:
    friend struct AccountEventDelivery;

    AccountConfig config_;
    SipAccountListener* listener_ = nullptr;
    uint64_t listenerGeneration_ = 0;
    std::recursive_mutex mutex_;
    std::atomic<int> accId_ { -1 };
    uint64_t stackGeneration_ = 0;
};

} // namespace orbivoice
