#pragma once

#include <string>

namespace orbivoice {

// The engine's call states, shared with the application core.
enum CallState : int {
    CallStateIdle = 0,
    CallStateIncoming = 1,
    CallStateCalling = 2,
    CallStateEarly = 3,
    CallStateConnecting = 4,
    CallStateConfirmed = 5,
    CallStateDisconnected = 6,
    CallStateHold = 7, // only in snapshots: confirmed while this side holds the call
};

// Snapshot of one call.
struct CallInfo {
    int callId = -1;
    std::string remoteUri;
    std::string remoteContact;
    std::string localUri;
    int state = CallStateIdle;
    int direction = 1; // 1 outgoing, 0 incoming
    bool muted = false;
    bool held = false;
    bool video = false;
    int connectSeconds = 0;
    std::string note; // spare, always empty
    int lastStatus = 0;
    std::string lastStatusText;
};

} // namespace orbivoice
