/*
 * Looks up the comma-separated item paths from the environment variable, starting at the window's
 * content item. For each item found, it connects the geometry and visibility signals of the item
 * and all its ancestors to one shared flag. After each animation step, when the flag is set,
 * reportChanges rebuilds every item's line and logs only the lines that differ from the last one
 * written. The flag starts true, so the first frame reports every item found. A missing item is
 * logged once and kept with a null pointer, so it never reports.
 */
#include "ItemGeometryReport.h"

#include <QDebug>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// The first item in the tree under `from` (itself included) with this objectName.
QQuickItem* findNamed(QQuickItem* from, const QString& name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    const QList<QQuickItem*> children = from->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// "outer/inner": each part is looked for under the one before.
QQuickItem* findPath(QQuickItem* root, const QString& path)
{
    QQuickItem* item = root;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        item = findNamed(item, part);
        if (!item)
            return nullptr;
    }
    // An empty path such as "" or "/" ends on the root, and that counts as not found, so the
    // content item itself is never reported.
    return item == root ? nullptr : item;
}

} // namespace

void ItemGeometryReport::startIfAsked(QQuickWindow* window)
{
    const QString names = qEnvironmentVariable(kVariable);
    if (!window || names.trimmed().isEmpty())
        return;
    // Not leaked: the constructor parents the object to the window, which deletes it.
    new ItemGeometryReport(window, names.split(QLatin1Char(','), Qt::SkipEmptyParts));
}

ItemGeometryReport::ItemGeometryReport(QQuickWindow* window, const QStringList& names)
    : QObject(window)
{
    for (const QString& rawName : names) {
        const QString name = rawName.trimmed();
        QQuickItem* item = findPath(window->contentItem(), name);
        if (item)
            watchChain(item);
        else
            qWarning().noquote() << "[ItemGeometry]" << name << "missing";
        watched_.push_back({ name, item, QString() });
    }
    // Layouts place their items while the frame is prepared, before this
    // signal; a line written here holds the place that frame shows.
    connect(window, &QQuickWindow::afterAnimating, this, &ItemGeometryReport::reportChanges, Qt::DirectConnection);
}

void ItemGeometryReport::watchChain(QQuickItem* item)
{
    // Every connection sets the same flag. A change anywhere in any chain therefore makes the next
    // frame recheck all watched items.
    const auto note = [this] { changed_ = true; };
    for (; item; item = item->parentItem()) {
        connect(item, &QQuickItem::xChanged, this, note);
        connect(item, &QQuickItem::yChanged, this, note);
        connect(item, &QQuickItem::widthChanged, this, note);
        connect(item, &QQuickItem::heightChanged, this, note);
        connect(item, &QQuickItem::visibleChanged, this, note);
    }
}

void ItemGeometryReport::reportChanges()
{
    if (!changed_)
        return;
    changed_ = false;
    for (Watched& watched : watched_) {
        QQuickItem* item = watched.item.data();
        if (!item)
            continue;
        QString line = watched.name;
        if (item->isVisible()) {
            // Mapping the position through the parent leaves out the item's own scale, so a
            // pressed button keeps its rectangle. An item without a parent is placed at 0,0.
            const QPointF corner = item->parentItem() ? item->parentItem()->mapToScene(item->position()) : QPointF();
            const QRectF area(corner, item->size());
            line += QStringLiteral(" shown %1 %2 %3 %4")
                        .arg(qRound(area.x()))
                        .arg(qRound(area.y()))
                        .arg(qRound(area.width()))
                        .arg(qRound(area.height()));
        } else {
            line += QStringLiteral(" hidden");
        }
        // Skips items whose line is unchanged, for example when only another item's ancestor
        // moved.
        if (line == watched.lastLine)
            continue;
        watched.lastLine = line;
        qInfo().noquote() << "[ItemGeometry]" << line;
    }
}
