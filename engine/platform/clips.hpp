#pragma once
// The game's sounds, made in code: effects, the engine loop and music loops
// as mono float samples at kClipRate, and voice lines spoken by espeak-ng.
// Every function here is deterministic and safe to call from any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw::clips {

constexpr int kClipRate = 48000;

// Engine loop: firing rate of the recording, and the rpm it stands for.
constexpr float kEngineIdleRpm = 800.f;

// Every named clip (voice lines aside).
const std::vector<std::string>& names();
// Clips made to be looped: their last sample runs on into their first.
bool loopable(std::string_view name);
// The samples of a named clip; empty for a name that is not one.
std::vector<float> synthesize(std::string_view name);

std::vector<float> engine();
std::vector<float> click();
std::vector<float> chime();
std::vector<float> success();
std::vector<float> buzzer();
std::vector<float> siren();
std::vector<float> coin();
std::vector<float> seatbelt();
std::vector<float> horn();
std::vector<float> indicatorTick();
// index 0..2; anything else is empty.
std::vector<float> music(int index);

// Voice lines: clip names "voice:TEXT".
inline constexpr std::string_view kVoicePrefix = "voice:";
bool isVoiceClip(std::string_view clip);
std::string_view voiceText(std::string_view clip);

// The espeak-ng data directory: $ESPEAK_DATA_PATH, then the usual places.
std::optional<std::filesystem::path> espeakDataDir();

struct Speech {
  std::vector<float> samples;  // empty on failure
  std::string error;           // why, when it failed
  int rate = kClipRate;        // samples per second
};
// Speaks `text` with espeak-ng (calls are serialised; the first one loads
// the library's data), at kClipRate.
Speech speak(const std::string& text);
// The same line at espeak-ng's own rate (`rate`), before resampling.
Speech speakNative(const std::string& text);

// A clip as it is kept for playing: 16-bit samples at their own rate.
struct Pcm {
  std::vector<std::int16_t> samples;
  int rate = kClipRate;

  bool empty() const { return samples.empty(); }
  std::size_t size() const { return samples.size(); }
  float at(std::size_t i) const { return static_cast<float>(samples[i]) * (1.f / 32767.f); }
  std::size_t bytes() const { return samples.size() * sizeof(std::int16_t); }
};
// Float samples in -1..1 (clamped) to 16 bits.
Pcm pack(const std::vector<float>& samples, int rate = kClipRate);

// Linear-interpolation resampling of a mono buffer.
std::vector<float> resample(const std::vector<float>& in, int fromRate, int toRate);

}  // namespace lw::clips
