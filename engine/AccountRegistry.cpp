/*
 * Keeps a process-wide map from pjsua account id to the shared account state, guarded by one
 * recursive mutex held in a function-local static. Each entry is stamped with the stack generation
 * current when it was inserted, so find and all skip entries of an earlier stack without anyone
 * erasing them. postAccountEvent reads the listener and its generation without locking, then posts
 * a task that checks both again under the account mutex before delivering.
 */
#include "AccountRegistry.h"

#include "MainThreadDispatcher.h"
#include "SipEngine.h"

#include <map>

namespace orbivoice {

namespace {

struct Entry {
    std::shared_ptr<AccountShared> account;
    // Stack generation at insert time, compared with the current one on every lookup.
    uint64_t stack = 0;
};

std::recursive_mutex& registryMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::map<int, Entry>& registry()
{
    static std::map<int, Entry> map;
    return map;
}

} // namespace

namespace accountRegistry {

void insert(int accId, const std::shared_ptr<AccountShared>& account)
{
    const uint64_t stack = SipEngine::instance().stackGeneration();
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    registry()[accId] = Entry { account, stack };
}

void erase(int accId, const AccountShared* account)
{
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    auto it = registry().find(accId);
    // The pointer check stops an erase by an older account from removing an entry that a newer
    // account has since taken under the same id.
    if (it != registry().end() && it->second.account.get() == account)
        registry().erase(it);
}

std::shared_ptr<AccountShared> find(int accId)
{
    const uint64_t stack = SipEngine::instance().stackGeneration();
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    auto it = registry().find(accId);
    // Entries of an earlier stack stay in the map but read as absent: one stamped 3 is invisible
    // once the generation is 4.
    if (it == registry().end() || it->second.stack != stack)
        return nullptr;
    return it->second.account;
}

std::vector<std::shared_ptr<AccountShared>> all()
{
    const uint64_t stack = SipEngine::instance().stackGeneration();
    std::vector<std::shared_ptr<AccountShared>> accounts;
    std::lock_guard<std::recursive_mutex> lock(registryMutex());
    for (const auto& [id, entry] : registry()) {
        if (entry.stack == stack)
            accounts.push_back(entry.account);
    }
    return accounts;
}

} // namespace accountRegistry

void postAccountEvent(const std::shared_ptr<AccountShared>& account,
                      std::function<void(SipAccountListener&)> deliver)
{
    // Read without the account mutex (see AccountShared): a pair read across
    // a listener change matches neither the old nor the new one, and is dropped.
    const uint64_t generation = account->listenerGeneration.load();
    SipAccountListener* const listener = account->listener.load();
    // With no listener at post time nothing is queued.
    if (!listener)
        return;
    MainThreadDispatcher::instance().post([account, listener, generation, deliver = std::move(deliver)] {
        std::lock_guard<std::recursive_mutex> lock(account->mutex);
        // The generation is compared as well as the pointer, so a new listener at the old one's
        // address still drops the event once the generation has moved.
        if (account->listener == listener && account->listenerGeneration == generation)
            deliver(*listener);
    });
}

} // namespace orbivoice
