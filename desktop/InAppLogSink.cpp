#include "InAppLogSink.h"

#include "InAppLog.h"

#include <atomic>
#include <thread>

namespace InAppLogSink {

namespace {

std::atomic<InAppLog*> attached { nullptr };
// Appends under way. Raised before the log is read, so once detach has
// cleared the pointer and seen zero no append can still reach the old one.
std::atomic<int> appending { 0 };

} // namespace

void attach(InAppLog* log)
{
    attached.store(log);
}

void detach(InAppLog* log)
{
    InAppLog* expected = log;
    attached.compare_exchange_strong(expected, nullptr);
    while (appending.load() != 0)
        std::this_thread::yield();
}

bool append(const QString& line)
{
    appending.fetch_add(1);
    InAppLog* log = attached.load();
    if (log)
        log->append(line);
    appending.fetch_sub(1);
    return log != nullptr;
}

} // namespace InAppLogSink
