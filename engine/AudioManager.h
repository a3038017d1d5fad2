#pragma once

#include <mutex>
#include <string>

namespace orbivoice {

// Preferred sound device indexes read when a call's audio is connected.
// Below 0 means pjmedia's default device; nothing in the application sets them.
class AudioManager {
public:
    static AudioManager& instance();

    int captureDevice();
    int playbackDevice();

    // Opens the preferred (default) sound devices on pjsua's bridge unless
    // devices were chosen by number; the null device the engine starts on
    // counts as none chosen. Logs the outcome under `tag`. Calls into pjsua.
    void openSoundDevicesIfNeeded(const std::string& tag);

private:
    AudioManager() = default;

    int captureDevice_ = -1;
    int playbackDevice_ = -1;
    std::mutex mutex_;
};

} // namespace orbivoice
