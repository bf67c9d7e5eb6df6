/*
 * Checks which ad calls each hook makes when its object is shown, hidden or kept waiting. A test
 * builds a small scene, runs frames and compares the recorded calls, as text and in order. Tests
 * with a table of cases build a fresh SceneFixture for each case, and the others use the one
 * AdHooksTest inherits. The ram_ok flag is static and outlives these runtimes, so it has to be set
 * or cleared before a scene starts. The waits count 60 frames as one second.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ads/dlyint.hpp"
#include "ads/game_play.hpp"
#include "ads/gameplay_ads.hpp"
#include "ads/int_inliz.hpp"
#include "ads/iter.hpp"
#include "ads/loding.hpp"
#include "ads/main_ads.hpp"
#include "core/ad_flag.hpp"
#include "test_support.hpp"

namespace {

using Calls = std::vector<std::string>;
using AddHook = std::function<void(lw::GameObject&)>;

struct AdHooksTest : ::testing::Test, test::SceneFixture {
  std::vector<std::string> logged;
  lw::GameObject* hook = nullptr;

  void SetUp() override {
    // Clears what an earlier test may have left in the static flag.
    lw::AdService::ram_ok = false;
    lw::Log::global().setEcho([this](const std::string& l) { logged.push_back(l); });
  }
  void TearDown() override {
    // The echo lambda captures this, so it must go before the fixture is destroyed.
    lw::Log::global().setEcho({});
    lw::AdService::ram_ok = false;
  }
  // A scene with one object "Hook" holding the hook, active or not.
  void build(const AddHook& add, bool active = true) {
    start([&](lw::Scene& s) {
      hook = &s.create("Hook");
      // Set before the hook is added, so with active false the hook joins an object that is
      // already hidden.
      hook->setActive(active);
      add(*hook);
    });
  }
  bool logHas(const std::string& part) const {
    for (const auto& l : logged)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  int logCount(const std::string& part) const {
    int n = 0;
    for (const auto& l : logged)
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }
};

// Wraps the type in a function, so one table can hold hooks of different classes.
template <class T>
AddHook hookOf() {
  return [](lw::GameObject& o) { o.add<T>(); };
}

// Shows then hides a hook on a device of `mb` MB whose ad wrapper was started
// by int_inliz; returns the ad calls.
Calls showAndHide(std::int64_t mb, const AddHook& add) {
  // Cleared so that the flag the hook sees comes from int_inliz and the memory size.
  lw::AdService::ram_ok = false;
  test::SceneFixture f;
  f.rt.device().setMemoryMb(mb);
  lw::GameObject* hook = nullptr;
  f.start([&](lw::Scene& s) {
    s.create("Init").add<int_inliz>();
    hook = &s.create("Hook");
    // The hook stays hidden for the first frame, which lets int_inliz set the flag before the hook
    // is shown.
    hook->setActive(false);
    add(*hook);
  });
  f.frames(1);
  hook->setActive(true);
  // One frame more than a second, enough for the delayed interstitial of dlyint.
  f.frames(61);
  hook->setActive(false);
  f.frames(1);
  // Copied out because the runtime ends with this function.
  Calls calls = f.rt.ads().calls();
  lw::AdService::ram_ok = false;
  return calls;
}

using AdHooks = AdHooksTest;

// The limit is exclusive, so 2048 and 2049 are the cases that matter. The ad wrapper is expected
// to start at every size; only the flag differs.
TEST_F(AdHooks, TheFlagNeedsMoreThan2048Mb) {
  struct Case {
    std::int64_t mb;
    bool flag;
  } cases[] = {{1800, false}, {2048, false}, {2049, true}, {8192, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mb);
    lw::AdService::ram_ok = false;
    test::SceneFixture f;
    f.rt.device().setMemoryMb(c.mb);
    f.start([](lw::Scene& s) { s.create("Init").add<int_inliz>(); });
    f.frames(1);
    EXPECT_TRUE(f.rt.ads().started());
    EXPECT_EQ(ads::enabled(), c.flag);
  }
}

// Runs each hook just above and just at the memory limit. An empty list means that the hook made
// no ad call at all, while GameplayAds must give the same calls at both sizes.
TEST_F(AdHooks, EveryHookButGameplayAdsTestsTheFlag) {
  const Calls gameplay = {"banner top-left", "banner top-right", "hide all"};
  struct Case {
    const char* name;
    AddHook add;
    Calls at2049;
    Calls at2048;
  } cases[] = {
      {"iter", hookOf<iter>(), {"interstitial"}, {}},
      {"dlyint", hookOf<dlyint>(), {"interstitial"}, {}},
      {"game_play", hookOf<game_play>(), {"banner top-left"}, {}},
      {"Main_Ads", hookOf<Main_Ads>(), {"banner top-left", "hide top-left", "banner top"}, {}},
      {"loding", hookOf<loding>(), {"banner top"}, {}},
      {"GameplayAds", hookOf<GameplayAds>(), gameplay, gameplay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(showAndHide(2049, c.add), c.at2049);
    EXPECT_EQ(showAndHide(2048, c.add), c.at2048);
  }
}

TEST_F(AdHooks, GameplayAdsShowsAThirdBannerAbove4100Mb) {
  const Calls two = {"banner top-left", "banner top-right"};
  const Calls three = {"banner top-left", "banner top-right", "banner bottom-left"};
  struct Case {
    std::int64_t mb;
    Calls calls;
  } cases[] = {{1800, two}, {2048, two}, {2049, two}, {4100, two}, {4101, three}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mb);
    test::SceneFixture f;
    f.rt.device().setMemoryMb(c.mb);
    // No int_inliz here, so the flag stays false; the banners must come regardless, and the third
    // depends on memory alone.
    f.start([](lw::Scene& s) { s.create("Hud").add<GameplayAds>(); });
    f.frames(1);
    EXPECT_EQ(f.rt.ads().calls(), c.calls);
    EXPECT_EQ(f.rt.ads().bannerShown(lw::BannerSlot::BottomLeft), c.mb > 4100);
  }
}

TEST_F(AdHooks, DlyintWaitsASecondAndAnEarlierHideCancelsIt) {
  lw::AdService::ram_ok = true;
  build(hookOf<dlyint>());
  // Half the delay passes before the hide. The 120 frames after it would be ample for a wait that
  // had survived.
  frames(30);
  hook->setActive(false);
  frames(120);
  EXPECT_TRUE(rt.ads().calls().empty());

  // Shown again: a full second from now.
  hook->setActive(true);
  // Had the earlier 30 frames counted, the call would have come by now. It must be absent after 59
  // frames and present after the 60th.
  frames(59);
  EXPECT_TRUE(rt.ads().calls().empty());
  frames(1);
  EXPECT_EQ(rt.ads().calls(), Calls{"interstitial"});
  EXPECT_EQ(rt.ads().interstitialsPending(), 1);
}

TEST_F(AdHooks, DlyintHoldsWhilePaused) {
  lw::AdService::ram_ok = true;
  build(hookOf<dlyint>());
  // Two seconds' worth of frames pass with time stopped and must not count towards the delay. Once
  // time runs again, 60 frames are enough.
  rt.time().timeScale = 0.f;
  frames(120);
  EXPECT_TRUE(rt.ads().calls().empty());
  rt.time().timeScale = 1.f;
  frames(60);
  EXPECT_EQ(rt.ads().calls(), Calls{"interstitial"});
}

// Each show should bring the top-left banner and hide the top one if it exists, and each hide
// should do the reverse. In the fresh case no top banner exists at the first show, so "hide top"
// appears only at the second.
TEST_F(AdHooks, MainAdsSwapsBannersDependingOnWhichExist) {
  struct Case {
    const char* name;
    bool topCreated;  // a top banner was shown before the scene
    Calls calls;      // after show, hide, show
  } cases[] = {
      {"fresh",
       false,
       {"banner top-left", "hide top-left", "banner top", "banner top-left", "hide top"}},
      {"top exists",
       true,
       {"banner top", "banner top-left", "hide top", "hide top-left", "banner top", "banner top-left", "hide top"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lw::AdService::ram_ok = true;
    test::SceneFixture f;
    // This call is recorded too, which is why the second list opens with "banner top".
    if (c.topCreated) f.rt.ads().showBanner(lw::BannerSlot::Top);
    lw::GameObject* o = nullptr;
    f.start([&](lw::Scene& s) {
      o = &s.create("Menu");
      o->add<Main_Ads>();
    });
    f.frames(1);
    o->setActive(false);
    f.frames(1);
    o->setActive(true);
    f.frames(1);
    EXPECT_EQ(f.rt.ads().calls(), c.calls);
    // Both cases end on a show, so the same banner must be left standing.
    EXPECT_TRUE(f.rt.ads().bannerShown(lw::BannerSlot::TopLeft));
    EXPECT_FALSE(f.rt.ads().bannerShown(lw::BannerSlot::Top));
  }
}

TEST_F(AdHooks, LodingShowsTheTopBannerWhenItHides) {
  lw::AdService::ram_ok = true;
  // The setup's own call is the first entry in both expected lists below.
  rt.ads().showBanner(lw::BannerSlot::TopLeft);
  build(hookOf<loding>());
  frames(1);
  EXPECT_EQ(rt.ads().calls(), Calls{"banner top-left"});
  hook->setActive(false);
  // No frame runs after the hide, so the hook has to act within setActive() itself.
  EXPECT_EQ(rt.ads().calls(), (Calls{"banner top-left", "hide top-left", "banner top"}));
}

TEST_F(AdHooks, IntInlizReportsWorkingAnalytics) {
  build(hookOf<int_inliz>());
  frames(1);
  EXPECT_TRUE(logHas("Crash reporting on"));
  EXPECT_TRUE(logHas("Dependicies Found"));
  EXPECT_FALSE(logHas("Could not resolve"));
  EXPECT_EQ(rt.analytics().sent(), Calls{"Game_Started"});
  EXPECT_TRUE(lw::AdService::ram_ok);  // 4096 MB by default
  // Only at scene start.
  hook->setActive(false);
  // Hiding and showing the object again must not send the start event twice.
  hook->setActive(true);
  frames(1);
  EXPECT_EQ(rt.analytics().sent(), Calls{"Game_Started"});
}

TEST_F(AdHooks, IntInlizLogsFailingAnalyticsAndTheGameGoesOn) {
  // Set before the scene starts, because that is when the hook reports.
  rt.analytics().setFailSends(true);
  lw::GameObject* later = nullptr;
  start([&](lw::Scene& s) {
    s.create("Init").add<int_inliz>();
    later = &s.create("Later");
    // Kept hidden so that its interstitial can be tried after the failure.
    later->setActive(false);
    later->add<iter>();
  });
  EXPECT_NO_THROW(frames(5));
  // Exactly two failure lines are expected over the five frames, so a retry on each frame would
  // fail here.
  EXPECT_EQ(logCount("Could not resolve all analytics dependencies"), 2);
  EXPECT_FALSE(logHas("Crash reporting on"));
  EXPECT_FALSE(logHas("Dependicies Found"));
  EXPECT_TRUE(rt.analytics().sent().empty());
  // The ad wrapper still started.
  later->setActive(true);
  // SetUp() cleared the flag, so this call also shows that int_inliz set it despite the failed
  // sends. The hook fires on being shown, with no frame in between.
  EXPECT_EQ(rt.ads().calls(), Calls{"interstitial"});
}

}  // namespace
