#pragma once

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QObject>

#include <cstdint>

// Keeps the newest remote video frame, exactly as the render device handed it
// over, and announces each one with frameReady(). Frames arrive on pjmedia's
// video thread; the picture is made only when something paints it.
class VideoRenderer : public QObject {
    Q_OBJECT

public:
    static VideoRenderer* instance();
    ~VideoRenderer() override;

    // Copies the frame; the bytes need not outlive the call.
    void deliverFrame(const void* data, int length, int width, int height, uint32_t format);

    // The newest frame as an image that owns its pixels; null when there is no
    // frame or it cannot be shown (unknown format, too few bytes).
    QImage currentImage();

    // Forgets the frame (at the end of a call), keeping its storage for reuse.
    void clear();

signals:
    // Emitted on the delivering thread, outside the frame lock.
    void frameReady();

private:
    VideoRenderer();

    QMutex frameMutex_;
    QByteArray frame_;
    int width_ = 0;
    int height_ = 0;
    uint32_t format_ = 0;
    bool hasFrame_ = false;
};
