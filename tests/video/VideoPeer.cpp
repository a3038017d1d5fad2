// A SIP peer for video tests: answers every call with 200 and sends the
// colour bars of pjmedia's test camera. pjproject's pjsua sample app cannot
// do this here: pjsua sends a camera only through a preview window and takes
// in video only through a stream window, both made on a render device, and
// this pjproject build has none (no SDL). Its video then fails with "Unable
// to find default video device", or "Invalid video device" when
// --vrender-dev names a camera. This peer registers the Qt render device as
// that device and throws its frames away.
//
// Usage: video_peer <sip port> <rtp port> [<width>x<height>]. Listens on
// 127.0.0.1 only, sends pictures of the given size (else the codecs' own),
// prints "READY" once it can take calls, and quits when its standard input
// closes or after a minute.

#include "qt_render_dev.h"

#include <pjsua-lib/pjsua.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void deliverVideoFrame(const void*, int, int, int, pj_uint32_t)
{
}

namespace {

const int kLifetimeSeconds = 60;

void answerWithVideo(pjsua_acc_id, pjsua_call_id call, pjsip_rx_data*)
{
    pjsua_call_setting setting;
    pjsua_call_setting_default(&setting);
    setting.vid_cnt = 1;
    pjsua_call_answer2(call, &setting, 200, nullptr, nullptr);
}

pjmedia_vid_dev_index findDevice(const char* driver, pjmedia_dir dir)
{
    for (unsigned i = 0; i < pjsua_vid_dev_count(); ++i) {
        pjmedia_vid_dev_info info;
        if (pjsua_vid_dev_get_info(static_cast<pjmedia_vid_dev_index>(i), &info) == PJ_SUCCESS
            && std::strcmp(info.driver, driver) == 0 && info.dir == dir)
            return static_cast<pjmedia_vid_dev_index>(i);
    }
    return PJMEDIA_VID_INVALID_DEV;
}

bool fail(const char* what)
{
    std::fprintf(stderr, "video_peer: %s failed\n", what);
    return false;
}

void setPictureSize(unsigned width, unsigned height)
{
    pjsua_codec_info codecs[16];
    unsigned count = 16;
    if (pjsua_vid_enum_codecs(codecs, &count) != PJ_SUCCESS)
        return;
    for (unsigned i = 0; i < count; ++i) {
        pjmedia_vid_codec_param param;
        if (pjsua_vid_codec_get_param(&codecs[i].codec_id, &param) != PJ_SUCCESS)
            continue;
        param.enc_fmt.det.vid.size.w = width;
        param.enc_fmt.det.vid.size.h = height;
        pjsua_vid_codec_set_param(&codecs[i].codec_id, &param);
    }
}

bool start(unsigned sipPort, unsigned rtpPort, unsigned width, unsigned height)
{
    if (pjsua_create() != PJ_SUCCESS)
        return fail("pjsua_create");

    pjsua_config config;
    pjsua_config_default(&config);
    config.cb.on_incoming_call = &answerWithVideo;
    pjsua_logging_config logging;
    pjsua_logging_config_default(&logging);
    logging.console_level = 3;
    pjsua_media_config media;
    pjsua_media_config_default(&media);
    if (pjsua_init(&config, &logging, &media) != PJ_SUCCESS)
        return fail("pjsua_init");

    pjmedia_vid_dev_factory* renderer = pjmedia_qt_render_factory(pjsua_get_pool_factory());
    if (!renderer || pjmedia_vid_register_factory(nullptr, renderer) != PJ_SUCCESS)
        return fail("render device registration");

    pjsua_transport_config transport;
    pjsua_transport_config_default(&transport);
    transport.port = sipPort;
    transport.bound_addr = pj_str(const_cast<char*>("127.0.0.1"));
    transport.public_addr = pj_str(const_cast<char*>("127.0.0.1"));
    pjsua_transport_id transportId = PJSUA_INVALID_ID;
    if (pjsua_transport_create(PJSIP_TRANSPORT_UDP, &transport, &transportId) != PJ_SUCCESS)
        return fail("transport");

    if (pjsua_start() != PJ_SUCCESS)
        return fail("pjsua_start");
    pjsua_set_null_snd_dev();
    if (width && height)
        setPictureSize(width, height);

    pjsua_acc_id account = PJSUA_INVALID_ID;
    if (pjsua_acc_add_local(transportId, PJ_TRUE, &account) != PJ_SUCCESS)
        return fail("account");
    pj_pool_t* pool = pjsua_pool_create("video-peer", 1000, 1000);
    pjsua_acc_config accountConfig;
    pjsua_acc_get_config(account, pool, &accountConfig);
    accountConfig.vid_out_auto_transmit = PJ_TRUE;
    accountConfig.vid_cap_dev = findDevice("Colorbar", PJMEDIA_DIR_CAPTURE);
    accountConfig.vid_rend_dev = findDevice("Qt", PJMEDIA_DIR_RENDER);
    accountConfig.rtp_cfg.port = rtpPort;
    accountConfig.rtp_cfg.bound_addr = pj_str(const_cast<char*>("127.0.0.1"));
    const pj_status_t modified = pjsua_acc_modify(account, &accountConfig);
    pj_pool_release(pool);
    if (modified != PJ_SUCCESS)
        return fail("account video settings");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    unsigned width = 0, height = 0;
    if ((argc != 3 && argc != 4) || (argc == 4 && std::sscanf(argv[3], "%ux%u", &width, &height) != 2)) {
        std::fprintf(stderr, "usage: video_peer <sip port> <rtp port> [<width>x<height>]\n");
        return 2;
    }
    if (!start(static_cast<unsigned>(std::atoi(argv[1])), static_cast<unsigned>(std::atoi(argv[2])), width,
               height)) {
        pjsua_destroy();
        return 1;
    }
    std::printf("READY\n");
    std::fflush(stdout);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLifetimeSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd input { STDIN_FILENO, POLLIN, 0 };
        if (poll(&input, 1, 200) > 0) {
            char buffer[64];
            if (read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0)
                break;
        }
    }
    pjsua_destroy();
    return 0;
}
