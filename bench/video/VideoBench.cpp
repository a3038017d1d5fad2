// Cost of the remote-video path per frame, at common picture sizes:
//   hand-over  the render device's put_frame into the renderer's copy
//              (pjmedia's video thread pays this for every frame);
//   picture    VideoRenderer::currentImage, the I420 to RGBA conversion
//              (paid once per repaint, on the newest frame only);
//   paint      VideoItem::paint into a 600 x 700 area, conversion and
//              scaling included (the call screen's video size).
// Usage: video_bench [seconds per measurement, default 1]

#include "VideoItem.h"
#include "VideoRenderer.h"
#include "qt_render_dev.h"

#include <pjlib.h>
#include <pjmedia.h>

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
    const char* name;
    int width;
    int height;
};

const Size kSizes[] = { { "352x288", 352, 288 }, { "640x480", 640, 480 }, { "1280x720", 1280, 720 },
                        { "1920x1080", 1920, 1080 } };

// Runs `step` repeatedly for about `seconds`; microseconds per run.
double measure(double seconds, const std::function<void()>& step)
{
    for (int i = 0; i < 3; ++i)
        step(); // warm caches and grow buffers first
    long runs = 0;
    const auto start = Clock::now();
    const auto until = start + std::chrono::duration<double>(seconds);
    auto now = start;
    do {
        for (int i = 0; i < 10; ++i)
            step();
        runs += 10;
        now = Clock::now();
    } while (now < until);
    return std::chrono::duration<double, std::micro>(now - start).count() / double(runs);
}

std::vector<pj_uint8_t> testFrame(int width, int height)
{
    std::vector<pj_uint8_t> frame(size_t(width) * height * 3 / 2);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = pj_uint8_t((i * 31) >> 3);
    return frame;
}

void report(const char* what, const Size& size, double micros)
{
    std::printf("%-10s %-10s %10.1f us/frame %10.0f frames/s\n", what, size.name, micros, 1e6 / micros);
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
    pj_caching_pool cachingPool;
    pj_caching_pool_init(&cachingPool, nullptr, 0);
    pj_pool_t* pool = pj_pool_create(&cachingPool.factory, "bench", 4000, 4000, nullptr);
    pjmedia_video_format_mgr_create(pool, 64, 0, nullptr);

    pjmedia_vid_dev_factory* factory = pjmedia_qt_render_factory(&cachingPool.factory);
    factory->op->init(factory);
    VideoRenderer* renderer = VideoRenderer::instance();

    std::printf("%-10s %-10s %19s %17s\n", "step", "picture", "time", "rate");
    for (const Size& size : kSizes) {
        std::vector<pj_uint8_t> bytes = testFrame(size.width, size.height);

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

        report("hand-over", size, measure(seconds, [&] { stream->op->put_frame(stream, &frame); }));
        report("picture", size, measure(seconds, [&] { (void)renderer->currentImage(); }));

        VideoItem item;
        item.setSize(QSizeF(600, 700));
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
    pj_shutdown();
    return 0;
}
