// The stand-in's voice: espeak-ng's speech of a text at 24 kHz, mono,
// 16-bit, as a WAV file or encoded as MP3 by LAME.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin {

inline constexpr int kSampleRate = 24000;

using Samples = std::vector<std::int16_t>;

struct SpeechRequest {
  std::string text;
  // a language or voice name espeak-ng knows ("pt-br", "en", "french");
  // another or none speaks Brazilian Portuguese
  std::string language;
  double speed = 1.0;
  double pitch_shift = 0.0;  // semitones, -6 to 6
};

// Never empty: a text without anything to say gives a short silence.
Samples speak(const SpeechRequest& request);

double duration_seconds(const Samples& samples);

// A canonical 44-byte header and the samples.
std::string wav_file(const Samples& samples);
// The samples of a 16-bit mono PCM WAV at kSampleRate, as wav_file writes.
std::optional<Samples> wav_samples(const std::string& bytes);
// 128 kbit/s, mono, at kSampleRate.
std::string mp3_file(const Samples& samples);

// Resampled by 2^(semitones/12): higher is also shorter, as a tape played faster.
Samples shift_pitch(const Samples& samples, double semitones);

}  // namespace standin
