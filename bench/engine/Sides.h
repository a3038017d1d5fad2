#pragma once

#include "CallRun.h"

#include <string>

namespace callbench {

// Both sides present themselves alike, so their messages are the same size.
const char* const kUserAgent = "Telvanta/1.1.4";
const char* const kUser = "bench";

struct Peers {
    std::string registrar; // host:port of a registrar that answers 200 (expiry 300 s)
    std::string target;    // URI of the auto-answering peer
};

// Registers with the registrar, then calls the target: through our engine
// (SipAccount::makeCall, events through the dispatcher), or through bare
// pjsua set up as the engine sets it up. Registered before the first call,
// the account sends nothing else during a run: a registration that kept
// failing and retrying would come and go in the memory readings.
// pjsua allows one stack per process: each run needs a process of its own.
bool runEngine(const RunOptions& options, const Peers& peers, RunResult& result);
bool runBare(const RunOptions& options, const Peers& peers, RunResult& result);

} // namespace callbench
