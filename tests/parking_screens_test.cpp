// The screens of the first parking course: the level picker
// ("LevelSelection") and the course's HUD wiring.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "core/statics.hpp"
#include "engine/audio.hpp"
#include "engine/content.hpp"
#include "engine/scene_keys.hpp"
#include "engine/ui.hpp"
#include "kit/driving_hud.hpp"
#include "parking/gamemanager_dp.hpp"
#include "parking/level_selection_dp.hpp"
#include "props/brake.hpp"
#include "scenes/parking/parking_hud.hpp"
#include "game_fixture.hpp"
#include "parking_hud_bed.hpp"
#include "parking_screens_support.hpp"
#include "test_support.hpp"

namespace {

// LevelButton[k] stands for level k + 1, so its indexes run from 0 to 13. SELECTEDIMG has one
// entry more, because its index 0 belongs to Level0Button.
constexpr int kLevelButtons = 14;  // levels 1 to 14; level 0's button is always open

using test::indexed;
using test::shownOf;

// Runs the picker scene on its own and reads it through small accessors. Tests write their
// ProgressStore keys before open(), so the screen starts from them. The accessors go through
// rt.scene() on every call, so they follow a restart, but picker() may be used only while the
// picker is the current scene: with another manager the cast gives null, which is then
// dereferenced.
struct ParkingPicker : test::GameFixture {
  int courseOpened = 0;  // builds of the course scene

  void SetUp() override {
    GameFixture::SetUp();
    // The course itself is not needed here: a bare scene stands in for it.
    rt.scenes().add("GamePlay", 12, [this](lw::Scene&) { ++courseOpened; });
  }
  // Starts the scene and runs one frame, so its first update is done before a test looks. A test
  // may call this again after changing keys; objects should then be fetched anew.
  lw::Scene& open() {
    lw::Scene& s = rt.startScene("LevelSelection");
    rt.frame(test::kFrame);
    return s;
  }
  LevelSelectionDp& picker() { return *dynamic_cast<LevelSelectionDp*>(rt.scene()->manager()); }
  lw::GameObject& get(const std::string& name) { return rt.scene()->require(name); }
  // Takes a card index, not a level: unlocked(0) tells whether level 1 can be picked.
  bool unlocked(int k) { return test::cardOpen(get(indexed("LevelButton", k))); }
  std::vector<int> highlighted() { return shownOf(picker().SELECTEDIMG); }
};

// A stored value of exactly 1 under key k opens card k, which is level k + 1, whatever the lower
// keys hold. In the fourth case 2, -1 and 0 do not count, so key 6 alone opens card 6 and moves
// the highlight to entry 7. In the last case key 14 has no card to open, and the highlight stays
// on entry 14.
TEST_F(ParkingPicker, EachCompletedLevelOpensTheNextCardWithItsHighlight) {
  const struct {
    const char* what;
    std::map<int, int> keys;  // "Level" + k -> value
    std::vector<int> open;
    std::vector<int> highlight;  // SELECTEDIMG entries shown
  } cases[] = {
      {"a new player", {}, {}, {0}},
      {"level 0 done", {{0, 1}}, {0}, {1}},
      {"levels 0 to 4 done", {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, {0, 1, 2, 3, 4}, {5}},
      {"only keys of one count", {{2, 2}, {5, -1}, {6, 1}, {7, 0}}, {6}, {7}},
      {"the last card, and a key past it", {{13, 1}, {14, 1}}, {13}, {14}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears keys 0 to 15 so that no case inherits progress from the one before; the range has to
    // cover key 14, which the last case writes.
    for (int k = 0; k <= kLevelButtons + 1; ++k) ProgressStore::DeleteKey(keys::Level(k));
    for (const auto& [k, v] : c.keys) ProgressStore::SetInt(keys::Level(k), v);
    open();
    // The sizes are asserted first because the checks below index both lists without a bounds
    // check.
    ASSERT_EQ(picker().LevelButton.size(), static_cast<std::size_t>(kLevelButtons));
    ASSERT_EQ(picker().SELECTEDIMG.size(), static_cast<std::size_t>(kLevelButtons + 1));
    for (int k = 0; k < kLevelButtons; ++k) {
      const bool want = std::find(c.open.begin(), c.open.end(), k) != c.open.end();
      EXPECT_EQ(unlocked(k), want) << "card " << k;
      // cardOpen() is already false when only one of its two conditions fails, so a closed card is
      // also checked for a visible lock.
      if (!want) {
        EXPECT_TRUE(get(indexed("LevelButton", k)).child(1).activeSelf()) << k;
      }
      // Each card's highlight is its first child.
      EXPECT_EQ(&get(indexed("LevelButton", k)).child(0), picker().SELECTEDIMG[static_cast<std::size_t>(k) + 1]);
    }
    EXPECT_TRUE(get("Level0Button").require<lw::UiButton>().clickable());
    // Comparing the whole list also proves that no second highlight is shown.
    EXPECT_EQ(highlighted(), c.highlight);
    // The focus starts on the highlighted card.
    const lw::GameObject* focused = rt.scene()->system<lw::UiFocus>().current();
    ASSERT_NE(focused, nullptr);
    // The focused object is the card, and the highlight is its child 0. With level 0 done the
    // highlight is entry 1, so the focus must be on LevelButton[0].
    EXPECT_EQ(&focused->child(0), picker().SELECTEDIMG[static_cast<std::size_t>(c.highlight.front())]);
  }
}

TEST_F(ParkingPicker, CardsPickTheirLevelWithAClickAndBackLeaves) {
  open();
  for (int n = 0; n <= kLevelButtons; ++n) {
    // Level n sits on card n - 1, with level 0 on its own button. For n = 5 this is
    // LevelButton[4], which must pass 5 to "Level", not its card index.
    const lw::UiButton& b = get(n == 0 ? "Level0Button" : indexed("LevelButton", n - 1)).require<lw::UiButton>();
    EXPECT_TRUE(b.bindsTo("Level", n)) << n;
    EXPECT_TRUE(b.bindsTo("BtnSound")) << n;
  }
  EXPECT_TRUE(get("BackButton").require<lw::UiButton>().bindsTo("Back"));
  // No binding names an operation the screen lacks.
  test::expectBindingsResolve(*rt.scene(), &picker());
  ASSERT_NE(picker().btnsound, nullptr);
  EXPECT_EQ(picker().btnsound->clip, "click");
}

// The stored level_tx2unlock chooses the counter: 1 shows Levelnok2 (7), while 0, 2 and a missing
// key show Levelnok1 (3). PIC is an index into six pictures, so 6 is one past the end and -2 is
// below the start; both fall back to picture 0.
TEST_F(ParkingPicker, HeaderShowsCashNameCounterAndTheStoredPictureOrTheFirst) {
  ProgressStore::SetInt(keys::TotalCash, 2500);
  ProgressStore::SetString(keys::Name, "Ana");
  ProgressStore::SetInt(keys::Levelnok2, 7);
  ProgressStore::SetInt(keys::Levelnok1, 3);
  const struct {
    int pic;
    int shown;
    std::optional<int> tx2unlock;
    const char* counter;
  } cases[] = {{4, 4, 1, "7/15"}, {0, 0, 0, "3/15"}, {6, 0, std::nullopt, "3/15"}, {-2, 0, 2, "3/15"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pic);
    ProgressStore::SetInt(keys::PIC, c.pic);
    // A missing key is a case of its own, so it is deleted rather than set to 0; otherwise the
    // value from the previous pass would remain.
    if (c.tx2unlock)
      ProgressStore::SetInt(keys::level_tx2unlock, *c.tx2unlock);
    else
      ProgressStore::DeleteKey(keys::level_tx2unlock);
    open();
    EXPECT_EQ(get("TotalCoins").require<lw::UiText>().text, "2500");
    EXPECT_EQ(get("NAME").require<lw::UiText>().text, "Ana");
    EXPECT_EQ(get("level1").require<lw::UiText>().text, c.counter);
    const auto& pics = picker().Profile_Pic;
    ASSERT_EQ(pics.size(), 6u);
    // Checks the hidden pictures as well as the shown one, so two pictures showing at once would
    // fail.
    for (std::size_t i = 0; i < pics.size(); ++i) EXPECT_EQ(pics[i]->activeSelf(), static_cast<int>(i) == c.shown) << i;
  }
}

// Follows one pick from the click to the course scene. The wait is bracketed: after one frame and
// 5.8 seconds the picker must still be there, and 0.3 seconds later, past 6.1 in total, the course
// must have opened.
TEST_F(ParkingPicker, APickLoadsForSixSecondsWithTheKeysHeldThenOpensTheCourse) {
  ProgressStore::SetInt(keys::level_tx2unlock, 0);
  ProgressStore::SetInt(keys::Levelnok2, 2);
  open();
  // With level_tx2unlock at 0 the counter reads Levelnok1, which this test leaves unset, so it
  // shows 0 and not the 2 stored in Levelnok2.
  EXPECT_EQ(get("level1").require<lw::UiText>().text, "0/15");
  ASSERT_TRUE(get("Level0Button").require<lw::UiButton>().click());
  EXPECT_TRUE(get("lodingpnl").activeSelf());
  EXPECT_FALSE(lw::uiButtonShown(get("BackButton").require<lw::UiButton>()));  // under the panel
  // The Back key must do nothing during the wait. The frame after it gives a scene change the
  // chance to happen, so the name check would notice one.
  lw::runSceneKey(*rt.scene(), lw::GameKey::Back);
  rt.frame(test::kFrame);
  EXPECT_EQ(rt.scene()->name(), "LevelSelection");
  // The counter follows the course picked last.
  EXPECT_EQ(get("level1").require<lw::UiText>().text, "2/15");
  seconds(5.8);
  EXPECT_EQ(rt.scene()->name(), "LevelSelection");
  seconds(0.3);
  EXPECT_EQ(rt.scene()->name(), "GamePlay");
  // A count of 1 shows that the pick built the course once and did not start it again on later
  // frames.
  EXPECT_EQ(courseOpened, 1);
  EXPECT_EQ(LevelSelectionDp::LevelNo(), 0);
}

TEST_F(ParkingPicker, TheBackKeyPressesBack) {
  open();
  // The result tells that the scene took the key. Leaving needs no loading wait: one frame later
  // the other scene is current.
  EXPECT_TRUE(lw::runSceneKey(*rt.scene(), lw::GameKey::Back));
  rt.frame(test::kFrame);
  EXPECT_EQ(rt.scene()->name(), "Modeselection");
}

// ---- The course HUD ----

struct ParkingHud : test::GameFixture {
  // Null until open() is called, and set again by each open(), since it points into the scene that
  // call started.
  GamemanagerDP* mgr = nullptr;
  void SetUp() override {
    GameFixture::SetUp();
    test::registerParkingHudBed(rt);
  }
  // The level goes into the statics before the scene starts, so that the screen is built for it.
  // The manager is fetched last, once the bed has been built.
  void open(int level) {
    statics().LevelSelectionDp_LevelNo = level;
    rt.startScene("ParkingHudBed");
    rt.frame(test::kFrame);
    mgr = test::parkingBed().manager;
  }
  lw::GameObject& get(const std::string& name) { return rt.scene()->require(name); }
  lw::UiButton& button(const std::string& name) { return get(name).require<lw::UiButton>(); }
  // Whether a pointer press and release at the centre of `name` clicks it.
  bool reachable(const std::string& name) {
    // This is a real press, not a mere query: a hit on an open button also runs its action. The
    // point is the middle of the screen rectangle, so corners (100, 40) and (180, 80) give (140,
    // 60).
    const lw::UiBounds b = get(name).require<lw::UiRect>().screenRect();
    const glm::vec2 at = (b.min + b.max) * 0.5f;
    auto& pointer = rt.scene()->system<lw::UiPointer>();
    pointer.pointerDown(at);
    // Has to be read between down and up, while the press is still held. The comparison fails when
    // nothing, or another button, took the press. The release follows in both cases, so the next
    // call starts with no press held.
    const bool pressed = pointer.pressedButton() == &button(name);
    pointer.pointerUp(at);
    return pressed;
  }
  // Swaps the building panel for the driving buttons directly, which spares a test from laying the
  // level's segments first.
  void parkingDriving() {
    test::parkingBed().links.buildPanel->setActive(false);
    mgr->Gameplaybuttons->setActive(true);
    rt.frame(test::kFrame);
  }
};

TEST_F(ParkingHud, SetsEveryScreenAndSoundFieldOfTheManager) {
  open(0);
  // Pairs each manager field with the name its object must carry, so two fields wired the wrong
  // way round fail even though neither is null.
  const std::pair<lw::GameObject*, const char*> objects[] = {
      {mgr->vectory, "vectory"},   {mgr->CreateButton, "CreateButton"}, {mgr->loding, "loding"},
      {mgr->youlos, "youlos"},     {mgr->Gameplaybuttons, "Gameplaybuttons"},
      {mgr->coinimg1, "coinimg1"}, {mgr->coinimg2, "coinimg2"},         {mgr->coinimg3, "coinimg3"},
      {mgr->Heart1, "Heart1"},     {mgr->Heart2, "Heart2"},             {mgr->Heart3, "Heart3"}};
  for (const auto& [o, name] : objects) {
    ASSERT_NE(o, nullptr) << name;
    EXPECT_EQ(o->name(), name);
  }
  ASSERT_NE(mgr->levelcoin, nullptr);
  EXPECT_EQ(mgr->levelcoin->text, "00$");
  ASSERT_NE(mgr->TotalCoins, nullptr);
  ASSERT_EQ(mgr->panels.size(), 3u);
  // The panel order matters: 0 is the fail panel, 1 the pause panel and 2 the completion panel.
  // The first and last are recognised by a button they contain.
  EXPECT_NE(mgr->panels[0]->findDescendant("failRestart"), nullptr);
  EXPECT_EQ(mgr->panels[1]->name(), "pausePanel");
  EXPECT_NE(mgr->panels[2]->findDescendant("completeNext"), nullptr);
  EXPECT_NE(mgr->panels[2]->findDescendant("TotalCoins"), nullptr);
  // at() throws if the list is shorter than six, where plain indexing would read past its end.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mgr->Profile_Pic.at(static_cast<std::size_t>(i))->name(), indexed("Profile_Pic", i));
  ASSERT_EQ(mgr->Start_Glow.size(), 3u);
  ASSERT_EQ(mgr->Prop_glow.size(), static_cast<std::size_t>(GamemanagerDP::kHurdleTypes));

  test::expectSounds({{mgr->sound0, "music0"},
                      {mgr->sound1, "music1"},
                      {mgr->sound2, "music2"},
                      {mgr->muic, "success"},
                      {mgr->btnsound, "click"},
                      {mgr->revaedcoinsound, "coin"},
                      {mgr->doorcoin, "chime"},
                      {mgr->sir, "siren"}});
  for (lw::SoundSource* music : {mgr->sound0, mgr->sound1, mgr->sound2}) EXPECT_TRUE(music->loop);
  // The brake buttons hold the course's four vehicles.
  EXPECT_EQ(mgr->Gameplaybuttons->require<brake>().Car, mgr->Player);
  // The bed's links must refer to the very objects in the scene, since other tests here reach the
  // HUD through them.
  EXPECT_EQ(test::parkingBed().links.hud, &mgr->Gameplaybuttons->require<DrivingHud>());
  EXPECT_EQ(test::parkingBed().links.canvas, &get("Canvas"));
}

// The levels share one row of buttons: entry j of any level's list is the same object, and levels
// differ only in how many entries they have. A level of six segments thus lists buttons 0 to 5.
TEST_F(ParkingHud, EachLevelUsesAsManySegmentButtonsAsItHasSegments) {
  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    open(level);
    const auto& ranges = test::parkingBedRanges();
    ASSERT_EQ(mgr->LockButtons.size(), ranges.size());
    ASSERT_EQ(mgr->glow.size(), ranges.size());
    for (std::size_t n = 0; n < ranges.size(); ++n) {
      const auto count = static_cast<std::size_t>(ranges[n]);
      ASSERT_EQ(mgr->LockButtons[n].LevelButtons.size(), count);
      ASSERT_EQ(mgr->glow[n].glowbtn.size(), count);
      for (std::size_t j = 0; j < count; ++j) {
        EXPECT_EQ(mgr->LockButtons[n].LevelButtons[j], &get(indexed("LevelButtons", static_cast<int>(j))));
        EXPECT_EQ(mgr->glow[n].glowbtn[j], &get(indexed("glowbtn", static_cast<int>(j))));
      }
    }
    // Buttons from the level's segment count onwards must be hidden, not just left out of the
    // lists.
    for (int j = 0; j < kParkingSegmentButtons; ++j)
      EXPECT_EQ(get(indexed("segmentButton", j)).activeSelf(), j < ranges[static_cast<std::size_t>(level)]) << j;
    // The card ends below the last button in use.
    const lw::UiBounds card = get("roadCard").require<lw::UiRect>().screenRect();
    const lw::UiBounds last =
        get(indexed("segmentButton", ranges[static_cast<std::size_t>(level)] - 1)).require<lw::UiRect>().screenRect();
    // Here y grows upwards, so the card's lower edge has the smaller value. With the last button's
    // edge at 200, the card must end between 170 and 200, which shows that its height follows the
    // number of segments.
    EXPECT_LT(card.min.y, last.min.y);
    EXPECT_GT(card.min.y, last.min.y - 30.f);
  }
}

TEST_F(ParkingHud, ALevelTheScreenCannotHoldIsAContentError) {
  // Zero, too many and negative counts must all be refused.
  for (int bad : {0, 7, -1}) {
    SCOPED_TRACE(bad);
    rt.scenes().add("BadParkingHud", 97, [bad](lw::Scene& s) {
      auto& mgr = s.create("CourseManager").add<GamemanagerDP>();
      // Level 0 is given a valid 3, so the error must come from the second entry and name it as
      // level 1, counting from zero.
      mgr.LevelRange = {3, bad};
      wireParkingHud(s, mgr);
    });
    // The builder runs inside startScene(), so that is where the error surfaces. ADD_FAILURE is
    // reached only when nothing is thrown; an exception of another type is not caught here and
    // fails the test.
    try {
      rt.startScene("BadParkingHud");
      ADD_FAILURE() << "no error";
    } catch (const lw::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find("level 1 has " + std::to_string(bad) + " segments"), std::string::npos)
          << e.what();
    }
  }
}

TEST_F(ParkingHud, EveryButtonCallsAnOperationItsTargetHas) {
  open(0);
  const struct {
    const char* button;
    const char* action;
    // Rows without an argument accept the first binding of that action, whatever it passes.
    std::optional<lw::ActionArg> arg = std::nullopt;
  } expected[] = {
      {"startButton[2]", "Startpointfunction", 2}, {"startButton[2]", "Star_Btns", 2},
      {"hurdleButton[4]", "Hurdlesfunction", 4},   {"hurdleButton[4]", "Prop_Btns", 4},
      {"manButton[1]", "mans", 1},                 {"segmentButton[0]", "Levels"},
      {"segmentButton[2]", "Levels"},              {"CreateButton", "LetsPlay"},
      {"CreateButton", "ShowDrivingControls"},     {"leftIndButton", "LI"},
      {"rightIndButton", "RI"},                    {"indicatorOffButton", "indicatoroff"},
      {"musicButton", "SoundChanger"},             {"pauseButton", "Pause"},
      {"resumeButton", "Resume"},                  {"restartButton", "Restart"},
      {"pauseHomeButton", "Home"},                 {"pauseLevelsButton", "levelscene"},
      {"controlWheel", "steeering"},               {"controlButtons", "Bouttons"},
      {"controlTilt", "Titlt"},                    {"failRestart", "Restart"},
      {"failHome", "Home"},                        {"failLevels", "levelscene"},
      {"completeNext", "Next"},                    {"completeRestart", "Restart"},
      {"completeHome", "Home"},                    {"completeLevels", "levelscene"}};
  // An ASSERT inside the helper leaves only the helper, so one bad row does not stop the rows
  // after it from being checked.
  for (const auto& e : expected) test::expectCalls(button(e.button), e.action, mgr, e.arg);
  // The create button also starts the engine of the car shown.
  const auto& create = button("CreateButton").bindings;
  // Searched separately because this binding targets the driving HUD, while the table above
  // expects the manager as target.
  EXPECT_TRUE(std::any_of(create.begin(), create.end(), [&](const lw::UiBinding& x) {
    return x.action == "engineOn" && x.target == test::parkingBed().links.hud;
  }));
  test::expectHeld(button("brakeHelpButton"), "RaceUp", "RaceDown");
  for (const char* first : {"CreateButton", "resumeButton", "failRestart", "completeNext"})
    EXPECT_TRUE(button(first).focusFirst) << first;

  // No single target is given, since the buttons here call both the manager and the driving HUD.
  test::expectBindingsResolve(*rt.scene());
}

TEST_F(ParkingHud, OpensOnTheBuildingButtonsWithEverythingElsePutAway) {
  open(0);
  EXPECT_TRUE(test::parkingBed().links.buildPanel->activeInHierarchy());
  // activeSelf() reads the object's own flag, so each of these must be switched off itself and not
  // merely lie under a hidden parent. The hearts below use activeInHierarchy(), which needs their
  // parents to be on too.
  for (lw::GameObject* o : {mgr->Gameplaybuttons, mgr->CreateButton, mgr->loding, mgr->youlos, mgr->vectory,
                            mgr->coinimg1, mgr->coinimg2, mgr->coinimg3, mgr->panels[0], mgr->panels[1], mgr->panels[2]})
    EXPECT_FALSE(o->activeSelf()) << o->name();
  for (lw::GameObject* o : {mgr->Heart1, mgr->Heart2, mgr->Heart3}) EXPECT_TRUE(o->activeInHierarchy()) << o->name();
  EXPECT_EQ(shownOf(mgr->Start_Glow), std::vector<int>{0});
  EXPECT_EQ(shownOf(mgr->Prop_glow), std::vector<int>{0});
  // The first segment button is open and glows; the others are locked.
  EXPECT_EQ(shownOf(mgr->glow[0].glowbtn), std::vector<int>{0});
  // The entries of LevelButtons are the locks, so a shown entry means a locked button: 1 and 2 are
  // locked and 0 is free.
  EXPECT_EQ(shownOf(mgr->LockButtons[0].LevelButtons), (std::vector<int>{1, 2}));
}

// Plays the building phase through to the drive. The choices of start, hurdle and man use click(),
// while the segments and the create button go through the pointer, so anything lying over them
// would count.
TEST_F(ParkingHud, ClicksBuildTheLevelOneOpenSegmentAtATimeThenCreateStartsTheDrive) {
  open(1);  // six segments
  ASSERT_TRUE(button("startButton[2]").click());
  EXPECT_EQ(shownOf(mgr->Start_Glow), std::vector<int>{2});
  EXPECT_EQ(shownOf(mgr->Startpoint), std::vector<int>{2});
  ASSERT_TRUE(button("hurdleButton[3]").click());
  EXPECT_EQ(shownOf(mgr->Prop_glow), std::vector<int>{3});
  EXPECT_EQ(mgr->hurdleIndex(), 3);
  ASSERT_TRUE(button("manButton[1]").click());
  EXPECT_EQ(shownOf(mgr->Driverman), std::vector<int>{1});

  // A locked button cannot be pressed by the pointer; the open one can, and
  // its press lays the next segment.
  for (int j = 0; j < 6; ++j) {
    SCOPED_TRACE(j);
    for (int k = 0; k < 6; ++k) {
      if (k != j) {
        // The locked buttons are pressed before the open one. If one of those presses got through,
        // it would lay a segment and the cursor check below would no longer find j.
        EXPECT_FALSE(reachable(indexed("segmentButton", k))) << k;
        EXPECT_FALSE(lw::uiButtonShown(button(indexed("segmentButton", k)))) << k;  // nor the focus
      }
    }
    EXPECT_EQ(mgr->segmentCursor(), j);
    EXPECT_EQ(shownOf(mgr->glow[1].glowbtn), std::vector<int>{j});
    EXPECT_FALSE(mgr->CreateButton->activeSelf());
    // Must stay last in the pass, because this press lays segment j and moves the cursor on for
    // the next pass.
    ASSERT_TRUE(reachable(indexed("segmentButton", j)));
  }
  // The sixth press does not move the cursor past the end: it stays at 5, the last segment's
  // index, and the create button appears instead.
  EXPECT_EQ(mgr->segmentCursor(), 5);
  EXPECT_TRUE(mgr->CreateButton->activeSelf());
  EXPECT_TRUE(shownOf(mgr->glow[1].glowbtn).empty());
  EXPECT_TRUE(mgr->Finishpoint[1]->activeSelf());
  // A press of the create button starts the drive.
  ASSERT_TRUE(reachable("CreateButton"));
  EXPECT_FALSE(test::parkingBed().links.buildPanel->activeSelf());
  EXPECT_TRUE(mgr->Gameplaybuttons->activeSelf());
  EXPECT_FALSE(mgr->StartCamera->activeSelf());
  EXPECT_TRUE(mgr->FollowCam->activeSelf());
}

TEST_F(ParkingHud, IndicatorButtonsLightOneSideOfTheChosenCarAtATime) {
  // Set before open() so that the course starts with car 2, whose lamps are the ones checked
  // below.
  statics().VehicleSelectionNDp_index = 2;
  open(0);
  parkingDriving();
  const struct {
    const char* button;
    bool left, right;
  } steps[] = {{"leftIndButton", true, false},  {"leftIndButton", true, false},  {"rightIndButton", false, true},
               {"leftIndButton", true, false},  {"indicatorOffButton", false, false}, {"rightIndButton", false, true},
               {"indicatorOffButton", false, false}};
  // The second press of the left button must leave the lamp on, so the buttons set a side and do
  // not toggle it. A press on the other side puts the first out.
  for (const auto& step : steps) {
    ASSERT_TRUE(button(step.button).click()) << step.button;
    EXPECT_EQ(mgr->leftindicator[2]->activeSelf(), step.left) << step.button;
    EXPECT_EQ(mgr->rightindicator[2]->activeSelf(), step.right) << step.button;
    // The three cars not chosen must stay dark on both sides after every step.
    for (std::size_t v : {0u, 1u, 3u})
      EXPECT_FALSE(mgr->leftindicator[v]->activeSelf() || mgr->rightindicator[v]->activeSelf()) << v;
  }
}

// The same key opens the pause panel and closes it again. The loading screen is switched on by
// hand, and the last press must then leave the pause panel closed; what runSceneKey() returns
// there is not checked.
TEST_F(ParkingHud, TheEscKeyPausesAndResumesButNotWhileLoading) {
  open(0);
  EXPECT_TRUE(lw::runSceneKey(*rt.scene(), lw::GameKey::Back));
  EXPECT_TRUE(mgr->panels[1]->activeSelf());
  EXPECT_TRUE(lw::runSceneKey(*rt.scene(), lw::GameKey::Back));
  EXPECT_FALSE(mgr->panels[1]->activeSelf());
  mgr->loding->setActive(true);
  lw::runSceneKey(*rt.scene(), lw::GameKey::Back);
  EXPECT_FALSE(mgr->panels[1]->activeSelf());
}

}  // namespace
