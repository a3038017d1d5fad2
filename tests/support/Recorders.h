/*
 * Test listeners that append each engine callback's arguments to public vectors in arrival order.
 * For each recorded event they also log the calling thread's id into one shared threads vector, so
 * a test can check both what was reported and on which thread. AccountRecorder covers
 * registration, incoming calls, messages and message status; CallRecorder covers call status and
 * media events and leaves onCallState unrecorded. The query helpers only scan what has already
 * been recorded and never wait.
 */
#pragma once

#include "SipAccountListener.h"
#include "SipCallListener.h"

#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Keeps every account event with the thread it arrived on.
struct AccountRecorder : orbivoice::SipAccountListener {
    struct Registration { int code; std::string reason; };
    struct Incoming { int callId; std::string remoteUri; std::string remoteContact; };
    struct Message { std::string from, to, body; };
    struct Status { std::string to, body; int status; };

    std::vector<Registration> registrations;
    std::vector<Incoming> incoming;
    std::vector<Message> messages;
    std::vector<Status> statuses;
    // One entry per recorded event of any kind, in call order, so its size is the sum of the four
    // vectors above.
    std::vector<std::thread::id> threads;

    void onRegistrationState(int code, const std::string& reason) override
    {
        threads.push_back(std::this_thread::get_id());
        registrations.push_back({ code, reason });
    }
    void onIncomingCall(int callId, const std::string& uri, const std::string& contact) override
    {
        threads.push_back(std::this_thread::get_id());
        incoming.push_back({ callId, uri, contact });
    }
    void onInstantMessage(const std::string& from, const std::string& to, const std::string& body) override
    {
        threads.push_back(std::this_thread::get_id());
        messages.push_back({ from, to, body });
    }
    void onMessageStatus(const std::string& to, const std::string& body, int status) override
    {
        threads.push_back(std::this_thread::get_id());
        statuses.push_back({ to, body, status });
    }
    // -1 when no registration event has arrived yet; otherwise the code of the latest event,
    // whatever earlier ones said.
    int lastCode() const { return registrations.empty() ? -1 : registrations.back().code; }
};

// Keeps every call event with the thread it arrived on.
struct CallRecorder : orbivoice::SipCallListener {
    struct Status { int callId, state, code; std::string text; };

    std::vector<Status> statuses;
    std::vector<int> mediaEvents;
    // onCallState adds nothing here, so this holds one id per status or media event.
    std::vector<std::thread::id> threads;

    void onCallStatus(int callId, int state, int code, const std::string& text) override
    {
        threads.push_back(std::this_thread::get_id());
        statuses.push_back({ callId, state, code, text });
    }
    void onCallState(int, int) override { }
    void onCallMediaState(int callId) override
    {
        threads.push_back(std::this_thread::get_id());
        mediaEvents.push_back(callId);
    }

    // True if any recorded status for that call had that state, at any point and in any order.
    bool reached(int callId, int state) const
    {
        for (const Status& s : statuses)
            if (s.callId == callId && s.state == state)
                return true;
        return false;
    }
    // That call's states in arrival order with repeats kept, so three status events for it give
    // three entries.
    std::vector<int> states(int callId) const
    {
        std::vector<int> out;
        for (const Status& s : statuses)
            if (s.callId == callId)
                out.push_back(s.state);
        return out;
    }
};

} // namespace testsupport
