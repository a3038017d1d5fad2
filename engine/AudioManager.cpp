#include "AudioManager.h"

namespace orbivoice {

AudioManager& AudioManager::instance()
{
    static AudioManager manager;
    return manager;
}

int AudioManager::captureDevice()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return captureDevice_;
}

int AudioManager::playbackDevice()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return playbackDevice_;
}

} // namespace orbivoice
