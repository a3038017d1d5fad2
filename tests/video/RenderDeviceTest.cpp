// The Qt render device as pjmedia sees it: its description, its streams, and
// what reaches deliverVideoFrame(), which this test provides in place of the
// renderer so that every hand-over is seen exactly as the driver made it.

#include "qt_render_dev.h"

#include <gtest/gtest.h>
#include <pjlib.h>
#include <pjmedia-videodev/videodev.h>
#include <pjmedia.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// One hand-over as deliverVideoFrame saw it, so a test can check that the pointer is the pushed
// buffer itself and that size and format code are the ones the driver chose.
struct Delivery {
    const void* data;
    int length;
    int width;
    int height;
    pj_uint32_t format;
};

// Globals because deliverVideoFrame and captureLog are plain C callbacks with no context; SetUp
// clears both, and push() clears deliveries before each frame.
std::vector<Delivery> deliveries;
std::vector<std::string> logLines;

// For the stop-while-pushing case: how long a hand-over takes, how many have
// begun, and how many were still running after the stream's stop returned.
std::atomic<int> handOverMicros { 0 };
std::atomic<int> handOvers { 0 };
std::atomic<bool> stopReturned { false };
std::atomic<int> handOversAfterStop { 0 };

// Installed as pjlib's log function in SetUp; the level argument is ignored, so what is captured
// depends only on pj_log_set_level.
void captureLog(int, const char* data, int length)
{
    logLines.emplace_back(data, static_cast<size_t>(length));
}

// Substring match over every captured line, so a test finds a message whatever pjlib puts around
// it.
bool logged(const std::string& text)
{
    for (const std::string& line : logLines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// A pool factory that hands pool requests to a real one until told to fail.
struct SwitchablePoolFactory {
    // base must stay the first member: switchableCreatePool casts the pj_pool_factory pointer it
    // gets back to this whole struct.
    pj_pool_factory base;
    pj_pool_factory* real;
    bool fail;
};

// Forwards each request to the caching pool unless fail is set, in which case the driver's pool
// creation sees null.
pj_pool_t* switchableCreatePool(pj_pool_factory* factory, const char* name, pj_size_t initial, pj_size_t increment,
                                pj_size_t alignment, pj_pool_callback* callback)
{
    auto* self = reinterpret_cast<SwitchablePoolFactory*>(factory);
    if (self->fail)
        return nullptr;
    return self->real->create_pool(self->real, name, initial, increment, alignment, callback);
}

// A four-character code the video format manager has no description for, used to make
// create_stream refuse the format.
constexpr pj_uint32_t kUnknownFormat = PJMEDIA_FORMAT_PACK('Z', 'Z', 'Z', 'Z');

} // namespace

// Stands in for the renderer: the driver's put_frame ends here. It counts the hand-over as begun,
// sleeps handOverMicros to widen the window a concurrent stop could hit, and counts it as late if
// stop has already returned by the time the sleep ends.
extern "C" void deliverVideoFrame(const void* data, int length, int width, int height, pj_uint32_t format)
{
    ++handOvers;
    std::this_thread::sleep_for(std::chrono::microseconds(handOverMicros.load()));
    if (stopReturned.load())
        ++handOversAfterStop;
    deliveries.push_back({ data, length, width, height, format });
}

class RenderDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pj_init(), PJ_SUCCESS);
        ASSERT_EQ(pjlib_util_init(), PJ_SUCCESS);
        pj_caching_pool_init(&cachingPool_, nullptr, 0);
        // Copies the caching pool's factory record and replaces only create_pool, so every other
        // callback still reaches the real factory.
        switchable_.base = cachingPool_.factory;
        switchable_.base.create_pool = &switchableCreatePool;
        switchable_.real = &cachingPool_.factory;
        switchable_.fail = false;
        // The format manager must exist before any stream is made, since create_stream looks
        // formats up in it.
        ASSERT_EQ(pjmedia_video_format_mgr_create(pool(), 64, 0, nullptr), PJ_SUCCESS);
        // The subsystem itself gets the real factory; only the driver's factory below gets the
        // switchable one.
        ASSERT_EQ(pjmedia_vid_dev_subsys_init(&cachingPool_.factory), PJ_SUCCESS);

        deliveries.clear();
        logLines.clear();
        pj_log_set_log_func(&captureLog);
        // Level 4 lets the driver's informational messages through; LogsOnlyAboveLevelThree lowers
        // it to 3.
        pj_log_set_level(4);
        factory_ = pjmedia_qt_render_factory(&switchable_.base);
        ASSERT_NE(factory_, nullptr);
        ASSERT_EQ(pjmedia_vid_register_factory(nullptr, factory_), PJ_SUCCESS);
    }

    void TearDown() override
    {
        // The log function is reset before anything is torn down, so teardown does not write into
        // logLines.
        pj_log_set_log_func(nullptr);
        // Destroys only the streams still tracked; destroyStream untracks those a test destroys
        // itself, so none is destroyed twice.
        for (pjmedia_vid_dev_stream* stream : streams_)
            stream->op->destroy(stream);
        pjmedia_vid_dev_subsys_shutdown();
        if (pool_)
            pj_pool_release(pool_);
        // Torn down in the reverse order of SetUp: streams, subsystem, pool, format manager,
        // caching pool, pjlib.
        pjmedia_video_format_mgr_destroy(pjmedia_video_format_mgr_instance());
        pj_caching_pool_destroy(&cachingPool_);
        pj_shutdown();
    }

    pj_pool_t* pool()
    {
        // Created on first use and released in TearDown.
        if (!pool_)
            pool_ = pj_pool_create(&cachingPool_.factory, "test", 1000, 1000, nullptr);
        return pool_;
    }

    pjmedia_vid_dev_param renderParam(pj_uint32_t format, unsigned width, unsigned height)
    {
        pjmedia_vid_dev_param param;
        EXPECT_EQ(factory_->op->default_param(pool(), factory_, 0, &param), PJ_SUCCESS);
        // Takes the driver's defaults for device 0 and replaces only the format, always at 25
        // frames per second.
        pjmedia_format_init_video(&param.fmt, format, width, height, 25, 1);
        return param;
    }

    pjmedia_vid_dev_stream* createStream(pj_uint32_t format, unsigned width, unsigned height)
    {
        pjmedia_vid_dev_param param = renderParam(format, width, height);
        pjmedia_vid_dev_stream* stream = nullptr;
        EXPECT_EQ(factory_->op->create_stream(factory_, &param, nullptr, nullptr, &stream), PJ_SUCCESS);
        // A stream that failed to be created stays null and is not tracked.
        if (stream)
            streams_.push_back(stream);
        return stream;
    }

    void destroyStream(pjmedia_vid_dev_stream* stream)
    {
        // Untracked before being destroyed so that TearDown does not destroy it again.
        streams_.erase(std::find(streams_.begin(), streams_.end(), stream));
        EXPECT_EQ(stream->op->destroy(stream), PJ_SUCCESS);
    }

    // Pushes a video frame of `size` bytes; returns what reached the renderer.
    std::vector<Delivery> push(pjmedia_vid_dev_stream* stream, size_t size,
                               pjmedia_frame_type type = PJMEDIA_FRAME_TYPE_VIDEO)
    {
        // The buffer is refilled at each push and its data pointer is what put_frame gets, so a
        // delivery can be compared against buffer_.data().
        buffer_.assign(size, 0x5a);
        pjmedia_frame frame {};
        frame.type = type;
        // A size of zero sends a null buffer, the empty frame DropsWhatIsNoVideo pushes.
        frame.buf = size ? buffer_.data() : nullptr;
        frame.size = size;
        // Cleared so the returned copy holds only what this one put_frame delivered.
        deliveries.clear();
        EXPECT_EQ(stream->op->put_frame(stream, &frame), PJ_SUCCESS);
        return deliveries;
    }

    pj_caching_pool cachingPool_ {};
    SwitchablePoolFactory switchable_ {};
    pj_pool_t* pool_ = nullptr;
    pjmedia_vid_dev_factory* factory_ = nullptr;
    std::vector<pjmedia_vid_dev_stream*> streams_;
    std::vector<unsigned char> buffer_;
};

TEST_F(RenderDevice, DescribesOneRenderDeviceToPjmedia)
{
    pjmedia_vid_dev_index found = PJMEDIA_VID_INVALID_DEV;
    // Searches every device pjmedia lists for the driver named Qt, since its index depends on
    // registration order.
    for (unsigned i = 0; i < pjmedia_vid_dev_count(); ++i) {
        pjmedia_vid_dev_info info;
        if (pjmedia_vid_dev_get_info(static_cast<pjmedia_vid_dev_index>(i), &info) == PJ_SUCCESS
            && std::strcmp(info.driver, "Qt") == 0)
            found = static_cast<pjmedia_vid_dev_index>(i);
    }
    ASSERT_NE(found, PJMEDIA_VID_INVALID_DEV) << "pjmedia lists the device";

    EXPECT_EQ(factory_->op->get_dev_count(factory_), 1u);
    pjmedia_vid_dev_info info;
    ASSERT_EQ(factory_->op->get_dev_info(factory_, 0, &info), PJ_SUCCESS);
    EXPECT_STREQ(info.name, "Qt embedded renderer");
    EXPECT_STREQ(info.driver, "Qt");
    EXPECT_EQ(info.dir, PJMEDIA_DIR_RENDER);
    EXPECT_EQ(info.has_callback, PJ_FALSE);
    EXPECT_EQ(info.caps, 9);
    const pj_uint32_t formats[] = { PJMEDIA_FORMAT_I420, PJMEDIA_FORMAT_RGBA, PJMEDIA_FORMAT_RGB24,
                                    PJMEDIA_FORMAT_YV12, PJMEDIA_FORMAT_I420JPEG };
    ASSERT_EQ(info.fmt_cnt, 5u);
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(info.fmt[i].id, formats[i]) << i;
        EXPECT_EQ(info.fmt[i].det.vid.size.w, 640u);
        EXPECT_EQ(info.fmt[i].det.vid.size.h, 480u);
        EXPECT_EQ(info.fmt[i].det.vid.fps.num, 25);
        EXPECT_EQ(info.fmt[i].det.vid.fps.denum, 1);
    }

    pjmedia_vid_dev_param param;
    // Filling the record with 0x7f first shows that default_param writes every field checked
    // below, the zero ones too.
    std::memset(&param, 0x7f, sizeof(param));
    ASSERT_EQ(factory_->op->default_param(pool(), factory_, 0, &param), PJ_SUCCESS);
    EXPECT_EQ(param.dir, PJMEDIA_DIR_RENDER);
    EXPECT_EQ(param.cap_id, PJMEDIA_VID_INVALID_DEV);
    EXPECT_EQ(param.rend_id, 0);
    EXPECT_EQ(param.clock_rate, 90000u);
    EXPECT_EQ(param.flags, static_cast<unsigned>(PJMEDIA_VID_DEV_CAP_FORMAT));
    EXPECT_EQ(param.fmt.id, PJMEDIA_FORMAT_I420);
    EXPECT_EQ(param.fmt.det.vid.size.w, 640u);
    EXPECT_EQ(param.disp_size.w, 0u) << "the rest of the record is zero";
    EXPECT_EQ(param.native_preview, PJ_FALSE);

    EXPECT_EQ(factory_->op->refresh(factory_), PJ_SUCCESS);
    // refresh reinitialises the device list, which logs the device count at level 4.
    EXPECT_TRUE(logged("Qt embedded renderer initialized (1 device(s))"));
}

// Refused with a status and pjlib's assertion line, never an abort, whatever
// the build.
TEST_F(RenderDevice, RefusesBadArguments)
{
    pjmedia_vid_dev_info info;
    pjmedia_vid_dev_param param = renderParam(PJMEDIA_FORMAT_I420, 640, 480);
    pjmedia_vid_dev_stream* stream = nullptr;

    struct Case {
        const char* assertion;
        pj_status_t status;
        pj_status_t expected;
    };
    // Every call runs while the array is built, so all four run before any check and the log then
    // holds all four assertion lines.
    const Case cases[] = {
        { "index < qf->dev_count", factory_->op->get_dev_info(factory_, 1, &info), PJMEDIA_EVID_INVDEV },
        { "index < qf->dev_count", factory_->op->default_param(pool(), factory_, 1, &param), PJMEDIA_EVID_INVDEV },
        { "f && param && p_strm", factory_->op->create_stream(factory_, nullptr, nullptr, nullptr, &stream),
          PJ_EINVAL },
        { "f && param && p_strm", factory_->op->create_stream(factory_, &param, nullptr, nullptr, nullptr),
          PJ_EINVAL },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, c.expected) << c.assertion;
        EXPECT_TRUE(logged(std::string("Assert failed: ") + c.assertion)) << c.assertion;
    }

    // Cleared so the check finds this assertion line and not one from the calls above.
    logLines.clear();
    param.dir = PJMEDIA_DIR_CAPTURE;
    EXPECT_EQ(factory_->op->create_stream(factory_, &param, nullptr, nullptr, &stream), PJ_EINVAL);
    EXPECT_TRUE(logged("Assert failed: param->dir == PJMEDIA_DIR_RENDER"));

    pjmedia_vid_dev_stream* good = createStream(PJMEDIA_FORMAT_I420, 640, 480);
    logLines.clear();
    EXPECT_EQ(good->op->get_param(good, nullptr), PJ_EINVAL);
    EXPECT_TRUE(logged("Assert failed: qs && param"));
    EXPECT_EQ(good->op->destroy(nullptr), PJ_EINVAL);
    EXPECT_TRUE(logged("Assert failed: qs != ((void *)0)"));
    // None of the refused calls wrote to stream, so it is still null.
    EXPECT_EQ(stream, nullptr) << "nothing was handed out";
}

TEST_F(RenderDevice, StreamPoolFailureIsNoMemory)
{
    pjmedia_vid_dev_param param = renderParam(PJMEDIA_FORMAT_I420, 640, 480);
    pjmedia_vid_dev_stream* stream = nullptr;
    // From here every pool request fails, so create_stream cannot make the stream's own pool.
    switchable_.fail = true;
    EXPECT_EQ(factory_->op->create_stream(factory_, &param, nullptr, nullptr, &stream), PJ_ENOMEM);
    EXPECT_TRUE(logged("Assert failed: pool != ((void *)0)"));
    EXPECT_EQ(stream, nullptr);
}

TEST_F(RenderDevice, FactoryWithoutPoolIsNull)
{
    // The factory needs a pool of its own, so with every request failing it is not created at all.
    switchable_.fail = true;
    EXPECT_EQ(pjmedia_qt_render_factory(&switchable_.base), nullptr);
}

TEST_F(RenderDevice, RefusesFormatsPjmediaCannotDescribe)
{
    pjmedia_vid_dev_param param = renderParam(kUnknownFormat, 640, 480);
    pjmedia_vid_dev_stream* stream = nullptr;
    logLines.clear();
    EXPECT_EQ(factory_->op->create_stream(factory_, &param, nullptr, nullptr, &stream), PJMEDIA_EVID_BADFORMAT);
    EXPECT_EQ(stream, nullptr);
    // A format the manager cannot describe gives a status but no log line.
    EXPECT_TRUE(logLines.empty()) << "refused without a word";
}

TEST_F(RenderDevice, CapabilitiesCanBeSetButNotRead)
{
    pjmedia_vid_dev_stream* stream = createStream(PJMEDIA_FORMAT_RGBA, 320, 240);
    ASSERT_NE(stream, nullptr);
    pjmedia_format format;
    pjmedia_rect_size size;
    // Reading capabilities is refused, and so is setting OUTPUT_HIDE.
    EXPECT_EQ(stream->op->get_cap(stream, PJMEDIA_VID_DEV_CAP_FORMAT, &format), PJMEDIA_EVID_INVCAP);
    EXPECT_EQ(stream->op->get_cap(stream, PJMEDIA_VID_DEV_CAP_OUTPUT_RESIZE, &size), PJMEDIA_EVID_INVCAP);
    pj_bool_t hide = PJ_TRUE;
    EXPECT_EQ(stream->op->set_cap(stream, PJMEDIA_VID_DEV_CAP_OUTPUT_HIDE, &hide), PJMEDIA_EVID_INVCAP);

    auto paramSize = [&] {
        pjmedia_vid_dev_param param;
        EXPECT_EQ(stream->op->get_param(stream, &param), PJ_SUCCESS);
        return std::make_pair(param.fmt.det.vid.size.w, param.fmt.det.vid.size.h);
    };
    ASSERT_EQ(stream->op->start(stream), PJ_SUCCESS);

    // A resize with a zero side, or none at all, changes nothing.
    const pjmedia_rect_size flat = { 0, 480 };
    // A resize with a zero side, and one with no size, both succeed but leave the stream at
    // 320x240.
    EXPECT_EQ(stream->op->set_cap(stream, PJMEDIA_VID_DEV_CAP_OUTPUT_RESIZE, &flat), PJ_SUCCESS);
    EXPECT_EQ(stream->op->set_cap(stream, PJMEDIA_VID_DEV_CAP_OUTPUT_RESIZE, nullptr), PJ_SUCCESS);
    EXPECT_EQ(paramSize(), std::make_pair(320u, 240u));
    ASSERT_EQ(push(stream, 100).size(), 1u);
    EXPECT_EQ(deliveries[0].width, 320);

    const pjmedia_rect_size wide = { 1280, 720 };
    logLines.clear();
    // A real resize logs old and new size; get_param then reports the new size as both the format
    // size and disp_size, and frames carry it.
    EXPECT_EQ(stream->op->set_cap(stream, PJMEDIA_VID_DEV_CAP_OUTPUT_RESIZE, &wide), PJ_SUCCESS);
    EXPECT_TRUE(logged("Qt render resize: 320x240 -> 1280x720"));
    EXPECT_EQ(paramSize(), std::make_pair(1280u, 720u));
    pjmedia_vid_dev_param param;
    stream->op->get_param(stream, &param);
    EXPECT_EQ(param.disp_size.w, 1280u);
    EXPECT_EQ(param.disp_size.h, 720u);
    ASSERT_EQ(push(stream, 100).size(), 1u);
    EXPECT_EQ(deliveries[0].width, 1280);
    EXPECT_EQ(deliveries[0].height, 720);
    EXPECT_EQ(deliveries[0].format, PJMEDIA_FORMAT_RGBA);
}

// pjmedia's video port reports a new decoded picture size by stopping the
// stream, setting its format and starting it again. A size that the byte
// count cannot give away (640 x 360 is in no table) must still be used.
TEST_F(RenderDevice, FormatChangeCarriesTheNewPictureSize)
{
    // Started and stopped first, as the video port does before it changes the format.
    pjmedia_vid_dev_stream* stream = createStream(PJMEDIA_FORMAT_I420, 640, 480);
    ASSERT_EQ(stream->op->start(stream), PJ_SUCCESS);
    ASSERT_EQ(stream->op->stop(stream), PJ_SUCCESS);

    pjmedia_format format;
    pjmedia_format_init_video(&format, PJMEDIA_FORMAT_I420, 640, 360, 25, 1);
    logLines.clear();
    EXPECT_EQ(stream->op->set_cap(stream, PJMEDIA_VID_DEV_CAP_FORMAT, &format), PJ_SUCCESS);
    EXPECT_TRUE(logged("Qt render format change accepted"));
    ASSERT_EQ(stream->op->start(stream), PJ_SUCCESS);

    // 640 * 360 * 3 / 2 = 345600 bytes, the size of an I420 picture of that size.
    const std::vector<Delivery> got = push(stream, 640 * 360 * 3 / 2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].width, 640);
    EXPECT_EQ(got[0].height, 360);
    EXPECT_EQ(got[0].format, PJMEDIA_FORMAT_I420);

    EXPECT_EQ(stream->op->set_cap(stream, PJMEDIA_VID_DEV_CAP_FORMAT, nullptr), PJ_SUCCESS)
        << "accepted even without a format";
}

TEST_F(RenderDevice, HandsFramesOnWithTheirPictureSize)
{
    struct Case {
        const char* name;
        pj_uint32_t format;
        unsigned width, height;
        std::vector<size_t> frames; // byte counts pushed one after the other
        std::vector<std::pair<int, int>> expected;
    };
    // For I420, a byte count of width * height * 3 / 2 found in the driver's table sets the size,
    // e.g. 460800 gives 640x480; a later count not in the table keeps the last size. RGBA and YV12
    // counts are never looked up.
    const Case cases[] = {
        { "exact I420 size", PJMEDIA_FORMAT_I420, 320, 240, { 115200 }, { { 320, 240 } } },
        { "I420 grown to VGA, then stays there", PJMEDIA_FORMAT_I420, 320, 240, { 460800, 100000 },
          { { 640, 480 }, { 640, 480 } } },
        { "unknown I420 byte count keeps the size", PJMEDIA_FORMAT_I420, 640, 480, { 100000 }, { { 640, 480 } } },
        { "every table entry", PJMEDIA_FORMAT_I420, 16, 16,
          { 38016, 115200, 152064, 460800, 518400, 1382400, 3110400 },
          { { 176, 144 }, { 320, 240 }, { 352, 288 }, { 640, 480 }, { 720, 480 }, { 1280, 720 }, { 1920, 1080 } } },
        { "RGBA keeps the stream size", PJMEDIA_FORMAT_RGBA, 640, 480, { 460800 }, { { 640, 480 } } },
        { "YV12 is not guessed", PJMEDIA_FORMAT_YV12, 320, 240, { 460800 }, { { 320, 240 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pjmedia_vid_dev_stream* stream = createStream(c.format, c.width, c.height);
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->op->start(stream), PJ_SUCCESS);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const std::vector<Delivery> got = push(stream, c.frames[i]);
            ASSERT_EQ(got.size(), 1u);
            // The delivered pointer is the pushed buffer, so no copy was made.
            EXPECT_EQ(got[0].data, buffer_.data()) << "handed on without a copy";
            EXPECT_EQ(got[0].length, static_cast<int>(c.frames[i]));
            EXPECT_EQ(std::make_pair(got[0].width, got[0].height), c.expected[i]) << "frame " << i;
            EXPECT_EQ(got[0].format, c.format);
        }
        // Each case stops and destroys its stream so that the next case's stream starts as the
        // active one.
        stream->op->stop(stream);
        destroyStream(stream);
    }
}

TEST_F(RenderDevice, DropsWhatIsNoVideo)
{
    pjmedia_vid_dev_stream* stream = createStream(PJMEDIA_FORMAT_I420, 640, 480);
    ASSERT_EQ(stream->op->start(stream), PJ_SUCCESS);
    // Frames typed none or audio and an empty frame are accepted with success but never delivered.
    EXPECT_TRUE(push(stream, 460800, PJMEDIA_FRAME_TYPE_NONE).empty());
    EXPECT_TRUE(push(stream, 460800, PJMEDIA_FRAME_TYPE_AUDIO).empty());
    EXPECT_TRUE(push(stream, 0).empty());

    // A frame with a size but no buffer is also accepted and dropped; the push after it shows the
    // stream still delivers.
    pjmedia_frame noBuffer {};
    noBuffer.type = PJMEDIA_FRAME_TYPE_VIDEO;
    noBuffer.size = 460800;
    EXPECT_EQ(stream->op->put_frame(stream, &noBuffer), PJ_SUCCESS);
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(push(stream, 460800).size(), 1u);
}

TEST_F(RenderDevice, OnlyTheFirstStartedStreamDelivers)
{
    pjmedia_vid_dev_stream* first = createStream(PJMEDIA_FORMAT_I420, 640, 480);
    pjmedia_vid_dev_stream* second = createStream(PJMEDIA_FORMAT_I420, 640, 480);
    pjmedia_vid_dev_stream* third = createStream(PJMEDIA_FORMAT_I420, 640, 480);

    // A stream delivers nothing before it is started.
    EXPECT_TRUE(push(first, 460800).empty()) << "not started";
    logLines.clear();
    // The first stream started becomes active; one started while another is active becomes
    // passive.
    first->op->start(first);
    second->op->start(second);
    EXPECT_TRUE(logged("Qt render stream started (active, delivers frames)"));
    EXPECT_TRUE(logged("Qt render stream started (passive, frames discarded)"));
    EXPECT_EQ(push(first, 460800).size(), 1u);
    EXPECT_TRUE(push(second, 460800).empty());

    logLines.clear();
    second->op->stop(second);
    EXPECT_TRUE(logged("Qt render passive stream stopped"));
    EXPECT_EQ(push(first, 460800).size(), 1u) << "a passive stop leaves the active stream alone";
    // Restarted while first is still active, so second comes back passive.
    second->op->start(second);

    logLines.clear();
    first->op->stop(first);
    EXPECT_TRUE(logged("Qt render active stream stopped"));
    EXPECT_TRUE(push(first, 460800).empty());
    // When the active stream stops, a passive one is not promoted; the next stream started, third,
    // becomes active.
    EXPECT_TRUE(push(second, 460800).empty()) << "a passive stream is not promoted";

    third->op->start(third);
    EXPECT_EQ(push(third, 460800).size(), 1u);

    // Destroyed without a stop: the next start takes over.
    destroyStream(third);
    first->op->start(first);
    EXPECT_EQ(push(first, 460800).size(), 1u);
}

// pjsua stops a render stream on its own thread while the video conference's
// clock may be halfway through pushing a frame into it; once stop returns,
// no frame of that stream may still be on its way.
TEST_F(RenderDevice, StopWaitsForTheFrameBeingHandedOn)
{
    pjmedia_vid_dev_stream* stream = createStream(PJMEDIA_FORMAT_I420, 640, 480);
    std::vector<unsigned char> bytes(460800, 0x5a);
    pjmedia_frame frame {};
    frame.type = PJMEDIA_FRAME_TYPE_VIDEO;
    frame.buf = bytes.data();
    frame.size = bytes.size();

    // Every hand-over now sleeps 2 ms, so a stop called just after one begins is very likely to
    // land inside it.
    handOverMicros = 2000;
    handOvers = 0;
    handOversAfterStop = 0;
    std::atomic<bool> quit { false };
    std::atomic<int> pushes { 0 }; // put_frame calls returned
    ASSERT_EQ(stream->op->start(stream), PJ_SUCCESS);
    // Plays the video conference's clock: pushes the same frame about every millisecond until quit
    // is set.
    std::thread clock([&] {
        while (!quit) {
            stream->op->put_frame(stream, &frame);
            ++pushes;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    // Each round waits, for up to 2 s, until a new hand-over has begun, then stops the stream
    // while that hand-over is most likely still sleeping.
    for (int round = 0; round < 20; ++round) {
        const int before = handOvers.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (handOvers.load() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_GT(handOvers.load(), before) << "round " << round;

        stream->op->stop(stream); // a hand-over has just begun
        // Set only after stop returned; any hand-over whose sleep ends after this counts as late.
        stopReturned = true;
        // Frames keep coming: two more returned calls mean that at least one
        // whole put_frame ran after stop returned.
        const int pushed = pushes.load();
        const auto pushDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (pushes.load() < pushed + 2 && std::chrono::steady_clock::now() < pushDeadline)
            std::this_thread::yield();
        ASSERT_GE(pushes.load(), pushed + 2) << "round " << round;
        // Reset before the restart, so hand-overs of the restarted stream are not counted as late.
        stopReturned = false;
        stream->op->start(stream);
    }
    quit = true;
    clock.join();
    // Reset so later hand-overs do not sleep.
    handOverMicros = 0;
    EXPECT_EQ(handOversAfterStop.load(), 0);
}

TEST_F(RenderDevice, FactoryDestroyReleasesTheActiveStream)
{
    // A second factory on the real pool, initialised, whose stream is started and so takes the
    // active role; destroying that factory without its stream must free the role for the fixture's
    // stream below.
    pjmedia_vid_dev_factory* other = pjmedia_qt_render_factory(&cachingPool_.factory);
    ASSERT_EQ(other->op->init(other), PJ_SUCCESS);
    pjmedia_vid_dev_param param = renderParam(PJMEDIA_FORMAT_I420, 640, 480);
    pjmedia_vid_dev_stream* orphan = nullptr;
    ASSERT_EQ(other->op->create_stream(other, &param, nullptr, nullptr, &orphan), PJ_SUCCESS);
    // Tracked so that TearDown destroys it.
    streams_.push_back(orphan);
    orphan->op->start(orphan);
    EXPECT_EQ(other->op->destroy(other), PJ_SUCCESS);

    pjmedia_vid_dev_stream* stream = createStream(PJMEDIA_FORMAT_I420, 640, 480);
    stream->op->start(stream);
    EXPECT_EQ(push(stream, 460800).size(), 1u);
}

TEST_F(RenderDevice, LogsOnlyAboveLevelThree)
{
    // The messages one create, start, stop and destroy should log at level 4, each matched as a
    // substring.
    const char* const expected[] = {
        "qt_render_dev.c",
        "Qt render stream created (320x240, fmt=30323449)",
        "Qt render stream started (active, delivers frames)",
        "Qt render active stream stopped",
    };
    auto exercise = [this] {
        pjmedia_vid_dev_stream* stream = createStream(PJMEDIA_FORMAT_I420, 320, 240);
        stream->op->start(stream);
        stream->op->stop(stream);
        destroyStream(stream);
    };

    logLines.clear();
    exercise();
    for (const char* text : expected)
        EXPECT_TRUE(logged(text)) << text;

    // At level 3 the same steps log nothing, which shows all of these messages are at level 4.
    pj_log_set_level(3);
    logLines.clear();
    exercise();
    EXPECT_TRUE(logLines.empty());
}
