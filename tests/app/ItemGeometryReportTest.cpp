// Where the window's named items are, as the call benchmark learns it from
// the program's log: the first place of each, a move, hiding, a name used
// twice told apart by its outer item, a missing name, and silence while
// nothing moves or without the variable.

#include "ItemGeometryReport.h"
#include "QtTestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

const char* const kWindow = R"(
import QtQuick
Window {
    width: 200; height: 200; visible: true
    Item {
        objectName: "left"; x: 10; y: 20; width: 80; height: 80
        Rectangle { objectName: "box"; x: 5; y: 6; width: 30; height: 40 }
    }
    Item {
        objectName: "right"; x: 100; y: 20; width: 80; height: 80
        Rectangle { objectName: "box"; x: 1; y: 2; width: 10; height: 10 }
    }
    Rectangle { objectName: "ticker"; width: 10; height: 10 }
}
)";

} // namespace

class ItemGeometryReportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reportsPlacesAndTheirChanges();
    void silentWithoutTheVariable();

private:
    QQuickWindow* loadWindow();
    int linesFor(const QString& text) const;

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QObject> window_;
    std::unique_ptr<testsupport::QtMessageCapture> capture_;
};

void ItemGeometryReportTest::init()
{
    engine_ = std::make_unique<QQmlEngine>();
    capture_ = std::make_unique<testsupport::QtMessageCapture>();
}

void ItemGeometryReportTest::cleanup()
{
    window_.reset();
    engine_.reset();
    capture_.reset();
    qunsetenv(ItemGeometryReport::kVariable);
}

QQuickWindow* ItemGeometryReportTest::loadWindow()
{
    QQmlComponent component(engine_.get());
    component.setData(kWindow, QUrl());
    window_.reset(component.create());
    return qobject_cast<QQuickWindow*>(window_.get());
}

int ItemGeometryReportTest::linesFor(const QString& text) const
{
    int count = 0;
    const QStringList lines = capture_->lines();
    for (const QString& line : lines)
        count += line.contains(text) ? 1 : 0;
    return count;
}

void ItemGeometryReportTest::reportsPlacesAndTheirChanges()
{
    qputenv(ItemGeometryReport::kVariable, "left/box, right/box,nowhere");
    QQuickWindow* window = loadWindow();
    QVERIFY(window);
    ItemGeometryReport::startIfAsked(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QTRY_COMPARE(linesFor("[I] [ItemGeometry] left/box shown 15 26 30 40"), 1);
    QTRY_COMPARE(linesFor("[I] [ItemGeometry] right/box shown 101 22 10 10"), 1);
    QCOMPARE(linesFor("[W] [ItemGeometry] nowhere missing"), 1);

    // An outer item's move carries its box along; the other box stays silent.
    window->findChild<QQuickItem*>("left")->setX(40);
    QTRY_COMPARE(linesFor("[ItemGeometry] left/box shown 45 26 30 40"), 1);
    QCOMPARE(linesFor("[ItemGeometry] right/box"), 1);

    // Frames that move nothing watched add no line.
    QQuickItem* ticker = window->findChild<QQuickItem*>("ticker");
    for (int frame = 1; frame <= 3; ++frame) {
        ticker->setOpacity(1.0 - frame * 0.2);
        QSignalSpy swapped(window, &QQuickWindow::afterAnimating);
        QVERIFY(swapped.wait());
    }
    QCOMPARE(linesFor("[ItemGeometry] left/box"), 2);
    QCOMPARE(linesFor("[ItemGeometry] right/box"), 1);

    // Hidden through its outer item.
    window->findChild<QQuickItem*>("right")->setVisible(false);
    QTRY_COMPARE(linesFor("[ItemGeometry] right/box hidden"), 1);
}

void ItemGeometryReportTest::silentWithoutTheVariable()
{
    QQuickWindow* window = loadWindow();
    QVERIFY(window);
    ItemGeometryReport::startIfAsked(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QSignalSpy frame(window, &QQuickWindow::afterAnimating);
    window->findChild<QQuickItem*>("ticker")->setX(50);
    QVERIFY(frame.wait());
    QCOMPARE(linesFor("[ItemGeometry]"), 0);
    QVERIFY(!window->findChild<ItemGeometryReport*>());
}

QTEST_MAIN(ItemGeometryReportTest)

#include "ItemGeometryReportTest.moc"
