// VideoRenderer: which frames it keeps, and which pictures it makes of them.

#include "I420Converter.h"
#include "VideoRenderer.h"

#include <QSignalSpy>
#include <QTest>
#include <QRegularExpression>
#include <QThread>

#include <cmath>
#include <thread>
#include <vector>

namespace {

// Packs four characters into a format code, the first in the lowest byte, the same order as kRgba
// in the item tests.
constexpr uint32_t fourCc(char a, char b, char c, char d)
{
    return uint32_t(uchar(a)) | uint32_t(uchar(b)) << 8 | uint32_t(uchar(c)) << 16 | uint32_t(uchar(d)) << 24;
}

const uint32_t kI420 = fourCc('I', '4', '2', '0');
const uint32_t kRgba = fourCc('R', 'G', 'B', 'A');
const uint32_t kRgb24 = fourCc('R', 'G', 'B', '3');
// YV12 and J420 serve only as formats the renderer keeps but does not show.
const uint32_t kYv12 = fourCc('Y', 'V', '1', '2');
const uint32_t kJ420 = fourCc('J', '4', '2', '0');

// One I420 frame whose every pixel has the same Y, U and V.
std::vector<uchar> flatI420(int width, int height, uchar y, uchar u, uchar v)
{
    // Nominal I420 layout: w * h luma, then a U and a V plane of (w / 2) * (h / 2) each, so 2 x 2
    // takes 4 + 1 + 1 = 6 bytes; for odd sizes this is shorter than what the conversion reads.
    const size_t luma = size_t(width) * height;
    const size_t chroma = size_t(width / 2) * (height / 2);
    std::vector<uchar> frame(luma + 2 * chroma, y);
    std::fill(frame.begin() + luma, frame.begin() + luma + chroma, u);
    std::fill(frame.begin() + luma + chroma, frame.end(), v);
    return frame;
}

// The conversion spelled out per pixel, products cut toward zero.
QRgb referencePixel(int y, int u, int v)
{
    // D comes from V and E from U, both centred on 128; each product is truncated before adding
    // and the sum clamped. Red (76, 85, 255): D = 127, E = -43, R = 76 + 178 = 254, G = 76 - 90 +
    // 14 = 0, B = 76 - 76 = 0.
    const double d = v - 128;
    const double e = u - 128;
    auto cut = [](double x) { return static_cast<int>(std::trunc(x)); };
    auto clamp = [](int x) { return std::min(255, std::max(0, x)); };
    return qRgba(clamp(y - cut(d * -1.402)), clamp(y + cut(d * -0.714) - cut(e * 0.344)), clamp(y - cut(e * -1.772)),
                 255);
}

} // namespace

class VideoRendererTest : public QObject {
    Q_OBJECT

private:
    // The one shared renderer; its picture outlives each slot, hence the clear in init.
    VideoRenderer* renderer = VideoRenderer::instance();

    void deliver(const std::vector<uchar>& frame, int width, int height, uint32_t format)
    {
        renderer->deliverFrame(frame.data(), int(frame.size()), width, height, format);
    }

    // Every pixel of `image` against the formula applied to the I420 `frame`,
    // chroma read at (i / 2) * (w / 2) + j / 2.
    static void expectFormula(const QImage& image, const std::vector<uchar>& frame)
    {
        // Assumes image is as wide and high as the frame and that its bytes run R, G, B, A per
        // pixel, as with RGBA8888.
        const int w = image.width(), h = image.height();
        const uchar* u = frame.data() + size_t(w) * h;
        const uchar* v = u + size_t(w / 2) * (h / 2);
        for (int i = 0; i < h; ++i) {
            const uchar* line = image.constScanLine(i);
            for (int j = 0; j < w; ++j) {
                // Integer division makes each 2 x 2 block share one chroma sample; for odd w the
                // index runs past the nominal plane, e.g. w = h = 3 reaches c = 2 of a 1-sample
                // plane.
                const size_t c = size_t(i / 2) * (w / 2) + j / 2;
                const QRgb expected = referencePixel(frame[size_t(i) * w + j], u[c], v[c]);
                const uchar* got = line + 4 * j;
                if (qRgba(got[0], got[1], got[2], got[3]) != expected)
                    QFAIL(qPrintable(QString("pixel %1,%2").arg(j).arg(i)));
            }
        }
    }

private slots:
    void init() { renderer->clear(); }

    void keepsOnlyFramesOfSensibleSize_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("kept");
        // 4096 in either direction is kept and 4097 refused, as are zero or negative sizes and
        // lengths.
        QTest::newRow("4096 wide") << 4096 * 4 << 4096 << 1 << true;
        QTest::newRow("4096 high") << 4096 * 4 << 1 << 4096 << true;
        QTest::newRow("4097 wide") << 4097 * 4 << 4097 << 1 << false;
        QTest::newRow("4097 high") << 4097 * 4 << 1 << 4097 << false;
        QTest::newRow("zero width") << 4 << 0 << 1 << false;
        QTest::newRow("negative height") << 4 << 1 << -1 << false;
        QTest::newRow("zero length") << 0 << 1 << 1 << false;
        QTest::newRow("negative length") << -4 << 1 << 1 << false;
    }

    void keepsOnlyFramesOfSensibleSize()
    {
        QFETCH(int, length);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, kept);

        // A 1 x 1 frame of 0x11 first, so a refused frame shows by that picture staying; the spy
        // is made after it and counts only the frame under test.
        const std::vector<uchar> previous(4, 0x11);
        deliver(previous, 1, 1, kRgba);
        QSignalSpy ready(renderer, &VideoRenderer::frameReady);

        // At least 4 bytes, so the pointer addresses real memory even when the claimed length is
        // zero or negative.
        std::vector<uchar> frame(size_t(std::max(length, 4)), 0xee);
        renderer->deliverFrame(frame.data(), length, width, height, kRgba);

        QCOMPARE(ready.count(), kept ? 1 : 0);
        const QImage image = renderer->currentImage();
        QCOMPARE(image.size(), kept ? QSize(width, height) : QSize(1, 1));
        // Alpha comes out as 0xee too: RGBA bytes are taken as they are.
        QCOMPARE(image.pixel(0, 0), kept ? qRgba(0xee, 0xee, 0xee, 0xee) : qRgba(0x11, 0x11, 0x11, 0x11));
    }

    void dropsNullFrames()
    {
        QSignalSpy ready(renderer, &VideoRenderer::frameReady);
        // No signal and no picture, the renderer being empty since init.
        renderer->deliverFrame(nullptr, 16, 2, 2, kRgba);
        QCOMPARE(ready.count(), 0);
        QVERIFY(renderer->currentImage().isNull());
    }

    void convertsFullRangeYuv_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("u");
        QTest::addColumn<int>("v");
        QTest::addColumn<QRgb>("rgba");
        QTest::newRow("red") << 76 << 85 << 255 << qRgba(254, 0, 0, 255);
        QTest::newRow("black") << 0 << 128 << 128 << qRgba(0, 0, 0, 255);
        QTest::newRow("white") << 255 << 128 << 128 << qRgba(255, 255, 255, 255);
        QTest::newRow("clamped high") << 255 << 255 << 255 << qRgba(255, 122, 255, 255);
        // All-zero input: D = E = -128, so R = -179 and B = -226 clamp to 0, while G = 0 + 91 + 44
        // = 135.
        QTest::newRow("clamped low") << 0 << 0 << 0 << qRgba(0, 135, 0, 255);
    }

    void convertsFullRangeYuv()
    {
        QFETCH(int, y);
        QFETCH(int, u);
        QFETCH(int, v);
        QFETCH(QRgb, rgba);
        deliver(flatI420(2, 2, uchar(y), uchar(u), uchar(v)), 2, 2, kI420);
        const QImage image = renderer->currentImage();
        QCOMPARE(image.pixel(1, 1), rgba);
        QCOMPARE(image.pixel(1, 1), referencePixel(y, u, v));
    }

    // Every Y, U and V combination in one 4096 x 4096 frame, compared pixel by
    // pixel with the formula: chroma sample s holds the pair s % 65536, and
    // its 2 x 2 block the four luma values 4 * (s / 65536) + 0..3.
    void convertsEveryYuvTripleAtItsPlace()
    {
        const int w = 4096, h = 4096, cw = w / 2;
        // Luma w * h plus two planes of a quarter each, w * h * 3 / 2 bytes.
        std::vector<uchar> frame(size_t(w) * h * 3 / 2);
        uchar* u = frame.data() + size_t(w) * h;
        uchar* v = u + size_t(cw) * (h / 2);
        // 2048 x 2048 chroma samples are 64 * 65536, so U (s & 0xff) and V (s >> 8) take every
        // pair 64 times and 4 * (s >> 16) + 0..3 spans 0..255. E.g. s = 65537 gives U = 1, V = 0
        // and luma 4..7 at row 64, column 2.
        for (size_t s = 0; s < size_t(cw) * (h / 2); ++s) {
            u[s] = uchar(s & 0xff);
            v[s] = uchar((s >> 8) & 0xff);
            const size_t row = 2 * (s / cw), col = 2 * (s % cw);
            const uchar luma = uchar(4 * (s >> 16));
            frame[row * w + col] = luma;
            frame[row * w + col + 1] = luma + 1;
            frame[(row + 1) * w + col] = luma + 2;
            frame[(row + 1) * w + col + 1] = luma + 3;
        }
        deliver(frame, w, h, kI420);

        const QImage image = renderer->currentImage();
        QCOMPARE(image.size(), QSize(w, h));
        expectFormula(image, frame);
    }

    // Odd sizes and widths that leave a remainder after whole groups of pixels.
    void convertsEverySizeExactly_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        for (int width : { 1, 2, 3, 7, 15, 16, 17, 31, 33, 47, 640, 641 })
            for (int height : { 1, 2, 3, 5 })
                QTest::addRow("%d x %d", width, height) << width << height;
    }

    void convertsEverySizeExactly()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // Sized by the converter's own count so the frame covers every byte the conversion reads;
        // the pattern keeps neighbouring bytes different.
        std::vector<uchar> frame(size_t(I420Converter::bytesRead(width, height)));
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = uchar((i * 151 + (i >> 3) * 17) & 0xff);
        deliver(frame, width, height, kI420);
        const QImage image = renderer->currentImage();
        QCOMPARE(image.size(), QSize(width, height));
        expectFormula(image, frame);
    }

    // A frame too short for the picture it claims is kept (and announced) but
    // shows nothing; its bytes are never read past their end. The conversion
    // reads chroma at (i / 2) * (w / 2) + j / 2, which for odd sizes reaches
    // past the planes' nominal (w / 2) * (h / 2) samples.
    void showsOnlyFramesLongEnough_data()
    {
        QTest::addColumn<uint>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("shown");
        // 640 * 480 * 3 / 2 = 460800; luma alone is 307200.
        QTest::newRow("I420 640 x 480") << uint(kI420) << 640 << 480 << 460800 << true;
        QTest::newRow("I420 640 x 480, a byte short") << uint(kI420) << 640 << 480 << 460799 << false;
        QTest::newRow("I420 640 x 480, luma only") << uint(kI420) << 640 << 480 << 307200 << false;
        // 3 x 3: nominal 9 + 1 + 1 = 11, but V starts one past U and is read up to index 2, byte 9
        // + 1 + 2 = 12, so 13 are needed.
        QTest::newRow("I420 3 x 3, nominal planes") << uint(kI420) << 3 << 3 << 11 << false;
        QTest::newRow("I420 3 x 3, every byte read") << uint(kI420) << 3 << 3 << 13 << true;
        // 5 x 2: nominal 10 + 2 + 2 = 14; chroma index reaches 2 and V starts at 12, so byte 14 is
        // read and 15 needed. 2 x 5 below works out the same; 1 x 1 reads one V byte at offset 1.
        QTest::newRow("I420 5 x 2, nominal planes") << uint(kI420) << 5 << 2 << 14 << false;
        QTest::newRow("I420 5 x 2, every byte read") << uint(kI420) << 5 << 2 << 15 << true;
        QTest::newRow("I420 2 x 5, nominal planes") << uint(kI420) << 2 << 5 << 14 << false;
        QTest::newRow("I420 2 x 5, every byte read") << uint(kI420) << 2 << 5 << 15 << true;
        QTest::newRow("I420 1 x 1, luma only") << uint(kI420) << 1 << 1 << 1 << false;
        QTest::newRow("I420 1 x 1, every byte read") << uint(kI420) << 1 << 1 << 2 << true;
        QTest::newRow("RGBA 3 x 2") << uint(kRgba) << 3 << 2 << 24 << true;
        QTest::newRow("RGBA 3 x 2, a byte short") << uint(kRgba) << 3 << 2 << 23 << false;
        // Within the size limits but only one line long: kept and announced, with no picture.
        QTest::newRow("RGBA 4096 x 4096, one line") << uint(kRgba) << 4096 << 4096 << 4096 * 4 << false;
        QTest::newRow("RGB3 3 x 2") << uint(kRgb24) << 3 << 2 << 18 << true;
        QTest::newRow("RGB3 3 x 2, a byte short") << uint(kRgb24) << 3 << 2 << 17 << false;
        // RGB3 5 x 3 needs 45 bytes; 60 is more than enough, and extra bytes do not stop it being
        // shown.
        QTest::newRow("RGB3 5 x 3, as if RGBA-sized") << uint(kRgb24) << 5 << 3 << 60 << true;
    }

    void showsOnlyFramesLongEnough()
    {
        QFETCH(uint, format);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, length);
        QFETCH(bool, shown);
        QSignalSpy ready(renderer, &VideoRenderer::frameReady);
        deliver(std::vector<uchar>(size_t(length), 128), width, height, format);
        // Each case announces exactly one frame, shown or not.
        QCOMPARE(ready.count(), 1);

        const QImage image = renderer->currentImage();
        QCOMPARE(image.isNull(), !shown);
        if (shown) {
            QCOMPARE(image.size(), QSize(width, height));
            QCOMPARE(image.format(), format == kRgb24 ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
        }
    }

    void packedRgbIsCopiedOut_data()
    {
        QTest::addColumn<uint>("format");
        QTest::addColumn<int>("bytesPerPixel");
        QTest::newRow("RGBA") << uint(kRgba) << 4;
        QTest::newRow("RGB3") << uint(kRgb24) << 3;
    }

    void packedRgbIsCopiedOut()
    {
        QFETCH(uint, format);
        QFETCH(int, bytesPerPixel);
        const int w = 3, h = 2; // odd width: lines are not 4-byte aligned for RGB3
        std::vector<uchar> frame(size_t(w) * h * bytesPerPixel);
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = uchar(i * 10);
        deliver(frame, w, h, format);
        const QImage image = renderer->currentImage();
        QCOMPARE(image.size(), QSize(w, h));
        // Offset of the last pixel: RGBA 20 gives 200, 210, 220; RGB3 15 gives 150, 160, 170.
        const int last = (w * h - 1) * bytesPerPixel;
        QCOMPARE(qRed(image.pixel(w - 1, h - 1)), last * 10);
        QCOMPARE(qGreen(image.pixel(w - 1, h - 1)), (last + 1) * 10);
        QCOMPARE(qBlue(image.pixel(w - 1, h - 1)), (last + 2) * 10);

        std::vector<uchar> other(frame.size(), 0);
        deliver(other, w, h, format);
        // The image taken earlier still reads the old value after a new frame, so it does not
        // share the delivered buffer or the renderer's later frames.
        QCOMPARE(qRed(image.pixel(w - 1, h - 1)), last * 10); // owns its pixels
    }

    void keepsFormatsItCannotShow_data()
    {
        QTest::addColumn<uint>("format");
        QTest::newRow("YV12") << uint(kYv12);
        QTest::newRow("J420") << uint(kJ420);
        QTest::newRow("unknown") << uint(fourCc('Z', 'Z', 'Z', 'Z'));
    }

    void keepsFormatsItCannotShow()
    {
        QFETCH(uint, format);
        QSignalSpy ready(renderer, &VideoRenderer::frameReady);
        // I420 bytes under a format code it cannot show: announced, yet no picture.
        deliver(flatI420(64, 48, 76, 85, 255), 64, 48, format);
        QCOMPARE(ready.count(), 1);
        QVERIFY(renderer->currentImage().isNull());
    }

    void clearForgetsTheFrameSilently()
    {
        // Clear drops the picture without a signal, and a later frame is taken as usual.
        deliver(flatI420(4, 4, 76, 85, 255), 4, 4, kI420);
        QVERIFY(!renderer->currentImage().isNull());
        QSignalSpy ready(renderer, &VideoRenderer::frameReady);
        renderer->clear();
        QCOMPARE(ready.count(), 0);
        QVERIFY(renderer->currentImage().isNull());
        deliver(flatI420(4, 4, 76, 85, 255), 4, 4, kI420);
        QVERIFY(!renderer->currentImage().isNull());
    }

    void announcesOnTheDeliveringThread()
    {
        QThread* announcedOn = nullptr;
        // A direct connection runs the slot in the emitting thread, so announcedOn records where
        // frameReady was emitted: the video thread, not this one.
        const auto connection = connect(
            renderer, &VideoRenderer::frameReady, this, [&] { announcedOn = QThread::currentThread(); },
            Qt::DirectConnection);
        QThread* deliveredOn = nullptr;
        std::thread video([&] {
            deliveredOn = QThread::currentThread();
            deliver(flatI420(4, 4, 0, 128, 128), 4, 4, kI420);
        });
        video.join();
        disconnect(connection);
        QVERIFY(announcedOn != nullptr);
        QCOMPARE(announcedOn, deliveredOn);
        QVERIFY(announcedOn != QThread::currentThread());
    }

    void logsEveryHundredthFrame()
    {
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& message) {
                if (type == QtDebugMsg && message.startsWith("[VideoRenderer]"))
                    lines << message;
            });
        const std::vector<uchar> frame = flatI420(4, 2, 0, 128, 128);
        // 200 frames give two log lines, each for a count ending in 01 with the 4 x 2 size.
        for (int i = 0; i < 200; ++i)
            deliver(frame, 4, 2, kI420);
        qInstallMessageHandler(previous);

        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines)
            QVERIFY2(QRegularExpression("^\\[VideoRenderer\\] Frame \\d*01 - size: 4 x 2$").match(line).hasMatch(),
                     qPrintable(line));
    }
};

// No GUI application: the renderer needs only a core application.
QTEST_GUILESS_MAIN(VideoRendererTest)
#include "VideoRendererTest.moc"
