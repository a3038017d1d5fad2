#pragma once

#include <string>

namespace callbench {

// The pjsua settings a call's cost depends on, as one line, read back from
// the running stack with the account `accId`: the engine's run and the bare
// run must print the same line, or the comparison is unfair. The registrar's
// address, which differs from run to run, is written as "REGISTRAR".
std::string describeStack(int accId, const std::string& registrar);

} // namespace callbench
