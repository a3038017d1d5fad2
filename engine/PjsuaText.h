#pragma once

#include <pj/types.h>

#include <string>

// Text between the engine's std::string and pjlib's pj_str_t, and pjlib's
// words for a status.
namespace orbivoice {

// A view of `text` for pjsua, valid while `text` lives unchanged.
pj_str_t toPj(const std::string& text);

// A copy of pjsua's text; empty for a null or empty one.
std::string toString(const pj_str_t& text);
std::string toString(const pj_str_t* text);

// pjlib's error text for a status (pj_strerror).
std::string errorText(pj_status_t status);

// How the engine's log lines give a pjsua status: "<error text> (status=<n>)".
std::string describeStatus(pj_status_t status);

} // namespace orbivoice
