/*
 * Builds eight 300 ms segments of two summed sine waves, 300 Hz and 750 Hz, each scaled by its own
 * loudness, and writes them as a PCM WAV file with a 44-byte header.
 */
#include "TalkingTone.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace bench {

namespace {

constexpr int kRate = 8000;
// 8000 * 3 / 10 = 2400 samples per segment; eight segments make 19200 samples, which is 2.4 s.
constexpr int kSegmentSamples = kRate * 3 / 10;
// Loudness of each 300 ms segment, from silence to full scale.
constexpr double kLoudness[] = { 0.8, 0.3, 0.6, 0.0, 0.95, 0.15, 0.5, 0.0 };

void putLittleEndian(std::ofstream& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

bool writeTalkingTone(const std::string& path)
{
    constexpr double kPi = 3.14159265358979323846;
    std::vector<int16_t> samples;
    for (double loudness : kLoudness) {
        for (int i = 0; i < kSegmentSamples; ++i) {
            const double t = static_cast<double>(samples.size()) / kRate;
            const double wave = 0.6 * std::sin(2 * kPi * 300 * t) + 0.4 * std::sin(2 * kPi * 750 * t);
            // The weights 0.6 and 0.4 keep the wave within plus or minus 1, so a peak of 32000
            // stays inside the int16 range.
            samples.push_back(static_cast<int16_t>(std::lround(32000 * loudness * wave)));
        }
    }

    std::ofstream out(path, std::ios::binary);
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    out.write("RIFF", 4);
    // The RIFF size counts everything after these eight bytes: 36 bytes of header plus the data,
    // here 36 + 38400.
    putLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLittleEndian(out, 16, 4); // format chunk size
    putLittleEndian(out, 1, 2);  // PCM
    putLittleEndian(out, 1, 2);  // mono
    putLittleEndian(out, kRate, 4);
    putLittleEndian(out, kRate * 2, 4); // bytes per second
    putLittleEndian(out, 2, 2);         // bytes per frame
    putLittleEndian(out, 16, 2);        // bits per sample
    out.write("data", 4);
    putLittleEndian(out, dataBytes, 4);
    for (int16_t sample : samples)
        putLittleEndian(out, static_cast<uint16_t>(sample), 2);
    return static_cast<bool>(out);
}

} // namespace bench
