#pragma once

#include <string>

namespace bench {

// Writes a WAV file (8 kHz, 16-bit mono PCM, 2.4 s) for the peers to play
// into every call, looped: a two-tone sound whose loudness changes every
// 300 ms, with pauses, as speech does. The remote party is then heard as in a
// conversation, and a program's level meters have something to show.
bool writeTalkingTone(const std::string& path);

} // namespace bench
