#include "engine/platform/audio_mixer.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/platform/clips.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_registry.hpp"

namespace lw {

float mixGain(float volume, float master) {
  const float g = volume * master;
  if (!(g > 0.f)) return 0.f;  // also NaN
  return std::min(g, 1.f);
}

float clampSample(float s) {
  if (std::isnan(s)) return 0.f;
  return std::clamp(s, -1.f, 1.f);
}

namespace {

// Where `rpm` sits between idle and the redline, 0 at idle or below.
float revFraction(float rpm, float redlineRpm) {
  const float idle = clips::kEngineIdleRpm;
  const float top = std::max(redlineRpm, 2.f * idle);  // a missing or odd redline still maps
  const float t = (rpm - idle) / (top - idle);
  if (!(t > 0.f)) return 0.f;
  return std::min(t, 1.1f);  // a little past the redline, then flat
}

}  // namespace

float enginePitch(float rpm, float redlineRpm) { return 1.f + 2.2f * revFraction(rpm, redlineRpm); }

float engineLoudness(float rpm, float redlineRpm, float throttle, float speedKmh) {
  const float t = std::min(revFraction(rpm, redlineRpm), 1.f);
  const float pedal = std::isnan(throttle) ? 0.f : std::min(std::abs(throttle), 1.f);
  const float speed = std::isnan(speedKmh) ? 0.f : std::clamp(speedKmh / 120.f, 0.f, 1.f);
  return std::clamp(0.22f + 0.25f * t + 0.25f * pedal + 0.1f * speed, 0.f, 0.85f);
}

namespace {

// Clips are kept in 16 bits at the rate they were made at.
using Samples = std::shared_ptr<const clips::Pcm>;

// Effects: short clips every play waits for; music and voice lines start
// when they are ready.
bool isEffect(const std::string& name) { return !name.starts_with("music") && !clips::isVoiceClip(name); }

// Clips made on a worker thread, each made once and kept by clip name.
class ClipBank {
 public:
  enum class State { Waiting, Ready, Failed };

  ClipBank() = default;
  ClipBank(const ClipBank&) = delete;
  ClipBank& operator=(const ClipBank&) = delete;
  ~ClipBank() {
    {
      std::lock_guard lock(m_);
      quit_ = true;
    }
    cv_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  // Queues `name` for the worker unless it is known already.
  void request(const std::string& name) {
    std::lock_guard lock(m_);
    requestLocked(name);
  }

  // Where `name` stands; queues it when new. `out` is set when ready. With
  // `wait`, a clip already queued is waited for.
  State get(const std::string& name, Samples& out, bool wait = false) {
    std::unique_lock lock(m_);
    auto it = entries_.find(name);
    if (it == entries_.end()) {
      requestLocked(name);
      return State::Waiting;
    }
    if (wait) cv_.wait(lock, [&] { return quit_ || it->second.done; });
    if (!it->second.done) return State::Waiting;
    if (!it->second.samples) return State::Failed;
    out = it->second.samples;
    return State::Ready;
  }

  // Failures since the last call: clip name and reason.
  std::vector<std::pair<std::string, std::string>> takeErrors() {
    std::lock_guard lock(m_);
    return std::exchange(errors_, {});
  }

 private:
  struct Entry {
    bool done = false;
    Samples samples;  // null when it failed
  };

  void requestLocked(const std::string& name) {
    if (!entries_.emplace(name, Entry{}).second) return;
    queue_.push_back(name);
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    cv_.notify_one();
  }

  static clips::Speech make(const std::string& name) {
    if (clips::isVoiceClip(name)) return clips::speakNative(std::string(clips::voiceText(name)));
    clips::Speech out;
    out.samples = clips::synthesize(name);
    if (out.samples.empty()) out.error = "no such clip";
    return out;
  }

  void run() {
    std::unique_lock lock(m_);
    for (;;) {
      cv_.wait(lock, [&] { return quit_ || !queue_.empty(); });
      if (quit_) return;
      std::string name = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      clips::Speech made;
      try {
        made = make(name);
      } catch (const std::exception& e) {
        made.samples.clear();
        made.error = e.what();
      }
      lock.lock();
      Entry& entry = entries_[name];
      entry.done = true;
      if (!made.samples.empty())
        entry.samples = std::make_shared<const clips::Pcm>(clips::pack(made.samples, made.rate));
      else
        errors_.emplace_back(name, made.error);
      cv_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::unordered_map<std::string, Entry> entries_;
  std::deque<std::string> queue_;
  std::vector<std::pair<std::string, std::string>> errors_;
  bool quit_ = false;
  std::thread worker_;
};

// A sound being mixed. The audio thread moves pos and gain and marks it
// done; the main thread sets targets and removes done voices.
struct Voice {
  std::uint64_t id = 0;
  Samples clip;
  double pos = 0.0;
  float rate = 1.f;  // kClipRate samples per output frame
  float targetRate = 1.f;
  double step = 1.0;  // the clip's own samples per kClipRate sample
  float gain = 0.f;
  float targetGain = 0.f;
  bool loop = false;
  bool releasing = false;  // fading out, then done
  bool done = false;
};

struct Target {
  std::uint64_t id;
  float gain;
  float rate;
};

bool knownClip(const std::string& name) {
  if (clips::isVoiceClip(name)) return !clips::voiceText(name).empty();
  const auto& named = clips::names();
  return std::find(named.begin(), named.end(), name) != named.end();
}

// Lives in the mixer's scene: hears each object before it is freed (so a
// source's voices end with it, even if its memory is reused), and by its
// absence marks a scene the mixer has not seen yet.
class SceneWatch : public SceneSystem {
 public:
  explicit SceneWatch(Scene&) {}
  std::weak_ptr<AudioMixer::Impl> mixer;
  void objectDestroyed(GameObject& o) override;
};

}  // namespace

struct AudioMixer::Impl {
  // Shared with the audio thread.
  mutable std::mutex mutex;
  std::vector<Voice> voices;
  std::atomic<int> rate{48000};

  // Main thread only.
  SDL_AudioDeviceID device = 0;
  Scene* scene = nullptr;
  std::unordered_set<std::string> warned;
  struct Playing {
    std::uint64_t voice = 0;  // 0 while its clip is being made
    bool once = false;
    std::string clip;
  };
  std::unordered_map<SoundSource*, std::vector<Playing>> playing;
  std::uint64_t nextId = 1;
  std::uint64_t engineVoice = 0;
  ClipBank bank;
  float masterVolume = 1.f;
  std::weak_ptr<Impl> self;  // for the listener and scene watches

  float rateFor(float pitch) const {
    const float p = std::isnan(pitch) ? 1.f : std::clamp(pitch, 0.05f, 8.f);
    return p * static_cast<float>(clips::kClipRate) / static_cast<float>(rate.load());
  }

  void warnOnce(const std::string& key, const std::string& line) {
    if (warned.insert(key).second) logLine(line);
  }

  std::uint64_t startVoice(Samples clip, bool loop, float gain, float pitch, bool fadeIn) {
    Voice v;
    v.id = nextId++;
    v.step = clip ? static_cast<double>(clip->rate) / static_cast<double>(clips::kClipRate) : 1.0;
    v.clip = std::move(clip);
    v.loop = loop;
    v.rate = v.targetRate = rateFor(pitch);
    v.targetGain = gain;
    v.gain = fadeIn ? 0.f : gain;
    std::lock_guard lock(mutex);
    voices.push_back(std::move(v));
    return voices.back().id;
  }

  void release(std::uint64_t id) {
    if (id == 0) return;
    std::lock_guard lock(mutex);
    for (Voice& v : voices)
      if (v.id == id) {
        v.releasing = true;
        v.targetGain = 0.f;
      }
  }

  void releaseAll(const std::vector<Playing>& list) {
    for (const Playing& p : list) release(p.voice);
  }

  // The clip for a play; null when silent (unknown, failed) or still being
  // made (`waiting`).
  Samples clipFor(const std::string& name, bool& waiting) {
    waiting = false;
    if (!knownClip(name)) {
      warnOnce(name, "audio: unknown sound clip \"" + name + "\" is silent");
      return nullptr;
    }
    Samples s;
    // Effects are queued when the device opens: a play waits for its clip.
    switch (bank.get(name, s, isEffect(name))) {
      case ClipBank::State::Ready: return s;
      case ClipBank::State::Waiting: waiting = true; return nullptr;
      case ClipBank::State::Failed: return nullptr;  // logged when it failed
    }
    return nullptr;
  }

  void started(SoundSource& source, bool once) {
    if (!device) return;
    watch(source.scene());
    auto& list = playing[&source];
    if (!once) {
      // Playing again restarts: the earlier play ends.
      std::erase_if(list, [&](const Playing& p) {
        if (p.once) return false;
        release(p.voice);
        return true;
      });
    }
    bool waiting = false;
    Samples clip = clipFor(source.clip, waiting);
    Playing p{0, once, source.clip};
    if (clip) {
      masterVolume = source.runtime().audio().masterVolume();
      p.voice = startVoice(std::move(clip), source.loop && !once, mixGain(source.volume, masterVolume), source.pitch,
                           false);
    }
    if (p.voice || waiting) list.push_back(std::move(p));
    if (list.empty()) playing.erase(&source);
  }

  void stopped(SoundSource& source) {
    // The source may be on its way out: only its address is used.
    auto it = playing.find(&source);
    if (it == playing.end()) return;
    releaseAll(it->second);
    playing.erase(it);
  }

  void forgetAll() {
    for (auto& [source, list] : playing) releaseAll(list);
    playing.clear();
  }

  // Starts watching `s`; a scene not watched yet is a new one, and every
  // earlier source is gone.
  void watch(Scene& s) {
    scene = &s;
    SceneWatch& w = s.system<SceneWatch>();
    const bool ours = !w.mixer.owner_before(self) && !self.owner_before(w.mixer);
    if (ours) return;
    forgetAll();
    w.mixer = self;
  }

  void update(Runtime& rt);
  void render(float* out, int frames);
};

namespace {

void SDLCALL audioCallback(void* user, Uint8* stream, int len) {
  auto* impl = static_cast<AudioMixer::Impl*>(user);
  impl->render(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

// The first of the scene's live cars, in scene order, that is the player's
// and has its engine on.
const VehicleController* playerCarWithEngineOn(Scene& scene) {
  for (const VehicleController* v : VehicleRegistry::liveIn(scene))
    if (v->readsPlayerInput && v->voice().running) return v;
  return nullptr;
}

}  // namespace

void AudioMixer::Impl::update(Runtime& rt) {
  masterVolume = rt.audio().masterVolume();

  // Voices that ended on the audio thread.
  std::unordered_set<std::uint64_t> finished;
  std::vector<Samples> unused;  // freed after the lock
  {
    std::lock_guard lock(mutex);
    for (Voice& v : voices)
      if (v.done) {
        finished.insert(v.id);
        unused.push_back(std::move(v.clip));
      }
    std::erase_if(voices, [](const Voice& v) { return v.done; });
  }
  unused.clear();
  if (finished.count(engineVoice)) engineVoice = 0;

  for (const auto& [name, error] : bank.takeErrors())
    warnOnce("error:" + error, "audio: " + name + " is silent: " + error);

  // A new scene: the old one's sources are all gone.
  Scene* now = rt.scene();
  if (now)
    watch(*now);
  else if (scene) {
    forgetAll();
    scene = nullptr;
  }
  // Every source still there; their music and voice lines are made ahead.
  std::unordered_set<SoundSource*> live;
  if (now)
    for (SoundSource* s : now->findComponents<SoundSource>()) {
      live.insert(s);
      if (knownClip(s->clip)) bank.request(s->clip);
    }

  std::vector<Target> targets;
  for (auto it = playing.begin(); it != playing.end();) {
    SoundSource* source = it->first;
    auto& list = it->second;
    if (!live.count(source)) {
      releaseAll(list);
      it = playing.erase(it);
      continue;
    }
    std::erase_if(list, [&](Playing& p) {
      if (p.voice && finished.count(p.voice)) return true;
      if (!p.once && !source->isPlaying()) {  // a stop we did not hear
        release(p.voice);
        return true;
      }
      const float gain = mixGain(source->volume, masterVolume);
      if (p.voice == 0) {
        bool waiting = false;
        Samples clip = clipFor(p.clip, waiting);
        if (!clip) return !waiting;
        p.voice = startVoice(std::move(clip), source->loop && !p.once, gain, source->pitch, false);
        return false;
      }
      targets.push_back({p.voice, gain, rateFor(source->pitch)});
      return false;
    });
    if (list.empty())
      it = playing.erase(it);
    else
      ++it;
  }

  // The engine note of the player's car.
  const VehicleController* car = now ? playerCarWithEngineOn(*now) : nullptr;
  Samples engineClip;
  if (car && bank.get("engine", engineClip, true) == ClipBank::State::Ready) {
    const EngineVoice& voice = car->voice();
    const float gain =
        mixGain(engineLoudness(voice.rpm, voice.redlineRpm, voice.throttle, voice.speedKmh), masterVolume);
    const float pitch = enginePitch(voice.rpm, voice.redlineRpm);
    if (engineVoice == 0)
      engineVoice = startVoice(std::move(engineClip), true, gain, pitch, true);
    else
      targets.push_back({engineVoice, gain, rateFor(pitch)});
  } else if (engineVoice) {
    release(engineVoice);
    engineVoice = 0;
  }

  if (targets.empty()) return;
  std::lock_guard lock(mutex);
  for (const Target& t : targets)
    for (Voice& v : voices)
      if (v.id == t.id && !v.releasing) {
        v.targetGain = t.gain;
        v.targetRate = t.rate;
      }
}

void SceneWatch::objectDestroyed(GameObject& o) {
  auto impl = mixer.lock();
  if (!impl || !impl->device) return;
  for (const auto& c : o.components())
    if (auto* s = dynamic_cast<SoundSource*>(c.get())) impl->stopped(*s);
}

void AudioMixer::Impl::render(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.f);
  const float slew = 1.f / (0.015f * static_cast<float>(rate.load()));  // full swing in 15 ms
  std::lock_guard lock(mutex);
  for (Voice& v : voices) {
    if (v.done) continue;
    if (!v.clip || v.clip->empty()) {
      v.done = true;
      continue;
    }
    const clips::Pcm& s = *v.clip;
    const double length = static_cast<double>(s.size());
    const float rateStep = (v.targetRate - v.rate) / static_cast<float>(frames);
    for (int i = 0; i < frames; ++i) {
      v.gain += std::clamp(v.targetGain - v.gain, -slew, slew);
      if (v.releasing && v.gain <= 0.f) {
        v.done = true;
        break;
      }
      const auto j = std::min(static_cast<std::size_t>(v.pos), s.size() - 1);
      const float f = static_cast<float>(v.pos - static_cast<double>(j));
      const float here = s.at(j);
      const float next = j + 1 < s.size() ? s.at(j + 1) : (v.loop ? s.at(0) : 0.f);
      const float x = (here + (next - here) * f) * v.gain;
      out[2 * i] += x;
      out[2 * i + 1] += x;
      v.rate += rateStep;
      v.pos += static_cast<double>(v.rate) * v.step;
      if (v.pos >= length) {
        if (!v.loop) {
          v.done = true;
          break;
        }
        v.pos = std::fmod(v.pos, length);
      }
    }
    v.rate = v.targetRate;
  }
  for (int i = 0; i < 2 * frames; ++i) out[i] = clampSample(out[i]);
}

AudioMixer::AudioMixer() : impl_(std::make_shared<Impl>()) { impl_->self = impl_; }

AudioMixer::~AudioMixer() { close(); }

bool AudioMixer::open(Runtime& rt) {
  Impl& m = *impl_;
  if (m.device) return true;
  bool sdlAudio = false;
  try {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      logLine(std::string("audio: no audio (") + SDL_GetError() + ")");
      return false;
    }
    sdlAudio = true;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audioCallback;
    want.userdata = &m;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (dev == 0) {
      logLine(std::string("audio: no audio device (") + SDL_GetError() + ")");
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    m.rate = have.freq > 0 ? have.freq : 48000;
    m.device = dev;
    // Effects go to the worker now, ahead of anything else, so the game
    // starts while they are made; music loops when a scene has a source for
    // one.
    for (const std::string& name : clips::names())
      if (isEffect(name)) m.bank.request(name);

    std::weak_ptr<Impl> weak = impl_;
    AudioModel::Listener listener;
    listener.started = [weak](SoundSource& s, bool once) {
      if (auto impl = weak.lock()) impl->started(s, once);
    };
    listener.stopped = [weak](SoundSource& s) {
      if (auto impl = weak.lock()) impl->stopped(s);
    };
    rt.audio().setListener(std::move(listener));
    m.masterVolume = rt.audio().masterVolume();
    if (Scene* scene = rt.scene()) {
      m.watch(*scene);
      // Sources that began before the device opened.
      for (SoundSource* s : scene->findComponents<SoundSource>())
        if (s->isPlaying()) m.started(*s, false);
    }
    SDL_PauseAudioDevice(dev, 0);
    logLine("audio: " + std::to_string(m.rate.load()) + " Hz on " +
            (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?"));
    return true;
  } catch (const std::exception& e) {
    logLine(std::string("audio: disabled: ") + e.what());
  } catch (...) {
    logLine("audio: disabled");
  }
  if (m.device) SDL_CloseAudioDevice(m.device);
  m.device = 0;
  if (sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

void AudioMixer::update(Runtime& rt) {
  if (!impl_->device) return;
  try {
    impl_->update(rt);
  } catch (const std::exception& e) {
    impl_->warnOnce("update-error", std::string("audio: update failed: ") + e.what());
  } catch (...) {
    impl_->warnOnce("update-error", "audio: update failed");
  }
}

void AudioMixer::close() {
  Impl& m = *impl_;
  if (!m.device) return;
  SDL_CloseAudioDevice(m.device);  // waits for the callback
  m.device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  {
    std::lock_guard lock(m.mutex);
    m.voices.clear();
  }
  m.playing.clear();
  m.engineVoice = 0;
  m.scene = nullptr;
}

bool AudioMixer::isOpen() const { return impl_->device != 0; }

void AudioMixer::preloadVoice(const std::string& text) {
  if (!text.empty()) impl_->bank.request(std::string(clips::kVoicePrefix) + text);
}

int AudioMixer::sampleRate() const { return impl_->rate.load(); }

std::size_t AudioMixer::voiceCount() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<std::size_t>(
      std::count_if(impl_->voices.begin(), impl_->voices.end(), [](const Voice& v) { return !v.done; }));
}

bool AudioMixer::playing(const SoundSource& source) const {
  auto it = impl_->playing.find(const_cast<SoundSource*>(&source));
  return it != impl_->playing.end() && !it->second.empty();
}

bool AudioMixer::engineNoteOn() const { return impl_->engineVoice != 0; }

void AudioMixer::render(float* out, int frames) { impl_->render(out, frames); }

}  // namespace lw
