#pragma once

#include <string>

namespace orbivoice {

// Receives one account's events, always on the GUI thread.
class SipAccountListener {
public:
    virtual ~SipAccountListener() = default;

    // Code of a registration that pjsua could not even send (bad registrar
    // URI, no suitable transport, ...); its reason is pjsua's error text.
    static constexpr int kRegistrationNotSent = -1;

    // SIP status of the last registration transaction (0 when none) and its
    // reason, or kRegistrationNotSent.
    virtual void onRegistrationState(int code, const std::string& reason) = 0;
    virtual void onIncomingCall(int callId, const std::string& remoteUri, const std::string& remoteContact) = 0;
    // Not raised by the engine; kept for listeners that track presence.
    virtual void onBuddyState(const std::string& /*uri*/, int /*state*/) { }
    virtual void onTypingIndication(const std::string& /*from*/, bool /*isTyping*/) { }
    virtual void onInstantMessage(const std::string& from, const std::string& to, const std::string& body) = 0;
    virtual void onMessageStatus(const std::string& to, const std::string& body, int status) = 0;
};

} // namespace orbivoice
