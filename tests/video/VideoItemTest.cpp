// VideoItem: what it paints, and that a frame delivered on another thread
// reaches the screen.

#include "VideoItem.h"
#include "VideoRenderer.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

namespace {

// The colour VideoItem paints wherever it has no picture; every check here compares pixels against
// it exactly, so a change to the item's fill colour must be made here too.
const QRgb kBackground = qRgb(13, 13, 26);
// Format code for packed RGBA frames, the letters packed first-lowest into one 32-bit value as
// deliverFrame takes it.
const uint32_t kRgba = uint32_t('R') | uint32_t('G') << 8 | uint32_t('B') << 16 | uint32_t('A') << 24;

// Builds a width x height frame of 4 bytes per pixel with alpha 255 (8 x 8 gives 256 bytes) and
// hands it to the shared renderer, so every VideoItem alive then sees it.
void deliverSolid(int width, int height, QRgb colour)
{
    std::vector<uchar> frame(size_t(width) * height * 4);
    for (size_t i = 0; i < frame.size(); i += 4) {
        frame[i] = uchar(qRed(colour));
        frame[i + 1] = uchar(qGreen(colour));
        frame[i + 2] = uchar(qBlue(colour));
        frame[i + 3] = 255;
    }
    VideoRenderer::instance()->deliverFrame(frame.data(), int(frame.size()), width, height, kRgba);
}

// Paints the item straight onto an image of its size, with no window or scene graph; the magenta
// fill makes any pixel the item leaves unpainted differ from both the background and the picture.
QImage paintItem(VideoItem& item)
{
    QImage canvas(item.size().toSize(), QImage::Format_RGB32);
    canvas.fill(Qt::magenta);
    QPainter painter(&canvas);
    item.paint(&painter);
    return canvas;
}

} // namespace

class VideoItemTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test slot; the renderer is one shared instance, so a frame from an earlier
    // slot would otherwise still be showing.
    void init() { VideoRenderer::instance()->clear(); }

    void paintsBackgroundWithoutPicture()
    {
        VideoItem item;
        item.setSize(QSizeF(60, 40));
        const QImage empty = paintItem(item);
        QCOMPARE(empty.pixel(0, 0), kBackground);
        QCOMPARE(empty.pixel(59, 39), kBackground);

        // An 8 x 8 picture fitted into 60 x 40 keeping its shape lands at 10..50 across and fills
        // the height, so the centre pixel is red; after clear the item paints background again, so
        // it reads the renderer each time it paints.
        deliverSolid(8, 8, qRgb(255, 0, 0));
        QCOMPARE(paintItem(item).pixel(30, 20), qRgb(255, 0, 0));
        VideoRenderer::instance()->clear();
        QCOMPARE(paintItem(item).pixel(30, 20), kBackground);
    }

    void fitsThePictureKeepingItsShape_data()
    {
        QTest::addColumn<QSize>("itemSize");
        QTest::addColumn<QSize>("frameSize");
        QTest::addColumn<QRect>("picture"); // where the frame must land
        // Worked case: 320 x 160 scaled by 200 / 320 = 0.625 gives 200 x 100, centred in 400 high
        // at (400 - 100) / 2 = 150; likewise 100 x 100 doubled to 200 x 200 sits at 100 in 400
        // wide.
        QTest::newRow("wide frame, tall item") << QSize(200, 400) << QSize(320, 160) << QRect(0, 150, 200, 100);
        QTest::newRow("square frame, wide item") << QSize(400, 200) << QSize(100, 100) << QRect(100, 0, 200, 200);
        QTest::newRow("same shape, smaller") << QSize(160, 120) << QSize(640, 480) << QRect(0, 0, 160, 120);
    }

    void fitsThePictureKeepingItsShape()
    {
        QFETCH(QSize, itemSize);
        QFETCH(QSize, frameSize);
        QFETCH(QRect, picture);
        const QRgb green = qRgb(0, 200, 0);
        deliverSolid(frameSize.width(), frameSize.height(), green);
        VideoItem item;
        item.setSize(itemSize);
        const QImage painted = paintItem(item);

        // Checking every second pixel each way is enough to find a misplaced or missized picture.
        for (int y = 0; y < itemSize.height(); y += 2) {
            for (int x = 0; x < itemSize.width(); x += 2) {
                const QPoint point(x, y);
                // Leave the picture's one-pixel rim to the scaler's smoothing.
                if (picture.adjusted(-1, -1, 1, 1).contains(point) && !picture.adjusted(1, 1, -1, -1).contains(point))
                    continue;
                const QRgb expected = picture.contains(point) ? green : kBackground;
                if (painted.pixel(point) != expected)
                    QFAIL(qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
            }
        }
    }

    // The picture is held by the renderer, not the item, so an item made after the delivery still
    // paints it.
    void showsAFrameDeliveredBeforeItExisted()
    {
        deliverSolid(4, 4, qRgb(0, 0, 255));
        VideoItem item;
        item.setSize(QSizeF(40, 40));
        QCOMPARE(paintItem(item).pixel(20, 20), qRgb(0, 0, 255));
    }

    // Created from QML, shown in a window; a frame from a non-GUI thread makes
    // it repaint.
    void repaintsWhenAFrameArrivesFromTheVideoThread()
    {
        // Registering under a test URI lets the QML text create the item; the unique_ptr then owns
        // what create returns.
        qmlRegisterType<VideoItem>("TelvantaVideoTest", 1, 0, "VideoItem");
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import TelvantaVideoTest 1.0\nVideoItem { width: 200; height: 100 }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* item = qobject_cast<VideoItem*>(object.get());
        QVERIFY(item);

        QQuickWindow window;
        window.resize(200, 100);
        item->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // QTRY_COMPARE keeps grabbing until the window has drawn the background, so the later
        // change can only come from the frame.
        QTRY_COMPARE(window.grabWindow().pixel(100, 50), kBackground);

        // The thread is joined before checking, so the repaint has to come from a request the
        // delivery queued for the GUI thread, run while QTRY_COMPARE spins the event loop.
        std::thread video([] { deliverSolid(16, 8, qRgb(255, 255, 0)); });
        video.join();
        QTRY_COMPARE(window.grabWindow().pixel(100, 50), qRgb(255, 255, 0));
    }

    void logsEveryHundredthRepaintRequest()
    {
        // Static because the handler lambda must not capture to convert to a QtMessageHandler.
        static QStringList lines;
        lines.clear();
        VideoItem item;
        item.setSize(QSizeF(32, 24));
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& message) {
                if (type == QtDebugMsg && message.startsWith("[VideoItem]"))
                    lines << message;
            });
        // 200 deliveries hold exactly two counts ending in 01 however far the count had already
        // got, which is why the pattern allows any leading digits.
        for (int i = 0; i < 200; ++i)
            deliverSolid(2, 2, qRgb(1, 2, 3));
        // Lets any queued frame notifications reach the item while the capturing handler is still
        // installed.
        QCoreApplication::processEvents();
        qInstallMessageHandler(previous);

        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines) {
            const QRegularExpression form("^\\[VideoItem\\] onFrameReady \\d*01 visible: true size: 32 x 24$");
            QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
        }
    }
};

QTEST_MAIN(VideoItemTest)
#include "VideoItemTest.moc"
