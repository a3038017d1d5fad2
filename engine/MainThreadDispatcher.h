#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace orbivoice {

// Carries engine events from pjsua's threads to the application's GUI thread.
// The application installs a poster that queues each task to its event loop;
// tasks posted before a poster exists are kept but never run.
class MainThreadDispatcher {
public:
    using Task = std::function<void()>;
    using Poster = std::function<void(Task)>;

    static MainThreadDispatcher& instance();

    // Hands the task to the poster (called with the dispatcher mutex held, so
    // tasks reach it one at a time in posting order). Empty tasks are ignored.
    void post(Task task);

    // The poster must queue the task and return without running it or posting.
    void setPoster(Poster poster);

    // Number of tasks waiting for a poster that never comes (for diagnostics and tests).
    size_t queuedTaskCount();

private:
    MainThreadDispatcher() = default;

    std::deque<Task> queue_;
    std::mutex mutex_;
    Poster poster_;
};

} // namespace orbivoice
