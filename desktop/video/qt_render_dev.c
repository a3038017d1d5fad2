/*
 * Render-only pjmedia video device: a passive renderer (pjmedia pushes the
 * frames into it from a clock of its own) that passes each decoded frame,
 * untouched, to deliverVideoFrame(). The application paints the frames
 * itself.
 */
#include "qt_render_dev.h"

#include <pj/log.h>
#include <pj/os.h>
#include <pj/pool.h>
#include <pj/string.h>
#include <pjmedia/format.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

#define THIS_FILE               "qt_render_dev.c"
#define DEFAULT_CLOCK_RATE      90000
#define DEFAULT_WIDTH           640
#define DEFAULT_HEIGHT          480
#define DEFAULT_FPS             25

/* Refuses a bad argument the way pjlib's PJ_ASSERT_RETURN does in a release
 * build (a level-1 "Assert failed" line, then the status), in every build:
 * where pjlib's debug asserts are on, PJ_ASSERT_RETURN aborts instead of
 * returning. Two levels so that NULL is expanded in the logged condition,
 * as pjlib's own line shows it.
 */
#define CHECK_RETURN(expr, retval)  CHECK_RETURN_(expr, retval)
#define CHECK_RETURN_(expr, retval) \
    do { \
        if (!(expr)) { \
            if (pj_thread_is_registered()) \
                PJ_LOG(1, (__FILE__, "Assert failed: %s", #expr)); \
            return retval; \
        } \
    } while (0)

/* Factory. */
struct qt_render_factory
{
    pjmedia_vid_dev_factory      base;
    pj_pool_t                   *pool;
    pj_pool_factory             *pf;

    unsigned                     dev_count;
    pjmedia_vid_dev_info        *dev_info;
};

/* Render stream. */
struct qt_render_stream
{
    pjmedia_vid_dev_stream           base;
    pjmedia_vid_dev_param            param;
    pj_pool_t                       *pool;
    const pjmedia_video_format_info *vfi;
    pjmedia_video_apply_fmt_param    vafp;  /* size = size of delivered frames */
};

/* Only one stream hands frames on, so that two calls never fight over the
 * single picture.
 *
 * pjsua stops a render stream while the video conference's clock may still
 * be pushing a frame into it (the port's removal from the conference is
 * only queued), so put_frame holds stream_lock from its look at the pointer
 * to the end of the hand-over: once stop() or destroy() has returned, no
 * frame of that stream is on its way to the renderer. The lock also keeps a
 * resize from tearing the size that put_frame reads.
 */
static struct qt_render_stream *active_stream = NULL;

/* The operating system's own lock, initialised statically so that it lives
 * as long as the pointer it guards: a pjlib mutex would need a pool that
 * outlives every factory and every pjlib shutdown.
 */
#if defined(_WIN32)
static SRWLOCK stream_lock = SRWLOCK_INIT;

static void lock_streams(void)
{
    AcquireSRWLockExclusive(&stream_lock);
}

static void unlock_streams(void)
{
    ReleaseSRWLockExclusive(&stream_lock);
}
#else
static pthread_mutex_t stream_lock = PTHREAD_MUTEX_INITIALIZER;

static void lock_streams(void)
{
    pthread_mutex_lock(&stream_lock);
}

static void unlock_streams(void)
{
    pthread_mutex_unlock(&stream_lock);
}
#endif

static const pjmedia_format_id qt_render_fmts[] =
{
    PJMEDIA_FORMAT_I420,
    PJMEDIA_FORMAT_RGBA,
    PJMEDIA_FORMAT_RGB24,
    PJMEDIA_FORMAT_YV12,
    PJMEDIA_FORMAT_I420JPEG
};

/* I420 picture sizes recognised from a frame's byte count, for frames whose
 * size no longer matches the stream's.
 */
static const struct
{
    int bytes;
    int width;
    int height;
} qt_render_i420_sizes[] =
{
    {   38016,  176,  144 },
    {  115200,  320,  240 },
    {  152064,  352,  288 },
    {  460800,  640,  480 },
    {  518400,  720,  480 },
    { 1382400, 1280,  720 },
    { 3110400, 1920, 1080 }
};

/* Prototypes */
static pj_status_t qt_factory_init(pjmedia_vid_dev_factory *f);
static pj_status_t qt_factory_destroy(pjmedia_vid_dev_factory *f);
static unsigned    qt_factory_get_dev_count(pjmedia_vid_dev_factory *f);
static pj_status_t qt_factory_get_dev_info(pjmedia_vid_dev_factory *f,
                                           unsigned index,
                                           pjmedia_vid_dev_info *info);
static pj_status_t qt_factory_default_param(pj_pool_t *pool,
                                            pjmedia_vid_dev_factory *f,
                                            unsigned index,
                                            pjmedia_vid_dev_param *param);
static pj_status_t qt_factory_create_stream(pjmedia_vid_dev_factory *f,
                                            pjmedia_vid_dev_param *param,
                                            const pjmedia_vid_dev_cb *cb,
                                            void *user_data,
                                            pjmedia_vid_dev_stream **p_strm);
static pj_status_t qt_factory_refresh(pjmedia_vid_dev_factory *f);

static pj_status_t qt_stream_get_param(pjmedia_vid_dev_stream *s,
                                       pjmedia_vid_dev_param *param);
static pj_status_t qt_stream_get_cap(pjmedia_vid_dev_stream *s,
                                     pjmedia_vid_dev_cap cap,
                                     void *value);
static pj_status_t qt_stream_set_cap(pjmedia_vid_dev_stream *s,
                                     pjmedia_vid_dev_cap cap,
                                     const void *value);
static pj_status_t qt_stream_start(pjmedia_vid_dev_stream *s);
static pj_status_t qt_stream_put_frame(pjmedia_vid_dev_stream *s,
                                       const pjmedia_frame *frame);
static pj_status_t qt_stream_stop(pjmedia_vid_dev_stream *s);
static pj_status_t qt_stream_destroy(pjmedia_vid_dev_stream *s);

/* Operations */
static pjmedia_vid_dev_factory_op factory_op =
{
    &qt_factory_init,
    &qt_factory_destroy,
    &qt_factory_get_dev_count,
    &qt_factory_get_dev_info,
    &qt_factory_default_param,
    &qt_factory_create_stream,
    &qt_factory_refresh
};

static pjmedia_vid_dev_stream_op stream_op =
{
    &qt_stream_get_param,
    &qt_stream_get_cap,
    &qt_stream_set_cap,
    &qt_stream_start,
    NULL,               /* render only: no get_frame */
    &qt_stream_put_frame,
    &qt_stream_stop,
    &qt_stream_destroy
};


/****************************************************************************
 * Factory operations
 */

pjmedia_vid_dev_factory* pjmedia_qt_render_factory(pj_pool_factory *pf)
{
    struct qt_render_factory *qf;
    pj_pool_t *pool;

    pool = pj_pool_create(pf, "qt-render", 4000, 4000, NULL);
    if (!pool)
        return NULL;

    qf = (struct qt_render_factory*)
         pj_pool_calloc(pool, 1, sizeof(struct qt_render_factory));
    qf->pool = pool;
    qf->pf = pf;
    qf->base.op = &factory_op;

    return &qf->base;
}

static pj_status_t qt_factory_init(pjmedia_vid_dev_factory *f)
{
    struct qt_render_factory *qf = (struct qt_render_factory*)f;
    pjmedia_vid_dev_info *info;
    unsigned i;

    qf->dev_count = 1;
    qf->dev_info = (pjmedia_vid_dev_info*)
                   pj_pool_calloc(qf->pool, qf->dev_count,
                                  sizeof(pjmedia_vid_dev_info));

    info = &qf->dev_info[0];
    pj_ansi_strxcpy(info->name, "Qt embedded renderer", sizeof(info->name));
    pj_ansi_strxcpy(info->driver, "Qt", sizeof(info->driver));
    info->dir = PJMEDIA_DIR_RENDER;
    info->has_callback = PJ_FALSE;
    info->caps = PJMEDIA_VID_DEV_CAP_FORMAT |
                 PJMEDIA_VID_DEV_CAP_OUTPUT_RESIZE;
    info->fmt_cnt = PJ_ARRAY_SIZE(qt_render_fmts);
    for (i = 0; i < info->fmt_cnt; ++i) {
        pjmedia_format_init_video(&info->fmt[i], qt_render_fmts[i],
                                  DEFAULT_WIDTH, DEFAULT_HEIGHT,
                                  DEFAULT_FPS, 1);
    }

    PJ_LOG(4, (THIS_FILE, "Qt embedded renderer initialized (%d device(s))",
               qf->dev_count));
    return PJ_SUCCESS;
}

static pj_status_t qt_factory_destroy(pjmedia_vid_dev_factory *f)
{
    struct qt_render_factory *qf = (struct qt_render_factory*)f;

    lock_streams();
    active_stream = NULL;
    unlock_streams();
    pj_pool_safe_release(&qf->pool);
    return PJ_SUCCESS;
}

static unsigned qt_factory_get_dev_count(pjmedia_vid_dev_factory *f)
{
    struct qt_render_factory *qf = (struct qt_render_factory*)f;
    return qf->dev_count;
}

static pj_status_t qt_factory_get_dev_info(pjmedia_vid_dev_factory *f,
                                           unsigned index,
                                           pjmedia_vid_dev_info *info)
{
    struct qt_render_factory *qf = (struct qt_render_factory*)f;

    CHECK_RETURN(index < qf->dev_count, PJMEDIA_EVID_INVDEV);

    pj_memcpy(info, &qf->dev_info[index], sizeof(*info));
    return PJ_SUCCESS;
}

static pj_status_t qt_factory_default_param(pj_pool_t *pool,
                                            pjmedia_vid_dev_factory *f,
                                            unsigned index,
                                            pjmedia_vid_dev_param *param)
{
    struct qt_render_factory *qf = (struct qt_render_factory*)f;

    PJ_UNUSED_ARG(pool);
    CHECK_RETURN(index < qf->dev_count, PJMEDIA_EVID_INVDEV);

    pj_bzero(param, sizeof(*param));
    param->dir = PJMEDIA_DIR_RENDER;
    param->cap_id = PJMEDIA_VID_INVALID_DEV;
    param->rend_id = index;
    param->clock_rate = DEFAULT_CLOCK_RATE;
    param->flags = PJMEDIA_VID_DEV_CAP_FORMAT;
    pj_memcpy(&param->fmt, &qf->dev_info[index].fmt[0], sizeof(param->fmt));
    return PJ_SUCCESS;
}

static pj_status_t qt_factory_create_stream(pjmedia_vid_dev_factory *f,
                                            pjmedia_vid_dev_param *param,
                                            const pjmedia_vid_dev_cb *cb,
                                            void *user_data,
                                            pjmedia_vid_dev_stream **p_strm)
{
    struct qt_render_factory *qf = (struct qt_render_factory*)f;
    const pjmedia_video_format_info *vfi;
    pjmedia_video_apply_fmt_param vafp;
    struct qt_render_stream *qs;
    pj_pool_t *pool;

    /* The device never calls back. */
    PJ_UNUSED_ARG(cb);
    PJ_UNUSED_ARG(user_data);

    CHECK_RETURN(f && param && p_strm, PJ_EINVAL);
    CHECK_RETURN(param->dir == PJMEDIA_DIR_RENDER, PJ_EINVAL);

    vfi = pjmedia_get_video_format_info(NULL, param->fmt.id);
    if (!vfi)
        return PJMEDIA_EVID_BADFORMAT;

    pj_bzero(&vafp, sizeof(vafp));
    vafp.size = param->fmt.det.vid.size;
    vafp.buffer = NULL;
    if ((*vfi->apply_fmt)(vfi, &vafp) != PJ_SUCCESS)
        return PJMEDIA_EVID_BADFORMAT;

    pool = pj_pool_create(qf->pf, "qt-rend-strm", 512, 512, NULL);
    CHECK_RETURN(pool != NULL, PJ_ENOMEM);

    qs = (struct qt_render_stream*)
         pj_pool_calloc(pool, 1, sizeof(struct qt_render_stream));
    pj_memcpy(&qs->param, param, sizeof(*param));
    qs->pool = pool;
    qs->vfi = vfi;
    qs->vafp = vafp;
    qs->base.op = &stream_op;
    *p_strm = &qs->base;

    PJ_LOG(4, (THIS_FILE, "Qt render stream created (%dx%d, fmt=%08x)",
               vafp.size.w, vafp.size.h, param->fmt.id));
    return PJ_SUCCESS;
}

static pj_status_t qt_factory_refresh(pjmedia_vid_dev_factory *f)
{
    PJ_UNUSED_ARG(f);
    return PJ_SUCCESS;
}


/****************************************************************************
 * Stream operations
 */

static pj_status_t qt_stream_get_param(pjmedia_vid_dev_stream *s,
                                       pjmedia_vid_dev_param *param)
{
    struct qt_render_stream *qs = (struct qt_render_stream*)s;

    CHECK_RETURN(qs && param, PJ_EINVAL);

    lock_streams();
    pj_memcpy(param, &qs->param, sizeof(*param));
    unlock_streams();
    return PJ_SUCCESS;
}

static pj_status_t qt_stream_get_cap(pjmedia_vid_dev_stream *s,
                                     pjmedia_vid_dev_cap cap,
                                     void *value)
{
    PJ_UNUSED_ARG(s);
    PJ_UNUSED_ARG(cap);
    PJ_UNUSED_ARG(value);
    return PJMEDIA_EVID_INVCAP;
}

/* Makes `size` the size of the frames the stream hands on. The caller holds
 * stream_lock.
 */
static void qt_stream_apply_size(struct qt_render_stream *qs,
                                 const pjmedia_rect_size *size)
{
    qs->param.disp_size = *size;
    qs->param.fmt.det.vid.size = *size;
    qs->vafp.size = *size;
    (*qs->vfi->apply_fmt)(qs->vfi, &qs->vafp);
}

static pj_status_t qt_stream_set_cap(pjmedia_vid_dev_stream *s,
                                     pjmedia_vid_dev_cap cap,
                                     const void *value)
{
    struct qt_render_stream *qs = (struct qt_render_stream*)s;

    if (cap == PJMEDIA_VID_DEV_CAP_OUTPUT_RESIZE) {
        const pjmedia_rect_size *size = (const pjmedia_rect_size*)value;

        if (size && size->w && size->h) {
            lock_streams();
            PJ_LOG(4, (THIS_FILE, "Qt render resize: %dx%d -> %dx%d",
                       qs->vafp.size.w, qs->vafp.size.h, size->w, size->h));
            qt_stream_apply_size(qs, size);
            unlock_streams();
        }
        return PJ_SUCCESS;
    }

    if (cap == PJMEDIA_VID_DEV_CAP_FORMAT) {
        const pjmedia_format *fmt = (const pjmedia_format*)value;

        PJ_LOG(4, (THIS_FILE, "Qt render format change accepted"));
        /* pjmedia's video port announces a new decoded picture size this way
         * (stop, set format, start); frames of the new size must be handed
         * on with it, whatever their byte count. The pixel format stays: the
         * port keeps converting to the one the stream was created with.
         */
        if (fmt && fmt->type == PJMEDIA_TYPE_VIDEO &&
            fmt->detail_type == PJMEDIA_FORMAT_DETAIL_VIDEO &&
            fmt->det.vid.size.w && fmt->det.vid.size.h)
        {
            lock_streams();
            qt_stream_apply_size(qs, &fmt->det.vid.size);
            unlock_streams();
        }
        return PJ_SUCCESS;
    }

    return PJMEDIA_EVID_INVCAP;
}

static pj_status_t qt_stream_start(pjmedia_vid_dev_stream *s)
{
    struct qt_render_stream *qs = (struct qt_render_stream*)s;
    pj_bool_t active = PJ_FALSE;

    lock_streams();
    if (active_stream == NULL) {
        active_stream = qs;
        active = PJ_TRUE;
    }
    unlock_streams();

    if (active) {
        PJ_LOG(4, (THIS_FILE,
                   "Qt render stream started (active, delivers frames)"));
    } else {
        PJ_LOG(4, (THIS_FILE,
                   "Qt render stream started (passive, frames discarded)"));
    }
    return PJ_SUCCESS;
}

static pj_status_t qt_stream_put_frame(pjmedia_vid_dev_stream *s,
                                       const pjmedia_frame *frame)
{
    struct qt_render_stream *qs = (struct qt_render_stream*)s;
    int length, width, height;
    unsigned i;

    if (!frame || frame->type != PJMEDIA_FRAME_TYPE_VIDEO || !frame->buf ||
        frame->size == 0)
    {
        return PJ_SUCCESS;
    }

    lock_streams();
    if (active_stream != qs) {
        unlock_streams();
        return PJ_SUCCESS;
    }

    width = (int)qs->vafp.size.w;
    height = (int)qs->vafp.size.h;
    length = (int)(pj_int32_t)frame->size;

    /* Unsigned 64-bit arithmetic: a resize may name any size, and the
     * product must not overflow an int.
     */
    if (qs->param.fmt.id == PJMEDIA_FORMAT_I420 && length > 0 &&
        (pj_uint64_t)length !=
            (pj_uint64_t)qs->vafp.size.w * qs->vafp.size.h * 3 / 2)
    {
        for (i = 0; i < PJ_ARRAY_SIZE(qt_render_i420_sizes); ++i) {
            if (qt_render_i420_sizes[i].bytes == length) {
                width = qt_render_i420_sizes[i].width;
                height = qt_render_i420_sizes[i].height;
                qs->vafp.size.w = (unsigned)width;
                qs->vafp.size.h = (unsigned)height;
                break;
            }
        }
    }

    deliverVideoFrame(frame->buf, length, width, height, qs->param.fmt.id);
    unlock_streams();
    return PJ_SUCCESS;
}

static pj_status_t qt_stream_stop(pjmedia_vid_dev_stream *s)
{
    struct qt_render_stream *qs = (struct qt_render_stream*)s;
    pj_bool_t was_active = PJ_FALSE;

    lock_streams();
    if (active_stream == qs) {
        active_stream = NULL;
        was_active = PJ_TRUE;
    }
    unlock_streams();

    if (was_active)
        PJ_LOG(4, (THIS_FILE, "Qt render active stream stopped"));
    else
        PJ_LOG(4, (THIS_FILE, "Qt render passive stream stopped"));
    return PJ_SUCCESS;
}

static pj_status_t qt_stream_destroy(pjmedia_vid_dev_stream *s)
{
    struct qt_render_stream *qs = (struct qt_render_stream*)s;

    CHECK_RETURN(qs != NULL, PJ_EINVAL);

    lock_streams();
    if (active_stream == qs)
        active_stream = NULL;
    unlock_streams();

    pj_pool_release(qs->pool);
    return PJ_SUCCESS;
}
