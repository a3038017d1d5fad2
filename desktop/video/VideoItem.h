#pragma once

#include <QQuickPaintedItem>

// Paints the newest remote video frame, scaled to fit with its aspect ratio
// kept, centred on a dark background. Repaints whenever the renderer
// announces a frame; frames that arrive between two paints cost one paint.
class VideoItem : public QQuickPaintedItem {
    Q_OBJECT

public:
    explicit VideoItem(QQuickItem* parent = nullptr);
    ~VideoItem() override;

    void paint(QPainter* painter) override;

private slots:
    void onFrameReady();
};
