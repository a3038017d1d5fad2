#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class QQuickItem;
class QQuickWindow;

// Tells a program that drives the real window from outside with real input
// (the call benchmark, on a private X server) where the window's controls
// are. Off unless TELVANTA_REPORT_ITEMS names items by objectName, separated
// by commas; "dialpadScreen/key1" is the "key1" inside "dialpadScreen", for
// names the window uses twice. After each frame that moved, resized, showed
// or hid one of them, a line per changed item goes to the log:
//
//   [ItemGeometry] dialButton shown 134 492 72 72
//   [ItemGeometry] hangupButton hidden
//
// Positions and sizes are in the window's logical pixels, from its top left
// corner, without a passing scale (a pressed button shrinks a little);
// "shown" means visible in the item tree, not necessarily uncovered. The
// frames between such changes cost nothing more than a flag's test.
class ItemGeometryReport : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kVariable = "TELVANTA_REPORT_ITEMS";

    // Watches the items the variable names, if it is set; owned by `window`.
    static void startIfAsked(QQuickWindow* window);

private:
    struct Watched {
        QString name;
        QPointer<QQuickItem> item;
        QString lastLine;
    };

    ItemGeometryReport(QQuickWindow* window, const QStringList& names);
    // The item's place follows its own and its ancestors' geometry and visibility.
    void watchChain(QQuickItem* item);
    void reportChanges();

    QVector<Watched> watched_;
    bool changed_ = true;
};
