/*
 * Registers the Qt video render factory with pjmedia, then searches pjsua's video devices for a
 * render device whose driver is "Qt" and makes its index the SIP engine's render device. The
 * search has to come after registration, because the device only appears in the list once its
 * factory is registered.
 */
#include "QtRenderRegistration.h"

#include "PjsuaText.h"
#include "SipEngine.h"
#include "qt_render_dev.h"

#include <QtGlobal>

#include <pjsua-lib/pjsua.h>

#include <cstring>

void registerQtRenderDevice()
{
    pjmedia_vid_dev_factory* factory = pjmedia_qt_render_factory(pjsua_get_pool_factory());
    // pjmedia would call a null factory's (absent) creation function.
    const pj_status_t status = factory ? pjmedia_vid_register_factory(nullptr, factory) : PJ_ENOMEM;
    if (status != PJ_SUCCESS) {
        qWarning("[App] Failed to register Qt render device: %s", orbivoice::describeStatus(status).c_str());
        return;
    }
    qInfo("[App] Qt embedded video render device registered");

    const unsigned count = pjsua_vid_dev_count();
    for (unsigned index = 0; index < count; ++index) {
        pjmedia_vid_dev_info info;
        if (pjsua_vid_dev_get_info(static_cast<pjmedia_vid_dev_index>(index), &info) != PJ_SUCCESS)
            continue;
        if (info.dir == PJMEDIA_DIR_RENDER && std::strcmp(info.driver, "Qt") == 0) {
            qInfo("[App] Qt render device found at index %d", static_cast<int>(index));
            orbivoice::SipEngine::instance().setVideoRenderDevice(static_cast<int>(index));
            return;
        }
    }
    // Accounts then keep pjsua's default render device, and remote video
    // never reaches the window.
    qWarning("[App] Qt render device not found among the %u video devices after its registration", count);
}
