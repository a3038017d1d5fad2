/*
 * Paints whatever image the VideoRenderer singleton holds. Each frameReady signal schedules an
 * update, and paint then asks the renderer for a fresh image, clears the item to kBackground and
 * draws the image letterboxed in the middle.
 */
#include "VideoItem.h"

#include "VideoRenderer.h"

#include <QDebug>
#include <QPainter>

namespace {

const QColor kBackground(13, 13, 26);

// GUI thread only.
int repaintRequests = 0;

} // namespace

VideoItem::VideoItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    setAntialiasing(true);
    // Queued: frames are announced on pjmedia's video thread.
    connect(VideoRenderer::instance(), &VideoRenderer::frameReady, this, &VideoItem::onFrameReady,
            Qt::QueuedConnection);
}

VideoItem::~VideoItem() = default;

void VideoItem::onFrameReady()
{
    ++repaintRequests;
    // Logs requests 1, 101, 201 and so on, keeping the log to one line per hundred frames.
    if (repaintRequests % 100 == 1) {
        qDebug() << "[VideoItem] onFrameReady" << repaintRequests << "visible:" << isVisible() << "size:" << width()
                 << "x" << height();
    }
    update();
}

void VideoItem::paint(QPainter* painter)
{
    const QImage image = VideoRenderer::instance()->currentImage();
    const QRectF bounds = contentsBoundingRect();

    painter->fillRect(bounds, kBackground);
    if (image.isNull())
        return;

    // Example: a 640x480 image in an 800x400 item scales to 533x400, so targetRect starts 133.5 px
    // from the left and fills the height.
    const QSize target = image.size().scaled(bounds.size().toSize(), Qt::KeepAspectRatio);
    const QRectF targetRect(bounds.left() + (bounds.width() - target.width()) / 2.0,
                            bounds.top() + (bounds.height() - target.height()) / 2.0, target.width(),
                            target.height());
    painter->drawImage(targetRect, image);
}
