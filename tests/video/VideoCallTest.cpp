// Remote video of real calls reaches VideoRenderer through the Qt render
// device and is painted by a VideoItem: the engine starts with the device
// registered by its hook, its account places video calls, and a pjsua peer on
// 127.0.0.1 (video_peer) answers and sends pjmedia's colour bars.

#include "AccountConfig.h"
#include "CallInfo.h"
#include "ColourBars.h"
#include "QtRenderRegistration.h"
#include "SipAccount.h"
#include "SipCall.h"
#include "SipEngine.h"
#include "VideoItem.h"
#include "VideoPeer.h"
#include "VideoRenderer.h"

#include <gtest/gtest.h>
#include <pjsua-lib/pjsua.h>

#include <QGuiApplication>
#include <QQuickWindow>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace orbivoice;

namespace {

const QRgb kBackground = qRgb(13, 13, 26);

// The "[App]" lines written while the engine starts (the hook's), each after
// its level ("info: ", "warning: "); every line still goes on to the handler
// that was installed before.
std::vector<std::string> appLines;
QtMessageHandler previousHandler = nullptr;

void captureAppLines(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith("[App]")) {
        const char* level = type == QtInfoMsg ? "info: " : type == QtWarningMsg ? "warning: " : "other: ";
        appLines.push_back(level + message.toStdString());
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Frames the renderer has announced since the test process started.
std::atomic<int> totalFrames { 0 };

// The render device logs (at pjlib level 4, below what the engine prints) when
// the stream that delivers frames starts and stops; once the stop is logged,
// no frame of that stream is on its way. Each such line is kept with the
// frame count at that moment.
struct StreamMark {
    bool started;
    int frames;
};
std::mutex marksMutex;
std::vector<StreamMark> streamMarks;
pj_log_func* engineLogWriter = nullptr;

void watchRenderStreams(int level, const char* data, int length)
{
    const std::string line(data, static_cast<size_t>(length));
    const bool started = line.find("Qt render stream started (active") != std::string::npos;
    const bool stopped = line.find("Qt render active stream stopped") != std::string::npos;
    if (started || stopped) {
        std::lock_guard<std::mutex> lock(marksMutex);
        streamMarks.push_back({ started, totalFrames.load() });
    }
    if (engineLogWriter)
        engineLogWriter(level, data, length);
}

std::vector<StreamMark> marks()
{
    std::lock_guard<std::mutex> lock(marksMutex);
    return streamMarks;
}

size_t stopsLogged()
{
    size_t stops = 0;
    for (const StreamMark& mark : marks())
        stops += mark.started ? 0 : 1;
    return stops;
}

// Polls `condition`, letting queued signals (the item's repaint requests) run.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class VideoCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection_ = QObject::connect(VideoRenderer::instance(), &VideoRenderer::frameReady,
                                       [this] {
                                           frames_.fetch_add(1);
                                           totalFrames.fetch_add(1);
                                       });

        SipEngine& engine = SipEngine::instance();
        engine.setPostInitHook(&registerQtRenderDevice);
        appLines.clear();
        previousHandler = qInstallMessageHandler(&captureAppLines);
        const bool started = engine.initialize("Telvanta/1.1.4");
        qInstallMessageHandler(previousHandler);
        ASSERT_TRUE(started);
        ASSERT_TRUE(engine.createTransport(TransportUdp, 0));
        engineLogWriter = pj_log_get_log_func();
        pj_log_set_log_func(&watchRenderStreams);
        pj_log_set_level(4);
    }

    // A peer sending pictures of `size` ("640x360"), or of its codecs' size.
    void startPeer(const std::string& size = std::string())
    {
        peer_ = std::make_unique<testsupport::VideoPeer>(size);
        ASSERT_GT(peer_->port(), 0);
        ASSERT_TRUE(peer_->ready()) << "the video peer did not come up:\n" << peer_->output();
    }

    // Calls the peer and waits for `frames` frames; the picture then kept.
    QImage receivePicture(SipAccount& account, int& call, int frames = 20)
    {
        VideoRenderer::instance()->clear();
        frames_ = 0;
        call = account.makeVideoCall(peer_->uri());
        EXPECT_GE(call, 0);
        if (!waitFor([&] { return frames_.load() >= frames; }, 15s)) {
            ADD_FAILURE() << "frames: " << frames_.load();
            return QImage();
        }
        return VideoRenderer::instance()->currentImage();
    }

    // The call's remote video goes through the Qt device as I420 frames of
    // `size`, and the renderer shows a picture of that size.
    void expectRemoteVideo(int call, const QImage& picture, QSize size)
    {
        EXPECT_EQ(picture.size(), size);
        const pjsua_vid_win_id window = pjsua_call_get_vid_win(call);
        ASSERT_NE(window, PJSUA_INVALID_ID);
        pjsua_vid_win_info info;
        ASSERT_EQ(pjsua_vid_win_get_info(window, &info), PJ_SUCCESS);
        EXPECT_EQ(info.rdr_dev, SipEngine::instance().videoRenderDevice());
        EXPECT_EQ(QSize(int(info.size.w), int(info.size.h)), size) << "the size the render stream keeps";
        pjsua_vid_conf_port_info port;
        ASSERT_EQ(pjsua_vid_conf_get_port_info(info.slot_id, &port), PJ_SUCCESS);
        EXPECT_EQ(port.format.id, PJMEDIA_FORMAT_I420);
        EXPECT_EQ(QSize(int(port.format.det.vid.size.w), int(port.format.det.vid.size.h)), size);
    }

    // A VideoItem filling a 320 x 320 offscreen window paints the bars at
    // `picture` and the background everywhere else.
    void expectBarsInItem(const QRect& picture)
    {
        QQuickWindow window;
        window.resize(320, 320);
        VideoItem item(window.contentItem());
        item.setSize(QSizeF(320, 320));
        window.show();

        QImage grabbed;
        const bool painted = waitFor(
            [&] {
                grabbed = window.grabWindow();
                return !grabbed.isNull() && grabbed.pixel(picture.center()) != kBackground;
            },
            5s);
        ASSERT_TRUE(painted) << "the item never showed the picture";
        ASSERT_EQ(grabbed.size(), QSize(320, 320));

        EXPECT_EQ(colourbars::checkBars(grabbed, picture, 40).toStdString(), "");
        // The scaler may blend the picture's outermost line into the band.
        const QRect above(0, 0, 320, picture.top() - 1);
        const QRect below(0, picture.bottom() + 2, 320, 320 - picture.bottom() - 2);
        EXPECT_EQ(colourbars::checkFilled(grabbed, above, kBackground).toStdString(), "") << "band above";
        EXPECT_EQ(colourbars::checkFilled(grabbed, below, kBackground).toStdString(), "") << "band below";
    }

    void TearDown() override
    {
        pjsua_call_hangup_all();
        SipEngine::instance().shutdown();
        pj_log_set_log_func(engineLogWriter);
        QObject::disconnect(connection_);
        if (HasFailure() && peer_)
            std::cerr << "--- peer output ---\n" << peer_->output() << std::endl;
        peer_.reset();
    }

    // The app's kind of account: the engine gives it its render device. Its
    // registrar is the peer, which refuses to register it; calls still go.
    std::unique_ptr<SipAccount> videoAccount()
    {
        AccountConfig config;
        config.server = "127.0.0.1:" + std::to_string(peer_->port());
        config.username = "alice";
        config.password = "secret";
        auto account = std::make_unique<SipAccount>();
        EXPECT_TRUE(account->create(config));
        return account;
    }

    bool callGone(int call)
    {
        CallInfo info;
        return !SipCall::getCallInfo(call, info) || info.state == CallStateDisconnected;
    }

    std::unique_ptr<testsupport::VideoPeer> peer_;
    std::atomic<int> frames_ { 0 };
    QMetaObject::Connection connection_;
};

} // namespace

TEST_F(VideoCall, HookRegistersTheQtRenderDevice)
{
    const int device = SipEngine::instance().videoRenderDevice();
    ASSERT_GE(device, 0);
    pjmedia_vid_dev_info info;
    ASSERT_EQ(pjsua_vid_dev_get_info(device, &info), PJ_SUCCESS);
    EXPECT_STREQ(info.driver, "Qt");
    EXPECT_STREQ(info.name, "Qt embedded renderer");
    EXPECT_EQ(info.dir, PJMEDIA_DIR_RENDER);

    const std::vector<std::string> expected {
        "info: [App] Qt embedded video render device registered",
        "info: [App] Qt render device found at index " + std::to_string(device),
    };
    EXPECT_EQ(appLines, expected);
}

// Two calls one after the other: the second must find the device free again
// once the first call's render stream is gone.
TEST_F(VideoCall, RemotePictureReachesTheRendererInConsecutiveCalls)
{
    ASSERT_NO_FATAL_FAILURE(startPeer("640x480"));
    const std::unique_ptr<SipAccount> account = videoAccount();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("call " + std::to_string(round + 1));
        int call = -1;
        const QImage picture = receivePicture(*account, call);
        ASSERT_FALSE(picture.isNull());
        expectRemoteVideo(call, picture, QSize(640, 480));
        EXPECT_EQ(colourbars::checkBars(picture, picture.rect(), 40).toStdString(), "");
        expectBarsInItem(QRect(0, 40, 320, 240));

        const size_t stopsBefore = stopsLogged();
        ASSERT_TRUE(SipCall::hangupCall(call, 0));
        ASSERT_TRUE(waitFor([&] { return callGone(call); }, 5s));
        ASSERT_TRUE(waitFor([&] { return stopsLogged() > stopsBefore; }, 5s))
            << "the call's render stream was never stopped";
    }
    // No frames once a call is over: none from a stream's stop to the start
    // of the next call's stream, nor from the last stop to now.
    const std::vector<StreamMark> seen = marks();
    for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].started)
            continue;
        const int after = i + 1 < seen.size() ? seen[i + 1].frames : totalFrames.load();
        EXPECT_EQ(after, seen[i].frames) << "frames after stop " << i;
    }
}

// The render stream is made before the first picture is decoded; pjmedia then
// tells it the real size by a format change. 640 x 360 is a size that the
// frame's byte count alone would not give away.
TEST_F(VideoCall, PictureTakesTheSizeTheRemoteSends)
{
    ASSERT_NO_FATAL_FAILURE(startPeer("640x360"));
    const std::unique_ptr<SipAccount> account = videoAccount();
    int call = -1;
    const QImage picture = receivePicture(*account, call);
    ASSERT_FALSE(picture.isNull());
    expectRemoteVideo(call, picture, QSize(640, 360));
    expectBarsInItem(QRect(0, 70, 320, 180));
}

// The item needs a GUI application; the tests draw offscreen.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
