#pragma once

#include <mutex>

namespace orbivoice {

// Preferred sound device indexes read when a call's audio is connected.
// Below 0 means pjmedia's default device; nothing in the application sets them.
class AudioManager {
public:
    static AudioManager& instance();

    int captureDevice();
    int playbackDevice();

private:
    AudioManager() = default;

    int captureDevice_ = -1;
    int playbackDevice_ = -1;
    std::mutex mutex_;
};

} // namespace orbivoice
