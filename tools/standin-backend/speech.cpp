/*
 * Makes speech samples with espeak-ng and converts them to and from audio files. A request goes
 * through speak(), which sets up the global engine under one lock, gathers the callback's blocks
 * in a local buffer and resamples them to kSampleRate outside the lock. The writers and the WAV
 * reader work on plain sample vectors and share no state. Resampling and pitch shifting both rest
 * on stretch().
 */
#include "speech.h"

#include <espeak-ng/speak_lib.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace standin {

namespace {

constexpr const char* kDefaultVoice = "pt-br";

// espeak-ng keeps one global synthesiser: every use holds this lock.
std::mutex& speech_lock() {
  static std::mutex lock;
  return lock;
}

// Where collect() appends; set only while speak() holds the lock and a synthesis runs, null
// otherwise.
Samples* collecting = nullptr;

// Called by espeak-ng with each block of samples; a null or empty block adds nothing. Returning 0
// tells the engine to go on.
int collect(short* wave, int count, espeak_EVENT*) {
  if (wave != nullptr && count > 0) collecting->insert(collecting->end(), wave, wave + count);
  return 0;
}

// Starts the engine on the first call and keeps its sample rate for later ones. Call it with
// speech_lock() held and before any other espeak call.
int engine_rate() {
  static const int rate = [] {
    const int given = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    espeak_SetSynthCallback(collect);
    return given;
  }();
  return rate;
}

// Tries `language` as a voice name, then as a language code, then falls back. The voice is global
// to the engine, so the default is set explicitly; otherwise the previous request's voice would
// stay.
void choose_voice(const std::string& language) {
  if (!language.empty()) {
    if (espeak_SetVoiceByName(language.c_str()) == EE_OK) return;
    espeak_VOICE wanted{};
    wanted.languages = language.c_str();
    if (espeak_SetVoiceByProperties(&wanted) == EE_OK) return;
  }
  espeak_SetVoiceByName(kDefaultVoice);
}

// Linear interpolation is plenty for a test voice: `step` input samples
// make one output sample.
Samples stretch(const Samples& input, double step) {
  if (input.empty()) return input;
  // A step of 2 turns 1000 samples into 500, a step of 0.5 into 2000. The fraction is cut off, so
  // every position stays inside the input.
  const auto count = static_cast<std::size_t>(static_cast<double>(input.size()) / step);
  Samples output(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double position = static_cast<double>(i) * step;
    const auto left = static_cast<std::size_t>(position);
    // The last sample has no right neighbour and stands in for it: with 4 samples and step 0.5,
    // position 3.5 mixes sample 3 with itself.
    const std::size_t right = std::min(left + 1, input.size() - 1);
    const double fraction = position - static_cast<double>(left);
    output[i] = static_cast<std::int16_t>(std::lround(input[left] * (1 - fraction) + input[right] * fraction));
  }
  return output;
}

Samples resample(const Samples& input, int from_rate) {
  if (from_rate == kSampleRate) return input;
  return stretch(input, static_cast<double>(from_rate) / kSampleRate);
}

// Least significant byte first, as WAV needs on any host: 44 is written as 2c 00 00 00.
void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void put_u16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>(value >> 8));
}

// The caller makes sure four bytes exist at `at`. The cast to unsigned char keeps bytes from 0x80
// up from being sign-extended over the others.
std::uint32_t get_u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint16_t get_u16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

Samples speak(const SpeechRequest& request) {
  Samples spoken;
  int rate = 0;
  {
    std::lock_guard lock(speech_lock());
    rate = engine_rate();
    choose_voice(request.language);
    const double speed = std::clamp(request.speed, 0.5, 2.0);
    // The clamped speed gives 88 to 350 words per minute, with 175 as the normal rate.
    espeak_SetParameter(espeakRATE, static_cast<int>(std::lround(175 * speed)), 0);
    const double pitch = std::clamp(request.pitch_shift, -6.0, 6.0);
    // Eight units a semitone around the middle of 50: -6 gives 2 and 6 gives 98, inside the
    // engine's range of 0 to 100.
    espeak_SetParameter(espeakPITCH, static_cast<int>(std::lround(50 + pitch * 8)), 0);
    collecting = &spoken;
    // The size counts the terminating null byte.
    espeak_Synth(request.text.c_str(), request.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                 nullptr, nullptr);
    // Waits until all samples are delivered, so `spoken` is complete before `collecting` is
    // cleared.
    espeak_Synchronize();
    collecting = nullptr;
  }
  Samples samples = rate > 0 ? resample(spoken, rate) : Samples{};
  // 7200 zero samples, 0.3 seconds; also the result when the engine gave no usable rate.
  if (samples.empty()) samples.assign(kSampleRate * 3 / 10, 0);
  return samples;
}

Samples shift_pitch(const Samples& samples, double semitones) {
  return semitones == 0 ? samples : stretch(samples, std::pow(2.0, semitones / 12.0));
}

double duration_seconds(const Samples& samples) {
  return static_cast<double>(samples.size()) / kSampleRate;
}

std::string wav_file(const Samples& samples) {
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + data_bytes);
  out += "RIFF";
  // Counts all that follows this field: the 44-byte header less its first 8 bytes, plus the data.
  // Three samples give 6 data bytes and 42 here.
  put_u32(out, 36 + data_bytes);
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // mono
  put_u32(out, kSampleRate);
  put_u32(out, kSampleRate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  out += "data";
  put_u32(out, data_bytes);
  for (std::int16_t sample : samples) put_u16(out, static_cast<std::uint16_t>(sample));
  return out;
}

// Walks the chunks and skips unknown ones, so a file with extra chunks before its data is read
// too. Any other format, a cut-off chunk or missing data gives nullopt.
std::optional<Samples> wav_samples(const std::string& bytes) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return std::nullopt;
  bool format_ok = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = get_u32(bytes, at + 4);
    const std::size_t body = at + 8;
    // The loop condition keeps `body` within the file, so the subtraction cannot wrap.
    if (size > bytes.size() - body) return std::nullopt;
    if (id == "fmt " && size >= 16) {
      format_ok = get_u16(bytes, body) == 1 && get_u16(bytes, body + 2) == 1 &&
                  get_u32(bytes, body + 4) == kSampleRate && get_u16(bytes, body + 14) == 16;
    } else if (id == "data") {
      // The format chunk must come before the data, since the samples mean nothing without it.
      if (!format_ok) return std::nullopt;
      Samples samples(size / 2);
      for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(get_u16(bytes, body + 2 * i));
      }
      return samples;
    }
    // Chunks start at even offsets: one of 3 bytes is followed by a padding byte.
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

std::string mp3_file(const Samples& samples) {
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, kSampleRate);
  lame_set_out_samplerate(lame, kSampleRate);
  lame_set_num_channels(lame, 1);
  lame_set_mode(lame, MONO);
  lame_set_brate(lame, 128);
  lame_set_quality(lame, 5);
  std::string out;
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return out;
  }
  constexpr int kBlock = 8192;
  // LAME's worst case for one block, 1.25 times the samples plus 7200 bytes: 17440 here.
  std::vector<unsigned char> buffer(kBlock * 5 / 4 + 7200);
  for (std::size_t at = 0; at < samples.size(); at += kBlock) {
    const int count = static_cast<int>(std::min<std::size_t>(kBlock, samples.size() - at));
    // Mono takes the one channel as the left one.
    const int written = lame_encode_buffer(lame, samples.data() + at, nullptr, count, buffer.data(),
                                           static_cast<int>(buffer.size()));
    if (written > 0) out.append(reinterpret_cast<const char*>(buffer.data()), written);
  }
  // The encoder holds back samples between calls; without the flush the end of the sound would be
  // lost.
  const int flushed = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
  if (flushed > 0) out.append(reinterpret_cast<const char*>(buffer.data()), flushed);
  lame_close(lame);
  return out;
}

}  // namespace standin
