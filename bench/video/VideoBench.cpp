// Cost of the remote-video path on a 640x480 I420 frame, each step beside the
// bare operation it cannot do without:
//   VideoRenderer::deliverFrame  against a memcpy of the frame
//                                (pjmedia's video thread pays it per frame);
//   VideoRenderer::currentImage  against libyuv's J420ToARGB of the frame
//                                (paid once per repaint, on the newest frame).
// It also checks that the picture holds exactly the full-range conversion
// with each product cut toward zero. Then, for reference, the per-frame cost
// of the hand-over, the picture and VideoItem's paint into a 600x700 area at
// several picture sizes.
// Usage: video_bench [seconds per measurement, default 1]

#include "VideoItem.h"
#include "VideoRenderer.h"
#include "qt_render_dev.h"

#include <libyuv/convert_argb.h>
#include <pjlib.h>
#include <pjmedia.h>

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Runs `step` in batches for about `seconds`; the median microseconds per run
// over the batches, so that a stray interruption does not count.
double measure(double seconds, const std::function<void()>& step)
{
    for (int i = 0; i < 3; ++i)
        step(); // warm caches and grow buffers first
    std::vector<double> batches;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    do {
        const auto start = Clock::now();
        for (int i = 0; i < 10; ++i)
            step();
        batches.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 10);
        QCoreApplication::processEvents(); // the item's queued repaint requests
    } while (Clock::now() < until);
    std::nth_element(batches.begin(), batches.begin() + batches.size() / 2, batches.end());
    return batches[batches.size() / 2];
}

// A picture with every chroma value and a luma ramp, not one flat colour.
std::vector<uint8_t> testFrame(int width, int height)
{
    std::vector<uint8_t> frame(size_t(width) * height * 3 / 2);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t((i * 31) >> 3);
    return frame;
}

// Pixels of `image` that differ from the full-range conversion of `frame`,
// each product cut toward zero.
long mismatches(const QImage& image, const std::vector<uint8_t>& frame, int w, int h)
{
    const uint8_t* u = frame.data() + size_t(w) * h;
    const uint8_t* v = u + size_t(w / 2) * (h / 2);
    auto clamp = [](int x) { return std::min(255, std::max(0, x)); };
    long wrong = 0;
    for (int i = 0; i < h; ++i) {
        const uchar* line = image.constScanLine(i);
        for (int j = 0; j < w; ++j) {
            const int y = frame[size_t(i) * w + j];
            const double d = v[(i / 2) * (w / 2) + j / 2] - 128;
            const double e = u[(i / 2) * (w / 2) + j / 2] - 128;
            const uchar expected[4] = { uchar(clamp(y - int(std::trunc(d * -1.402)))),
                                        uchar(clamp(y + int(std::trunc(d * -0.714)) - int(std::trunc(e * 0.344)))),
                                        uchar(clamp(y - int(std::trunc(e * -1.772)))), 255 };
            if (std::memcmp(line + 4 * j, expected, 4) != 0)
                ++wrong;
        }
    }
    return wrong;
}

void compare(const char* step, double ours, const char* bare, double theirs, double target)
{
    const double ratio = ours / theirs;
    std::printf("%-28s %9.1f us   %-12s %9.1f us   %5.2fx   %s %.1fx\n", step, ours, bare, theirs, ratio,
                ratio <= target ? "within" : "MISSES", target);
}

// The comparison: one 640x480 I420 frame. Returns false when the
// picture is not the exact conversion.
bool compareWithBareOperations(double seconds)
{
    const int w = 640, h = 480;
    const std::vector<uint8_t> frame = testFrame(w, h);
    const int length = int(frame.size());
    VideoRenderer* renderer = VideoRenderer::instance();
    VideoItem item; // connected as in the call screen: each frame posts a repaint request

    std::vector<uint8_t> copy(frame.size());
    const double memcpyUs = measure(seconds, [&] { std::memcpy(copy.data(), frame.data(), frame.size()); });
    const double deliverUs = measure(seconds, [&] { renderer->deliverFrame(frame.data(), length, w, h, PJMEDIA_FORMAT_I420); });

    std::vector<uint8_t> argb(size_t(w) * h * 4);
    const uint8_t* y = frame.data();
    const uint8_t* u = y + w * h;
    const uint8_t* v = u + (w / 2) * (h / 2);
    const double libyuvUs
        = measure(seconds, [&] { libyuv::J420ToARGB(y, w, u, w / 2, v, w / 2, argb.data(), w * 4, w, h); });
    const double imageUs = measure(seconds, [&] { (void)renderer->currentImage(); });

    std::printf("640x480 I420 (%d bytes)\n", length);
    compare("VideoRenderer::deliverFrame", deliverUs, "memcpy", memcpyUs, 1.5);
    compare("VideoRenderer::currentImage", imageUs, "J420ToARGB", libyuvUs, 2.0);

    const long wrong = mismatches(renderer->currentImage(), frame, w, h);
    std::printf("picture: %s (%ld of %d pixels differ from the truncating formula)\n\n",
                wrong == 0 ? "exact" : "WRONG", wrong, w * h);
    return wrong == 0;
}

struct Size {
    const char* name;
    int width;
    int height;
};

void report(const char* what, const Size& size, double micros)
{
    std::printf("%-10s %-10s %10.1f us/frame %10.0f frames/s\n", what, size.name, micros, 1e6 / micros);
}

// Per-frame cost of each step at common picture sizes.
void timeEachStep(double seconds)
{
    const Size sizes[] = { { "352x288", 352, 288 }, { "640x480", 640, 480 }, { "1280x720", 1280, 720 },
                           { "1920x1080", 1920, 1080 } };

    pj_caching_pool cachingPool;
    pj_caching_pool_init(&cachingPool, nullptr, 0);
    pj_pool_t* pool = pj_pool_create(&cachingPool.factory, "bench", 4000, 4000, nullptr);
    pjmedia_video_format_mgr_create(pool, 64, 0, nullptr);
    pjmedia_vid_dev_factory* factory = pjmedia_qt_render_factory(&cachingPool.factory);
    factory->op->init(factory);
    VideoRenderer* renderer = VideoRenderer::instance();

    std::printf("%-10s %-10s %19s %17s\n", "step", "picture", "time", "rate");
    for (const Size& size : sizes) {
        std::vector<uint8_t> bytes = testFrame(size.width, size.height);

        pjmedia_vid_dev_param param;
        factory->op->default_param(pool, factory, 0, &param);
        pjmedia_format_init_video(&param.fmt, PJMEDIA_FORMAT_I420, unsigned(size.width), unsigned(size.height), 25,
                                  1);
        pjmedia_vid_dev_stream* stream = nullptr;
        factory->op->create_stream(factory, &param, nullptr, nullptr, &stream);
        stream->op->start(stream);
        pjmedia_frame frame {};
        frame.type = PJMEDIA_FRAME_TYPE_VIDEO;
        frame.buf = bytes.data();
        frame.size = bytes.size();

        VideoItem item;
        item.setSize(QSizeF(600, 700));
        report("hand-over", size, measure(seconds, [&] { stream->op->put_frame(stream, &frame); }));
        report("picture", size, measure(seconds, [&] { (void)renderer->currentImage(); }));
        QImage canvas(600, 700, QImage::Format_ARGB32_Premultiplied);
        report("paint", size, measure(seconds, [&] {
                   QPainter painter(&canvas);
                   item.paint(&painter);
               }));

        stream->op->stop(stream);
        stream->op->destroy(stream);
    }

    factory->op->destroy(factory);
    pj_pool_release(pool);
    pjmedia_video_format_mgr_destroy(pjmedia_video_format_mgr_instance());
    pj_caching_pool_destroy(&cachingPool);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The bridge's every-100th-frame debug lines would interleave with the table.
    QLoggingCategory::setFilterRules("default.debug=false");
    pj_log_set_level(0);
    pj_init();

    const bool exact = compareWithBareOperations(seconds);
    timeEachStep(seconds);

    pj_shutdown();
    return exact ? 0 : 1;
}
