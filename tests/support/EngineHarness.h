#pragma once

#include "MainThreadDispatcher.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace testsupport {

// Stands in for the application's GUI thread: installs a dispatcher poster
// that queues tasks, and runs them when the test thread pumps.
class EventPump {
public:
    EventPump()
        : owner_(std::this_thread::get_id())
    {
        orbivoice::MainThreadDispatcher::instance().setPoster([this](orbivoice::MainThreadDispatcher::Task task) {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
            wake_.notify_all();
        });
    }
    ~EventPump() { orbivoice::MainThreadDispatcher::instance().setPoster(nullptr); }

    std::thread::id thread() const { return owner_; }

    // Runs queued tasks until `done` holds or the time is up.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            runPending();
            if (done())
                return true;
            std::unique_lock<std::mutex> lock(mutex_);
            if (!wake_.wait_until(lock, deadline, [this] { return !tasks_.empty(); }))
                return done();
        }
    }

    // For a condition that no task announces (pjsua's own state): runs tasks
    // as they come and looks again every few milliseconds.
    bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            runPending();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return !tasks_.empty(); });
        }
    }

    // Runs whatever arrives during `duration`.
    void pumpFor(std::chrono::milliseconds duration)
    {
        pumpUntil([] { return false; }, duration);
    }

    // Waits, running nothing, until at least `count` tasks are queued.
    bool waitForQueued(size_t count, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return wake_.wait_for(lock, timeout, [&] { return tasks_.size() >= count; });
    }

    // Runs every task posted so far, and those they post in turn, then
    // returns: a task posted now runs after every event already queued, so
    // what has not happened by then was not waiting in the queue.
    bool drain()
    {
        auto reached = std::make_shared<bool>(false);
        orbivoice::MainThreadDispatcher::instance().post([reached] { *reached = true; });
        return pumpUntil([&] { return *reached; }, std::chrono::milliseconds(5000));
    }

    void runPending()
    {
        while (true) {
            orbivoice::MainThreadDispatcher::Task task;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (tasks_.empty())
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

private:
    std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<orbivoice::MainThreadDispatcher::Task> tasks_;
};

} // namespace testsupport
