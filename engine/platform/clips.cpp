/*
 * Computes the built-in sound clips as single-channel float samples at kClipRate and turns text
 * into speech through espeak-ng. Generators such as addTone, addPartial and addNoise add into a
 * buffer the caller has sized, so a clip is layered by calling them in turn, and its function then
 * sets the final level with normalise. With wrapping on, a tail that runs past the end lands at
 * the start, which is how the music loops repeat without a seam. synthesize picks a built-in clip
 * by name; speak runs speakNative, then resample. The espeak-ng state is shared by the whole
 * process and is used under one mutex.
 */
#include "engine/platform/clips.hpp"

#include <espeak-ng/espeak_ng.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace lw::clips {
namespace {

using Buf = std::vector<float>;
constexpr double kTwoPi = 6.283185307179586476925;
constexpr double kRate = kClipRate;

// Rounds to the nearest frame: 0.5 s is 24000 frames at 48 kHz. The time must not be negative,
// since the cast to an unsigned type would make it a huge count.
std::size_t framesFor(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate)); }

// Equal temperament with note 69 at 440 Hz. Twelve steps double the pitch, so note 81 gives 880 Hz
// and note 60 about 261.6 Hz.
double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Repeatable white noise in -1..1 (xorshift).
class Noise {
 public:
  // Xorshift maps zero to zero for good, so a zero seed is replaced by 1.
  explicit Noise(std::uint32_t seed) : s_(seed ? seed : 1u) {}
  float next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    // The top 24 bits fit a float exactly. Dividing by 2^23 gives 0 up to just under 2, so the
    // result runs from -1 to just under 1.
    return static_cast<float>(s_ >> 8) / 8388608.f - 1.f;
  }

 private:
  std::uint32_t s_;
};

// Harmonic k (1-based) at 1/k^power; odd-only gives square-like tones.
std::vector<float> harmonics(int count, double power, bool oddOnly) {
  // Entry k - 1 holds harmonic k. With oddOnly the even harmonics stay at zero, so a count of 9
  // gives five sounding partials: 1, 3, 5, 7 and 9.
  std::vector<float> h(static_cast<std::size_t>(count), 0.f);
  for (int k = 1; k <= count; ++k)
    if (!oddOnly || k % 2 == 1) h[static_cast<std::size_t>(k - 1)] = static_cast<float>(1.0 / std::pow(k, power));
  return h;
}

// One cycle of a sum of sine harmonics, peak 1. Even harmonics are flipped
// so saw-like waves cross zero on their ramp at phase 0, not at their jump:
// a tone cut at whole cycles then starts and ends near zero.
class Wave {
 public:
  // Holds one entry more than the cycle has steps, so that at() can read table_[i + 1] without
  // wrapping the index.
  explicit Wave(const std::vector<float>& partials) : table_(kSize + 1, 0.f) {
    float peak = 0.f;
    for (std::size_t i = 0; i < kSize; ++i) {
      double v = 0.0;
      // Index k stands for harmonic k + 1, so an odd k is an even harmonic and gets the minus
      // sign.
      for (std::size_t k = 0; k < partials.size(); ++k)
        v += (k % 2 ? -1.0 : 1.0) * partials[k] * std::sin(kTwoPi * static_cast<double>((k + 1) * i) / kSize);
      table_[i] = static_cast<float>(v);
      peak = std::max(peak, std::abs(table_[i]));
    }
    // If the partials are all zero the peak is zero too; the table then stays silent instead of
    // being divided by zero.
    if (peak > 0.f)
      for (float& s : table_) s /= peak;
    table_[kSize] = table_[0];
  }
  // `phase` in cycles.
  float at(double phase) const {
    // Taking off the floor keeps the fraction of the cycle, also for negative phases: 2.25 and
    // -0.75 both read the table at 0.25, which is entry 1024.
    const double p = phase - std::floor(phase);
    const double x = p * kSize;
    // A tiny negative phase can round up to exactly 1.0. The clamp then keeps i at the last step
    // and f becomes 1, which reads the closing entry rather than going past it.
    const std::size_t i = std::min(static_cast<std::size_t>(x), kSize - 1);
    const float f = static_cast<float>(x - static_cast<double>(i));
    return table_[i] + (table_[i + 1] - table_[i]) * f;
  }

 private:
  static constexpr std::size_t kSize = 4096;
  std::vector<float> table_;
};

// Attack, then either decay to a sustain level or (tau > 0) an exponential
// fall; a linear release after the hold time.
struct Env {
  // Times are in seconds and sustain is a fraction of the peak. Once tau is above zero, decay and
  // sustain are ignored.
  double attack = 0.005;
  double decay = 0.1;
  double sustain = 0.7;
  double release = 0.05;
  double tau = 0.0;
};

// Level while the note is held, with t counted from its start. Zero lengths are allowed: an attack
// or decay of 0 fails its comparison, so the division by it is not reached.
double heldLevel(const Env& e, double t) {
  if (t < e.attack) return t / e.attack;
  t -= e.attack;
  if (e.tau > 0.0) return std::exp(-t / e.tau);
  if (t < e.decay) return 1.0 - (1.0 - e.sustain) * t / e.decay;
  return e.sustain;
}

// The release starts from whatever level the note had reached at `hold`, so a note let go during
// its attack falls from there without a jump. The early return also covers a release of 0, which
// would otherwise divide by zero.
double envAt(const Env& e, double t, double hold) {
  if (t < hold) return heldLevel(e, t);
  const double r = t - hold;
  if (r >= e.release) return 0.0;
  return heldLevel(e, hold) * (1.0 - r / e.release);
}

// Adds into `out` at `index`; past the end it wraps (loops) or is dropped.
inline void addAt(Buf& out, std::size_t index, float v, bool wrap) {
  if (index >= out.size()) {
    if (!wrap) return;
    // The modulo lets a tail longer than the loop go round more than once. A wrapped buffer must
    // not be empty.
    index %= out.size();
  }
  out[index] += v;
}

// A held note of a wavetable voice, with optional vibrato (fraction of pitch).
void addTone(Buf& out, const Wave& w, double start, double hold, double freq, float amp, const Env& e,
             double vibrato = 0.0, bool wrap = false) {
  const std::size_t n0 = framesFor(start);
  // The release comes on top of the hold, so a note sounds for hold + release. Callers that want a
  // gap before the next note have to leave room for it.
  const std::size_t len = framesFor(hold + e.release);
  double phase = 0.0;
  for (std::size_t i = 0; i < len; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double v = amp * envAt(e, t, hold) * w.at(phase);
    addAt(out, n0 + i, static_cast<float>(v), wrap);
    double f = freq;
    // The vibrato swings at 5.5 Hz and grows to full depth over the first 0.3 s, so short notes
    // stay nearly steady.
    if (vibrato > 0.0) f *= 1.0 + vibrato * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, t / 0.3);
    // Phase is summed step by step rather than computed as frequency times t. With a changing
    // pitch, the product would make the phase jump about instead of bending smoothly.
    phase += f / kRate;
  }
}

// A decaying sine partial (bells, clicks, resonances).
void addPartial(Buf& out, double start, double freq, float amp, double tau, double attack = 0.001,
                bool wrap = false) {
  const std::size_t n0 = framesFor(start);
  // Solves amp * exp(-t / tau) = 1e-4 for t, so the partial stops once it is inaudible. With amp
  // 0.5 and tau 0.25 that is 0.25 * ln(5000), about 2.13 s. For an amp below 1e-4 the max() makes
  // the logarithm zero and leaves just the attack.
  const std::size_t len = framesFor(tau * std::log(std::max(1.0, amp / 1e-4)) + attack);
  for (std::size_t i = 0; i < len; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double v = amp * std::min(1.0, t / attack) * std::exp(-t / tau) * std::sin(kTwoPi * freq * t);
    addAt(out, n0 + i, static_cast<float>(v), wrap);
  }
}

// A noise burst; `bright` 0..1 moves it from a dull thud to a hiss.
void addNoise(Buf& out, double start, float amp, double tau, std::uint32_t seed, float bright,
              double attack = 0.0005, bool wrap = false) {
  // The same seed gives the same burst, so callers pass a different seed for each hit that should
  // not sound like an exact copy.
  Noise noise(seed);
  const std::size_t n0 = framesFor(start);
  const std::size_t len = framesFor(tau * std::log(std::max(1.0, amp / 1e-4)) + attack);
  float prev = 0.f, low = 0.f;
  for (std::size_t i = 0; i < len; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const float x = noise.next();
    // Smooths the noise by moving a fifth of the way to each new value, which keeps the low
    // frequencies.
    low += 0.2f * (x - low);
    // The difference of neighbouring samples keeps the high frequencies and can reach 2, hence the
    // half. The smoothed part has lost level and is doubled. A bright of 1 uses the first alone, 0
    // the second alone.
    const float s = bright * 0.5f * (x - prev) + (1.f - bright) * 2.f * low;
    prev = x;
    const double v = amp * std::min(1.0, t / attack) * std::exp(-t / tau) * s;
    addAt(out, n0 + i, static_cast<float>(v), wrap);
  }
}

// A bell-like note: a few partials that die away at different rates.
void addBell(Buf& out, double start, double freq, float amp, double tau) {
  addPartial(out, start, freq, amp, tau);
  addPartial(out, start, freq * 2.0, amp * 0.35f, tau * 0.6);
  addPartial(out, start, freq * 3.0, amp * 0.12f, tau * 0.35);
  // 4.16 is not a whole multiple of the pitch, which gives the strike a metallic edge. It is also
  // the quickest of the four to fade.
  addPartial(out, start, freq * 4.16, amp * 0.06f, tau * 0.2);
}

// Scales the buffer, up or down, so its largest absolute sample equals `peak`. A silent or empty
// buffer is left as it is, which avoids a division by zero.
void normalise(Buf& b, float peak) {
  float m = 0.f;
  for (float s : b) m = std::max(m, std::abs(s));
  if (m <= 0.f) return;
  const float g = peak / m;
  for (float& s : b) s *= g;
}

// Works backwards from the end: the last sample is multiplied by 0 and the factor rises towards 1
// further in. A buffer shorter than the fade is faded over its whole length, and an empty one is
// untouched.
void fadeOut(Buf& b, double seconds) {
  const std::size_t n = std::min(b.size(), framesFor(seconds));
  for (std::size_t i = 0; i < n; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

// --- drums -------------------------------------------------------------

void addKick(Buf& out, double start, float amp) {
  const std::size_t n0 = framesFor(start);
  const std::size_t len = framesFor(0.32);
  double phase = 0.0;
  for (std::size_t i = 0; i < len; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The pitch drops from 158 Hz at the strike towards 48 Hz. Because it changes, the phase is
    // summed at the foot of the loop.
    const double f = 48.0 + 110.0 * std::exp(-t / 0.035);
    // After 0.32 s the exponential has only fallen to exp(-2), about 0.14. The straight taper
    // brings it down to zero there, so the cut does not click.
    const double taper = 1.0 - static_cast<double>(i) / static_cast<double>(len);
    const double v = amp * std::min(1.0, t / 0.001) * std::exp(-t / 0.16) * taper * std::sin(kTwoPi * phase);
    addAt(out, n0 + i, static_cast<float>(v), true);
    phase += f / kRate;
  }
}

// A short 185 Hz tone is the drum's body and a noise burst its rattle. Like the other drums it
// wraps, so a hit near the end of a loop rings on into the start.
void addSnare(Buf& out, double start, float amp, std::uint32_t seed) {
  addPartial(out, start, 185.0, amp * 0.5f, 0.045, 0.001, true);
  addNoise(out, start, amp * 0.8f, 0.06, seed, 0.6f, 0.0005, true);
}

// Pure high-frequency noise; tau sets whether it sounds closed and short or open and longer.
void addHat(Buf& out, double start, float amp, double tau, std::uint32_t seed) {
  addNoise(out, start, amp, tau, seed, 1.f, 0.0005, true);
}

// --- music ---------------------------------------------------------------

struct Chord {
  // Used as the base for the Step intervals, so changing it moves the whole bass line of that bar.
  int bass;                // midi note of the root, low
  std::vector<int> tones;  // midi notes of the voicing
};

struct Note {
  // Counted over the whole loop, not per bar: beat 16 is the start of the fifth bar.
  double beat;   // from the start of the loop
  double beats;  // held for
  int midi;
};

struct Step {
  // Counted from the start of the bar, unlike Note::beat, because the same steps are played again
  // in each bar.
  double beat;
  double beats;
  int interval;  // semitones above the chord's bass note
};

// Echo taps of a loop, wrapped so the tail of the end runs into the start.
void addEcho(Buf& dst, const Buf& dry, std::size_t delay, float feedback, float wet, int taps) {
  // dst needs at least as many samples as dry, and dry must not be empty. They must be separate
  // buffers, or later taps would echo the echoes already written.
  const std::size_t n = dry.size();
  // Tap gains shrink by the feedback: with wet 0.3 and feedback 0.3 they are 0.3, 0.09, 0.027 and
  // 0.0081. The dry signal itself is not copied; callers add it afterwards.
  float g = wet;
  for (int tap = 1; tap <= taps; ++tap) {
    const std::size_t d = (delay * static_cast<std::size_t>(tap)) % n;
    for (std::size_t i = 0; i < n; ++i) dst[(i + d) % n] += g * dry[i];
    g *= feedback;
  }
}

// Electric-piano voice: two-operator FM whose brightness fades.
void addEPiano(Buf& out, double start, double hold, double freq, float amp) {
  const std::size_t n0 = framesFor(start);
  const double release = 0.08;
  const std::size_t len = framesFor(hold + release);
  for (std::size_t i = 0; i < len; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double level = std::min(1.0, t / 0.003) * std::exp(-t / 0.9);
    // A short linear release on top of the natural decay, so the note reaches zero at the end of
    // its frames.
    if (t > hold) level *= std::max(0.0, 1.0 - (t - hold) / release);
    // The modulation depth falls from 1.25 towards 0.15, so the note starts bright and mellows to
    // nearly a plain sine. Modulator and carrier share one frequency, which keeps the overtones
    // harmonic.
    const double index = 1.1 * std::exp(-t / 0.25) + 0.15;
    const double v = amp * level * std::sin(kTwoPi * freq * t + index * std::sin(kTwoPi * freq * t));
    addAt(out, n0 + i, static_cast<float>(v), true);
  }
}

Buf renderPop() {
  const double bpm = 124.0;
  // A beat is rounded to whole frames and its length in seconds is then taken back from that, so
  // the events and the loop length agree. At 48 kHz, 124 bpm gives 23225.8, rounded to 23226
  // frames.
  const std::size_t spb = static_cast<std::size_t>(std::lround(kRate * 60.0 / bpm));
  const double beat = static_cast<double>(spb) / kRate;
  const std::vector<Chord> bars = {
      {36, {60, 64, 67}}, {43, {59, 62, 67}}, {45, {57, 60, 64}}, {41, {57, 60, 65}},
      {36, {60, 64, 67}}, {43, {59, 62, 67}}, {41, {57, 60, 65}}, {43, {59, 62, 65}},
  };
  // One row per bar. Beats 30.5 to 32 are left empty, so the echo can be heard before the loop
  // starts over.
  const std::vector<Note> melody = {
      {0, 1, 76},     {1, 1, 79},     {2, .5, 76},    {2.5, .5, 74},  {3, 1, 72},     //
      {4, 1.5, 74},   {5.5, .5, 71},  {6, 1, 74},     {7, 1, 79},                     //
      {8, 1, 72},     {9, 1, 76},     {10, 1.5, 81},  {11.5, .5, 79},                 //
      {12, 1, 77},    {13, .5, 76},   {13.5, .5, 74}, {14, 2, 72},                    //
      {16, .5, 76},   {16.5, .5, 77}, {17, 1, 79},    {18, 1, 84},    {19, 1, 79},    //
      {20, 1, 83},    {21, .5, 81},   {21.5, .5, 79}, {22, 2, 74},                    //
      {24, 1, 81},    {25, 1, 79},    {26, .5, 77},   {26.5, .5, 76}, {27, 1, 74},    //
      {28, 1, 74},    {29, 1, 71},    {30, .5, 67},                                   //
  };
  // Intervals are relative to the bar's chord: the step with interval 7 plays note 43 over a bass
  // of 36, and note 50 over 43.
  const std::vector<Step> bass = {{0, .9, 0}, {1.5, .4, 12}, {2, .9, 0}, {3, .4, 7}, {3.5, .4, 12}};

  // Four beats to a bar: 8 bars at 23226 frames a beat make 743232 frames, about 15.5 s at 48 kHz.
  const std::size_t n = spb * 4 * bars.size();
  // All goes straight into the mix but the lead, which is echoed.
  Buf out(n, 0.f), lead(n, 0.f);
  const Wave padWave(harmonics(10, 1.8, false));
  const Wave bassWave(harmonics(6, 1.5, false));
  const Wave leadWave(harmonics(9, 1.3, true));
  const double bar = 4 * beat;
  // The drums first, turned down, then the rest on top.
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const double t0 = static_cast<double>(b) * bar;
    addKick(out, t0, 0.55f);
    addKick(out, t0 + 2 * beat, 0.5f);
    if (b % 2 == 1) addKick(out, t0 + 2.5 * beat, 0.35f);
    // The bar number is part of the seed, so the snares differ slightly from bar to bar. The two
    // ranges, 11 to 18 and 31 to 38, do not overlap.
    addSnare(out, t0 + beat, 0.3f, 11u + static_cast<std::uint32_t>(b));
    addSnare(out, t0 + 3 * beat, 0.3f, 31u + static_cast<std::uint32_t>(b));
    // Eighth notes; the odd ones fall between the beats and are louder, which gives the off-beat
    // push.
    for (int h = 0; h < 8; ++h)
      addHat(out, t0 + h * 0.5 * beat, h % 2 ? 0.12f : 0.07f, 0.025, 101u + static_cast<std::uint32_t>(b * 8 + h));
  }
  // Scales whatever is in the buffer so far, so it has to stay after the drums and before the pad
  // and bass.
  for (float& v : out) v *= 0.8f;
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const double t0 = static_cast<double>(b) * bar;
    // With the hold of bar - 0.26 below, a release of 0.22 ends 0.04 s before the next chord, so
    // the chords do not blur together.
    const Env padEnv{0.12, 0.3, 0.8, 0.22};
    // Each tone is played twice, 0.25% flat and 0.25% sharp. At 440 Hz the pair is 438.9 and 441.1
    // Hz, which beats about twice a second and sounds wider than one voice.
    for (int tone : bars[b].tones)
      for (double detune : {0.9975, 1.0025})
        addTone(out, padWave, t0, bar - 0.26, midiHz(tone) * detune, 0.09f, padEnv, 0.0, true);
    for (const Step& s : bass)
      addTone(out, bassWave, t0 + s.beat * beat, s.beats * beat, midiHz(bars[b].bass + s.interval), 0.35f,
              Env{0.005, 0.15, 0.6, 0.04}, 0.0, true);
  }
  for (const Note& m : melody)
    addTone(lead, leadWave, m.beat * beat, m.beats * beat * 0.9, midiHz(m.midi), 0.2f, Env{0.01, 0.12, 0.6, 0.06},
            0.004, true);
  // The echo comes three quarters of a beat after the note, so it falls between the beats. The sum
  // in `out` may exceed 1 here; music() brings it back to level.
  addEcho(out, lead, static_cast<std::size_t>(0.75 * static_cast<double>(spb)), 0.3f, 0.3f, 4);
  for (std::size_t i = 0; i < n; ++i) out[i] += lead[i];
  return out;
}

Buf renderChill() {
  const double bpm = 92.0;
  // Rounded to whole frames as in renderPop: 92 bpm gives 31304 frames a beat at 48 kHz, and the
  // four bars last about 10.4 s.
  const std::size_t spb = static_cast<std::size_t>(std::lround(kRate * 60.0 / bpm));
  const double beat = static_cast<double>(spb) / kRate;
  const std::vector<Chord> bars = {
      {45, {57, 60, 64, 67}},  // Am7
      {41, {53, 57, 60, 64}},  // Fmaj7
      {48, {55, 59, 60, 64}},  // Cmaj7
      {43, {55, 59, 62, 67}},  // G
  };
  const std::vector<Note> melody = {
      {0.5, 1, 76}, {1.5, .5, 74}, {2, 1, 72},     {3, 1, 69},                  //
      {4, .5, 72},  {4.5, .5, 74}, {5, 1.5, 76},   {6.5, .5, 79}, {7, 1, 76},   //
      {8, 1, 79},   {9, .5, 76},   {9.5, .5, 74},  {10, .5, 76},  {10.5, 1.5, 79},  //
      {12, 1, 81},  {13, .5, 79},  {13.5, .5, 76}, {14, .5, 74},                //
  };
  // Chord stabs: start beat, held beats.
  const std::vector<std::pair<double, double>> stabs = {{0, 1.2}, {1.5, 0.4}, {2.5, 1.2}};
  const std::vector<Step> bass = {{0, 1.4, 0}, {1.5, .4, 7}, {2, 1.4, 0}, {3.5, .4, 12}};

  const std::size_t n = spb * 4 * bars.size();
  // All goes straight into the mix but the lead, which is echoed.
  Buf out(n, 0.f), lead(n, 0.f);
  // Here the partials are given directly: the fundamental and small shares of harmonics 2 and 3,
  // for a rounder tone than the slowly falling series of the other loops.
  const Wave bassWave({1.f, 0.3f, 0.1f});
  const Wave fluteWave({1.f, 0.25f, 0.08f});
  const double bar = 4 * beat;
  // The drums first, turned down, then the rest on top.
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const double t0 = static_cast<double>(b) * bar;
    addKick(out, t0, 0.5f);
    addKick(out, t0 + 2.5 * beat, 0.4f);
    addSnare(out, t0 + 2 * beat, 0.18f, 7u + static_cast<std::uint32_t>(b));
    // Sixteenth notes, each with its own seed because b * 16 + h does not repeat within the loop.
    for (int h = 0; h < 16; ++h)
      addHat(out, t0 + h * 0.25 * beat, h % 2 ? 0.05f : 0.03f, 0.015, 301u + static_cast<std::uint32_t>(b * 16 + h));
  }
  for (float& v : out) v *= 0.7f;
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const double t0 = static_cast<double>(b) * bar;
    // The longest stab ends at beat 3.7 of the bar, and its 0.08 s release is over before the next
    // bar's chord.
    for (const auto& [at, held] : stabs)
      for (int tone : bars[b].tones) addEPiano(out, t0 + at * beat, held * beat, midiHz(tone), 0.09f);
    for (const Step& s : bass)
      addTone(out, bassWave, t0 + s.beat * beat, s.beats * beat, midiHz(bars[b].bass + s.interval), 0.4f,
              Env{0.008, 0.3, 0.7, 0.05}, 0.0, true);
  }
  for (const Note& m : melody)
    addTone(lead, fluteWave, m.beat * beat, m.beats * beat * 0.92, midiHz(m.midi), 0.22f, Env{0.04, 0.2, 0.8, 0.1},
            0.006, true);
  addEcho(out, lead, static_cast<std::size_t>(0.75 * static_cast<double>(spb)), 0.35f, 0.35f, 4);
  for (std::size_t i = 0; i < n; ++i) out[i] += lead[i];
  return out;
}

Buf renderUpbeat() {
  const double bpm = 140.0;
  const std::size_t spb = static_cast<std::size_t>(std::lround(kRate * 60.0 / bpm));
  const double beat = static_cast<double>(spb) / kRate;
  const std::vector<Chord> bars = {
      {43, {59, 62, 67}}, {40, {59, 64, 67}}, {48, {60, 64, 67}}, {38, {57, 62, 66}},
      {43, {59, 62, 67}}, {40, {59, 64, 67}}, {48, {60, 64, 67}}, {38, {57, 60, 66}},
  };
  const std::vector<Note> melody = {
      {0, .5, 71},    {.5, .5, 74},   {1, 1, 79},     {2, .5, 78},    {2.5, .5, 79},  {3, 1, 81},  //
      {4, 1.5, 83},   {5.5, .5, 79},  {6, 1, 76},     {7, .5, 74},    {7.5, .5, 76},               //
      {8, 1, 79},     {9, .5, 76},    {9.5, .5, 72},  {10, 1, 76},    {11, 1, 79},                 //
      {12, 1.5, 78},  {13.5, .5, 76}, {14, 1, 74},    {15, 1, 69},                                 //
      {16, .5, 71},   {16.5, .5, 74}, {17, .5, 79},   {17.5, .5, 83}, {18, 1, 81},    {19, 1, 79}, //
      {20, .5, 76},   {20.5, .5, 79}, {21, 1, 83},    {22, .5, 81},   {22.5, .5, 79}, {23, 1, 76}, //
      {24, 1, 76},    {25, 1, 79},    {26, 1, 84},    {27, 1, 83},                                 //
      {28, 1, 81},    {29, .5, 78},   {29.5, .5, 76}, {30, .5, 74},                                //
  };
  const std::size_t n = spb * 4 * bars.size();
  // All goes straight into the mix but the lead, which is echoed.
  Buf out(n, 0.f), lead(n, 0.f);
  const Wave padWave(harmonics(8, 2.0, false));
  const Wave pluckWave(harmonics(8, 1.2, false));
  const Wave bassWave(harmonics(8, 1.4, false));
  const Wave leadWave(harmonics(9, 1.0, true));
  const double bar = 4 * beat;
  // The drums first, turned down, then the rest on top.
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const double t0 = static_cast<double>(b) * bar;
    for (int k = 0; k < 4; ++k) addKick(out, t0 + k * beat, 0.55f);
    addSnare(out, t0 + beat, 0.3f, 51u + static_cast<std::uint32_t>(b));
    addSnare(out, t0 + 3 * beat, 0.3f, 71u + static_cast<std::uint32_t>(b));
    // The off-beat hats are both louder and three times as long as those on the beat, like an open
    // hat answering a closed one.
    for (int h = 0; h < 8; ++h)
      addHat(out, t0 + h * 0.5 * beat, h % 2 ? 0.11f : 0.05f, h % 2 ? 0.06 : 0.02,
             501u + static_cast<std::uint32_t>(b * 8 + h));
  }
  for (float& v : out) v *= 0.8f;
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const double t0 = static_cast<double>(b) * bar;
    const auto& tones = bars[b].tones;
    for (int tone : tones) addTone(out, padWave, t0, bar - 0.2, midiHz(tone), 0.05f, Env{0.1, 0.3, 0.7, 0.18}, 0.0, true);
    // The chord's three tones upwards, then the middle one an octave higher. Played another octave
    // up below, the first bar gives notes 71, 74, 79 and 86. A chord needs at least three tones
    // for this.
    const std::array<int, 4> order = {tones[0], tones[1], tones[2], tones[1] + 12};
    for (int s = 0; s < 16; ++s)
      addTone(out, pluckWave, t0 + s * 0.25 * beat, 0.2 * beat, midiHz(order[static_cast<std::size_t>(s % 4)] + 12),
              0.08f, Env{0.002, 0, 1, 0.02, 0.08}, 0.0, true);
    // Eighth notes that jump between the root and the octave above it: 43, 55, 43, 55 in the first
    // bar.
    for (int s = 0; s < 8; ++s)
      addTone(out, bassWave, t0 + s * 0.5 * beat, 0.4 * beat, midiHz(bars[b].bass + (s % 2 ? 12 : 0)), 0.33f,
              Env{0.004, 0.1, 0.6, 0.03}, 0.0, true);
  }
  for (const Note& m : melody)
    addTone(lead, leadWave, m.beat * beat, m.beats * beat * 0.85, midiHz(m.midi), 0.15f, Env{0.005, 0.1, 0.55, 0.05},
            0.003, true);
  addEcho(out, lead, static_cast<std::size_t>(0.75 * static_cast<double>(spb)), 0.3f, 0.28f, 4);
  for (std::size_t i = 0; i < n; ++i) out[i] += lead[i];
  return out;
}

// --- espeak-ng -------------------------------------------------------------

struct Espeak {
  // Set on the first attempt, whether or not it works, so a failed start is not tried again.
  bool tried = false;
  int rate = 0;  // > 0 once it works
  std::string error;
  // Points at a local buffer of speakNative and is set only while a text is being spoken;
  // otherwise it is null.
  std::vector<short>* sink = nullptr;  // where the callback puts samples
};

std::mutex& espeakMutex() {
  // A function-local static is built on first use, and the language makes that safe when several
  // threads arrive at once.
  static std::mutex m;
  return m;
}

Espeak& espeakState() {
  static Espeak e;
  return e;
}

int collectSamples(short* wav, int count, espeak_EVENT*) {
  // Called inside espeak_ng_Synthesize, with espeakMutex held.
  Espeak& e = espeakState();
  // espeak-ng delivers the speech in pieces, so each one is appended. It marks the end with a null
  // `wav`, which is skipped here.
  if (wav && count > 0 && e.sink) e.sink->insert(e.sink->end(), wav, wav + count);
  // Zero tells espeak-ng to carry on; any other value would stop the speech.
  return 0;
}

std::string statusText(espeak_ng_STATUS status) {
  char buf[256] = {};
  espeak_ng_GetStatusCodeMessage(status, buf, sizeof buf);
  return buf;
}

// Must be called with espeakMutex held. After a failure, later calls return false at once and
// e.error still holds the first reason.
bool startEspeak(Espeak& e) {
  if (e.tried) return e.rate > 0;
  e.tried = true;
  const auto dir = espeakDataDir();
  if (!dir) {
    e.error = "espeak-ng data not found";
    return false;
  }
  espeak_ng_InitializePath(dir->c_str());
  espeak_ng_ERROR_CONTEXT context = nullptr;
  espeak_ng_STATUS st = espeak_ng_Initialize(&context);
  // The error context belongs to the caller, so it is released before the status is looked at, on
  // success as well as failure.
  if (context) espeak_ng_ClearErrorContext(&context);
  if (st != ENS_OK) {
    e.error = "espeak-ng did not start: " + statusText(st);
    return false;
  }
  // In synchronous mode the samples go to the callback during the call to espeak_ng_Synthesize,
  // which is why speakNative can read its buffer as soon as that returns.
  st = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
  if (st != ENS_OK) {
    e.error = "espeak-ng output: " + statusText(st);
    return false;
  }
  espeak_SetSynthCallback(collectSamples);
  // American English is preferred; plain "en" is tried only if it is missing.
  if (espeak_ng_SetVoiceByName("en-us") != ENS_OK && espeak_ng_SetVoiceByName("en") != ENS_OK) {
    e.error = "espeak-ng has no English voice";
    return false;
  }
  espeak_ng_SetParameter(espeakRATE, 160, 0);
  // This is what marks the engine as working: the early return above tests the rate, so it is set
  // only after the other steps have succeeded.
  e.rate = espeak_ng_GetSampleRate();
  if (e.rate <= 0) e.error = "espeak-ng reports no sample rate";
  return e.rate > 0;
}

// Leading and trailing near-silence off, then short fades.
void trimSilence(Buf& b) {
  constexpr float kFloor = 0.004f;
  std::size_t first = 0, last = b.size();
  while (first < last && std::abs(b[first]) < kFloor) ++first;
  while (last > first && std::abs(b[last - 1]) < kFloor) --last;
  const std::size_t pad = framesFor(0.01);
  // Keeps a margin around the speech, so soft onsets below the floor survive. The test stops the
  // unsigned subtraction from going below zero: with a pad of 480, a first of 100 becomes 0.
  first = first > pad ? first - pad : 0;
  last = std::min(b.size(), last + pad);
  b = Buf(b.begin() + static_cast<std::ptrdiff_t>(first), b.begin() + static_cast<std::ptrdiff_t>(last));
}

}  // namespace

// The names here, the chain in synthesize and the list in loopable are kept by hand, so a new clip
// has to be added to each that applies.
const std::vector<std::string>& names() {
  static const std::vector<std::string> all = {"engine", "click",    "chime", "success",        "buzzer", "siren",
                                               "coin",   "seatbelt", "horn",  "indicator_tick", "music0", "music1",
                                               "music2"};
  return all;
}

bool loopable(std::string_view name) {
  return name == "engine" || name == "siren" || name == "horn" || name == "indicator_tick" || name == "music0" ||
         name == "music1" || name == "music2";
}

// An unknown name gives an empty vector. That includes "voice:" clips, whose text goes through
// speak instead.
std::vector<float> synthesize(std::string_view name) {
  if (name == "engine") return engine();
  if (name == "click") return click();
  if (name == "chime") return chime();
  if (name == "success") return success();
  if (name == "buzzer") return buzzer();
  if (name == "siren") return siren();
  if (name == "coin") return coin();
  if (name == "seatbelt") return seatbelt();
  if (name == "horn") return horn();
  if (name == "indicator_tick") return indicatorTick();
  if (name == "music0") return music(0);
  if (name == "music1") return music(1);
  if (name == "music2") return music(2);
  return {};
}

std::vector<float> engine() {
  // Four cylinders firing at 30 Hz: each firing a dull resonant thump with
  // a little noise, the cylinders slightly uneven. Rendered round the loop.
  constexpr std::size_t kFiring = 1600;
  // 32 firings are eight rounds of the four cylinders, so the firing order carries on across the
  // loop point. The length is 51200 frames, about 1.07 s at 48 kHz.
  constexpr std::size_t kFirings = 32;
  constexpr std::size_t kLength = kFiring * kFirings;
  const std::array<float, 4> cylinder = {1.f, 0.82f, 0.93f, 0.78f};
  std::array<Buf, 4> bursts;
  for (std::size_t c = 0; c < 4; ++c) {
    Buf& b = bursts[c];
    // A burst is twice as long as the gap between firings, so each one rings on under the next.
    b.assign(2 * kFiring, 0.f);
    Noise noise(17u + static_cast<std::uint32_t>(c) * 7919u);
    float low = 0.f;
    for (std::size_t i = 0; i < b.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      low += 0.45f * (noise.next() - low);
      b[i] = static_cast<float>(0.6 * std::sin(kTwoPi * 170.0 * t) * std::exp(-t / 0.005) +
                                0.4 * std::sin(kTwoPi * 95.0 * t) * std::exp(-t / 0.007) +
                                0.3 * std::sin(kTwoPi * 420.0 * t) * std::exp(-t / 0.003) +
                                0.15 * std::sin(kTwoPi * 780.0 * t) * std::exp(-t / 0.002) +
                                0.6 * low * std::min(1.0, t / 0.0005) * std::exp(-t / 0.003));
    }
  }
  Buf out(kLength, 0.f);
  Noise jitter(4242u);
  for (std::size_t k = 0; k < kFirings; ++k) {
    // The jitter varies each firing by up to 6%: the second cylinder, at 0.82, lands between about
    // 0.77 and 0.87. This keeps the eight rounds from sounding identical.
    const float amp = cylinder[k % 4] * (1.f + 0.06f * jitter.next());
    const Buf& b = bursts[k % 4];
    for (std::size_t i = 0; i < b.size(); ++i) out[(k * kFiring + i) % kLength] += amp * b[i];
  }
  for (std::size_t i = 0; i < kLength; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The hum closes without a seam because each sine fits the loop in whole cycles: 32 at 30 Hz,
    // 64 at 60 Hz and 16 at 15 Hz. A new length or frequency has to keep that.
    out[i] += static_cast<float>(0.3 * std::sin(kTwoPi * 30.0 * t) + 0.15 * std::sin(kTwoPi * 60.0 * t) +
                                 0.12 * std::sin(kTwoPi * 15.0 * t));
    // Rounds off the peaks where bursts and hum add up, which also adds some overtones.
    out[i] = std::tanh(1.5f * out[i]);
  }
  normalise(out, 0.7f);
  return out;
}

std::vector<float> click() {
  Buf b(framesFor(0.03), 0.f);
  addPartial(b, 0, 2600, 0.6f, 0.004, 0.0003);
  addPartial(b, 0, 5200, 0.25f, 0.002, 0.0003);
  addNoise(b, 0, 0.35f, 0.0015, 99u, 0.8f, 0.0002);
  // The 2600 Hz partial would last about 35 ms but the clip is 30 ms long, so the fade hides the
  // cut. Normalising comes last so that the level is measured on the finished sound.
  fadeOut(b, 0.004);
  normalise(b, 0.5f);
  return b;
}

std::vector<float> chime() {
  Buf b(framesFor(1.0), 0.f);
  const std::array<double, 3> notes = {midiHz(84), midiHz(88), midiHz(91)};  // C6 E6 G6
  for (std::size_t i = 0; i < notes.size(); ++i) addBell(b, 0.09 * static_cast<double>(i), notes[i], 0.5f, 0.25);
  // The bells would ring for over 2 s and are dropped at the end of the 1 s buffer, so the fade is
  // needed to avoid a click.
  fadeOut(b, 0.08);
  normalise(b, 0.55f);
  return b;
}

std::vector<float> success() {
  Buf b(framesFor(1.6), 0.f);
  const std::array<int, 4> notes = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (std::size_t i = 0; i < notes.size(); ++i)
    addBell(b, 0.11 * static_cast<double>(i), midiHz(notes[i]), 0.5f, 0.5);
  const Wave soft(harmonics(5, 2.0, true));
  // A soft chord enters together with the fourth bell at 0.33 s. Hold and release end it at 1.53
  // s, inside the 1.6 s buffer.
  for (int n : {60, 64, 67}) addTone(b, soft, 0.33, 0.8, midiHz(n), 0.08f, Env{0.03, 0.2, 0.8, 0.4});
  fadeOut(b, 0.1);
  normalise(b, 0.6f);
  return b;
}

std::vector<float> buzzer() {
  Buf b(framesFor(0.7), 0.f);
  const Wave square(harmonics(60, 1.0, true));
  const Env env{0.005, 0.001, 1.0, 0.035};
  addTone(b, square, 0, 0.66, 98.0, 0.5f, env);
  // The two tones lie 5.8 Hz apart and beat against each other at that rate, which gives the harsh
  // rattle.
  addTone(b, square, 0, 0.66, 103.8, 0.5f, env);
  for (float& s : b) s = std::tanh(2.f * s);
  normalise(b, 0.5f);
  return b;
}

std::vector<float> siren() {
  // Hi-lo, half a second each; every tone holds whole cycles so each switch
  // and the loop point fall on a zero crossing.
  const std::array<double, 4> tones = {960.0, 770.0, 960.0, 770.0};
  // Half a second holds 480 cycles of 960 Hz and 385 of 770 Hz. An odd frequency would leave half
  // a cycle over and click at each switch.
  const std::size_t seg = framesFor(0.5);
  const Wave w(harmonics(6, 1.2, false));
  Buf b(seg * tones.size(), 0.f);
  for (std::size_t s = 0; s < tones.size(); ++s)
    for (std::size_t i = 0; i < seg; ++i)
      b[s * seg + i] = w.at(tones[s] * static_cast<double>(i) / kRate);
  normalise(b, 0.45f);
  return b;
}

std::vector<float> coin() {
  Buf b(framesFor(0.5), 0.f);
  const Wave square(harmonics(9, 1.0, true));
  addTone(b, square, 0, 0.07, midiHz(83), 0.4f, Env{0.001, 0.001, 1.0, 0.005});   // B5
  // Starts exactly when the first note's release ends, 0.07 + 0.005 s, so the two do not overlap.
  // The tau of 0.12 lets this one die away rather than hold.
  addTone(b, square, 0.075, 0.38, midiHz(88), 0.4f, Env{0.001, 0, 1, 0.03, 0.12});  // E6
  normalise(b, 0.45f);
  return b;
}

std::vector<float> seatbelt() {
  Buf b(framesFor(0.32), 0.f);
  addPartial(b, 0, 3200, 0.5f, 0.006, 0.0003);
  addPartial(b, 0, 4700, 0.35f, 0.004, 0.0003);
  addPartial(b, 0, 6100, 0.2f, 0.003, 0.0003);
  addNoise(b, 0, 0.4f, 0.0015, 5u, 0.9f, 0.0002);
  // The second, deeper knock of the latch, 0.14 s after the first.
  addPartial(b, 0.14, 1700, 0.6f, 0.012, 0.0004);
  addPartial(b, 0.14, 2600, 0.4f, 0.008, 0.0004);
  addPartial(b, 0.14, 900, 0.35f, 0.015, 0.0004);
  addNoise(b, 0.14, 0.5f, 0.003, 6u, 0.5f, 0.0003);
  fadeOut(b, 0.01);
  normalise(b, 0.6f);
  return b;
}

std::vector<float> horn() {
  // Two reedy tones a third apart, whole cycles in half a second.
  const Wave w(harmonics(12, 1.0, false));
  Buf b(framesFor(0.5), 0.f);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // 420 Hz and 520 Hz make 210 and 260 cycles in the clip. tanh leaves zero at zero, so the loop
    // point stays on a zero crossing.
    b[i] = std::tanh(1.6f * (0.5f * w.at(420.0 * t) + 0.5f * w.at(520.0 * t)));
  }
  normalise(b, 0.5f);
  return b;
}

std::vector<float> indicatorTick() {
  Buf b(framesFor(0.72), 0.f);
  addPartial(b, 0, 2200, 0.5f, 0.004, 0.0002);
  addPartial(b, 0, 3400, 0.3f, 0.003, 0.0002);
  addNoise(b, 0, 0.3f, 0.001, 21u, 0.9f, 0.0002);
  // The lower second tick sits at exactly half the clip's 0.72 s, so ticks come evenly every 0.36
  // s when it loops.
  addPartial(b, 0.36, 1500, 0.5f, 0.005, 0.0002);
  addPartial(b, 0.36, 2400, 0.3f, 0.004, 0.0002);
  addNoise(b, 0.36, 0.3f, 0.0015, 22u, 0.8f, 0.0002);
  normalise(b, 0.45f);
  return b;
}

// Brings the three loops to the same peak level. An index outside 0 to 2 gives an empty vector.
std::vector<float> music(int index) {
  Buf b;
  switch (index) {
    case 0: b = renderPop(); break;
    case 1: b = renderChill(); break;
    case 2: b = renderUpbeat(); break;
    default: return {};
  }
  normalise(b, 0.6f);
  return b;
}

// substr stops at the end of the text, so a name shorter than the prefix is simply unequal.
bool isVoiceClip(std::string_view clip) { return clip.substr(0, kVoicePrefix.size()) == kVoicePrefix; }

// The result points into the characters of `clip`, which must outlive it. It is empty both for
// other clips and for a prefix with no text after it.
std::string_view voiceText(std::string_view clip) {
  return isVoiceClip(clip) ? clip.substr(kVoicePrefix.size()) : std::string_view{};
}

std::optional<std::filesystem::path> espeakDataDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A folder counts only if it contains the file phontab. The error code makes a missing or
  // unreadable path count as false instead of throwing.
  const auto holdsData = [&](const fs::path& dir) { return fs::is_regular_file(dir / "phontab", ec); };
  std::vector<fs::path> candidates;
  // The environment variable comes first, so it overrides the system folders. It may name the data
  // folder itself or its parent; an empty value is ignored.
  if (const char* env = std::getenv("ESPEAK_DATA_PATH"); env && *env) {
    candidates.emplace_back(env);
    candidates.emplace_back(fs::path(env) / "espeak-ng-data");
  }
  for (const char* p : {"/usr/lib/x86_64-linux-gnu/espeak-ng-data", "/usr/share/espeak-ng-data",
                        "/usr/local/share/espeak-ng-data", "/usr/lib/espeak-ng-data"})
    candidates.emplace_back(p);
  for (const auto& c : candidates)
    if (holdsData(c)) return c;
  // Other multiarch directories.
  for (const auto& entry : fs::directory_iterator("/usr/lib", ec)) {
    const fs::path dir = entry.path() / "espeak-ng-data";
    if (holdsData(dir)) return dir;
  }
  return std::nullopt;
}

Speech speakNative(const std::string& text) {
  Speech out;
  // Held until the function returns, because espeak-ng and the sink are shared. Threads that speak
  // at the same time take turns.
  std::lock_guard lock(espeakMutex());
  Espeak& e = espeakState();
  if (!startEspeak(e)) {
    out.error = e.error;
    return out;
  }
  std::vector<short> pcm;
  e.sink = &pcm;
  // The size includes the closing zero of the string.
  const espeak_ng_STATUS st = espeak_ng_Synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                                   espeakCHARS_UTF8, nullptr, nullptr);
  // Cleared before the status check, so that no way out leaves the sink pointing at the local
  // buffer.
  e.sink = nullptr;
  if (st != ENS_OK) {
    out.error = "espeak-ng could not speak: " + statusText(st);
    return out;
  }
  Buf raw(pcm.size());
  for (std::size_t i = 0; i < pcm.size(); ++i) raw[i] = static_cast<float>(pcm[i]) / 32768.f;
  trimSilence(raw);
  if (raw.empty()) {
    out.error = "espeak-ng gave no sound";
    return out;
  }
  // Interpolating never exceeds the samples' peak, so the level holds at any rate.
  normalise(raw, 0.8f);
  // A 5 ms ramp at espeak-ng's own rate, 110 samples at 22050 Hz. Capping it at half the clip
  // keeps the two ramps from overlapping in very short speech.
  const std::size_t fade =
      std::min(raw.size() / 2, static_cast<std::size_t>(std::lround(0.005 * static_cast<double>(e.rate))));
  for (std::size_t i = 0; i < fade; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(fade);
    raw[i] *= g;
    raw[raw.size() - 1 - i] *= g;
  }
  out.samples = std::move(raw);
  out.rate = e.rate;
  return out;
}

// On failure the empty result is passed on with its error. The resampling runs after speakNative
// has released the lock, so it does not hold up other speakers.
Speech speak(const std::string& text) {
  Speech out = speakNative(text);
  if (out.samples.empty()) return out;
  out.samples = resample(out.samples, out.rate, kClipRate);
  out.rate = kClipRate;
  return out;
}

Pcm pack(const std::vector<float>& samples, int rate) {
  Pcm out;
  out.rate = rate;
  out.samples.resize(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // clamp would let a NaN through, and rounding one to an integer has no defined result, so it
    // becomes silence.
    const float x = std::isnan(samples[i]) ? 0.f : std::clamp(samples[i], -1.f, 1.f);
    // Scaling by 32767 keeps both ends in range: 1 becomes 32767 and -1 becomes -32767.
    out.samples[i] = static_cast<std::int16_t>(std::lround(x * 32767.f));
  }
  return out;
}

std::vector<float> resample(const std::vector<float>& in, int fromRate, int toRate) {
  // The empty check also protects in.size() - 1 below, which would wrap round to a huge value.
  if (in.empty() || fromRate <= 0 || toRate <= 0) return {};
  if (fromRate == toRate) return in;
  const double step = static_cast<double>(fromRate) / toRate;
  // Counts the output samples whose position does not pass the last input sample. From 22050 to
  // 48000 Hz the step is 0.459375, so 101 samples give floor(217.69) + 1 = 218, the last one at
  // position 99.68.
  const auto n = static_cast<std::size_t>(std::floor(static_cast<double>(in.size() - 1) / step)) + 1;
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) * step;
    const auto j = std::min(static_cast<std::size_t>(x), in.size() - 1);
    const float f = static_cast<float>(x - static_cast<double>(j));
    // At the last input sample there is no neighbour, so its own value is used and the output
    // holds level.
    const float next = j + 1 < in.size() ? in[j + 1] : in[j];
    out[i] = in[j] + (next - in[j]) * f;
  }
  return out;
}

}  // namespace lw::clips
