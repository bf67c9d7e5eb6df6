/*
 * Checks saved progress, the shared statics, analytics events and the ad flag. Most tests use a
 * fixture that gives a Runtime its own store in a temporary directory; ProgressStore and the
 * progress functions take no store argument and reach that one. Writes stay pending until
 * rt.frame() saves them together, which the paired-write and kill tests depend on.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/ad_flag.hpp"
#include "core/event_call.hpp"
#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "core/statics.hpp"
#include "engine/services/kv_store.hpp"
#include "test_support.hpp"

namespace {

// The directory is declared before the runtime, so it is destroyed after the runtime and the store
// inside it.
struct StoreFixture : ::testing::Test {
  test::TempDir dir;
  lw::Runtime rt;
  void SetUp() override { rt.setStore(std::make_unique<lw::KeyValueStore>(dir.path / "progress.db")); }
};

using CoreStore = StoreFixture;

TEST_F(CoreStore, EveryKeyReadsItsDefaultOnAFreshStore) {
  // Walks the whole key table, so a key added there is covered without a change here, unless it is
  // read with a default of its own.
  for (const keys::KeyInfo& k : keys::table()) {
    SCOPED_TRACE(k.key);
    // Asked before reading: the value below must come from the default and not from a stored
    // entry.
    EXPECT_FALSE(ProgressStore::HasKey(k.key));
    switch (k.type) {
      case keys::Type::Int: {
        // "music" is the one key read with its own default.
        const int v = k.key == keys::music ? ProgressStore::GetInt(k.key, 1) : ProgressStore::GetInt(k.key);
        EXPECT_EQ(v, static_cast<int>(k.number));
        break;
      }
      case keys::Type::Float: EXPECT_EQ(ProgressStore::GetFloat(k.key), static_cast<float>(k.number)); break;
      case keys::Type::String: EXPECT_EQ(ProgressStore::GetString(k.key), k.text); break;
    }
  }
  EXPECT_EQ(progress::musicVolume(), 1.f);
  EXPECT_EQ(progress::counterText(), "0/15");
  EXPECT_TRUE(progress::letterSoundOn());
  EXPECT_FALSE(progress::profileSaved());
}

// Pins the exact spelling of the composed keys, because a changed spelling would no longer find
// progress already saved.
TEST_F(CoreStore, ComposedKeysHaveNoPaddingOrSeparators) {
  EXPECT_EQ(keys::Level(10), "Level10");
  EXPECT_EQ(keys::Levels(10), "Levels10");
  EXPECT_EQ(keys::levelLock(10), "10_levelLock");
  EXPECT_EQ(keys::levelLock(3), "3_levelLock");
  EXPECT_EQ(keys::Vehicle(0), "Vehicle0");
  progress::setLevelUnlocked(3);
  EXPECT_TRUE(progress::levelUnlocked(3));
  // The two similarly named flags are separate; setting one must not set the other.
  EXPECT_FALSE(progress::levelsUnlocked(3));
}

// The sum has to be formed in 64 bits and then clamped: max - 10 plus 100 would be 90 past the
// limit and gives max instead of wrapping to a negative total. Totals below zero are allowed, as
// -50 - 100 = -150 shows.
TEST_F(CoreStore, CashSumsClampToThe32BitRange) {
  const int32_t max = std::numeric_limits<int32_t>::max();
  const int32_t min = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t start;
    int64_t delta;
    int32_t expected;
  } cases[] = {
      {0, 2030, 2030}, {max - 10, 100, max}, {min + 10, -100, min}, {-50, -100, -150}, {max, int64_t{max} * 3, max},
  };
  for (const Case& c : cases) {
    ProgressStore::SetInt(keys::TotalCash, c.start);
    progress::addCash(c.delta);
    EXPECT_EQ(progress::totalCash(), c.expected) << c.start << " + " << c.delta;
  }
}

// The two courses get different counts, 4 and 7, so the text shows which one was read. A deleted
// count reads as 0.
TEST_F(CoreStore, CounterFollowsTheCourseTheSwitchNames) {
  progress::setLevelnok1(4);
  progress::setLevelnok2(7);
  EXPECT_EQ(progress::counterText(), "4/15");
  progress::setLevelTx2Unlock(1);
  EXPECT_EQ(progress::counterText(), "7/15");
  progress::deleteLevelnok2();
  EXPECT_EQ(progress::counterText(), "0/15");
}

TEST_F(CoreStore, VolumeIsClampedOnReadAndPictureFallsBackToZero) {
  progress::setVolime(3.5f);
  EXPECT_EQ(progress::volime(), 1.f);
  progress::setVolime(-1.f);
  EXPECT_EQ(progress::volime(), 0.f);
  progress::setPic(7);
  // With 4 pictures the valid indexes are 0 to 3, so a stored 7 falls back to 0, while the 2 below
  // is used as it is.
  EXPECT_EQ(progress::picIndexFor(4), 0);
  EXPECT_EQ(progress::pic(), 7);  // never rewritten
  progress::setPic(2);
  EXPECT_EQ(progress::picIndexFor(4), 2);
}

TEST_F(CoreStore, PairedWritesOfOneFrameLandTogether) {
  // Cash banked and level cash deleted in one frame.
  ProgressStore::SetInt(keys::LevelCash, 300);
  // Saves the level cash first, so that the next frame holds only the banking and the deletion.
  rt.frame(test::kFrame);
  // The level cash must be read before it is deleted, or 0 would be added.
  progress::addCash(progress::levelCash());
  progress::deleteLevelCash();
  EXPECT_TRUE(rt.store().hasPending());
  rt.frame(test::kFrame);
  EXPECT_FALSE(rt.store().hasPending());
  // A second store on the same file sees what was really saved, not the first one's pending
  // values.
  lw::KeyValueStore reopened(dir.path / "progress.db");
  EXPECT_EQ(reopened.getInt(keys::TotalCash), 300);
  EXPECT_FALSE(reopened.has(keys::LevelCash));
}

// A value written in a frame survives the process being killed right after
// that frame; one written after the last frame does not.
TEST(CoreDurability, SurvivesSigkillAfterTheFrame) {
  test::TempDir dir;
  const auto file = dir.path / "progress.db";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child builds its own runtime and store after the fork, so it shares no open database with
  // the parent.
  if (pid == 0) {
    lw::Runtime rt;
    rt.setStore(std::make_unique<lw::KeyValueStore>(file));
    rt.scenes().add("T", 0, [](lw::Scene&) {});
    rt.startScene("T");
    ProgressStore::SetInt(keys::TotalCash, 2030);
    ProgressStore::SetString(keys::Name, "Ana");
    rt.frame(test::kFrame);
    ProgressStore::SetInt(keys::levels, 5);  // no frame end after this
    // SIGKILL can't be caught, so no destructor or exit handler gets a chance to save anything.
    raise(SIGKILL);
    // Reached only if the signal failed. It leaves without running the test program's exit
    // handlers, and the parent then fails on WIFSIGNALED.
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  lw::KeyValueStore store(file);
  EXPECT_EQ(store.getInt(keys::TotalCash), 2030);
  EXPECT_EQ(store.getString(keys::Name), "Ana");
  // Its absence shows that values are saved at the end of a frame and not at the moment they are
  // set.
  EXPECT_FALSE(store.has(keys::levels));
}

TEST(CoreStatics, ResetClearsEverything) {
  // Non-default values first, as the checks after the reset would otherwise pass without it.
  statics().VehicleSelectionNDp_index = 3;
  statics().gameManagerDP_levelLoaded = true;
  statics().Levels2DP_LevelNo1 = 9;
  resetStatics();
  EXPECT_EQ(statics().VehicleSelectionNDp_index, 0);
  EXPECT_FALSE(statics().gameManagerDP_levelLoaded);
  EXPECT_EQ(statics().Levels2DP_LevelNo1, 0);
}

// Events that are sent end up in the file, one JSON object per line. A failed send must not throw;
// it leaves a log line and no event.
TEST(CoreEvents, EventCallWritesJsonLinesAndSwallowsFailures) {
  test::TempDir dir;
  lw::Runtime rt;
  std::vector<std::string> logged;
  lw::Log::global().setEcho([&](const std::string& l) { logged.push_back(l); });
  rt.analytics().open(dir.path / "analytics.jsonl");
  EventCall("Game_Started");
  EventCall("PARKING_TWO=3");
  rt.analytics().setFailSends(true);
  EXPECT_NO_THROW(EventCall("MAIN_PLAY"));
  // Removed before the first ASSERT, which could leave the test early with the shared log still
  // pointing at the local list.
  lw::Log::global().setEcho({});
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged.back().find("MAIN_PLAY"), std::string::npos);
  std::ifstream in(dir.path / "analytics.jsonl");
  std::vector<std::string> events;
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::json::parse(line);
    EXPECT_TRUE(j["time"].is_number());
    events.push_back(j["event"]);
  }
  // MAIN_PLAY is missing here because its send was made to fail.
  EXPECT_EQ(events, (std::vector<std::string>{"Game_Started", "PARKING_TWO=3"}));
}

// The limit itself doesn't count: 2048 leaves the flag off and 2049 sets it. An interstitial is
// recorded only when the flag is on.
TEST(CoreAds, FlagIsSetAboveTwoGigabytesAndNeverCleared) {
  struct Case {
    std::int64_t mb;
    bool flag;
  } cases[] = {{1800, false}, {2048, false}, {2049, true}, {4101, true}};
  for (const Case& c : cases) {
    // The flag is static and outlives each Runtime, so every case has to start by clearing it.
    lw::AdService::ram_ok = false;
    lw::Runtime rt;
    rt.ads().start(c.mb);
    EXPECT_EQ(lw::AdService::ram_ok, c.flag) << c.mb;
    ads::interstitial();
    EXPECT_EQ(rt.ads().calls().size(), c.flag ? 1u : 0u);
    rt.ads().start(100);  // a second start changes nothing
    EXPECT_EQ(lw::AdService::ram_ok, c.flag);
  }
  // Leaves the shared flag off for tests that run later in the same process.
  lw::AdService::ram_ok = false;
}

}  // namespace
