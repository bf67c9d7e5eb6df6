#pragma once
// The sound backend of the window: plays what the AudioModel starts through
// the SDL audio device, mixes the voices on SDL's audio thread, and runs the
// player's engine note.
#include <cstddef>
#include <memory>
#include <string>

namespace lw {

class Runtime;
class SoundSource;

// Gain of a source: its volume times the master volume, within 0..1.
float mixGain(float volume, float master);
// One output sample, kept inside -1..1.
float clampSample(float s);
// Playback rate of the engine loop at `rpm`: 1 at idle, rising steadily to
// about 3.2 at the redline.
float enginePitch(float rpm, float redlineRpm);
// Loudness of the engine note (before the master volume): a murmur at idle,
// louder with revs, throttle and speed.
float engineLoudness(float rpm, float redlineRpm, float throttle, float speedKmh);

class AudioMixer {
 public:
  AudioMixer();
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // Opens the audio device (48 kHz stereo float) and starts listening to the
  // runtime's AudioModel. False, and silent, when there is no device.
  bool open(Runtime& rt);
  // Once per frame on the main thread.
  void update(Runtime& rt);
  void close();
  bool isOpen() const;

  // Speaks `text` ahead of time on a worker thread, so a later
  // "voice:TEXT" clip starts without a hitch.
  void preloadVoice(const std::string& text);

  // What is sounding (for tests and diagnostics).
  int sampleRate() const;
  std::size_t voiceCount() const;  // fading voices included
  bool playing(const SoundSource& source) const;
  bool engineNoteOn() const;
  // Mixes `frames` stereo frames into `out` (interleaved); the device
  // callback runs this.
  void render(float* out, int frames);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace lw
