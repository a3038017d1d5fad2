/*
 * Render-only video device for pjmedia that hands decoded frames to the
 * application's video renderer instead of drawing them itself.
 */
#ifndef TELVANTA_QT_RENDER_DEV_H
#define TELVANTA_QT_RENDER_DEV_H

#include <pjmedia-videodev/videodev_imp.h>

PJ_BEGIN_DECL

/*
 * Makes the driver's factory from the pool factory (pjsua's, in the app).
 * Register it with pjmedia_vid_register_factory(NULL, factory). Returns NULL
 * when the driver's pool cannot be made.
 */
pjmedia_vid_dev_factory* pjmedia_qt_render_factory(pj_pool_factory *pf);

/*
 * Where the active render stream sends each frame; implemented by the
 * renderer. The bytes are only valid during the call.
 */
void deliverVideoFrame(const void *data, int length, int width, int height,
                       pj_uint32_t format);

PJ_END_DECL

#endif /* TELVANTA_QT_RENDER_DEV_H */
