#include "props/traffic_signal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "test_support.hpp"

namespace {

using test::SceneFixture;

enum class Light { Red, Yellow, Green, Mixed };

const char* name(Light l) {
  switch (l) {
    case Light::Red: return "red";
    case Light::Yellow: return "yellow";
    case Light::Green: return "green";
    default: return "mixed";
  }
}

// A signal on its own object, inactive until `enable`, with world and
// on-screen lamps.
struct SignalScene {
  SceneFixture f;
  lw::GameObject* signalObj = nullptr;
  trafficSignal* signal = nullptr;

  explicit SignalScene(bool withUiLamps = true) {
    f.start([&](lw::Scene& s) {
      signalObj = &s.create("Signal");
      signalObj->setActive(false);
      signal = &signalObj->add<trafficSignal>();
      auto lamp = [&](const char* n) { return &s.create(n); };
      signal->redLight = lamp("red");
      signal->yellowLight = lamp("yellow");
      signal->greenLight = lamp("green");
      if (withUiLamps) {
        signal->redLightUi = lamp("redUi");
        signal->yellowLightUi = lamp("yellowUi");
        signal->greenLightUi = lamp("greenUi");
      }
    });
  }

  void enable() { signalObj->setActive(true); }

  // The light the flags show; lamps that disagree with the flags make it Mixed.
  Light light() const {
    const trafficSignal& t = *signal;
    const int lit = int(t.red) + int(t.yellow) + int(t.green);
    if (lit != 1) return Light::Mixed;
    auto agrees = [](lw::GameObject* lamp, bool on) { return !lamp || lamp->activeSelf() == on; };
    for (auto [lamp, on] : {std::pair{t.redLight, t.red}, {t.yellowLight, t.yellow}, {t.greenLight, t.green},
                            {t.redLightUi, t.red}, {t.yellowLightUi, t.yellow}, {t.greenLightUi, t.green}})
      if (!agrees(lamp, on)) return Light::Mixed;
    return t.red ? Light::Red : t.yellow ? Light::Yellow : Light::Green;
  }
};

struct Phase {
  Light light;
  int frames;
};

// Runs `n` frames and collapses the light seen after each into phases.
std::vector<Phase> timeline(SignalScene& t, int n) {
  std::vector<Phase> out;
  for (int i = 0; i < n; ++i) {
    t.f.frames(1);
    const Light l = t.light();
    if (out.empty() || out.back().light != l)
      out.push_back({l, 1});
    else
      ++out.back().frames;
  }
  return out;
}

TEST(TrafficSignalCycle, RedFiveYellowThreeGreenFifteenThenRedAgain) {
  for (bool ui : {true, false}) {
    SCOPED_TRACE(ui ? "with on-screen lamps" : "world lamps only");
    SignalScene t(ui);
    t.f.seconds(2.0);  // the cycle counts from the enabling, not the scene start
    t.enable();
    EXPECT_EQ(t.light(), Light::Red);  // at once
    const auto phases = timeline(t, 60 * 70);
    const Phase want[] = {{Light::Red, 300}, {Light::Yellow, 180}, {Light::Green, 900}};
    ASSERT_GE(phases.size(), 9u);
    for (std::size_t i = 0; i + 1 < phases.size(); ++i) {  // the last phase is cut off
      SCOPED_TRACE("phase " + std::to_string(i));
      const Phase& w = want[i % 3];
      EXPECT_EQ(phases[i].light, w.light) << name(phases[i].light);
      // The first red also had the enabling frame.
      EXPECT_NEAR(phases[i].frames + (i == 0 ? 1 : 0), w.frames, 1);
    }
  }
}

TEST(TrafficSignalCycle, SampledMomentsAfterEnabling) {
  struct Case {
    double at;
    Light light;
  };
  const Case cases[] = {{0.5, Light::Red},    {4.9, Light::Red},    {5.1, Light::Yellow}, {6.0, Light::Yellow},
                        {7.9, Light::Yellow}, {8.1, Light::Green},  {10.0, Light::Green}, {22.9, Light::Green},
                        {23.1, Light::Red},   {28.1, Light::Yellow}, {31.1, Light::Green}};
  SignalScene t;
  t.enable();
  double now = 0.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    t.f.seconds(c.at - now);
    now = c.at;
    EXPECT_EQ(t.light(), c.light) << name(t.light());
  }
}

TEST(TrafficSignalCycle, GreenComesWithinOneCycleFromAnyMoment) {
  SignalScene t;
  t.enable();
  // Whenever a vehicle arrives, the wait for green is at most red + yellow.
  int sinceGreen = 0;
  int longestWait = 0;
  for (int i = 0; i < 60 * 3 * 23; ++i) {
    t.f.frames(1);
    sinceGreen = t.signal->green ? 0 : sinceGreen + 1;
    longestWait = std::max(longestWait, sinceGreen);
  }
  EXPECT_NEAR(longestWait, 8 * 60, 2);
}

TEST(TrafficSignalLifecycle, SwitchedOffHoldsItsLightAndStartsOverAtRed) {
  enum class How { Deactivate, DisableComponent };
  for (How how : {How::Deactivate, How::DisableComponent}) {
    SCOPED_TRACE(how == How::Deactivate ? "object" : "component");
    SignalScene t;
    t.enable();
    t.f.seconds(12.0);
    ASSERT_EQ(t.light(), Light::Green);
    auto setOn = [&](bool on) {
      if (how == How::Deactivate)
        t.signalObj->setActive(on);
      else
        t.signal->setEnabled(on);
    };
    setOn(false);
    t.f.seconds(14.0);  // a cycle left running would be red by now
    EXPECT_EQ(t.light(), Light::Green);
    setOn(true);
    EXPECT_EQ(t.light(), Light::Red);
    // One cycle only: the old one would turn it yellow 2 s in, or red again 9 s in.
    t.f.seconds(4.5);
    EXPECT_EQ(t.light(), Light::Red);
    t.f.seconds(1.0);
    EXPECT_EQ(t.light(), Light::Yellow);
    t.f.seconds(4.5);
    EXPECT_EQ(t.light(), Light::Green);
  }
}

TEST(TrafficSignalLifecycle, PauseHoldsTheLightAndSignalsEnabledTogetherStayInStep) {
  SignalScene t;
  lw::GameObject& second = t.f.scene->create("Second");
  second.setActive(false);
  auto& other = second.add<trafficSignal>();
  t.enable();
  second.setActive(true);
  t.f.seconds(4.0);
  t.f.rt.time().timeScale = 0.f;
  t.f.seconds(10.0);
  EXPECT_EQ(t.light(), Light::Red);
  t.f.rt.time().timeScale = 1.f;
  int yellowAfter = -1;
  for (int i = 1; i <= 60 * 30; ++i) {
    t.f.frames(1);
    if (yellowAfter < 0 && t.signal->yellow) yellowAfter = i;
    ASSERT_EQ(other.red, t.signal->red) << i;
    ASSERT_EQ(other.green, t.signal->green) << i;
  }
  EXPECT_NEAR(yellowAfter, 60, 2);  // the second of red left when paused
}

}  // namespace
