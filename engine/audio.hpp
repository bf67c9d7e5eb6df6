#pragma once
// Sound as a model: sources that play, pause and play once, and the master
// volume. A backend (the window's mixer) listens to what starts and stops.
#include <functional>
#include <string>

#include "engine/behaviour.hpp"

namespace lw {

class SoundSource;

class AudioModel {
 public:
  float masterVolume() const { return master_; }
  void setMasterVolume(float v) { master_ = v; }

  // The backend hears every start, pause and stop.
  struct Listener {
    std::function<void(SoundSource&, bool once)> started;
    std::function<void(SoundSource&)> stopped;
  };
  void setListener(Listener l) { listener_ = std::move(l); }
  const Listener& listener() const { return listener_; }

 private:
  float master_ = 1.f;
  Listener listener_;
};

class SoundSource : public Behaviour {
  LW_BEHAVIOUR(SoundSource)
 public:
  SoundSource() = default;
  // Copies the settings; a copy starts silent.
  SoundSource(const SoundSource& o)
      : Behaviour(o), clip(o.clip), volume(o.volume), pitch(o.pitch), loop(o.loop), playOnAwake(o.playOnAwake) {}

  std::string clip;  // name of a synthesised clip
  float volume = 1.f;
  float pitch = 1.f;
  bool loop = false;
  // Plays at start and again whenever the source or its object is enabled.
  bool playOnAwake = false;

  // A source on an inactive object stays silent.
  void play();
  void playOneShot();
  void pause();
  void stop();
  bool isPlaying() const { return playing_; }
  bool paused() const { return paused_; }
  int timesPlayed() const { return plays_; }

  void start() override;
  void onEnable() override;
  void onDisable() override;

 private:
  bool begin(bool once);
  bool started_ = false;
  bool playing_ = false;
  bool paused_ = false;
  int plays_ = 0;
};

}  // namespace lw
