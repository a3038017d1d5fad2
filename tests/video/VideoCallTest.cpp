// Remote video of real calls reaches VideoRenderer through the Qt render
// device: a pjsua peer on 127.0.0.1 (video_peer) answers and sends colour
// bars; the engine starts with the device registered by its hook.

#include "PeerProcess.h"
#include "QtRenderRegistration.h"
#include "SipEngine.h"
#include "VideoRenderer.h"

#include <gtest/gtest.h>
#include <pjsua-lib/pjsua.h>

#include <QSet>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using orbivoice::SipEngine;
using testsupport::PeerProcess;

namespace {

template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

class VideoCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection_ = QObject::connect(VideoRenderer::instance(), &VideoRenderer::frameReady,
                                       [this] { frames_.fetch_add(1); });

        SipEngine& engine = SipEngine::instance();
        engine.setPostInitHook(&registerQtRenderDevice);
        ASSERT_TRUE(engine.initialize("Telvanta/1.1.4"));
        ASSERT_TRUE(engine.createTransport(0, 0));
    }

    // A peer sending pictures of `size` ("640x360"), or of its codecs' size.
    void startPeer(const std::string& size = std::string())
    {
        const int sipPort = testsupport::freeLocalPort();
        const int rtpPort = testsupport::freeLocalPort();
        ASSERT_GT(sipPort, 0);
        peerUri_ = "sip:peer@127.0.0.1:" + std::to_string(sipPort);
        std::vector<std::string> argv { TELVANTA_VIDEO_PEER, std::to_string(sipPort), std::to_string(rtpPort) };
        if (!size.empty())
            argv.push_back(size);
        peer_ = std::make_unique<PeerProcess>(argv, testsupport::makeTempDir("telvanta-video-call") + "/peer.log");
        ASSERT_TRUE(peer_->started());
        ASSERT_TRUE(peer_->waitForOutput("READY", 10s)) << peer_->output();
    }

    // Calls the peer and waits for `frames` frames; the picture then shown.
    QImage receivePicture(pjsua_acc_id acc, pjsua_call_id& call, int frames = 20)
    {
        VideoRenderer::instance()->clear();
        frames_ = 0;
        call = callPeer(acc);
        EXPECT_NE(call, PJSUA_INVALID_ID);
        if (!waitFor([&] { return frames_.load() >= frames; }, 15s)) {
            ADD_FAILURE() << "frames: " << frames_.load();
            return QImage();
        }
        return VideoRenderer::instance()->currentImage();
    }

    void TearDown() override
    {
        pjsua_call_hangup_all();
        SipEngine::instance().shutdown();
        QObject::disconnect(connection_);
        if (HasFailure() && peer_)
            std::cerr << "--- peer output ---\n" << peer_->output() << std::endl;
        peer_.reset();
    }

    // A local account that renders incoming video on the engine's device.
    pjsua_acc_id videoAccount()
    {
        pjsua_transport_id transports[8];
        unsigned count = 8;
        EXPECT_EQ(pjsua_enum_transports(transports, &count), PJ_SUCCESS);
        EXPECT_GE(count, 1u);
        pjsua_acc_id acc = PJSUA_INVALID_ID;
        EXPECT_EQ(pjsua_acc_add_local(transports[0], PJ_TRUE, &acc), PJ_SUCCESS);

        pj_pool_t* pool = pjsua_pool_create("video-call-test", 1000, 1000);
        pjsua_acc_config config;
        EXPECT_EQ(pjsua_acc_get_config(acc, pool, &config), PJ_SUCCESS);
        config.vid_rend_dev = SipEngine::instance().videoRenderDevice();
        config.vid_in_auto_show = PJ_TRUE;
        EXPECT_EQ(pjsua_acc_modify(acc, &config), PJ_SUCCESS);
        pj_pool_release(pool);
        return acc;
    }

    pjsua_call_id callPeer(pjsua_acc_id acc)
    {
        pjsua_call_setting setting;
        pjsua_call_setting_default(&setting);
        setting.aud_cnt = 1;
        setting.vid_cnt = 1;
        pj_str_t uri = pj_str(const_cast<char*>(peerUri_.c_str()));
        pjsua_call_id call = PJSUA_INVALID_ID;
        EXPECT_EQ(pjsua_call_make_call(acc, &uri, &setting, nullptr, nullptr, &call), PJ_SUCCESS);
        return call;
    }

    bool callGone(pjsua_call_id call)
    {
        pjsua_call_info info;
        return pjsua_call_get_info(call, &info) != PJ_SUCCESS || info.state == PJSIP_INV_STATE_DISCONNECTED;
    }

    std::unique_ptr<PeerProcess> peer_;
    std::string peerUri_;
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
}

// Two calls one after the other: the second must find the device free again
// once the first call's render stream is gone.
TEST_F(VideoCall, RemotePictureReachesTheRendererInConsecutiveCalls)
{
    ASSERT_NO_FATAL_FAILURE(startPeer());
    const pjsua_acc_id acc = videoAccount();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("call " + std::to_string(round + 1));
        pjsua_call_id call = PJSUA_INVALID_ID;
        const QImage picture = receivePicture(acc, call);
        ASSERT_FALSE(picture.isNull());
        EXPECT_GE(picture.width(), 176);
        EXPECT_GE(picture.height(), 144);
        EXPECT_GE(distinctColours(picture), 4) << "colour bars, not a blank picture";

        pjsua_call_hangup(call, 0, nullptr, nullptr);
        ASSERT_TRUE(waitFor([&] { return callGone(call); }, 5s));
        std::this_thread::sleep_for(200ms);
        const int afterHangUp = frames_.load();
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(frames_.load(), afterHangUp) << "no frames once the call is over";
    }
}

// The render stream is made before the first picture is decoded; pjmedia then
// tells it the real size by a format change. 640 x 360 is a size that the
// frame's byte count alone would not give away.
TEST_F(VideoCall, PictureTakesTheSizeTheRemoteSends)
{
    ASSERT_NO_FATAL_FAILURE(startPeer("640x360"));
    pjsua_call_id call = PJSUA_INVALID_ID;
    const QImage picture = receivePicture(videoAccount(), call);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(640, 360));
    EXPECT_GE(distinctColours(picture), 4);
}
