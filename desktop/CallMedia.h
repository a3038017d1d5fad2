#pragma once

// What the call controller reads of a call's media straight from pjsua. Every
// function answers "nothing known" while the SIP engine is stopped, so none of
// them reaches into a stack that has gone.
namespace callmedia {

struct Snapshot {
    bool known = false;        // pjsua has the call
    bool videoOffered = false; // more than one medium, or one of type video
    bool videoActive = false;  // a video medium that is active or held by the far end
    int videoWindow = -1;      // win_in of the first such medium
    int activeAudio = -1;      // index of the first active audio medium, -1 for none
    int audioSlot = -1;        // its conference-bridge slot
};

Snapshot read(int callId);

// Whether pjsua still runs the call.
bool isActive(int callId);

// The SRTP active flag of the media transport at `mediaIndex`; false without
// an SRTP layer or when it is not in use.
bool srtpActive(int callId, int mediaIndex);

// Bridge signal levels of `slot`, each 0 to 255; false when unknown.
bool signalLevels(int slot, unsigned& tx, unsigned& rx);

// Stops the preview of every capture device, then refreshes the device list.
void stopCameraPreviews();

} // namespace callmedia
