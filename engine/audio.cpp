/*
 * Tracks which sources play and tells the listener, which makes the actual sound. Both ways of
 * playing pass through begin, so a refused start leaves no count, trace or callback.
 */
#include "engine/audio.hpp"

#include "engine/runtime.hpp"

namespace lw {

bool SoundSource::begin(bool once) {
  if (!gameObject().activeInHierarchy() || !enabled()) return false;
  ++plays_;
  auto& rt = runtime();
  rt.trace().emit("sound", gameObject().name());
  // The backend is optional, and calling an empty std::function would throw.
  if (rt.audio().listener().started) rt.audio().listener().started(*this, once);
  return true;
}

void SoundSource::play() {
  if (begin(false)) {
    playing_ = true;
    paused_ = false;
  }
}

// Leaves playing_ alone, so a one-shot on a silent source is not seen by isPlaying, pause or stop.
void SoundSource::playOneShot() { begin(true); }

void SoundSource::pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
  if (runtime().audio().listener().stopped) runtime().audio().listener().stopped(*this);
}

void SoundSource::stop() {
  // Read before it is cleared: a source that is silent or already paused sends no second stopped
  // call.
  const bool was = playing_;
  playing_ = false;
  paused_ = false;
  if (was && runtime().audio().listener().stopped) runtime().audio().listener().stopped(*this);
}

void SoundSource::start() {
  started_ = true;
  if (playOnAwake) play();
}

// The first enable is followed by start, which plays.
void SoundSource::onEnable() {
  if (started_ && playOnAwake) play();
}

void SoundSource::onDisable() { stop(); }

}  // namespace lw
