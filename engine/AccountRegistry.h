#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orbivoice {

class SipAccountListener;

// The part of an account that its queued events refer to. It outlives the
// SipAccount while tasks still hold it; once the account clears its listener,
// those tasks find a different listener or generation and drop the event.
struct AccountShared {
    std::recursive_mutex mutex;
    // Written under `mutex`; pjsua's threads read them without it, because a
    // listener may call into pjsua while its event is delivered under `mutex`,
    // and pjsua calls its handlers with its own lock held.
    std::atomic<SipAccountListener*> listener { nullptr };
    std::atomic<uint64_t> listenerGeneration { 0 };
    std::string server; // completes short transfer targets of the account's calls
};

// Process-wide map from pjsua account id to account, for pjsua's account
// callbacks. Entries remember the stack they were made on; lookups only see
// entries of the running stack.
namespace accountRegistry {

void insert(int accId, const std::shared_ptr<AccountShared>& account);
// Removes the entry under accId if it still belongs to `account`.
void erase(int accId, const AccountShared* account);
std::shared_ptr<AccountShared> find(int accId);
// Every account of the running stack, in id order.
std::vector<std::shared_ptr<AccountShared>> all();

} // namespace accountRegistry

// Posts `deliver` to the GUI thread for the account's current listener. When
// the task runs it calls `deliver` only if the account still has that listener
// and listener generation, under the account mutex.
void postAccountEvent(const std::shared_ptr<AccountShared>& account,
                      std::function<void(SipAccountListener&)> deliver);

} // namespace orbivoice
