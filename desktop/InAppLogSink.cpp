#include "InAppLogSink.h"

#include "SettingsController.h"

#include <atomic>
#include <thread>

namespace InAppLogSink {

namespace {

std::atomic<SettingsController*> attached { nullptr };
// Appends under way. Raised before the controller is read, so once detach has
// cleared the pointer and seen zero no append can still reach the old one.
std::atomic<int> appending { 0 };

} // namespace

void attach(SettingsController* controller)
{
    attached.store(controller);
}

void detach(SettingsController* controller)
{
    SettingsController* expected = controller;
    attached.compare_exchange_strong(expected, nullptr);
    while (appending.load() != 0)
        std::this_thread::yield();
}

bool append(const QString& line)
{
    appending.fetch_add(1);
    SettingsController* controller = attached.load();
    if (controller)
        controller->appendLog(line);
    appending.fetch_sub(1);
    return controller != nullptr;
}

} // namespace InAppLogSink
