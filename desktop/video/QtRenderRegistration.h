#pragma once

// The SIP engine's post-init hook for remote video: registers the Qt render
// device with pjmedia and makes it the engine's render device for accounts
// created afterwards. Runs inside SipEngine::initialize, between pjsua's
// initialisation and its start, with the engine mutex held.
void registerQtRenderDevice();
