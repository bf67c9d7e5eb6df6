// The screens of the second parking course: its level picker
// ("Levels_secoend", the same screen as "LevelSelection 1") and the course's
// HUD wiring.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "core/statics.hpp"
#include "engine/audio.hpp"
#include "engine/scene_keys.hpp"
#include "engine/ui.hpp"
#include "kit/driving_hud.hpp"
#include "parking/gamemanager1_dp.hpp"
#include "parking/levels2_dp.hpp"
#include "props/brake.hpp"
#include "game_fixture.hpp"
#include "parking_screens_support.hpp"
#include "parking_two_hud_bed.hpp"
#include "test_support.hpp"

namespace {

// Entry k of LevelButton1 starts level k + 1, because level 0 has a button of its own. SLCT
// therefore holds one entry more than there are buttons, 15 for levels 0 to 14, and the two lists
// are offset by one.
constexpr int kLevelButtons = 14;  // levels 1 to 14; level 0's button is always open
constexpr const char* kSisterGame = "https://store.lanewise.example/apps/lanewise-parking";

using test::indexed;

// The lookups below go through rt.scene() on each call, so they follow a scene change. A reference
// kept from before open() or a level load belongs to the former scene and must be fetched again.
struct ParkingTwoPicker : test::GameFixture {
  int courseOpened = 0;  // builds of the course scene

  void SetUp() override {
    GameFixture::SetUp();
    // The course itself is not needed here: a bare scene stands in for it.
    rt.scenes().add("GamePlay 1", 13, [this](lw::Scene&) { ++courseOpened; });
  }
  // Runs one frame after the start, so the checks see the screen as its first frame leaves it.
  // Saved keys that a test depends on are written before this call.
  lw::Scene& open(const char* scene = "Levels_secoend") {
    lw::Scene& s = rt.startScene(scene);
    rt.frame(test::kFrame);
    return s;
  }
  // Call this only while one of the two picker scenes is current: for another manager type the
  // cast gives a null pointer, and this helper does not check for it.
  Levels2DP& picker() { return *dynamic_cast<Levels2DP*>(rt.scene()->manager()); }
  lw::GameObject& get(const std::string& name) { return rt.scene()->require(name); }
  lw::UiButton& button(const std::string& name) { return get(name).require<lw::UiButton>(); }
  std::string counter() { return get("level1").require<lw::UiText>().text; }
};

// Card k opens only when its "Levels" key holds exactly 1. In the fourth case the values 2, -1 and
// 0 leave cards 2, 5 and 7 shut and only card 6 opens. The single highlight sits one entry past
// the highest open card, here SLCT 7, or on entry 0 for a new player.
TEST_F(ParkingTwoPicker, EachLevelParkedOpensTheNextCardByItsOwnKeys) {
  const struct {
    const char* what;
    std::map<int, int> levels;  // "Levels" + k -> value
    std::map<int, int> level;   // "Level" + k: the other courses' keys open nothing here
    std::vector<int> open;
    std::vector<int> highlight;  // SLCT entries shown
  } cases[] = {
      {"a new player", {}, {}, {}, {0}},
      {"level 0 parked", {{0, 1}}, {}, {0}, {1}},
      {"levels 0 to 4 parked", {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, {}, {0, 1, 2, 3, 4}, {5}},
      {"only keys of one count", {{2, 2}, {5, -1}, {6, 1}, {7, 0}}, {}, {6}, {7}},
      {"the first course's levels", {}, {{0, 1}, {1, 1}, {2, 1}}, {}, {0}},
      {"the last card, and a key past it", {{13, 1}, {14, 1}}, {}, {13}, {14}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The store keeps its values from one case to the next, so both key families are cleared
    // first. The range runs to 15 and so covers key 14, which the last case writes although no
    // card belongs to it.
    for (int k = 0; k <= kLevelButtons + 1; ++k) {
      ProgressStore::DeleteKey(keys::Levels(k));
      ProgressStore::DeleteKey(keys::Level(k));
    }
    for (const auto& [k, v] : c.levels) ProgressStore::SetInt(keys::Levels(k), v);
    for (const auto& [k, v] : c.level) ProgressStore::SetInt(keys::Level(k), v);
    open();
    ASSERT_EQ(picker().LevelButton1.size(), static_cast<std::size_t>(kLevelButtons));
    ASSERT_EQ(picker().SLCT.size(), static_cast<std::size_t>(kLevelButtons + 1));
    for (int k = 0; k < kLevelButtons; ++k) {
      EXPECT_EQ(test::cardOpen(get(indexed("LevelButton1", k))), std::find(c.open.begin(), c.open.end(), k) != c.open.end()) << "card " << k;
      // A card's first child is its highlight, found one entry further on in SLCT: card 6 owns
      // SLCT[7]. Entry 0 is left over for the level 0 button.
      EXPECT_EQ(&get(indexed("LevelButton1", k)).child(0), picker().SLCT[static_cast<std::size_t>(k) + 1]);
    }
    EXPECT_TRUE(button("Level0Button").clickable());
    EXPECT_EQ(test::shownOf(picker().SLCT), c.highlight);
    // The focus starts on the highlighted card.
    const lw::GameObject* focused = rt.scene()->system<lw::UiFocus>().current();
    ASSERT_NE(focused, nullptr);
    // Each case lists exactly one highlight, so front() is the whole expectation. The focused
    // button is recognised by its first child being that highlight object.
    EXPECT_EQ(&focused->child(0), picker().SLCT[static_cast<std::size_t>(c.highlight.front())]);
  }
}

// The same checks run on both scene names, so a change made to only one of the two screens fails
// here. The saved cash, name and picture are written once and must show up in both.
TEST_F(ParkingTwoPicker, BothScenesAreTheSameScreenWithEveryButtonBound) {
  EXPECT_EQ(rt.scenes().buildIndexOf("Levels_secoend"), 10);
  EXPECT_EQ(rt.scenes().buildIndexOf("LevelSelection 1"), 14);
  ProgressStore::SetInt(keys::TotalCash, 900);
  ProgressStore::SetString(keys::Name, "Bo");
  ProgressStore::SetInt(keys::PIC, 3);
  for (const char* scene : {"Levels_secoend", "LevelSelection 1"}) {
    SCOPED_TRACE(scene);
    open(scene);
    // The header: cash, name and the player's own picture.
    EXPECT_EQ(get("TotalCoins").require<lw::UiText>().text, "900");
    EXPECT_EQ(get("NAME").require<lw::UiText>().text, "Bo");
    EXPECT_EQ(test::shownOf(picker().Profile_Pic), std::vector<int>{3});
    EXPECT_EQ(picker().Profile_Pic.size(), 6u);
    for (int n = 0; n <= kLevelButtons; ++n) {
      // Level n above 0 is started by entry n - 1: for n = 14 the button is LevelButton1 entry 13,
      // and its binding must pass 14 to SLevel.
      const lw::UiButton& b = button(n == 0 ? "Level0Button" : indexed("LevelButton1", n - 1));
      EXPECT_TRUE(b.bindsTo("SLevel", n)) << n;
      EXPECT_TRUE(b.bindsTo("BtnSound")) << n;
    }
    EXPECT_TRUE(button("BackButton").bindsTo("Back"));
    EXPECT_TRUE(button("SisterGameButton").bindsTo("ad", lw::ActionArg(std::string(kSisterGame))));
    EXPECT_TRUE(button("SisterGameButton").bindsTo("BtnSound"));
    test::expectBindingsResolve(*rt.scene(), &picker());
    ASSERT_NE(picker().btnsound, nullptr);
    EXPECT_EQ(picker().btnsound->clip, "click");
    EXPECT_EQ(get("LevelTitle").require<lw::UiText>().text, "PARKING 2");
    // Back leaves for the mode selection, also by key.
    EXPECT_TRUE(lw::runSceneKey(*rt.scene(), lw::GameKey::Back));
    // The key only asks for the change of scene; the new scene's name is checked after a further
    // frame. The next round of the loop then opens the second picker from the mode selection.
    rt.frame(test::kFrame);
    EXPECT_EQ(rt.scene()->name(), "Modeselection");
  }
}

// Each screen's counter follows the course picked last.
TEST_F(ParkingTwoPicker, TheCounterFollowsTheCoursePickedLast) {
  // Two different counts make it visible which key the counter reads. With level_tx2unlock at 1 it
  // shows Levelnok2, so 7/15; with 0 it shows Levelnok1, so 3/15.
  ProgressStore::SetInt(keys::Levelnok2, 7);
  ProgressStore::SetInt(keys::Levelnok1, 3);
  ProgressStore::SetInt(keys::level_tx2unlock, 1);
  open();
  EXPECT_EQ(counter(), "7/15");
  picker().SLevel(0);
  EXPECT_EQ(ProgressStore::GetInt(keys::level_tx2unlock), 0);
  // SLevel(0) also starts the loading wait. One frame is enough for the text to change and far too
  // short for the course to load, so the picker is still the current scene.
  rt.frame(test::kFrame);
  EXPECT_EQ(counter(), "3/15");
  // The first course's screen shows this course's counter now...
  open("LevelSelection");
  EXPECT_EQ(counter(), "3/15");
  // ...until one of its own levels is picked.
  rt.scene()->manager()->call("Level", 0);
  rt.frame(test::kFrame);
  EXPECT_EQ(counter(), "7/15");
  // The flag lives in the progress store, not in a scene, so this newly opened picker shows the
  // count that the other screen's pick selected.
  open();
  EXPECT_EQ(counter(), "7/15");
}

// The wait is counted from the first pick. Checks at 2.0 and 3.9 seconds still find the picker,
// and the one at 4.1 finds the course. Had the second pick at 2.0 seconds restarted the wait, the
// load would have come at 6.0.
TEST_F(ParkingTwoPicker, APickLoadsForFourSecondsAndTheLastPickIsPlayed) {
  ProgressStore::SetInt(keys::Levels(4), 1);
  open();
  ASSERT_TRUE(button("Level0Button").click());
  EXPECT_TRUE(get("lodingpnl").activeSelf());
  EXPECT_EQ(Levels2DP::LevelNo1(), 0);
  // Nothing under the panel can be reached, and no key acts.
  EXPECT_FALSE(lw::uiButtonShown(button("BackButton")));
  EXPECT_FALSE(lw::uiButtonShown(button("SisterGameButton")));
  // The result of the key is not looked at here. What counts is that the picker is still the
  // current scene two seconds later, so Back had no effect during loading.
  lw::runSceneKey(*rt.scene(), lw::GameKey::Back);
  seconds(2.0);
  EXPECT_EQ(rt.scene()->name(), "Levels_secoend");
  // A second pick while loading changes the level, not the time.
  picker().SLevel(5);
  seconds(1.9);
  EXPECT_EQ(rt.scene()->name(), "Levels_secoend");
  seconds(0.2);
  EXPECT_EQ(rt.scene()->name(), "GamePlay 1");
  EXPECT_EQ(Levels2DP::LevelNo1(), 5);
  // This carries the clock to 6.6 seconds after the first pick, past the 6.0 at which a wait begun
  // by the second pick would end. A single build of the course shows that no second load was
  // pending.
  seconds(2.5);
  EXPECT_EQ(courseOpened, 1);
}

// The click shows that the button's own link passes; the table then calls "ad" directly with other
// links. The right scheme at the start is not enough: the https link containing a semicolon and
// spaces is refused as well.
TEST_F(ParkingTwoPicker, TheSisterGameButtonOpensOnlyWebAddresses) {
  open();
  ASSERT_TRUE(button("SisterGameButton").click());
  ASSERT_EQ(rt.device().openedUrls().size(), 1u);
  EXPECT_EQ(rt.device().openedUrls().back(), kSisterGame);
  const struct {
    const char* link;
    bool opened;
  } cases[] = {{"http://lanewise.example/a", true},
               {"https://lanewise.example/b?c=1", true},
               {"javascript:alert(1)", false},
               {"file:///etc/passwd", false},
               {"ftp://lanewise.example/c", false},
               {"", false},
               {"https://lanewise.example/x; rm -rf ~", false},
               {"lanewise.example/d", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    // The device's list of opened links grows through the whole test, so each case compares with
    // the size just before its call: one more if accepted, unchanged if refused.
    const std::size_t before = rt.device().openedUrls().size();
    rt.scene()->manager()->call("ad", std::string(c.link));
    ASSERT_EQ(rt.device().openedUrls().size(), before + (c.opened ? 1 : 0));
    if (c.opened) {
      EXPECT_EQ(rt.device().openedUrls().back(), c.link);
    }
  }
}

// ---- The course HUD ----

struct ParkingTwoHud : test::GameFixture {
  // Null until SetUp has started the bed scene. The scene owns the manager, so this pointer is for
  // use only while that scene runs.
  Gamemanager1Dp* mgr = nullptr;
  void SetUp() override {
    GameFixture::SetUp();
    // The bed has to be registered before it can be started by name, and its manager is read only
    // after the scene has been started and has run one frame.
    test::registerParkingTwoHudBed(rt);
    rt.startScene("ParkingTwoHudBed");
    rt.frame(test::kFrame);
    mgr = test::parkingTwoBed().manager;
  }
  lw::GameObject& get(const std::string& name) { return rt.scene()->require(name); }
  lw::UiButton& button(const std::string& name) { return get(name).require<lw::UiButton>(); }
};

TEST_F(ParkingTwoHud, SetsEveryScreenAndSoundFieldOfTheManager) {
  const std::pair<lw::GameObject*, const char*> objects[] = {
      {mgr->UI, "UI"},         {mgr->loding, "loding"}, {mgr->youlos, "youlos"},    {mgr->Heart1, "Heart1"},
      {mgr->Heart2, "Heart2"}, {mgr->Heart3, "Heart3"}, {mgr->champion, "champion"}};
  // Comparing each object's name with the field's name catches two fields wired to each other's
  // objects, for instance Heart1 and Heart2 swapped, which a null check would let through.
  for (const auto& [o, name] : objects) {
    ASSERT_NE(o, nullptr) << name;
    EXPECT_EQ(o->name(), name);
  }
  ASSERT_NE(mgr->TotalCoins, nullptr);
  ASSERT_NE(mgr->chanceText, nullptr);
  ASSERT_EQ(mgr->panels.size(), 3u);
  EXPECT_EQ(mgr->panels[0]->name(), "failPanel");
  EXPECT_EQ(mgr->panels[1]->name(), "pausePanel");
  EXPECT_EQ(mgr->panels[2]->name(), "completePanel");
  // The cash text must be the one inside the complete panel. Comparing addresses rules out a text
  // of the same name elsewhere in the scene.
  EXPECT_EQ(mgr->panels[2]->findDescendant("TotalCoins"), &mgr->TotalCoins->gameObject());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mgr->Profile_Pic.at(static_cast<std::size_t>(i))->name(), indexed("Profile_Pic", i));

  test::expectSounds({{mgr->sound0, "music0"},
                      {mgr->sound1, "music1"},
                      {mgr->sound2, "music2"},
                      {mgr->endsound, "success"},
                      {mgr->btnsound, "click"}});
  for (lw::SoundSource* music : {mgr->sound0, mgr->sound1, mgr->sound2}) EXPECT_TRUE(music->loop);
  EXPECT_FALSE(mgr->btnsound->loop);
  // The shared driving HUD and the brake buttons sit on UI, holding the four vehicles.
  EXPECT_EQ(test::parkingTwoBed().links.hud, &mgr->UI->require<DrivingHud>());
  // The brake component and the manager must hold the same vehicle, or the brake buttons would act
  // on another car than the one the manager runs.
  EXPECT_EQ(mgr->UI->require<brake>().Car, mgr->Player);
  EXPECT_EQ(test::parkingTwoBed().links.canvas, &get("Canvas"));
}

TEST_F(ParkingTwoHud, OpensDrivingWithTheOutcomeScreensPutAway) {
  EXPECT_TRUE(mgr->UI->activeInHierarchy());
  // The outcome screens are checked by their own switch, so they count as put away whatever their
  // parents do. The hearts and UI are checked through the hierarchy, since one inactive parent
  // would hide them.
  for (lw::GameObject* o : {mgr->loding, mgr->youlos, mgr->champion, mgr->panels[0], mgr->panels[1], mgr->panels[2]})
    EXPECT_FALSE(o->activeSelf()) << o->name();
  for (lw::GameObject* o : {mgr->Heart1, mgr->Heart2, mgr->Heart3}) EXPECT_TRUE(o->activeInHierarchy()) << o->name();
  // The engine prompt holds the focus until it starts the engine.
  EXPECT_TRUE(button("EngineStart").focusFirst);
  EXPECT_EQ(test::parkingTwoBed().links.hud->startButton, &get("EngineStart"));
}

TEST_F(ParkingTwoHud, EveryButtonCallsAnOperationItsTargetHasAndPanelButtonsClick) {
  const struct {
    const char* button;
    const char* action;
  } expected[] = {{"leftIndButton", "LI"},          {"rightIndButton", "RI"},
                  {"indicatorOffButton", "indicatoroff"}, {"musicButton", "SoundChanger"},
                  {"pauseButton", "Pause"},         {"resumeButton", "Resume"},
                  {"restartButton", "Restart"},     {"pauseHomeButton", "Home"},
                  {"pauseLevelsButton", "levelscene"}, {"controlWheel", "steeering"},
                  {"controlButtons", "Bouttons"},   {"controlTilt", "Titlt"},
                  {"failRestart", "Restart"},       {"failHome", "Home"},
                  {"failLevels", "levelscene"},     {"completeNext", "Next"},
                  {"completeRestart", "Restart"},   {"completeHome", "Home"},
                  {"completeLevels", "levelscene"}};
  // The target is checked along with the action, because a binding with the right action name on
  // another object would still leave this manager uncalled.
  for (const auto& e : expected) test::expectCalls(button(e.button), e.action, mgr);
  // The panels' buttons and the round buttons click first; the driving controls do not.
  for (const char* name : {"resumeButton", "restartButton", "controlTilt", "failHome", "completeNext", "completeLevels",
                           "pauseButton", "musicButton", "EngineStart"}) {
    const auto& bindings = button(name).bindings;
    ASSERT_FALSE(bindings.empty()) << name;
    EXPECT_EQ(bindings.front().action, "btnton") << name;
    EXPECT_EQ(bindings.front().target, mgr) << name;
    // The click must be the first binding and occur exactly once. A second "btnton" further down
    // the list would play the sound twice for one press.
    EXPECT_EQ(std::count_if(bindings.begin(), bindings.end(), [](const lw::UiBinding& x) { return x.action == "btnton"; }), 1)
        << name;
  }
  for (const char* name : {"leftIndButton", "gasPedal", "brakeHelpButton"})
    EXPECT_FALSE(button(name).bindsTo("btnton")) << name;
  EXPECT_TRUE(button("EngineStart").bindsTo("engineOn"));
  test::expectHeld(button("brakeHelpButton"), "RaceUp", "RaceDown");
  for (const char* first : {"resumeButton", "failRestart", "completeNext"}) EXPECT_TRUE(button(first).focusFirst) << first;
  // This last pass covers the bindings of the whole scene, including those of buttons that the
  // tables above do not name.
  test::expectBindingsResolve(*rt.scene());
}

}  // namespace
