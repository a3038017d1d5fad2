/*
 * Holds the preferred capture and playback indexes behind a mutex. When a call's media comes up,
 * it opens sound devices on pjsua's bridge unless devices are already chosen by number.
 */
#include "AudioManager.h"

#include "Logger.h"
#include "PjsuaText.h"

#include <pjsua-lib/pjsua.h>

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

void AudioManager::openSoundDevicesIfNeeded(const std::string& tag)
{
    int capture = -2;
    int playback = -2;
    pjsua_get_snd_dev(&capture, &playback);
    // Any index of 0 or above means a real device is already open, so it is left alone.
    if (capture >= 0 || playback >= 0)
        return;
    // A negative preference becomes -1 for capture and -2 for playback, pjmedia's default capture
    // and default playback devices. Each getter takes the mutex separately.
    capture = captureDevice() < 0 ? -1 : captureDevice();
    playback = playbackDevice() < 0 ? -2 : playbackDevice();
    const pj_status_t status = pjsua_set_snd_dev(capture, playback);
    if (status != PJ_SUCCESS) {
        Logger::instance().warning(tag, "Failed to open sound device (cap=" + std::to_string(capture) + " play="
                                            + std::to_string(playback) + "): " + describeStatus(status)
                                            + ", audio may not work");
    } else {
        Logger::instance().info(tag, "Sound device opened: cap=" + std::to_string(capture)
                                         + " play=" + std::to_string(playback));
    }
}

} // namespace orbivoice
