// The screens of the first driving-school course: the level picker
// ("level_Driving") and the course's HUD wiring.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "core/statics.hpp"
#include "engine/audio.hpp"
#include "engine/scene_keys.hpp"
#include "engine/ui.hpp"
#include "scenes/school/level_driving_scene.hpp"
#include "school/gameplay.hpp"
#include "school/level_selection.hpp"
#include "driving_school_hud_bed.hpp"
#include "game_fixture.hpp"
#include "test_support.hpp"

namespace {

// Entry k of this array belongs to key Level(k) and picks level k + 1, so the last entry is 8 and
// Level(9) has no entry of its own.
constexpr int kLevelButtons = 9;  // levels 1 to 9; level 0's button is always open

struct LevelPicker : test::GameFixture {
  int courseOpened = 0;  // builds of the course scene

  void SetUp() override {
    // The base set-up runs first; the scene is then registered under the name the picker asks for,
    // and the counter tells one opening from two.
    GameFixture::SetUp();
    // The course itself is not needed here: a bare scene stands in for it.
    rt.scenes().add("Driving_School", 11, [this](lw::Scene&) { ++courseOpened; });
  }
  // Starts the picker afresh and runs one frame, so that the checks see a scene that has been
  // through its start. Progress keys must be set before this call. References taken from an
  // earlier scene must not be used after it.
  lw::Scene& open() {
    lw::Scene& s = rt.startScene("level_Driving");
    rt.frame(test::kFrame);
    return s;
  }
  // The cast holds only while the picker is the current scene. Once the course or the mode
  // selection has opened, there is no LevelSelection to dereference, so tests then read the static
  // LevelNo() instead.
  LevelSelection& picker() { return *dynamic_cast<LevelSelection*>(rt.scene()->manager()); }
  // Turns seconds into whole frames at 60 a second. Adding 0.5 before the cast rounds to the
  // nearest frame, so a product such as 173.9999 still gives 174 frames and not 173.
  void seconds(double s) {
    for (int i = 0, n = static_cast<int>(s * 60.0 + 0.5); i < n; ++i) rt.frame(test::kFrame);
  }
  lw::GameObject& get(const std::string& name) { return rt.scene()->require(name); }
  // Open means two things at once: the button reacts, and its first child, which covers a locked
  // entry, is hidden. A false result can therefore come from either half alone.
  bool unlocked(int k) {
    lw::GameObject& b = get("LevelButton[" + std::to_string(k) + "]");
    return b.require<lw::UiButton>().interactable && !b.child(0).activeSelf();
  }
};

TEST_F(LevelPicker, EachLevelKeyOfOneUnlocksItsOwnEntryOnly) {
  const struct {
    const char* what;
    std::map<int, int> keys;  // "Level" + i -> value
    // The entries expected to be open; the others must be locked. In the third row the values 2,
    // -1, 0 and 7 open nothing, so just the exact value 1 counts. In the last row Level9 is 1 but
    // has no entry, which leaves 0 and 8.
    std::vector<int> open;
  } cases[] = {
      {"a new player", {}, {}},
      {"Level3 alone", {{3, 1}}, {3}},
      {"Level3 among others", {{0, 2}, {1, -1}, {2, 0}, {3, 1}, {4, 7}}, {3}},
      {"the first and the last", {{0, 1}, {8, 1}, {9, 1}}, {0, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The loop runs to 9 inclusive, ten keys in all, because the last row also sets Level9.
    // Without the clearing, keys from one case would carry over into the next.
    for (int i = 0; i <= kLevelButtons; ++i) ProgressStore::DeleteKey(keys::Level(i));
    for (const auto& [i, v] : c.keys) ProgressStore::SetInt(keys::Level(i), v);
    open();
    ASSERT_EQ(picker().LevelButton.size(), static_cast<std::size_t>(kLevelButtons));
    for (int k = 0; k < kLevelButtons; ++k) {
      const bool want = std::find(c.open.begin(), c.open.end(), k) != c.open.end();
      EXPECT_EQ(unlocked(k), want) << "entry " << k;
      // A false unlocked() would also pass for a half-locked entry, so a closed one is checked for
      // both signs: a dead button and a visible cover.
      if (!want) {
        EXPECT_FALSE(get("LevelButton[" + std::to_string(k) + "]").require<lw::UiButton>().interactable) << k;
        EXPECT_TRUE(get("LevelButton[" + std::to_string(k) + "]").child(0).activeSelf()) << k;
      }
    }
    // Level 0 must stay clickable whatever the keys say, including the row where Level0 holds 2.
    EXPECT_TRUE(get("Level0Button").require<lw::UiButton>().clickable());
  }
}

TEST_F(LevelPicker, ButtonsPickTheirLevelAndFocusStartsOnTheFurthestOpenOne) {
  ProgressStore::SetInt(keys::Level(0), 1);
  // Entries 1 to 3 stay closed between the two open ones. Focus on entry 4 thus shows that the
  // picker looks for the furthest open entry and does not stop at the first gap.
  ProgressStore::SetInt(keys::Level(4), 1);
  open();
  EXPECT_TRUE(get("Level0Button").require<lw::UiButton>().bindsTo("SelectLevel", 0));
  // The argument is one more than the index: entry 0 selects level 1 and entry 8 selects level 9,
  // since level 0 has its separate button.
  for (int k = 0; k < kLevelButtons; ++k)
    EXPECT_TRUE(get("LevelButton[" + std::to_string(k) + "]").require<lw::UiButton>().bindsTo("SelectLevel", k + 1));
  lw::GameObject* focused = rt.scene()->system<lw::UiFocus>().current();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->name(), "LevelButton[4]");
}

TEST_F(LevelPicker, CardsNameTheLessonsOfTheCourseFileWhenThereIsOne) {
  // The game's screens without a course file: the cards' own names.
  test::TempDir assets;
  // Only the screens folder is linked into the temporary directory, so the first opening finds no
  // driving_school.json there.
  std::filesystem::create_directory_symlink(std::filesystem::path(LANEWISE_ASSET_DIR) / "screens", assets.path / "screens");
  lw::setAssetDir(assets.path);
  open();
  // Kept as a copy, because the text component belongs to a scene that the next open() replaces.
  const std::string own = get("LessonName3").require<lw::UiText>().text;
  EXPECT_FALSE(own.empty());

  // Beside a course file naming fewer lessons than there are cards.
  std::ofstream(assets.path / "driving_school.json") << R"({"levels": [{"name": "Off we go"}, {"name": "Left, right"}]})";
  // The stream above is a temporary that closes at the end of its statement, so the file is
  // complete on disk before the names are read.
  lw::setAssetDir(assets.path);
  EXPECT_EQ(drivingSchoolLessonNames(), (std::vector<std::string>{"Off we go", "Left, right"}));
  open();
  EXPECT_EQ(get("LessonName0").require<lw::UiText>().text, "Off we go");
  EXPECT_EQ(get("LessonName1").require<lw::UiText>().text, "Left, right");
  // The file names two lessons, for cards 0 and 1. Card 3 lies past the end of that list and must
  // keep the text it had without a file.
  EXPECT_EQ(get("LessonName3").require<lw::UiText>().text, own);
}

TEST_F(LevelPicker, HeaderShowsCashNameAndTheStoredPictureOrTheFirst) {
  ProgressStore::SetInt(keys::TotalCash, 1234);
  ProgressStore::SetString(keys::Name, "Ada");
  // There are six pictures, so 0 to 5 are shown as stored. The values 6, -1 and 99 fall outside
  // that range and show picture 0.
  const struct {
    int pic;
    int shown;
  } cases[] = {{3, 3}, {0, 0}, {5, 5}, {6, 0}, {-1, 0}, {99, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pic);
    ProgressStore::SetInt(keys::PIC, c.pic);
    open();
    EXPECT_EQ(get("totalCoins").require<lw::UiText>().text, "1234");
    EXPECT_EQ(get("NAME").require<lw::UiText>().text, "Ada");
    const auto& pics = picker().Profile_Pic;
    ASSERT_EQ(pics.size(), 6u);
    // Goes through all six, so a second picture left on beside the right one fails too.
    for (std::size_t i = 0; i < pics.size(); ++i)
      EXPECT_EQ(pics[i]->activeSelf(), static_cast<int>(i) == c.shown) << i;
    EXPECT_EQ(ProgressStore::GetInt(keys::PIC), c.pic);  // never rewritten
  }
}

TEST_F(LevelPicker, APickShowsLoadingAndSwapsBannersAtOnceThenOpensTheCourse) {
  lw::AdService::ram_ok = true;
  rt.ads().showBanner(lw::BannerSlot::Top);
  open();
  // Time is stopped on purpose: the pick has to set the scale back to 1 itself, or the delay
  // before the course would not run down.
  rt.time().timeScale = 0.f;
  picker().SelectLevel(6);
  EXPECT_TRUE(get("Loading").activeSelf());
  EXPECT_EQ(rt.time().timeScale, 1.f);
  EXPECT_TRUE(rt.ads().bannerShown(lw::BannerSlot::TopLeft));
  EXPECT_FALSE(rt.ads().bannerShown(lw::BannerSlot::Top));
  EXPECT_EQ(LevelSelection::LevelNo(), 6);
  // The two waits bracket the delay. After 2.9 seconds (174 frames) the picker is still there, and
  // 12 frames later, at 3.1 seconds, the course has opened.
  seconds(2.9);
  EXPECT_EQ(rt.scene()->name(), "level_Driving");
  seconds(0.2);
  EXPECT_EQ(rt.scene()->name(), "Driving_School");
  EXPECT_EQ(courseOpened, 1);
  EXPECT_EQ(statics().LevelSelection_LevelNo, 6);
  // Back to the menu banner on the way out.
  EXPECT_TRUE(rt.ads().bannerShown(lw::BannerSlot::Top));
  EXPECT_FALSE(rt.ads().bannerShown(lw::BannerSlot::TopLeft));
}

TEST_F(LevelPicker, TwoPicksWithinTheLoadingTimeOpenTheCourseOnceWithTheLast) {
  open();
  picker().SelectLevel(2);
  seconds(1.0);
  picker().SelectLevel(7);
  seconds(2.1);  // the first pick's call runs, for the last pick
  EXPECT_EQ(rt.scene()->name(), "Driving_School");
  // The second pick was made at 1.0 second, so a call of its own would fall due at about 4
  // seconds. Running on to 5.1 shows that it does not build the course again.
  seconds(2.0);
  EXPECT_EQ(courseOpened, 1);
  EXPECT_EQ(LevelSelection::LevelNo(), 7);
}

TEST_F(LevelPicker, BackOpensTheModeSelectionOnceWithOneInterstitial) {
  lw::AdService::ram_ok = true;
  open();
  rt.ads().hideAll();
  // Counted after hideAll(), so the slice below holds just what the two Back() calls caused.
  const std::size_t before = rt.ads().calls().size();
  picker().Back();
  picker().Back();
  const std::vector<std::string> calls(rt.ads().calls().begin() + static_cast<long>(before), rt.ads().calls().end());
  EXPECT_EQ(calls, std::vector<std::string>{"interstitial"});
  // Both calls fall within one frame, before the scene changes; the new scene is there once this
  // frame has ended.
  rt.frame(test::kFrame);
  EXPECT_EQ(rt.scene()->name(), "Modeselection");
}

TEST_F(LevelPicker, TheBackKeyGoesBackButNotWhileLoading) {
  open();
  picker().SelectLevel(1);
  // The key counts as handled even though nothing happens, and the next frame shows that no scene
  // change was requested.
  EXPECT_TRUE(lw::runSceneKey(*rt.scene(), lw::GameKey::Back));
  rt.frame(test::kFrame);
  EXPECT_EQ(rt.scene()->name(), "level_Driving");
  seconds(3.1);
  EXPECT_EQ(rt.scene()->name(), "Driving_School");

  // The same key on a freshly opened picker, with no pick pending, now leads to the mode
  // selection.
  open();
  lw::runSceneKey(*rt.scene(), lw::GameKey::Back);
  rt.frame(test::kFrame);
  EXPECT_EQ(rt.scene()->name(), "Modeselection");
}

// ---- The course HUD ----

struct SchoolHud : test::GameFixture {
  // Points into the running scene and is set by SetUp(), after the first frame; the fixture does
  // not own it.
  Gameplay* mgr = nullptr;
  void SetUp() override {
    GameFixture::SetUp();
    // The scene has to be registered before it can be started by name on the next line.
    test::registerDrivingSchoolHudBed(rt);
    rt.startScene("DrivingSchoolHudBed");
    rt.frame(test::kFrame);
    mgr = test::hudBed().manager;
  }
  lw::GameObject& get(const std::string& name) { return rt.scene()->require(name); }
  lw::UiButton& button(const std::string& name) { return get(name).require<lw::UiButton>(); }
};

TEST_F(SchoolHud, SetsEveryScreenAndSoundFieldOfTheManager) {
  const std::pair<lw::GameObject*, const char*> objects[] = {
      {mgr->Checkpoint_img, "Checkpoint_img"}, {mgr->ui, "ui"},         {mgr->red_img, "red_img"},
      {mgr->uturn_img, "uturn_img"},           {mgr->yield_img, "yield_img"}, {mgr->warning, "warning"},
      {mgr->SeatBelt, "SeatBelt"},             {mgr->Engine_Satrt, "Engine_Satrt"},
      {mgr->signalimg, "signalimg"},           {mgr->slowDown1, "slowDown1"}, {mgr->victory, "victory"},
      {mgr->loading, "loading"}};
  for (const auto& [o, name] : objects) {
    ASSERT_NE(o, nullptr) << name;
    EXPECT_EQ(o->name(), name);
  }
  ASSERT_NE(mgr->totalCoins, nullptr);
  // The size is asserted before indexing. Panel 1 is known by its name, panel 0 by the
  // completeNext button somewhere below it.
  ASSERT_EQ(mgr->panels.size(), 2u);
  EXPECT_EQ(mgr->panels[1]->name(), "pausePanel");
  EXPECT_NE(mgr->panels[0]->findDescendant("completeNext"), nullptr);

  const std::pair<lw::SoundSource*, const char*> sounds[] = {
      {mgr->Checkpoint, "chime"},
      {mgr->turn_Left, "voice:Turn left"},
      {mgr->turn_Right, "voice:Turn right"},
      {mgr->good_Job, "voice:Good job"},
      {mgr->stop, "voice:Stop"},
      {mgr->signal, "voice:Wait for the green light"},
      {mgr->slowDown, "voice:Slow down"},
      {mgr->engine_Sound, "engine"},
      {mgr->click, "seatbelt"},
      {mgr->wrong_way, "voice:Wrong way"}};
  for (const auto& [src, clip] : sounds) {
    ASSERT_NE(src, nullptr) << clip;
    EXPECT_EQ(src->clip, clip);
    // A source on an inactive object makes no sound, so being assigned is not enough: its whole
    // chain of parents must be active.
    EXPECT_TRUE(src->gameObject().activeInHierarchy()) << clip;
  }

  // One instruction panel per text, spoken as it shows.
  const auto& texts = test::bedInstructions();
  ASSERT_EQ(mgr->lvl_inst.size(), texts.size());
  for (std::size_t n = 0; n < texts.size(); ++n) {
    const lw::GameObject& panel = *mgr->lvl_inst[n];
    EXPECT_EQ(panel.name(), "lvl_inst[" + std::to_string(n) + "]");
    EXPECT_FALSE(panel.activeSelf()) << n;
    const auto& voice = panel.require<lw::SoundSource>();
    EXPECT_EQ(voice.clip, "voice:" + texts[n]);
    // The panel starts inactive, so this flag delays the voice until the panel is first shown.
    EXPECT_TRUE(voice.playOnAwake);
    EXPECT_EQ(lw::checkedNotNull(panel.findDescendant("instText" + std::to_string(n)), "text").require<lw::UiText>().text,
              texts[n]);
  }

  const auto& links = test::hudBed().links;
  for (lw::GameObject* o : {links.indicatorOnImage, links.indicatorOffImage, links.yieldOnImage, links.yieldOffImage}) {
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->activeSelf()) << o->name();
  }
  EXPECT_EQ(links.canvas, &get("Canvas"));
}

TEST_F(SchoolHud, OpensWithTheEnginePromptUnderTheLoadingPanel) {
  EXPECT_TRUE(mgr->loading->activeSelf());
  EXPECT_TRUE(mgr->Engine_Satrt->activeSelf());
  EXPECT_TRUE(mgr->ui->activeSelf());
  for (lw::GameObject* o : {mgr->SeatBelt, mgr->Checkpoint_img, mgr->red_img, mgr->uturn_img, mgr->yield_img,
                            mgr->warning, mgr->signalimg, mgr->slowDown1, mgr->victory, mgr->panels[0], mgr->panels[1]})
    EXPECT_FALSE(o->activeSelf()) << o->name();
  // Covered: neither the pointer nor the keys reach the prompt.
  EXPECT_FALSE(lw::uiButtonShown(button("Engine_Satrt")));
  // Both keys are sent while the loading panel is up. The prompt stays and the pause panel stays
  // closed, so neither key got through.
  lw::runSceneKey(*rt.scene(), lw::GameKey::Engine);
  lw::runSceneKey(*rt.scene(), lw::GameKey::Back);
  EXPECT_TRUE(mgr->Engine_Satrt->activeSelf());
  EXPECT_FALSE(mgr->panels[1]->activeSelf());
}

TEST_F(SchoolHud, EveryButtonCallsAnOperationItsTargetHas) {
  const struct {
    const char* button;
    const char* action;
    // Left empty where the action name is enough. The four control buttons share one action and
    // differ only in this number, 0 to 3.
    std::optional<lw::ActionArg> arg = std::nullopt;
  } expected[] = {
      {"Engine_Satrt", "StartBtn"},       {"SeatBelt", "SeatBelt0"},       {"instClose[3]", "InstHide"},
      {"pauseButton", "Pause"},           {"resumeButton", "Resume"},      {"restartButton", "Retsart"},
      {"pauseHomeButton", "Home"},        {"completeNext", "Next"},        {"completeRestart", "Retsart"},
      {"completeHome", "Home"},           {"controlButtons", "SetMobileController", 0},
      {"controlTilt", "SetMobileController", 1}, {"controlWheel", "SetMobileController", 2},
      {"controlJoystick", "SetMobileController", 3}};
  for (const auto& e : expected) {
    // Searches the whole list, so a button may carry further bindings beside the expected one.
    const auto& bindings = button(e.button).bindings;
    const auto it = std::find_if(bindings.begin(), bindings.end(), [&](const lw::UiBinding& x) {
      return x.action == e.action && (!e.arg || lw::uiArgMatches(x.arg, *e.arg));
    });
    ASSERT_NE(it, bindings.end()) << e.button;
    EXPECT_EQ(it->target, mgr) << e.button;
  }
  // The brake uses the press and release lists in place of a click: SpeedDown on the way down,
  // SpeedRelease on letting go.
  const lw::UiButton& brake = button("brakeHelpButton");
  ASSERT_EQ(brake.pressBindings.size(), 1u);
  EXPECT_EQ(brake.pressBindings[0].action, "SpeedDown");
  ASSERT_EQ(brake.releaseBindings.size(), 1u);
  EXPECT_EQ(brake.releaseBindings[0].action, "SpeedRelease");
  EXPECT_EQ(brake.releaseBindings[0].target, mgr);
  EXPECT_TRUE(button("completeNext").focusFirst);

  // No binding names an operation its target lacks.
  for (const lw::UiButton* b : rt.scene()->findComponents<lw::UiButton>())
    for (const auto* list : {&b->bindings, &b->pressBindings, &b->releaseBindings})
      for (const lw::UiBinding& x : *list) {
        ASSERT_NE(x.target, nullptr) << b->gameObject().name();
        // Asks the target's own action table, so a misspelt or renamed action fails here, before a
        // player presses the button.
        EXPECT_TRUE(x.target->actions().kind(x.action).has_value()) << b->gameObject().name() << " " << x.action;
      }
}

TEST_F(SchoolHud, PromptsHideThemselvesAndTheEngineKeyPressesTheStartPrompt) {
  // The loading panel has to go first, because it keeps the engine key from reaching the prompt.
  mgr->loading->setActive(false);
  lw::runSceneKey(*rt.scene(), lw::GameKey::Engine);
  EXPECT_FALSE(mgr->Engine_Satrt->activeSelf());
  EXPECT_TRUE(mgr->SeatBelt->activeSelf());
  ASSERT_TRUE(button("SeatBelt").click());
  EXPECT_FALSE(mgr->SeatBelt->activeSelf());
  // The panel must be shown before its close button can be clicked; the click then has to hide
  // that button.
  mgr->lvl_inst[2]->setActive(true);
  ASSERT_TRUE(button("instClose[2]").click());
  EXPECT_FALSE(get("instClose[2]").activeSelf());
}

}  // namespace
