// Sounds for tests that record, convert or play voice messages.
#pragma once

#include <string>

namespace velmo_test {

// A PCM WAV file of `seconds` of a 440 Hz tone at 8 kHz, 16-bit mono, as the recorder writes it; `amplitude` is
// the tone's peak sample.
std::string toneWav(double seconds, int amplitude = 8000);

}  // namespace velmo_test
