#pragma once

#include <memory>

namespace orbivoice {

class SipCall;
class SipCallListener;

// The process-wide call registry (call id -> call) and the process-wide call
// listener, both guarded by the registry's recursive mutex.
namespace callRegistry {

std::shared_ptr<SipCall> find(int callId);
void insert(int callId, const std::shared_ptr<SipCall>& call);
// Inserts unless `call` has ended meanwhile; the check and the insert are one
// step under the registry mutex, so a disconnection can't leave a stale entry.
bool insertIfNotEnded(int callId, const std::shared_ptr<SipCall>& call);
void erase(int callId);

SipCallListener* globalListener();
void setGlobalListener(SipCallListener* listener);

// Every call object alive, keyed by its address: pjsua's per-call user data
// holds that address, and this turns it back into a shared reference (empty
// once the object is being destroyed) instead of trusting a bare pointer.
void trackLiveCall(const std::shared_ptr<SipCall>& call);
void untrackLiveCall(const SipCall* call);
std::shared_ptr<SipCall> fromUserData(void* userData);

} // namespace callRegistry

// A call by id: the registry entry, else the object pjsua's user data names.
std::shared_ptr<SipCall> findCallForEvent(int callId);

} // namespace orbivoice
