/*
 * Singleton hand-off of tasks to the application's poster. Until a poster is installed, tasks are
 * kept in a deque, and only queuedTaskCount reads that deque.
 */
#include "MainThreadDispatcher.h"

namespace orbivoice {

MainThreadDispatcher& MainThreadDispatcher::instance()
{
    static MainThreadDispatcher dispatcher;
    return dispatcher;
}

void MainThreadDispatcher::post(Task task)
{
    // Running an empty std::function throws bad_function_call, so an empty task is dropped here
    // and is neither posted nor queued.
    if (!task)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (poster_)
        poster_(Task(std::move(task)));
    else
        queue_.push_back(std::move(task));
}

void MainThreadDispatcher::setPoster(Poster poster)
{
    std::lock_guard<std::mutex> lock(mutex_);
    poster_ = std::move(poster);
}

size_t MainThreadDispatcher::queuedTaskCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

} // namespace orbivoice
