/*
 * Keeps the call table by id, a weak table of every live call object by address, and the global
 * call listener, all under one recursive mutex in a registry that is never destroyed. Lookups by
 * id drop entries of an earlier stack generation. findCallForEvent falls back to pjsua's user
 * data, resolved through the weak table so that an object being destroyed yields nothing.
 * Functions that remove or replace an entry move the shared reference into a local first, so the
 * call is released after the map has changed.
 */
#include "CallRegistry.h"

#include "SipCall.h"
#include "SipEngine.h"

#include <map>
#include <mutex>
#include <pjsua-lib/pjsua.h>

namespace orbivoice {

namespace {

struct Registry {
    std::recursive_mutex mutex;
    std::map<int, std::shared_ptr<SipCall>> calls;
    std::map<const SipCall*, std::weak_ptr<SipCall>> live;
    SipCallListener* listener = nullptr;
};

Registry& registry()
{
    // Never destroyed: pjsua's threads may still look calls up while the
    // process exits.
    static Registry* instance = new Registry();
    return *instance;
}

} // namespace

namespace callRegistry {

std::shared_ptr<SipCall> find(int callId)
{
    // Declared before the lock, so a dropped call is destroyed after the lock is released, because
    // locals go in reverse order.
    std::shared_ptr<SipCall> stale;
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    auto it = registry().calls.find(callId);
    if (it == registry().calls.end())
        return nullptr;
    // A mismatch removes the entry for good, so later lookups of this id go straight to the
    // user-data fallback.
    if (it->second->stack() != SipEngine::instance().stackGeneration()) {
        // Left over from a stack that was shut down: pjsua no longer knows it.
        stale = std::move(it->second);
        registry().calls.erase(it);
        return nullptr;
    }
    return it->second;
}

void insert(int callId, const std::shared_ptr<SipCall>& call)
{
    std::shared_ptr<SipCall> replaced;
    {
        std::lock_guard<std::recursive_mutex> lock(registry().mutex);
        auto& slot = registry().calls[callId];
        replaced = std::move(slot);
        slot = call;
    }
    // `replaced` dies here, outside the lock (its destructor takes it too).
}

bool insertIfNotEnded(int callId, const std::shared_ptr<SipCall>& call)
{
    std::shared_ptr<SipCall> replaced;
    // As in find, `replaced` outlives the lock and dies after it is released.
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    // A call that ended before registration gets no entry, and the map is left untouched.
    if (call->hasEnded())
        return false;
    auto& slot = registry().calls[callId];
    replaced = std::move(slot);
    slot = call;
    return true;
}

void erase(int callId)
{
    std::shared_ptr<SipCall> erased;
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    auto it = registry().calls.find(callId);
    if (it != registry().calls.end()) {
        erased = std::move(it->second);
        registry().calls.erase(it);
    }
}

SipCallListener* globalListener()
{
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    return registry().listener;
}

void setGlobalListener(SipCallListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    registry().listener = listener;
}

void trackLiveCall(const std::shared_ptr<SipCall>& call)
{
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    // Held weakly, so tracking never keeps a call alive.
    registry().live[call.get()] = call;
}

void untrackLiveCall(const SipCall* call)
{
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    registry().live.erase(call);
}

std::shared_ptr<SipCall> fromUserData(void* userData)
{
    if (!userData)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    auto it = registry().live.find(static_cast<const SipCall*>(userData));
    // lock() is empty once the last shared reference is gone, even before untrackLiveCall runs.
    return it == registry().live.end() ? nullptr : it->second.lock();
}

} // namespace callRegistry

std::shared_ptr<SipCall> findCallForEvent(int callId)
{
    if (std::shared_ptr<SipCall> call = callRegistry::find(callId))
        return call;
    // Fallback for a call with no current id entry, such as one not yet inserted or one whose
    // stale entry was just dropped.
    return callRegistry::fromUserData(pjsua_call_get_user_data(callId));
}

} // namespace orbivoice
