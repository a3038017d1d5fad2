#pragma once

#include "CallRun.h"

#include <string>

namespace callbench {

// Both sides present themselves alike, so their messages are the same size.
const char* const kUserAgent = "Telvanta/1.1.4";
const char* const kUser = "bench";
const char* const kRegistrar = "127.0.0.1:9"; // nobody registers; calls go straight to the peer

// Calls to `target` through our engine (SipAccount::makeCall, events through
// the dispatcher), or through bare pjsua set up as the engine sets it up.
// pjsua allows one stack per process: each run needs a process of its own.
bool runEngine(const RunOptions& options, const std::string& target, RunResult& result);
bool runBare(const RunOptions& options, const std::string& target, RunResult& result);

} // namespace callbench
