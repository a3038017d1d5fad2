#include "VideoRenderer.h"

#include "I420Converter.h"
#include "qt_render_dev.h" // declares deliverVideoFrame, keeping both sides in step

#include <QDebug>
#include <QMutexLocker>

#include <atomic>
#include <cstring>

void deliverVideoFrame(const void* data, int length, int width, int height, pj_uint32_t format)
{
    VideoRenderer::instance()->deliverFrame(data, length, width, height, format);
}

namespace {

constexpr int kMaxDimension = 4096;

// Normally written by pjmedia's video thread alone; atomic so that frames
// delivered from any other thread are no data race either.
std::atomic<int> deliveredFrames { 0 };

// An image of packed pixels over the frame, deep-copied; null when the frame
// is too short for the picture it claims.
QImage copyPacked(const QByteArray& frame, int width, int height, int bytesPerPixel, QImage::Format format)
{
    const qsizetype bytesPerLine = qsizetype(bytesPerPixel) * width;
    if (frame.size() < bytesPerLine * height)
        return QImage();
    const QImage view(reinterpret_cast<const uchar*>(frame.constData()), width, height, bytesPerLine, format);
    return view.copy();
}

} // namespace

VideoRenderer* VideoRenderer::instance()
{
    static VideoRenderer renderer;
    return &renderer;
}

VideoRenderer::VideoRenderer() = default;

VideoRenderer::~VideoRenderer() = default;

void VideoRenderer::deliverFrame(const void* data, int length, int width, int height, uint32_t format)
{
    if (!data || length <= 0 || width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
        return;

    {
        QMutexLocker lock(&frameMutex_);
        frame_.resize(length);
        std::memcpy(frame_.data(), data, static_cast<size_t>(length));
        width_ = width;
        height_ = height;
        format_ = format;
        hasFrame_ = true;
    }

    const int count = deliveredFrames.fetch_add(1, std::memory_order_relaxed) + 1;
    if (count % 100 == 1)
        qDebug() << "[VideoRenderer] Frame" << count << "- size:" << width << "x" << height;

    emit frameReady();
}

QImage VideoRenderer::currentImage()
{
    QMutexLocker lock(&frameMutex_);
    if (!hasFrame_ || frame_.isEmpty())
        return QImage();

    switch (format_) {
    case PJMEDIA_FORMAT_I420:
        if (frame_.size() < I420Converter::bytesRead(width_, height_))
            return QImage();
        return I420Converter::toRgba(reinterpret_cast<const uchar*>(frame_.constData()), width_, height_);
    case PJMEDIA_FORMAT_RGBA:
        return copyPacked(frame_, width_, height_, 4, QImage::Format_RGBA8888);
    case PJMEDIA_FORMAT_RGB24:
        return copyPacked(frame_, width_, height_, 3, QImage::Format_RGB888);
    default:
        return QImage();
    }
}

void VideoRenderer::clear()
{
    QMutexLocker lock(&frameMutex_);
    frame_.resize(0); // keeps the capacity for the next call's frames
    width_ = 0;
    height_ = 0;
    format_ = 0;
    hasFrame_ = false;
}
