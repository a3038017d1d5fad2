#pragma once

// Looks into the running pjsua instance of the test's own process: what the
// engine has set up there, read through pjsua's public calls only.

#include <pjsua-lib/pjsua.h>

#include <algorithm>
#include <string>

namespace testsupport {

// SIP transaction timers shortened so that a silent peer times out in
// seconds rather than half a minute. Set before pjsua starts.
inline void shortenSipTimers()
{
    pjsip_cfg()->tsx.t1 = 100;
    pjsip_cfg()->tsx.t4 = 500;
    pjsip_cfg()->tsx.td = 64 * 100;
}

// The local port of the engine's first transport of that type, -1 when it has none.
inline int transportPort(pjsip_transport_type_e type)
{
    pjsua_transport_id ids[8];
    unsigned count = 8;
    if (pjsua_enum_transports(ids, &count) != PJ_SUCCESS)
        return -1;
    for (unsigned i = 0; i < count; ++i) {
        pjsua_transport_info info;
        if (pjsua_transport_get_info(ids[i], &info) == PJ_SUCCESS && info.type == type)
            return pj_sockaddr_get_port(&info.local_addr);
    }
    return -1;
}

inline int engineUdpPort()
{
    return transportPort(PJSIP_TRANSPORT_UDP);
}

// "127.0.0.1:<port>" of the engine's UDP transport, the target of a sipp caller.
inline std::string engineUdpAddress()
{
    return "127.0.0.1:" + std::to_string(engineUdpPort());
}

// Whether `source` transmits to `sink` on pjsua's conference bridge.
inline bool bridgeConnects(pjsua_conf_port_id source, pjsua_conf_port_id sink)
{
    pjsua_conf_port_info port;
    if (source < 0 || pjsua_conf_get_port_info(source, &port) != PJ_SUCCESS)
        return false;
    return std::count(port.listeners, port.listeners + port.listener_cnt, sink) > 0;
}

// pjsua's priority of the first codec whose id starts with `prefix`
// ("opus/48000" finds "opus/48000/2"), or -1.
inline int codecPriority(const std::string& prefix)
{
    pjsua_codec_info codecs[64];
    unsigned count = 64;
    if (pjsua_enum_codecs(codecs, &count) != PJ_SUCCESS)
        return -1;
    for (unsigned i = 0; i < count; ++i) {
        const std::string id(codecs[i].codec_id.ptr, static_cast<size_t>(codecs[i].codec_id.slen));
        if (id.rfind(prefix, 0) == 0)
            return codecs[i].priority;
    }
    return -1;
}

} // namespace testsupport
