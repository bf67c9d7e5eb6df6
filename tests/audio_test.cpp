/*
 * Checks the sound code at several levels: the synthesized clips and voice lines, the gain and
 * engine-note formulas, the SoundSource component in a scene, and the mixer that turns sources
 * into samples. Clip tests mostly take their samples from the clip() cache and hold them against
 * the limits in kClips. Mixer tests share the MixerTest fixture: a test changes a source, frame()
 * steps the runtime and then updates the mixer, and mix() renders samples on the test's own
 * thread. Many of them mix and then step another frame before counting voices, because a stopped
 * voice first fades out. Tests that need speech skip themselves when there is no espeak-ng data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/audio_mixer.hpp"
#include "engine/platform/clips.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "test_support.hpp"

namespace {

using lw::clips::kClipRate;

// Right only for samples at kClipRate. A line from speakNative() has its own rate, so its test
// divides by native.rate instead.
double lengthSeconds(const std::vector<float>& s) { return static_cast<double>(s.size()) / kClipRate; }

// Gives 0 for an empty list. A NaN sample goes unnoticed, because std::max(p, NaN) keeps p, so a
// test that cares about NaN has to look for it separately.
float peakOf(const std::vector<float>& s) {
  float p = 0.f;
  for (float x : s) p = std::max(p, std::abs(x));
  return p;
}

// Root of the mean square, used as a measure of loudness that doesn't depend on length or sample
// rate. An empty list gives 0 instead of dividing by zero.
float rmsOf(const std::vector<float>& s) {
  if (s.empty()) return 0.f;
  // Summed in double: a music loop has so many samples that a float total would start to lose the
  // small squares.
  double sum = 0.0;
  for (float x : s) sum += static_cast<double>(x) * x;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

// The music loops take a while to make; each clip is made once per run.
const std::vector<float>& clip(const std::string& name) {
  // References handed out stay valid while more clips are added, since std::map doesn't move its
  // elements. The music comparison relies on this when it holds pointers to three clips at once.
  static std::map<std::string, std::vector<float>> made;
  auto it = made.find(name);
  if (it == made.end()) it = made.emplace(name, lw::clips::synthesize(name)).first;
  return it->second;
}

// What a clip must satisfy: a length between the two bounds, both included, and the answer
// loopable() has to give for it.
struct ClipCase {
  const char* name;
  double minSeconds;
  double maxSeconds;
  bool loops;
};

// Has to list every clip name: the first test compares this table with names() as a set, so a clip
// added or removed there needs the same change here.
const ClipCase kClips[] = {
    {"engine", 0.5, 2.0, true},       {"click", 0.01, 0.08, false},   {"chime", 0.4, 1.5, false},
    {"success", 0.8, 2.5, false},     {"buzzer", 0.3, 1.2, false},    {"siren", 1.5, 3.0, true},
    {"coin", 0.2, 0.8, false},        {"seatbelt", 0.15, 0.6, false}, {"horn", 0.3, 1.5, true},
    {"indicator_tick", 0.4, 1.2, true}, {"music0", 8.0, 16.0, true},  {"music1", 8.0, 16.0, true},
    {"music2", 8.0, 16.0, true},
};

// Compares names as sets, so their order doesn't matter, and then checks that anything else gives
// an empty result instead of a fallback sound.
TEST(AudioClips, EveryNamedClipIsMadeAndNothingElse) {
  std::set<std::string> expected;
  for (const ClipCase& c : kClips) expected.insert(c.name);
  const auto& names = lw::clips::names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  // Near misses as well as nonsense: a voice line, which synthesize() doesn't make, the number
  // after the last music loop, and a known name in the wrong case.
  for (const char* bad : {"", "nope", "voice:Stop", "music3", "Click"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(lw::clips::synthesize(bad).empty());
  }
  // The indexes just outside the valid range of 0 to 2.
  EXPECT_TRUE(lw::clips::music(-1).empty());
  EXPECT_TRUE(lw::clips::music(3).empty());
}

TEST(AudioClips, ClipsAreAudibleInRangeAndAsLongAsExpected) {
  for (const ClipCase& c : kClips) {
    SCOPED_TRACE(c.name);
    const auto& s = clip(c.name);
    // An ASSERT leaves the whole test, so an empty clip also ends the checks of the clips after it
    // in the table.
    ASSERT_FALSE(s.empty());
    EXPECT_GE(lengthSeconds(s), c.minSeconds);
    EXPECT_LE(lengthSeconds(s), c.maxSeconds);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float x) { return std::isfinite(x) && std::abs(x) <= 1.f; }));
    // A silent clip would pass the range check above; this makes sure there is something to hear.
    EXPECT_GT(peakOf(s), 0.2f);
    EXPECT_EQ(lw::clips::loopable(c.name), c.loops);
  }
}

// A clip that begins or ends far from zero makes an audible click, so both ends must lie within
// 0.03 of silence.
TEST(AudioClips, ClipsStartAndEndNearSilence) {
  for (const ClipCase& c : kClips) {
    SCOPED_TRACE(c.name);
    const auto& s = clip(c.name);
    // Makes front() and back() valid below, as both are undefined on an empty vector.
    ASSERT_GT(s.size(), 2u);
    EXPECT_LT(std::abs(s.front()), 0.03f);
    EXPECT_LT(std::abs(s.back()), 0.03f);
    // A loop's last sample runs on into its first without a jump.
    if (c.loops) {
      // Stricter than the two checks above: ends of 0.025 and -0.025 pass both of them, yet they
      // are 0.05 apart and fail here.
      EXPECT_LT(std::abs(s.front() - s.back()), 0.03f);
    }
  }
}

// Synthesizes each clip afresh and compares it with the cached one sample by sample, with no
// tolerance. Synthesis that depended on the clock or on a changing random seed would fail.
TEST(AudioClips, ClipsAreTheSameEveryTime) {
  for (const char* name : {"click", "engine", "siren", "music2"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(lw::clips::synthesize(name), clip(name));
  }
}

TEST(AudioClips, MusicLoopsDifferFromEachOther) {
  // Pointers into the clip() cache, so the long loops aren't copied.
  const std::vector<const std::vector<float>*> loops = {&clip("music0"), &clip("music1"), &clip("music2")};
  for (std::size_t a = 0; a < loops.size(); ++a) {
    // Background level: present, not overpowering.
    EXPECT_GT(rmsOf(*loops[a]), 0.05f) << "music" << a;
    // The upper bound leaves room for speech and effects over the music.
    EXPECT_LT(rmsOf(*loops[a]), 0.35f) << "music" << a;
    for (std::size_t b = a + 1; b < loops.size(); ++b) {
      // Loops may differ in length; only the stretch they share is compared, both from their first
      // sample.
      const std::size_t n = std::min(loops[a]->size(), loops[b]->size());
      // Running sums for a normalized correlation: ab is the product of the two loops, aa and bb
      // are their energies.
      double ab = 0, aa = 0, bb = 0;
      for (std::size_t i = 0; i < n; ++i) {
        ab += double((*loops[a])[i]) * (*loops[b])[i];
        aa += double((*loops[a])[i]) * (*loops[a])[i];
        bb += double((*loops[b])[i]) * (*loops[b])[i];
      }
      // The result is 1 for the same tune even at another volume, and near 0 for unrelated ones.
      // If b were a at half level, ab would be 0.5 aa and bb 0.25 aa, which gives 0.5 / sqrt(0.25)
      // = 1. The absolute value also catches an inverted copy.
      EXPECT_LT(std::abs(ab) / std::sqrt(aa * bb), 0.3) << "music" << a << " and music" << b;
    }
  }
}

// Resamples a rising ramp up, down and by a ratio close to one. A ramp shows faults plainly: a
// lost end changes the last value, and ripple or overshoot breaks the order.
TEST(AudioClips, ResampleKeepsTheShape) {
  struct Case {
    int from, to;
  };
  for (const Case c : {Case{22050, 48000}, Case{48000, 24000}, Case{44100, 48000}}) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    std::vector<float> ramp(441);
    // Runs from 0 to exactly 1, as the last index is 440.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 440.f;
    const auto out = lw::clips::resample(ramp, c.from, c.to);
    // The length scales with the rates: 441 samples become 960 from 22050 to 48000, 220.5 from
    // 48000 to 24000 and 480 from 44100 to 48000. The tolerance of 2 leaves the rounding and the
    // handling of the last sample open.
    const double expected = 441.0 * c.to / c.from;
    EXPECT_NEAR(static_cast<double>(out.size()), expected, 2.0);
    EXPECT_FLOAT_EQ(out.front(), 0.f);
    EXPECT_GT(out.back(), 0.99f);
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
  }
  // Equal rates must return the samples exactly as they came. Empty input and a source rate of
  // zero both give an empty result.
  EXPECT_EQ(lw::clips::resample({0.5f, 0.25f}, 48000, 48000), (std::vector<float>{0.5f, 0.25f}));
  EXPECT_TRUE(lw::clips::resample({}, 22050, 48000).empty());
  EXPECT_TRUE(lw::clips::resample({1.f}, 0, 48000).empty());
}

// Products inside the range pass through, as 0.5 x 0.5 = 0.25. A volume of 3 or a master of 2 is
// held to 1, negatives give 0, and so does NaN, so a bad setting ends in silence.
TEST(AudioMixing, GainIsVolumeTimesMasterWithinZeroToOne) {
  struct Case {
    float volume, master, gain;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case c : {Case{1, 1, 1}, Case{0.5f, 0.5f, 0.25f}, Case{0.8f, 1, 0.8f}, Case{1, 0, 0}, Case{3, 1, 1},
                       Case{1, 2, 1}, Case{-1, 1, 0}, Case{1, -0.5f, 0}, Case{nan, 1, 0}}) {
    SCOPED_TRACE(std::to_string(c.volume) + " x " + std::to_string(c.master));
    EXPECT_FLOAT_EQ(lw::mixGain(c.volume, c.master), c.gain);
  }
}

// Infinity is cut to full scale like any loud sample, but NaN becomes 0, since it has no sign or
// size to clamp by.
TEST(AudioMixing, SamplesAreClampedToFullScale) {
  struct Case {
    float in, out;
  };
  for (const Case c : {Case{0.3f, 0.3f}, Case{-0.7f, -0.7f}, Case{1.5f, 1.f}, Case{-4.f, -1.f},
                       Case{std::numeric_limits<float>::infinity(), 1.f},
                       Case{std::numeric_limits<float>::quiet_NaN(), 0.f}}) {
    SCOPED_TRACE(c.in);
    EXPECT_FLOAT_EQ(lw::clampSample(c.in), c.out);
  }
}

// Sweeps the revs from standstill to well past the redline and then pins a few points on the
// curve.
TEST(EngineNote, PitchRisesWithRpmFromIdleToRedline) {
  const float redline = 6500.f;
  float last = 0.f;
  for (float rpm = 0.f; rpm <= 9000.f; rpm += 25.f) {
    const float p = lw::enginePitch(rpm, redline);
    // Equal values are allowed, because the pitch is flat at 1 from 0 rpm up to idle.
    ASSERT_GE(p, last) << rpm;
    last = p;
  }
  // At idle revs the engine clip plays at its own pitch; other revs are relative to that.
  EXPECT_FLOAT_EQ(lw::enginePitch(lw::clips::kEngineIdleRpm, redline), 1.f);
  EXPECT_FLOAT_EQ(lw::enginePitch(0.f, redline), 1.f);  // cranking sounds like idle
  EXPECT_GT(lw::enginePitch(3000.f, redline), lw::enginePitch(2000.f, redline));
  EXPECT_GT(lw::enginePitch(redline, redline), 2.5f);
  // Far past the redline the pitch stays bounded instead of growing with the revs.
  EXPECT_LT(lw::enginePitch(20000.f, redline), 4.f);
  // Every car sounds alike at its own redline.
  EXPECT_FLOAT_EQ(lw::enginePitch(5000.f, 5000.f), lw::enginePitch(8000.f, 8000.f));
  // Zero, negative and NaN are tried as the redline and then as the revs; each must still give a
  // finite pitch.
  for (float odd : {0.f, -100.f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_TRUE(std::isfinite(lw::enginePitch(3000.f, odd))) << odd;
    EXPECT_TRUE(std::isfinite(lw::enginePitch(odd, 6500.f))) << odd;
  }
}

// Raises one input at a time from the same idle state, so each comparison isolates the effect of
// throttle, revs or speed.
TEST(EngineNote, LoudnessRisesWithThrottleRevsAndSpeed) {
  const float idle = lw::engineLoudness(800.f, 6500.f, 0.f, 0.f);
  EXPECT_GT(idle, 0.1f);  // a running engine is heard
  EXPECT_GT(lw::engineLoudness(800.f, 6500.f, 1.f, 0.f), idle);
  EXPECT_GT(lw::engineLoudness(800.f, 6500.f, -1.f, 0.f), idle);  // reversing
  EXPECT_GT(lw::engineLoudness(5000.f, 6500.f, 0.f, 0.f), idle);
  EXPECT_GT(lw::engineLoudness(800.f, 6500.f, 0.f, 100.f), idle);
  // Revs, throttle and speed all pushed beyond their usual range still may not exceed full level.
  EXPECT_LE(lw::engineLoudness(9000.f, 6500.f, 5.f, 400.f), 1.f);
}

// An empty text has two causes, "voice:" with nothing after it and a name without the prefix, so
// voiceText() alone can't tell them apart. The name "voic" is shorter than the prefix and must
// simply not match.
TEST(Voice, VoiceClipNamesCarryTheirText) {
  EXPECT_TRUE(lw::clips::isVoiceClip("voice:Turn left"));
  EXPECT_EQ(lw::clips::voiceText("voice:Turn left"), "Turn left");
  EXPECT_EQ(lw::clips::voiceText("voice:"), "");
  EXPECT_FALSE(lw::clips::isVoiceClip("voic"));
  EXPECT_FALSE(lw::clips::isVoiceClip("chime"));
  EXPECT_EQ(lw::clips::voiceText("chime"), "");
}

// Can't check the words themselves, so it checks signs of speech: a plausible length, enough
// level, quiet ends, and a longer result for a longer sentence.
TEST(Voice, GoodJobIsSpoken) {
  if (!lw::clips::espeakDataDir()) GTEST_SKIP() << "no espeak-ng data";
  const auto speech = lw::clips::speak("Good job");
  // Stops here on an error, before front() and back() are called on what could be an empty list.
  ASSERT_TRUE(speech.error.empty()) << speech.error;
  const auto& s = speech.samples;
  EXPECT_GT(lengthSeconds(s), 0.2);
  EXPECT_LT(lengthSeconds(s), 3.0);
  EXPECT_GT(rmsOf(s), 0.03f);
  EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float x) { return std::abs(x) <= 1.f; }));
  EXPECT_LT(std::abs(s.front()), 0.03f);
  EXPECT_LT(std::abs(s.back()), 0.03f);
  // A longer line takes longer to say.
  EXPECT_GT(lw::clips::speak("Drive to the parking space and stop inside the lines").samples.size(), s.size());
}

// Voice lines are kept at espeak-ng's own rate: they last as long and peak
// as high as the line speak() gives at the clip rate.
TEST(Voice, NativeRateLineMatchesTheSpokenLine) {
  if (!lw::clips::espeakDataDir()) GTEST_SKIP() << "no espeak-ng data";
  const auto native = lw::clips::speakNative("Turn right at the junction");
  ASSERT_TRUE(native.error.empty()) << native.error;
  // Guards the division by the rate below.
  ASSERT_GT(native.rate, 0);
  const auto spoken = lw::clips::speak("Turn right at the junction");
  ASSERT_TRUE(spoken.error.empty()) << spoken.error;
  EXPECT_EQ(spoken.rate, kClipRate);
  // Sample counts can't be compared directly when the rates differ; seconds can. Peak and RMS need
  // no such conversion.
  const double nativeSeconds = static_cast<double>(native.samples.size()) / native.rate;
  EXPECT_NEAR(nativeSeconds, lengthSeconds(spoken.samples), 0.01);
  EXPECT_NEAR(peakOf(native.samples), peakOf(spoken.samples), 0.01f);
  EXPECT_NEAR(rmsOf(native.samples), rmsOf(spoken.samples), 0.01f);
  EXPECT_LT(std::abs(native.samples.front()), 0.03f);
  EXPECT_LT(std::abs(native.samples.back()), 0.03f);
}

// Compares each packed sample, read back as a float through at(), with the original.
TEST(AudioClips, PackedClipKeepsTheSamplesTo16Bits) {
  for (const char* name : {"engine", "chime", "music0"}) {
    SCOPED_TRACE(name);
    const auto& s = clip(name);
    const lw::clips::Pcm p = lw::clips::pack(s);
    ASSERT_EQ(p.size(), s.size());
    EXPECT_EQ(p.rate, kClipRate);
    // Two bytes per 16-bit sample.
    EXPECT_EQ(p.bytes(), s.size() * 2);
    float worst = 0.f;
    for (std::size_t i = 0; i < s.size(); ++i) worst = std::max(worst, std::abs(p.at(i) - s[i]));
    // Rounding to the nearest of the steps 1/32767 apart is off by at most half a step, about
    // 0.000015. The extra 1e-7 covers float rounding in the comparison itself.
    EXPECT_LE(worst, 0.5f / 32767.f + 1e-7f);
  }
  // Out of range and NaN samples are clamped, never wrapped.
  const lw::clips::Pcm edge = lw::clips::pack({2.f, -3.f, 1.f, -1.f, std::nanf(""), 0.f}, 22050);
  EXPECT_EQ(edge.rate, 22050);
  // The scale is symmetrical: -1 becomes -32767, and -3 is clamped to that too, so -32768 isn't
  // used. NaN packs as 0.
  EXPECT_EQ(edge.samples, (std::vector<std::int16_t>{32767, -32767, 32767, -32767, 0, 0}));
}

// Music on a toggled object, as the course's music button does it.
TEST(SoundSource, PlayOnAwakePlaysAgainEachTimeItIsEnabled) {
  std::vector<std::string> heard;  // outlives the scene, which stops its sources
  test::SceneFixture fx;
  // Records starts and stops in order in one list, so that a missing, doubled or reversed event
  // shows up in the comparisons below.
  fx.rt.audio().setListener({[&](lw::SoundSource& s, bool) { heard.push_back("start " + s.gameObject().name()); },
                             [&](lw::SoundSource& s) { heard.push_back("stop " + s.gameObject().name()); }});
  fx.start([](lw::Scene& s) {
    auto& holder = s.create("Holder");
    auto& bgm = s.create("BGM").add<lw::SoundSource>();
    bgm.gameObject().setParent(&holder);
    bgm.clip = "music0";
    bgm.loop = true;
    bgm.playOnAwake = true;
    s.create("Click").add<lw::SoundSource>().clip = "click";
  });
  // The first frame is enough for playOnAwake to take effect.
  fx.frames(1);
  lw::GameObject& bgm = fx.scene->require("BGM");
  lw::GameObject& click = fx.scene->require("Click");
  auto& src = bgm.require<lw::SoundSource>();
  ASSERT_TRUE(src.isPlaying());

  // Each way of switching it off and on: its object, a parent, the component.
  const std::vector<std::function<void(bool)>> toggles = {
      [&](bool on) { bgm.setActive(on); },
      [&](bool on) { fx.scene->require("Holder").setActive(on); },
      [&](bool on) { src.setEnabled(on); },
  };
  for (std::size_t i = 0; i < toggles.size(); ++i) {
    SCOPED_TRACE(i);
    // Two rounds each, since a source that restarts only the first time would pass a single one.
    for (int round = 0; round < 2; ++round) {
      heard.clear();
      toggles[i](false);
      fx.frames(1);
      EXPECT_FALSE(src.isPlaying());
      toggles[i](true);
      fx.frames(1);
      EXPECT_TRUE(src.isPlaying());
      // Exactly one stop and one start, in that order; a second start on enabling would fail here.
      EXPECT_EQ(heard, (std::vector<std::string>{"stop BGM", "start BGM"}));
    }
  }
  // One play when the scene began, plus three ways of toggling times two rounds: 1 + 6 = 7.
  EXPECT_EQ(src.timesPlayed(), 7);

  // Without playOnAwake a source stays silent when enabled again.
  click.setActive(false);
  click.setActive(true);
  fx.frames(1);
  // It has a clip set, so the silence comes from playOnAwake being off and not from having nothing
  // to play.
  EXPECT_EQ(click.require<lw::SoundSource>().timesPlayed(), 0);

  // A copy of the playing source starts silent and plays once, at its start.
  heard.clear();
  // Made while the original is playing, to show that neither the playing state nor the count of 7
  // is carried over.
  lw::GameObject& copy = fx.scene->instantiate(bgm);
  auto& copied = copy.require<lw::SoundSource>();
  EXPECT_FALSE(copied.isPlaying());
  fx.frames(1);
  EXPECT_TRUE(copied.isPlaying());
  EXPECT_EQ(copied.timesPlayed(), 1);
  // A single entry: the copy reports under the same name, and the original isn't started a second
  // time.
  EXPECT_EQ(heard, (std::vector<std::string>{"start BGM"}));
}

// A scene with two speakers and the mixer on SDL's dummy driver.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be set before mixer.open(), so that the tests need no sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A second scene for the scene-change test; its radio starts by itself through playOnAwake.
    fx.rt.scenes().add("U", 1, [](lw::Scene& s) {
      auto& src = s.create("Radio").add<lw::SoundSource>();
      src.clip = "horn";
      src.loop = true;
      src.playOnAwake = true;
    });
    fx.start([](lw::Scene& s) {
      s.create("A").add<lw::SoundSource>();
      s.create("B").add<lw::SoundSource>();
    });
    // A skip in SetUp also keeps the test body from running, so no test sees the pointers a and b
    // while they are null.
    if (!mixer.open(fx.rt)) GTEST_SKIP() << "no audio device, not even the dummy";
    // Borrowed from the scene: a test that destroys these objects or loads another scene must not
    // use the pointers afterwards.
    a = fx.scene->require("A").get<lw::SoundSource>();
    b = fx.scene->require("B").get<lw::SoundSource>();
  }
  // The log is shared by the whole process, and the unknown-clip test leaves an echo there that
  // refers to its own local list.
  void TearDown() override { lw::Log::global().setEcho({}); }

  // The runtime goes first, so the mixer's update sees this frame's changes to sources, cars and
  // volumes.
  void frame() {
    fx.frames(1);
    mixer.update(fx.rt);
  }
  // Mixes `frames` frames on this thread (the dummy device mixes too).
  std::vector<float> mix(int frames) {
    // Two samples per frame, one for each channel: mix(4800) returns 9600 floats.
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    mixer.render(out.data(), frames);
    return out;
  }
  // Waits (a few seconds at most) until `done` holds, a frame at a time.
  bool frameUntil(const std::function<bool()>& done) {
    // The limit is 10 seconds on the steady clock, which changes to the system time don't affect.
    // The condition is tested first, so one that already holds returns true without stepping a
    // frame.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      frame();
      // Gives background work time to finish instead of spinning through frames.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  static void loop(lw::SoundSource& s, const char* clip) {
    s.clip = clip;
    s.loop = true;
    s.play();
  }

  test::SceneFixture fx;
  // Declared after fx and so destroyed before it, while the runtime it was opened on still exists.
  lw::AudioMixer mixer;
  lw::SoundSource* a = nullptr;
  lw::SoundSource* b = nullptr;
};

// Follows one voice from start to end. Right after stop() the source no longer counts as playing,
// but its voice lives on to fade out and is gone only after the samples are mixed and a frame has
// passed.
TEST_F(MixerTest, PlayStartsAVoiceAndStopEndsIt) {
  EXPECT_GT(mixer.sampleRate(), 0);
  loop(*a, "horn");
  frame();
  EXPECT_TRUE(mixer.playing(*a));
  EXPECT_FALSE(mixer.playing(*b));
  EXPECT_EQ(mixer.voiceCount(), 1u);
  EXPECT_GT(rmsOf(mix(4800)), 0.05f);

  a->stop();
  EXPECT_FALSE(mixer.playing(*a));
  mix(4800);  // the fade-out
  frame();
  EXPECT_EQ(mixer.voiceCount(), 0u);
  // Exactly zero, not merely quiet: no trace of the fade may remain.
  EXPECT_EQ(peakOf(mix(1024)), 0.f);
}

// Pause, play and play again within one frame must leave a single voice, once any replaced ones
// have faded and been cleared by the mix and the frame after it.
TEST_F(MixerTest, PauseSilencesAndPlayingAgainRestarts) {
  loop(*a, "siren");
  frame();
  a->pause();
  EXPECT_FALSE(mixer.playing(*a));
  a->play();
  a->play();  // a second play replaces the first
  frame();
  mix(4800);
  frame();
  EXPECT_TRUE(mixer.playing(*a));
  EXPECT_EQ(mixer.voiceCount(), 1u);
}

// Unlike play(), a second one-shot doesn't replace the first. Both are counted at once, before any
// frame or update has run.
TEST_F(MixerTest, OneShotsOverlapAndFinish) {
  a->clip = "click";
  a->playOneShot();
  a->playOneShot();
  EXPECT_EQ(mixer.voiceCount(), 2u);
  mix(4800);  // the click is 30 ms
  frame();
  EXPECT_EQ(mixer.voiceCount(), 0u);
  EXPECT_FALSE(mixer.playing(*a));
}

TEST_F(MixerTest, VolumeTimesMasterSetsTheLevel) {
  loop(*a, "horn");
  frame();
  // Discarded, so that the reference level is measured once the voice has settled after its start.
  mix(2048);
  const float full = rmsOf(mix(48000));
  ASSERT_GT(full, 0.05f);
  // Written straight to the field; the level follows at the next frame.
  a->volume = 0.5f;
  fx.rt.audio().setMasterVolume(0.5f);
  frame();
  mix(2048);  // the level glides to its new value
  // Half volume times half master should leave a quarter of the level. Taking the ratio to the
  // earlier measurement cancels out the loudness of the clip itself.
  EXPECT_NEAR(rmsOf(mix(48000)) / full, 0.25f, 0.03f);
  fx.rt.audio().setMasterVolume(0.f);
  frame();
  mix(2048);
  EXPECT_EQ(peakOf(mix(2048)), 0.f);
}

// Covers both kinds of voice, a loop and a one-shot, because a one-shot would otherwise play on to
// its end.
TEST_F(MixerTest, DestroyedSourcesLoseTheirVoices) {
  loop(*a, "siren");
  b->clip = "siren";  // two seconds long: still playing unless dropped
  b->playOneShot();
  frame();
  ASSERT_EQ(mixer.voiceCount(), 2u);
  fx.scene->require("A").destroy();
  fx.scene->require("B").destroy();
  // One frame for the mixer to notice that the sources are gone, then a mix for the fade, then
  // another frame to clear the voices.
  frame();
  mix(4800);
  frame();
  EXPECT_EQ(mixer.voiceCount(), 0u);
  EXPECT_EQ(peakOf(mix(1024)), 0.f);
}

// The old scene leaves a one-shot and a loop behind. Both use the siren, which is long enough that
// a voice wrongly kept would still be counted at the end.
TEST_F(MixerTest, SceneChangeDropsTheOldScenesVoices) {
  b->clip = "siren";
  b->playOneShot();
  loop(*a, "siren");
  frame();
  ASSERT_TRUE(fx.rt.loadScene("U"));
  frame();
  mix(4800);
  frame();
  // Only the new scene's radio is left.
  auto* radio = fx.rt.scene()->require("Radio").get<lw::SoundSource>();
  EXPECT_TRUE(mixer.playing(*radio));
  EXPECT_EQ(mixer.voiceCount(), 1u);
}

// The bad name is tried four times, by play() and playOneShot() in two rounds, and may be logged
// once. The prefix "voice:" without text must be silent as well.
TEST_F(MixerTest, UnknownClipIsSilentAndLoggedOnce) {
  std::vector<std::string> lines;
  lw::Log::global().setEcho([&](const std::string& l) { lines.push_back(l); });
  for (const char* clip : {"no_such_clip", "no_such_clip", "voice:"}) {
    a->clip = clip;
    a->play();
    a->playOneShot();
  }
  frame();
  EXPECT_EQ(mixer.voiceCount(), 0u);
  EXPECT_FALSE(mixer.playing(*a));
  // Counts only lines that mention the clip, so other log output doesn't disturb the result.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("no_such_clip") != std::string::npos; }),
            1);
}

// Shows how the two queries differ: playing() is true as soon as the source is asked to play,
// while voiceCount() rises only when the samples are there. Waiting therefore has to go by the
// count.
TEST_F(MixerTest, MusicIsMadeInTheBackgroundAndStartsWhenReady) {
  loop(*a, "music1");
  EXPECT_TRUE(mixer.playing(*a));  // waiting for its samples
  ASSERT_TRUE(frameUntil([&] { return mixer.voiceCount() == 1; }));
  EXPECT_GT(rmsOf(mix(48000)), 0.02f);
}

TEST_F(MixerTest, VoiceLineIsSpokenAndPlayed) {
  if (!lw::clips::espeakDataDir()) GTEST_SKIP() << "no espeak-ng data";
  mixer.preloadVoice("Good job");
  a->clip = "voice:Turn left";
  a->playOneShot();
  ASSERT_TRUE(frameUntil([&] { return mixer.voiceCount() == 1; }));
  EXPECT_GT(rmsOf(mix(24000)), 0.02f);
  b->clip = "voice:Good job";
  b->playOneShot();
  // At least one, not exactly one or two: the first line may or may not have ended by now.
  ASSERT_TRUE(frameUntil([&] { return mixer.playing(*b) && mixer.voiceCount() >= 1; }));
}

// Two cars differ only in readsPlayerInput, and the note must follow the one that has it set. The
// other car's engine is started first, to show that a running engine alone isn't enough.
TEST_F(MixerTest, EngineNoteFollowsThePlayersRunningEngine) {
  auto addCar = [&](const char* name, bool player) -> lw::VehicleController& {
    auto& o = fx.scene->create(name);
    auto& body = o.add<lw::Rigidbody>();
    body.isKinematic = true;
    o.add<lw::BoxCollider>();
    auto& car = o.add<lw::VehicleController>();
    car.readsPlayerInput = player;
    return car;
  };
  auto& demo = addCar("Demo", false);
  auto& player = addCar("Player", true);
  frame();
  EXPECT_FALSE(mixer.engineNoteOn());

  demo.setEngineRunning(true);  // not the player's: no note
  frame();
  EXPECT_FALSE(mixer.engineNoteOn());

  player.setEngineRunning(true);
  frame();
  EXPECT_TRUE(mixer.engineNoteOn());
  // Dropped, so that the level is measured after the note's start.
  mix(4800);
  EXPECT_GT(rmsOf(mix(4800)), 0.02f);

  player.setEngineRunning(false);
  frame();
  // The note counts as off at once; the mix and frame below let its sound fade before the voices
  // are counted.
  EXPECT_FALSE(mixer.engineNoteOn());
  mix(4800);
  frame();
  EXPECT_EQ(mixer.voiceCount(), 0u);
}

// Makes the same calls on a source with the mixer open, closed and destroyed. Only the first may
// produce a voice, and the others must pass without harm.
TEST(Mixer, ClosedOrGoneMixerIgnoresTheModel) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  test::SceneFixture fx;
  fx.start([](lw::Scene& s) {
    auto& src = s.create("A").add<lw::SoundSource>();
    src.clip = "siren";
    src.loop = true;
  });
  auto* src = fx.scene->require("A").get<lw::SoundSource>();
  {
    // The inner block ends the mixer's life before the scene's, so the calls after it reach a
    // listener whose mixer no longer exists.
    lw::AudioMixer mixer;
    if (!mixer.open(fx.rt)) GTEST_SKIP() << "no audio device";
    EXPECT_TRUE(mixer.open(fx.rt));  // already open
    src->play();
    EXPECT_TRUE(mixer.playing(*src));
    mixer.close();
    EXPECT_FALSE(mixer.isOpen());
    src->stop();
    src->play();
    EXPECT_EQ(mixer.voiceCount(), 0u);
    // Updating a closed mixer must do nothing.
    mixer.update(fx.rt);
  }
  // The model still holds the gone mixer's listener.
  src->stop();
  src->play();
  fx.frames(2);
}

}  // namespace
