#pragma once

#include <QPainter>
#include <QQuickPaintedItem>

// Stands for VideoItem: the background it paints while no frame has come.
class FakeVideoItem : public QQuickPaintedItem {
    Q_OBJECT

public:
    explicit FakeVideoItem(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) {}

    void paint(QPainter* painter) override { painter->fillRect(boundingRect(), QColor(13, 13, 26)); }
};
