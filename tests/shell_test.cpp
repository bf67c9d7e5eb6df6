/*
 * Drives the game's shell screens (start-up, profile, main menu, garage, mode selection, loading)
 * frame by frame and checks what they show, store, log and report. A typical test writes stored
 * values, opens a small scene wired up by one of the screen structs, presses buttons by calling
 * actions by name, then runs frames so that a requested scene change takes effect. The fixture
 * keeps one runtime and one store file per test, and a restart reopens that file. The ad flag,
 * control type, asset directory, statics and log echo live outside the runtime, so the fixture
 * sets them before each test and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "core/statics.hpp"
#include "engine/audio.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "shell/loading_dp.hpp"
#include "shell/main_manu_dp.hpp"
#include "shell/modeselection_dp.hpp"
#include "shell/morvek.hpp"
#include "shell/outside_links.hpp"
#include "shell/profile.hpp"
#include "shell/splash_dp.hpp"
#include "shell/splashtwo.hpp"
#include "shell/vehicle_selection_n_dp.hpp"
#include "test_support.hpp"

namespace {

using PS = ProgressStore;

// Every scene the shell screens open; each test opens its own screen as "Screen".
constexpr const char* kTargets[] = {"Profile",       "Splash",        "MainManu",       "Garage",        "Modeselection",
                                    "level_Driving", "LevelSelection", "School_Pro",    "Levels_secoend"};

// Several suites below are aliases of this one fixture, so a change to its set-up reaches all of
// them. Members are destroyed in reverse order: rt goes before dir, so the store is closed while
// the directory holding its file is still there.
struct ShellFixture : ::testing::Test {
  test::TempDir dir;
  lw::Runtime rt;
  std::vector<std::string> logged;
  std::filesystem::path previousAssets;

  void SetUp() override {
    // The store comes first because the screens and the PS calls in the tests read and write
    // through it.
    openStore();
    resetStatics();
    lw::AdService::ram_ok = false;
    // Joystick is the one type that no menu button selects, so a test can tell that a screen
    // changed the setting. Tests that imitate a new process set Buttons themselves.
    lw::MobileControls::set(lw::MobileControl::Joystick);
    // Remembered before the next line replaces it, so that TearDown can give the old directory
    // back to whatever runs after this test.
    previousAssets = lw::assetDir();
    lw::setAssetDir(LANEWISE_ASSET_DIR);
    // The echo captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed; otherwise the next log line would write into a dead vector.
    lw::Log::global().setEcho([this](const std::string& l) { logged.push_back(l); });
    // Build number 0 is kept for the screen under test, so the targets get 1 to 9 in list order;
    // "Garage", for example, is 4. Each target is a nearly empty scene, since the tests only ask
    // which one was opened.
    int index = 1;
    for (const char* name : kTargets) rt.scenes().add(name, index++, [](lw::Scene& s) { s.create("Empty"); });
  }
  void TearDown() override {
    lw::Log::global().setEcho({});
    lw::AdService::ram_ok = false;
    lw::MobileControls::set(lw::MobileControl::Buttons);
    lw::setAssetDir(previousAssets);
    resetStatics();
  }

  // The path is the same on each call, which is what lets data written before a restart be found
  // after it.
  void openStore() { rt.setStore(std::make_unique<lw::KeyValueStore>(dir.path / "progress.db")); }
  // As after quitting the app: everything reaches the file, then it is read again.
  void restartStore() {
    // The old store has to be let go first. With openStore alone, the new store would be
    // constructed from the file before the old one was released. Tests run a frame before calling
    // this, so that their writes have been through the normal end of a frame.
    rt.setStore(nullptr);
    openStore();
  }
  // Builds the screen and runs its first frame, in which it starts.
  void open(std::function<void(lw::Scene&)> build) {
    // A test may open a screen several times; each call registers "Screen" anew, so a builder that
    // captured locals of an earlier loop pass is not run again.
    rt.scenes().add("Screen", 0, std::move(build));
    rt.startScene("Screen");
    // This frame counts towards any wait the screen begins, so timed tests are already one frame
    // in when open returns.
    frames(1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame(test::kFrame);
  }
  // Adding 0.5 rounds to the nearest whole frame, so a product that lands just under a whole
  // number does not lose one: 5.9 s gives 354 frames and 0.2 s gives 12. The 60 has to agree with
  // the length of test::kFrame.
  void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
  std::string sceneName() { return rt.requireScene().name(); }
  // Compares whole lines, not parts of them: "name" does not count a logged "nameAna".
  long countLogged(const std::string& line) const { return std::count(logged.begin(), logged.end(), line); }
  const std::vector<std::string>& events() { return rt.analytics().sent(); }
};

// Sets the active flag explicitly, so a test can begin with an object in the opposite state to the
// one it expects and see that the screen changed it.
lw::GameObject& object(lw::Scene& s, const std::string& name, bool active = true, lw::GameObject* parent = nullptr) {
  lw::GameObject& o = s.create(name, parent);
  o.setActive(active);
  return o;
}

lw::UiText* text(lw::Scene& s, const std::string& name) { return &s.create(name).add<lw::UiText>(); }

// Position in the result matches the number in the name, and the screens address their lists by
// that position: element 2 of "Pic" is the object for stored picture 2.
std::vector<lw::GameObject*> row(lw::Scene& s, const std::string& prefix, int n, bool active) {
  std::vector<lw::GameObject*> out;
  for (int i = 0; i < n; ++i) out.push_back(&object(s, prefix + std::to_string(i), active));
  return out;
}

// Pairs with mask: a whole row is compared in one check, which also fails if the lengths differ or
// if more than one object is showing.
std::vector<bool> shown(const std::vector<lw::GameObject*>& list) {
  std::vector<bool> out;
  for (const lw::GameObject* o : list) out.push_back(o->activeSelf());
  return out;
}

// "0010" -> {false, false, true, false}
std::vector<bool> mask(const std::string& bits) {
  std::vector<bool> out;
  for (char c : bits) out.push_back(c == '1');
  return out;
}

// ---- Start-up screens ----

using ShellStartup = ShellFixture;

// The bands are closed at the top: up to 2050 MB gives level 0, 2051 to 5000 gives level 1, and
// 5001 or more gives level 2. The cases sit on both sides of each edge, so turning a <= into a <
// shows up here.
TEST_F(ShellStartup, QualityLevelFollowsTheMemoryBands) {
  const struct {
    std::int64_t mb;
    int level;
  } cases[] = {{1024, 0}, {2049, 0}, {2050, 0}, {2051, 1}, {3000, 1},
               {4999, 1}, {5000, 1}, {5001, 2}, {6000, 2}};
  for (const auto& c : cases) {
    rt.device().setMemoryMb(c.mb);
    // Starts from a level other than the expected one, so a screen that leaves the level alone
    // fails: 0 before an expected 2, and 2 before an expected 0 or 1.
    rt.device().setQualityLevel(c.level == 2 ? 0 : 2);
    open([](lw::Scene& s) { s.create("Start").add<splashtwo>(); });
    EXPECT_EQ(rt.device().qualityLevel(), c.level) << c.mb << " MB";
  }
  EXPECT_EQ(rt.device().sleepTimeout(), lw::kSleepNever);
}

// A relaunch: the type chosen in the menu is in effect from the first scene;
// without a choice (or with one the game does not know) buttons stay.
TEST_F(ShellStartup, FirstScenePutsTheStoredControlTypeInEffect) {
  const struct {
    int stored;  // -1: missing
    lw::MobileControl inEffect;
  } cases[] = {{0, lw::MobileControl::SteeringWheel}, {1, lw::MobileControl::Buttons},
               {2, lw::MobileControl::Tilt},          {3, lw::MobileControl::Joystick},
               {-1, lw::MobileControl::Buttons},      {9, lw::MobileControl::Buttons}};
  for (const auto& c : cases) {
    if (c.stored < 0)
      PS::DeleteKey(keys::MobileControl);
    else
      PS::SetInt(keys::MobileControl, c.stored);
    // Lets the frame pass the write to the store before the restart, so the screen reads the value
    // back from the file and not from memory.
    frames(1);
    restartStore();
    lw::MobileControls::set(lw::MobileControl::Buttons);  // as a new process starts
    open([](lw::Scene& s) { s.create("Start").add<splashtwo>(); });
    EXPECT_EQ(lw::MobileControls::setting(), c.inEffect) << c.stored;
  }
  // The key exists but holds text, so reading it as a number must end up like a missing choice and
  // leave Buttons in effect.
  PS::SetString(keys::MobileControl, "tilt");
  lw::MobileControls::set(lw::MobileControl::Buttons);
  open([](lw::Scene& s) { s.create("Start").add<splashtwo>(); });
  EXPECT_EQ(lw::MobileControls::setting(), lw::MobileControl::Buttons) << "a value of another type";
}

// Only a stored 1 counts as a finished profile; missing, 0 and 2 all lead to "Profile". With the
// frame inside open, the first check comes after 355 frames and the second after 367, on either
// side of the 360 frames that make six seconds.
TEST_F(ShellStartup, FirstSceneWaitsSixSecondsThenOpensProfileUntilOneIsSaved) {
  const struct {
    int profileOk;  // -1: missing
    const char* next;
  } cases[] = {{-1, "Profile"}, {0, "Profile"}, {2, "Profile"}, {1, "Splash"}};
  for (const auto& c : cases) {
    if (c.profileOk < 0)
      PS::DeleteKey(keys::Profile_ok);
    else
      PS::SetInt(keys::Profile_ok, c.profileOk);
    rt.time().timeScale = 0.f;  // the screen sets it to 1 itself
    open([](lw::Scene& s) { s.create("Start").add<splashtwo>(); });
    seconds(5.9);
    EXPECT_EQ(sceneName(), "Screen") << c.profileOk;
    seconds(0.2);
    EXPECT_EQ(sceneName(), c.next) << c.profileOk;
  }
}

// With the flag off the ad list must stay empty, yet the screen still moves on at the same moment,
// so the wait does not depend on ads. With it on, the banner is hidden again by the time the menu
// opens.
TEST_F(ShellStartup, SplashShowsItsAdsOnlyWithTheFlagThenOpensTheMenu) {
  const struct {
    bool flag;
    std::vector<std::string> atStart, atEnd;
  } cases[] = {
      {true, {"banner top-left", "interstitial"}, {"banner top-left", "interstitial", "hide top-left"}},
      {false, {}, {}},
  };
  for (const auto& c : cases) {
    lw::Runtime own;  // each case gets its own ad service
    lw::AdService::ram_ok = c.flag;
    // Each case also gets a file of its own, so nothing stored by the first case can influence the
    // second.
    own.setStore(std::make_unique<lw::KeyValueStore>(dir.path / (c.flag ? "a.db" : "b.db")));
    own.scenes().add("MainManu", 1, [](lw::Scene& s) { s.create("Empty"); });
    own.scenes().add("Screen", 0, [](lw::Scene& s) { s.create("Splash").add<splashDP>(); });
    own.startScene("Screen");
    own.frame(test::kFrame);
    EXPECT_EQ(own.ads().calls(), c.atStart);
    // One frame has already run, so this ends at frame 471 and the next loop at 483. The change to
    // the menu is therefore pinned to about eight seconds, which is 480 frames.
    for (int i = 0; i < 7 * 60 + 50; ++i) own.frame(test::kFrame);
    EXPECT_EQ(own.requireScene().name(), "Screen");
    for (int i = 0; i < 12; ++i) own.frame(test::kFrame);
    EXPECT_EQ(own.requireScene().name(), "MainManu");
    EXPECT_EQ(own.ads().calls(), c.atEnd);
  }
}

// The checks fall at frames 235 and 247, around the 240 frames of a four-second wait. The clock
// begins stopped, so the screen has to set it going as well.
TEST_F(ShellStartup, IntroDelayOpensSplashAfterFourSeconds) {
  rt.time().timeScale = 0.f;
  open([](lw::Scene& s) { s.create("Intro").add<morvek>(); });
  seconds(3.9);
  EXPECT_EQ(sceneName(), "Screen");
  seconds(0.2);
  EXPECT_EQ(sceneName(), "Splash");
}

// ---- Profile ----

struct ProfileScreen {
  // Filled in by build and overwritten by the next build, so these pointers belong to the scene
  // opened last. The struct has to outlive the open call that runs its builder, because the
  // builder captures it by reference.
  PROFILE* profile = nullptr;
  lw::UiInputField* field = nullptr;
  void build(lw::Scene& s) {
    profile = &s.create("Profile").add<PROFILE>();
    lw::GameObject& f = s.create("Fild");
    field = &f.add<lw::UiInputField>();
    // The field, the message and the cancel button begin in a state a fresh profile must not show,
    // so each expectation on them proves that the screen set it at start.
    field->text = "typed earlier";
    profile->Fild = &f;
    profile->Save1 = &object(s, "Save1");
    profile->Save2 = &object(s, "Save2", false);
    profile->Fil_Dot = row(s, "Dot", 4, false);
    profile->NameMessage = &object(s, "NameMessage", true);
    profile->CancelButton = &object(s, "CancelButton", true);
  }
  bool message() const { return profile->NameMessage->activeSelf(); }
  bool cancel() const { return profile->CancelButton->activeSelf(); }
};

using ShellProfile = ShellFixture;

// Opening the screen must not invent a picture: no marker is lit and the PIC key stays missing,
// which is also what keeps the second save button hidden.
TEST_F(ShellProfile, FreshInstallShowsAnEmptyNameNoMarkerAndNoSecondSave) {
  ProfileScreen p;
  open([&](lw::Scene& s) { p.build(s); });
  EXPECT_EQ(p.field->text, "");
  EXPECT_EQ(shown(p.profile->Fil_Dot), mask("0000"));
  EXPECT_FALSE(p.profile->Save2->activeSelf());
  EXPECT_TRUE(p.profile->Save1->activeSelf());
  EXPECT_FALSE(PS::HasKey(keys::PIC));
  EXPECT_FALSE(p.message());
  EXPECT_FALSE(p.cancel()) << "a first profile has no way back";
  EXPECT_STREQ(PROFILE::title(), "CREATE YOUR DRIVER");
  EXPECT_TRUE(rt.ads().calls().empty());
  EXPECT_EQ(rt.device().sleepTimeout(), lw::kSleepNever);
}

// Separates a stored picture from a usable one. Any stored value brings up the second save button,
// but 7 and -1 lie outside the four markers, so marker 0 is lit while the stored number stays as
// it is.
TEST_F(ShellProfile, StoredPictureShowsItsMarkerAndTheSecondSave) {
  const struct {
    int pic;
    const char* markers;
  } cases[] = {{2, "0010"}, {0, "1000"}, {7, "1000"}, {-1, "1000"}};
  lw::AdService::ram_ok = true;
  PS::SetString(keys::Name, "Ana");
  for (const auto& c : cases) {
    PS::SetInt(keys::PIC, c.pic);
    ProfileScreen p;
    open([&](lw::Scene& s) { p.build(s); });
    EXPECT_EQ(p.field->text, "Ana");
    EXPECT_EQ(shown(p.profile->Fil_Dot), mask(c.markers)) << c.pic;
    EXPECT_TRUE(p.profile->Save2->activeSelf());
    EXPECT_EQ(PS::GetInt(keys::PIC), c.pic) << "a stored picture is never rewritten";
  }
  EXPECT_EQ(rt.ads().calls().back(), "banner top-left");
}

// The choice is stored at the press, without Save. A refused number changes neither the store nor
// the markers: after picture 3, pressing 4 or -1 leaves 3 stored and the last marker lit.
TEST_F(ShellProfile, PickingAPictureStoresItAndMovesTheMarker) {
  ProfileScreen p;
  open([&](lw::Scene& s) { p.build(s); });
  p.profile->call("Get_profile", 1);
  EXPECT_EQ(PS::GetInt(keys::PIC), 1);
  EXPECT_EQ(shown(p.profile->Fil_Dot), mask("0100"));
  EXPECT_TRUE(p.profile->Save2->activeSelf());
  p.profile->call("Get_profile", 3);
  EXPECT_EQ(shown(p.profile->Fil_Dot), mask("0001"));

  // A picture the list does not have is refused.
  for (int bad : {4, -1}) {
    p.profile->call("Get_profile", bad);
    EXPECT_EQ(PS::GetInt(keys::PIC), 3);
    EXPECT_EQ(shown(p.profile->Fil_Dot), mask("0001"));
  }
  EXPECT_EQ(countLogged("no picture 4"), 1);
}

// Assigning the field's text directly goes round the filtering that typed input gets, so the line
// break must survive here, while the test of typed names below expects it to be dropped. Outer
// spaces, quotes, multi-byte characters and 300 letters come back unchanged too.
TEST_F(ShellProfile, SaveStoresAnyNameAsTyped) {
  const std::string names[] = {"Ana", " Ana ", "Robert'); DROP TABLE kv; --", "Zo\xc3\xab \xf0\x9f\x9a\x97",
                               "two\nlines", std::string(300, 'x')};
  for (const std::string& name : names) {
    ProfileScreen p;
    open([&](lw::Scene& s) { p.build(s); });
    p.field->text = name;
    p.profile->call("Save");
    frames(1);
    restartStore();
    EXPECT_EQ(PS::GetString(keys::Name), name);
    EXPECT_FALSE(PS::HasKey(keys::Profile_ok)) << "Save alone does not finish the profile";
  }
}

// A blank name is not saved: the message asks for one, and neither save
// button leaves the screen; typing a name takes the message away.
TEST_F(ShellProfile, ABlankNameAsksForANameAndStays) {
  const std::string blanks[] = {"", " ", "   \t "};
  for (const std::string& blank : blanks) {
    SCOPED_TRACE("\"" + blank + "\"");
    PS::SetString(keys::Name, "Ana");
    ProfileScreen p;
    open([&](lw::Scene& s) { p.build(s); });
    p.field->text = blank;
    p.profile->call("Save");
    EXPECT_TRUE(p.message());
    EXPECT_EQ(PS::GetString(keys::Name), "Ana");
    // Picking a picture makes the second save button available, so this covers both ways of
    // leaving with a blank name. The stored "Ana" must survive each attempt.
    p.profile->call("Get_profile", 1);
    p.profile->call("Save");
    p.profile->call("Save_Load");
    frames(1);
    EXPECT_EQ(sceneName(), "Screen");
    EXPECT_FALSE(PS::HasKey(keys::Profile_ok));
    EXPECT_EQ(PS::GetString(keys::Name), "Ana");
    EXPECT_TRUE(p.message());

    // Typing, unlike assigning the text, is what a player does; the message is expected to go on
    // the frame after it, not only at the next Save.
    ASSERT_TRUE(p.field->setTextAsPlayer("Bo"));
    frames(1);
    EXPECT_FALSE(p.message());
    p.profile->call("Save");
    p.profile->call("Save_Load");
    frames(1);
    EXPECT_EQ(sceneName(), "Splash");
    EXPECT_EQ(PS::GetString(keys::Name), "Bo");
    // Finishing the profile stored this key; without removing it the next pass would open the
    // screen for editing, and its check that the key is missing would fail.
    PS::DeleteKey(keys::Profile_ok);
  }
}

// Opened again once a profile is saved, the screen edits it; Cancel goes
// back to the menu with the name and picture it opened with.
TEST_F(ShellProfile, EditingCancelsBackToTheMenuWithTheProfileAsItWas) {
  const struct {
    const char* name;
    std::optional<int> pic;  // stored before editing
  } cases[] = {{"with a picture", 2}, {"without a picture", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PS::SetInt(keys::Profile_ok, 1);
    PS::SetString(keys::Name, "Ana");
    if (c.pic)
      PS::SetInt(keys::PIC, *c.pic);
    else
      PS::DeleteKey(keys::PIC);
    frames(1);
    EXPECT_STREQ(PROFILE::title(), "EDIT YOUR DRIVER");
    ProfileScreen p;
    open([&](lw::Scene& s) { p.build(s); });
    EXPECT_TRUE(p.cancel());
    p.field->text = "Bo";
    p.profile->call("Save");
    p.profile->call("Get_profile", 3);
    ASSERT_EQ(PS::GetString(keys::Name), "Bo");
    // Switched on only around Cancel: the screen was opened without ads, and the call that hides
    // the banner is then let through to the ad service's list.
    lw::AdService::ram_ok = true;
    p.profile->call("Cancel");
    p.profile->call("Save_Load");  // too late: the menu was asked for first
    lw::AdService::ram_ok = false;
    frames(1);
    EXPECT_EQ(sceneName(), "MainManu");
    EXPECT_EQ(rt.ads().calls().back(), "hide top-left") << "the menu has a banner of its own";
    restartStore();
    EXPECT_EQ(PS::GetString(keys::Name), "Ana");
    EXPECT_EQ(PS::HasKey(keys::PIC), c.pic.has_value());
    if (c.pic) {
      EXPECT_EQ(PS::GetInt(keys::PIC), *c.pic);
    }
    EXPECT_EQ(PS::GetInt(keys::Profile_ok), 1);
  }

  // Creating a first profile, Cancel does nothing.
  PS::DeleteKey(keys::Profile_ok);
  ProfileScreen p;
  open([&](lw::Scene& s) { p.build(s); });
  p.field->text = "Cy";
  p.profile->call("Save");
  p.profile->call("Cancel");
  frames(1);
  EXPECT_EQ(sceneName(), "Screen");
  EXPECT_EQ(PS::GetString(keys::Name), "Cy");
}

// Each malformed part becomes U+FFFD and the good text around it stays. A sequence cut short gives
// one mark for the bytes that were valid so far: E6 97 before B gives one. Bytes that can't start
// or continue a valid sequence get one each: E0 does not allow 80 after it, so E0 80 AF gives
// three marks. The literals are split after some escapes because a hex escape swallows every hex
// digit that follows, and B is one.
TEST_F(ShellProfile, ATypedNameKeepsItsTextAndMarksEachBadSequence) {
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    const char* what;
    std::string typed;
    std::string saved;
  } cases[] = {
      {"ascii", "Ana", "Ana"},
      {"multi-byte", "Zo\xC3\xAB \xE6\x97\xA5 \xF0\x9F\x9A\x97", "Zo\xC3\xAB \xE6\x97\xA5 \xF0\x9F\x9A\x97"},
      {"a lone continuation byte", "A\x80" "B", "A" + bad + "B"},
      {"only bad bytes", "\xFF\xFE", bad + bad},
      {"a truncated sequence", "A\xE6\x97" "B", "A" + bad + "B"},
      {"a truncated sequence at the end", "A\xF0\x9F\x9A", "A" + bad},
      {"an overlong form", "\xC0\xAF" "x\xE0\x80\xAF", bad + bad + "x" + bad + bad + bad},
      {"a surrogate", "\xED\xA0\x80" "x", bad + bad + bad + "x"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", bad + bad + bad + bad},
      {"control characters still go", "a\nb", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileScreen p;
    open([&](lw::Scene& s) { p.build(s); });
    ASSERT_TRUE(p.field->setTextAsPlayer(c.typed));
    p.profile->call("Save");
    frames(1);
    restartStore();
    EXPECT_EQ(PS::GetString(keys::Name), c.saved);
  }
}

// The limit applies to characters after replacement, not to bytes. The letter a is one, the
// cut-off E6 97 is the second and the stray FF the third, so the limit of 3 is reached and "bcd"
// is dropped, although the result is seven bytes long.
TEST_F(ShellProfile, ALimitCountsEachMarkAsOneCharacter) {
  ProfileScreen p;
  open([&](lw::Scene& s) { p.build(s); });
  p.field->characterLimit = 3;
  ASSERT_TRUE(p.field->setTextAsPlayer("a\xE6\x97\xFF" "bcd"));
  EXPECT_EQ(p.field->text, "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Save_Load sets Profile_ok but does not read the field: "Bo" was typed and never saved, so "Ana"
// stays. The second press must be harmless, since the scene change waits for the next frame.
TEST_F(ShellProfile, SaveLoadFinishesTheProfileButKeepsTheLastSavedName) {
  PS::SetString(keys::Name, "Ana");
  ProfileScreen p;
  open([&](lw::Scene& s) { p.build(s); });
  p.field->text = "Bo";
  p.profile->call("Save_Load");
  p.profile->call("Save_Load");
  EXPECT_EQ(PS::GetInt(keys::Profile_ok), 1);
  frames(1);
  EXPECT_EQ(sceneName(), "Splash");
  EXPECT_EQ(PS::GetString(keys::Name), "Ana");
}

// ---- Main menu ----

struct MenuScreen {
  MainManuDP* menu = nullptr;
  lw::SoundSource* music = nullptr;
  lw::UiSlider* slider = nullptr;
  // Objects start in states that differ from the expected ones where that matters: all pictures
  // and marks are on, and the music is at 0.25, so the screen has to correct them itself.
  void build(lw::Scene& s) {
    menu = &s.create("Menu").add<MainManuDP>();
    menu->MainManupnl = &object(s, "MainManupnl");
    menu->Settingpnl = &object(s, "Settingpnl", false);
    menu->Exitpnl = &object(s, "Exitpnl", false);
    lw::GameObject& m = s.create("Music");
    music = &m.add<lw::SoundSource>();
    music->volume = 0.25f;
    menu->music = &m;
    menu->TotalCoins = text(s, "TotalCoins");
    menu->NAME = text(s, "NAME");
    menu->level1 = text(s, "level1");
    menu->Profile_Pic = row(s, "Pic", 4, true);
    lw::GameObject& sl = s.create("Volime_Slider", menu->Settingpnl);
    slider = &sl.add<lw::UiSlider>();
    // Connects the slider to the menu by action name, as a scene would. Moving the slider then
    // reaches the audio and the store through Change_Volme, with no direct call from the test.
    slider->changeBindings.push_back({menu, "Change_Volme", {}});
    menu->Volime_Slider = slider;
    // Marks for buttons, tilt and the steering wheel; joystick has no button.
    menu->ControlMarks = row(s, "Mark", 3, true);
    menu->LinkNotice = &object(s, "LinkNotice", false);
  }
  bool notice() const { return menu->LinkNotice->activeSelf(); }
  // The order is main, settings, exit, so mask("010") means that only the settings panel is open.
  std::vector<bool> panels() const {
    return {menu->MainManupnl->activeSelf(), menu->Settingpnl->activeSelf(), menu->Exitpnl->activeSelf()};
  }
};

using ShellMenu = ShellFixture;

// Shows which defaults are written and which are only displayed: the volume of 0.5 is stored on
// first opening, while the control type is marked as buttons without creating its key.
TEST_F(ShellMenu, FreshInstallShowsNothingEarnedAndHalfVolume) {
  lw::MobileControls::set(lw::MobileControl::Buttons);  // as a new process starts
  MenuScreen m;
  open([&](lw::Scene& s) { m.build(s); });
  frames(1);
  EXPECT_EQ(m.menu->TotalCoins->text, "0");
  EXPECT_EQ(m.menu->NAME->text, "");
  EXPECT_EQ(shown(m.menu->Profile_Pic), mask("1000"));
  EXPECT_EQ(m.menu->level1->text, "0/15");
  EXPECT_FLOAT_EQ(m.slider->value, 0.5f);
  ASSERT_TRUE(PS::HasKey(keys::Volime));
  EXPECT_FLOAT_EQ(PS::GetFloat(keys::Volime), 0.5f);
  EXPECT_FLOAT_EQ(rt.audio().masterVolume(), 0.5f);
  EXPECT_FLOAT_EQ(m.music->volume, 1.f) << "\"music\" reads with default 1";
  EXPECT_EQ(countLogged("name"), 1);
  EXPECT_EQ(countLogged("counter 0/15"), 1);
  EXPECT_EQ(shown(m.menu->ControlMarks), mask("100")) << "buttons until a type is chosen";
  EXPECT_FALSE(PS::HasKey(keys::MobileControl));
  EXPECT_FALSE(m.notice());
  EXPECT_EQ(m.panels(), mask("100"));
  EXPECT_EQ(rt.device().sleepTimeout(), lw::kSleepNever);
}

// level_tx2unlock picks the counter's source: 1 reads Levelnok2 (7/15) and 0 reads Levelnok1
// (4/15). The text follows the store each frame, but a log line is due only when the value differs
// from the last one logged, so three frames at 4 log it once.
TEST_F(ShellMenu, ShowsTheStoredProfileAndCounterAndLogsTheCounterWhenItChanges) {
  PS::SetInt(keys::TotalCash, 2030);
  PS::SetString(keys::Name, "Ana");
  PS::SetInt(keys::PIC, 2);
  PS::SetInt(keys::level_tx2unlock, 1);
  PS::SetInt(keys::Levelnok2, 7);
  PS::SetInt(keys::Levelnok1, 4);
  PS::SetInt(keys::music, 0);
  MenuScreen m;
  open([&](lw::Scene& s) { m.build(s); });
  frames(2);
  EXPECT_EQ(m.menu->TotalCoins->text, "2030");
  EXPECT_EQ(m.menu->NAME->text, "Ana");
  EXPECT_EQ(shown(m.menu->Profile_Pic), mask("0010"));
  EXPECT_EQ(m.menu->level1->text, "7/15");
  EXPECT_FLOAT_EQ(m.music->volume, 0.f);
  EXPECT_EQ(countLogged("nameAna"), 1);
  EXPECT_EQ(countLogged("counter 7/15"), 1);

  PS::SetInt(keys::level_tx2unlock, 0);
  frames(3);
  EXPECT_EQ(m.menu->level1->text, "4/15");
  EXPECT_EQ(countLogged("counter 4/15"), 1);
  PS::SetInt(keys::level_tx2unlock, 1);
  frames(1);
  EXPECT_EQ(countLogged("counter 7/15"), 2) << "a value seen before is written again when it comes back";

  // A picture the list does not have shows picture 0 and stays stored; a
  // name is drawn as typed and logged on one line.
  PS::SetInt(keys::PIC, 9);
  PS::SetString(keys::Name, "A\nB");
  open([&](lw::Scene& s) { m.build(s); });
  EXPECT_EQ(shown(m.menu->Profile_Pic), mask("1000"));
  EXPECT_EQ(PS::GetInt(keys::PIC), 9);
  EXPECT_EQ(m.menu->NAME->text, "A\nB");
  EXPECT_EQ(countLogged("nameA\\nB"), 1);
}

// A slider that is already at the stored value reports no change, so the screen can't rely on that
// report to set the audio. Values outside 0 to 1 are brought to the nearer end: 1.7 gives 1 and
// -0.4 gives 0.
TEST_F(ShellMenu, StoredVolumeIsAppliedEvenWhenTheSliderDoesNotMove) {
  const struct {
    float stored, shown;
  } cases[] = {{0.f, 0.f}, {0.3f, 0.3f}, {1.7f, 1.f}, {-0.4f, 0.f}};
  for (const auto& c : cases) {
    PS::SetFloat(keys::Volime, c.stored);
    // Full volume beforehand makes the cases that end at 0 or 0.3 fail if the screen never applies
    // the stored value.
    rt.audio().setMasterVolume(1.f);
    MenuScreen m;
    open([&](lw::Scene& s) { m.build(s); });
    EXPECT_FLOAT_EQ(m.slider->value, c.shown) << c.stored;
    EXPECT_FLOAT_EQ(rt.audio().masterVolume(), c.shown) << c.stored;
  }
}

TEST_F(ShellMenu, MovingTheSliderSetsTheVolumeAtOnceAndSurvivesARestart) {
  MenuScreen m;
  open([&](lw::Scene& s) { m.build(s); });
  // The slider is a child of the settings panel, which starts hidden, so the panel is opened
  // before the slider is moved.
  m.menu->call("Setting");
  ASSERT_TRUE(m.slider->setValue(0.8f));
  EXPECT_FLOAT_EQ(rt.audio().masterVolume(), 0.8f);
  EXPECT_FLOAT_EQ(PS::GetFloat(keys::Volime), 0.8f);
  // Ends on 0 because a stored silence is easily mistaken for a missing value; after the restart
  // it must come back as 0 and not as the default 0.5.
  ASSERT_TRUE(m.slider->setValue(0.f));
  EXPECT_FLOAT_EQ(rt.audio().masterVolume(), 0.f);
  frames(1);

  restartStore();
  rt.audio().setMasterVolume(1.f);
  open([&](lw::Scene& s) { m.build(s); });
  EXPECT_FLOAT_EQ(m.slider->value, 0.f);
  EXPECT_FLOAT_EQ(rt.audio().masterVolume(), 0.f);
  EXPECT_FLOAT_EQ(PS::GetFloat(keys::Volime), 0.f);
}

// The stored number is not the position of the mark: 0 (wheel) lights mark 2, 1 (buttons) lights
// mark 0 and 2 (tilt) lights mark 1. A new control type needs both mappings.
TEST_F(ShellMenu, ControlButtonsStoreTheChoiceSetTheControlsAndMarkTheButton) {
  const struct {
    const char* action;
    int stored;
    lw::MobileControl controls;
    const char* marks;  // buttons, tilt, wheel
  } cases[] = {{"steeering", 0, lw::MobileControl::SteeringWheel, "001"},
               {"Bouttons", 1, lw::MobileControl::Buttons, "100"},
               {"Titlt", 2, lw::MobileControl::Tilt, "010"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    MenuScreen m;
    open([&](lw::Scene& s) { m.build(s); });
    // Both the live setting and the stored number are spoilt first, so the action has to write
    // each of them and can't pass on what was left over.
    lw::MobileControls::set(lw::MobileControl::Joystick);
    PS::SetInt(keys::MobileControl, 9);
    m.menu->call(c.action);
    EXPECT_EQ(PS::GetInt(keys::MobileControl), c.stored);
    EXPECT_EQ(lw::MobileControls::setting(), c.controls);
    EXPECT_EQ(shown(m.menu->ControlMarks), mask(c.marks));
    frames(1);

    // Relaunched on the same data: the choice is in effect and marked.
    restartStore();
    lw::MobileControls::set(lw::MobileControl::Buttons);
    open([&](lw::Scene& s) { m.build(s); });
    EXPECT_EQ(lw::MobileControls::setting(), c.controls);
    EXPECT_EQ(shown(m.menu->ControlMarks), mask(c.marks));
  }

  // A type without a button of its own marks none.
  PS::SetInt(keys::MobileControl, 3);
  MenuScreen m;
  open([&](lw::Scene& s) { m.build(s); });
  EXPECT_EQ(lw::MobileControls::setting(), lw::MobileControl::Joystick);
  EXPECT_EQ(shown(m.menu->ControlMarks), mask("000"));
}

// Each step leaves exactly one panel open. Opening and refusing the exit panel neither quits nor
// vibrates; only the confirmation does, and it vibrates once.
TEST_F(ShellMenu, PanelsSwitchAndExitQuits) {
  const struct {
    const char* action;
    const char* panels;  // main, settings, exit
  } steps[] = {{"Setting", "010"}, {"Back", "100"}, {"Exit", "001"}, {"No", "100"}};
  MenuScreen m;
  open([&](lw::Scene& s) { m.build(s); });
  for (const auto& st : steps) {
    m.menu->call(st.action);
    EXPECT_EQ(m.panels(), mask(st.panels)) << st.action;
  }
  EXPECT_FALSE(rt.device().quitRequested());
  EXPECT_EQ(rt.device().vibrations(), 0);
  m.menu->call("Exit");
  m.menu->call("yes");
  EXPECT_TRUE(rt.device().quitRequested());
  EXPECT_EQ(rt.device().vibrations(), 1);
}

// The event is sent at the press and the scene changes on the next frame, which leaves room for a
// second press. That one must be ignored, and the check after the frame shows that nothing is
// reported late.
TEST_F(ShellMenu, PlayPressedTwiceOpensTheGarageAndReportsOnce) {
  MenuScreen m;
  open([&](lw::Scene& s) { m.build(s); });
  m.menu->call("Play");
  m.menu->call("Play");
  EXPECT_EQ(events(), std::vector<std::string>{"MAIN_PLAY"});
  frames(1);
  EXPECT_EQ(sceneName(), "Garage");
  EXPECT_EQ(events(), std::vector<std::string>{"MAIN_PLAY"});
}

// The first request for a scene wins until the frame that carries it out. The second Edit may not
// hide the banner again, and the later Play must be turned down before it reports its event.
TEST_F(ShellMenu, EditHidesTheTopBannerAndWinsOverALaterPlay) {
  lw::AdService::ram_ok = true;
  MenuScreen m;
  open([&](lw::Scene& s) { m.build(s); });
  EXPECT_EQ(rt.ads().calls(), std::vector<std::string>{"banner top"});
  m.menu->call("Edit");
  m.menu->call("Edit");
  m.menu->call("Play");
  frames(1);
  EXPECT_EQ(sceneName(), "Profile");
  EXPECT_TRUE(events().empty()) << "a refused play is not reported";
  EXPECT_EQ(rt.ads().calls(), (std::vector<std::string>{"banner top", "hide top"}));
}

// The fixture points the asset directory at the game's own assets, so these addresses have to
// match the links.json there; an edit to that file needs one here too.
TEST_F(ShellMenu, OutsideLinksOpenTheConfiguredAddresses) {
  const struct {
    const char* action;
    const char* url;
  } cases[] = {{"PPolicy", "https://lanewise.example/privacy"},
               {"Rateus", "https://store.lanewise.example/apps/lanewise"},
               {"Moregame", "https://store.lanewise.example/developer/lanewise-games"},
               {"ADs", "https://store.lanewise.example/apps/lanewise-parking"}};
  MenuScreen m;
  open([&](lw::Scene& s) { m.build(s); });
  for (const auto& c : cases) {
    m.menu->call(c.action);
    ASSERT_FALSE(rt.device().openedUrls().empty()) << c.action;
    EXPECT_EQ(rt.device().openedUrls().back(), c.url) << c.action;
  }
  EXPECT_EQ(rt.device().openedUrls().size(), 4u);
}

TEST_F(ShellMenu, ABadLinksFileOpensNothing) {
  test::TempDir assets;
  // The raw string carries the delimiter j because the text contains a bracket followed by a
  // quote, which would end a plain raw literal early. The entries are bad in different ways: a
  // script scheme, a number, a file address and a space inside the address.
  std::ofstream(assets.path / "links.json") << R"j({"privacyPolicy": "javascript:alert(1)", "storePage": 5,
      "makerGames": "file:///etc/passwd", "sisterGame": "https://evil.example/a b"})j";
  // Has to come before the menu is opened, so that the screen finds this directory when it looks
  // for its links.
  lw::setAssetDir(assets.path);
  MenuScreen m;
  open([&](lw::Scene& s) { m.build(s); });
  for (const char* action : {"PPolicy", "Rateus", "Moregame", "ADs"}) m.menu->call(action);
  EXPECT_TRUE(rt.device().openedUrls().empty());
  EXPECT_EQ(countLogged("no address for the privacy policy"), 1);
  EXPECT_TRUE(m.notice());
}

// A link the opener cannot open shows the notice for three seconds and logs
// why: at once when it cannot start, or when it ends with a failure.
TEST_F(ShellMenu, ALinkThatCannotBeOpenedShowsANotice) {
  const struct {
    const char* opener;
    bool notice;
    const char* logged;
  } cases[] = {{"/nonexistent/opener", true, "could not start /nonexistent/opener for https://lanewise.example/privacy"},
               {"/bin/false", true, "could not open the privacy policy: /bin/false exited with status 1"},
               {"/bin/true", false, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opener);
    MenuScreen m;
    open([&](lw::Scene& s) { m.build(s); });
    rt.device().setLaunchUrls(true);
    rt.device().setOpener(c.opener);
    // Drops the lines logged while the screen opened, so the working opener can be held to logging
    // nothing at all.
    logged.clear();
    m.menu->call("PPolicy");
    // The opener ends in its own time; one that works has long ended after
    // a fraction of a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.notice ? 10000 : 300);
    while (!m.notice() && std::chrono::steady_clock::now() < deadline) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(m.notice(), c.notice);
    if (c.logged) {
      EXPECT_EQ(countLogged(c.logged), 1);
    }
    if (!c.notice) {
      EXPECT_TRUE(logged.empty());
      continue;
    }
    // The notice has just appeared, so the checks come about 174 and 186 frames later, around the
    // 180 frames of three seconds.
    seconds(2.9);
    EXPECT_TRUE(m.notice());
    seconds(0.2);
    EXPECT_FALSE(m.notice());
  }
  rt.device().setLaunchUrls(false);
}

// ---- Outside links file ----

TEST(ShellLinks, OnlyHttpAndHttpsEntriesAreKept) {
  const std::string good = R"("privacyPolicy": "https://a.example/p", "storePage": "http://b.example/s",
      "makerGames": "HTTPS://C.example/m", "sisterGame": "https://d.example/g")";
  const struct {
    std::string content;
    std::vector<std::string> expected;  // privacy, store, maker, sister
  } cases[] = {
      {"{" + good + "}", {"https://a.example/p", "http://b.example/s", "HTTPS://C.example/m", "https://d.example/g"}},
      {R"({"privacyPolicy": "ftp://a.example/p", "storePage": "http://b.example/s"})",
       {"", "http://b.example/s", "", ""}},
      {R"j({"privacyPolicy": "https://", "storePage": ["https://b.example"], "makerGames": "https://c.example/a\tb",
           "sisterGame": "javascript:alert(1)"})j",
       {"", "", "", ""}},
      {R"(["https://a.example/p"])", {"", "", "", ""}},
      {"{" + good, {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    test::TempDir d;
    std::ofstream(d.path / "links.json") << c.content;
    std::vector<std::string> lines;
    // This test has no fixture, so it installs its own echo and removes it after the load; the
    // lambda refers to lines, which ends with the loop pass.
    lw::Log::global().setEcho([&](const std::string& l) { lines.push_back(l); });
    const OutsideLinks links = OutsideLinks::load(d.path / "links.json");
    lw::Log::global().setEcho({});
    EXPECT_EQ((std::vector<std::string>{links.privacyPolicy, links.storePage, links.makerGames, links.sisterGame}),
              c.expected)
        << c.content;
    // Something must be logged exactly when at least one address came out empty, so a refused or
    // missing entry never passes silently and a good file adds no noise.
    const bool allGood = std::none_of(c.expected.begin(), c.expected.end(), [](const auto& u) { return u.empty(); });
    EXPECT_EQ(lines.empty(), allGood) << c.content;
  }
  // A missing file is an ordinary case: load still returns an object, with an empty address.
  const OutsideLinks missing = OutsideLinks::load("/nonexistent/links.json");
  EXPECT_EQ(missing.privacyPolicy, "");
}

// ---- Garage ----

struct GarageScreen {
  VehicleSelectionNDp* garage = nullptr;
  lw::SoundSource* click = nullptr;
  // Vehicle, Spec and VehiclePrice are matched by position, so they need the same length. Panel 0
  // is the message for too little cash and panel 1 the one for a completed purchase.
  void build(lw::Scene& s) {
    garage = &s.create("Garage").add<VehicleSelectionNDp>();
    garage->Panel = row(s, "Panel", 2, false);
    garage->Vehicle = row(s, "Vehicle", 4, true);
    garage->Spec = row(s, "Spec", 4, true);
    garage->VehiclePrice = {0, 6000, 12000, 20000};
    garage->buyButton = &object(s, "buyButton");
    garage->selectButton = &object(s, "selectButton");
    garage->totalCoins = text(s, "totalCoins");
    garage->price = text(s, "price");
    garage->NAME = text(s, "NAME");
    garage->level1 = text(s, "level1");
    lw::GameObject& b = s.create("btnsound");
    click = &b.add<lw::SoundSource>();
    garage->btnsound = click;
    garage->Profile_Pic = row(s, "Pic", 4, true);
  }
  // What the screen shows for the vehicle on display.
  void expectShowing(int i, const std::string& price, bool owned) const {
    std::string bits(4, '0');
    bits[static_cast<std::size_t>(i)] = '1';
    EXPECT_EQ(VehicleSelectionNDp::_index(), i);
    EXPECT_EQ(shown(garage->Vehicle), mask(bits));
    EXPECT_EQ(shown(garage->Spec), mask(bits));
    EXPECT_EQ(garage->price->text, price);
    EXPECT_EQ(garage->buyButton->activeSelf(), !owned);
    EXPECT_EQ(garage->selectButton->activeSelf(), owned);
  }
};

using ShellGarage = ShellFixture;

// The index lives in the statics and outlasts a scene; the 2 set here stands for an earlier visit
// and must be back at 0 on opening. Vehicle 0 is stored as owned, while the others get no key.
TEST_F(ShellGarage, OpensOnVehicleZeroWhichIsAlwaysOwned) {
  statics().VehicleSelectionNDp_index = 2;
  PS::SetInt(keys::TotalCash, 700);
  PS::SetString(keys::Name, "Ana");
  PS::SetInt(keys::PIC, 3);
  GarageScreen g;
  open([&](lw::Scene& s) { g.build(s); });
  EXPECT_EQ(statics().VehicleSelectionNDp_index, 0);
  EXPECT_EQ(PS::GetInt(keys::Vehicle(0)), 1);
  EXPECT_FALSE(PS::HasKey(keys::Vehicle(1)));
  g.expectShowing(0, "0", true);
  EXPECT_EQ(g.garage->totalCoins->text, "700");
  EXPECT_EQ(g.garage->NAME->text, "Ana");
  EXPECT_EQ(shown(g.garage->Profile_Pic), mask("0001"));
  EXPECT_EQ(shown(g.garage->Panel), mask("00"));
  EXPECT_EQ(rt.device().sleepTimeout(), lw::kSleepNever);
}

// With four vehicles, Left from 0 goes to 3 and Right from 3 goes to 0. Only vehicle 0 is owned
// here, so each of the others shows its full price and the buy button.
TEST_F(ShellGarage, BrowsingWrapsAroundAtBothEnds) {
  const struct {
    const char* action;
    int index;
    const char* price;
  } steps[] = {{"Left", 3, "20000"}, {"Left", 2, "12000"}, {"Right", 3, "20000"},
               {"Right", 0, "0"},    {"Right", 1, "6000"}};
  GarageScreen g;
  open([&](lw::Scene& s) { g.build(s); });
  for (const auto& st : steps) {
    SCOPED_TRACE(std::string(st.action) + " to " + std::to_string(st.index));
    g.garage->call(st.action);
    g.expectShowing(st.index, st.price, st.index == 0);
  }
}

// A purchase needs cash of at least the price: 6000 for 6000 leaves 0, 25000 leaves 19000, and
// 5999 is refused. Buying a vehicle that is already owned takes nothing and opens neither message.
TEST_F(ShellGarage, BuyingNeedsTheFullPriceAndNeverSpendsTwice) {
  const struct {
    const char* name;
    int cash;
    bool ownedBefore;
    int cashAfter;
    bool ownedAfter;
    const char* panels;  // not enough cash, the vehicle is yours
  } cases[] = {
      {"exactly the price", 6000, false, 0, true, "01"},
      {"plenty", 25000, false, 19000, true, "01"},
      {"one short", 5999, false, 5999, false, "10"},
      {"in debt", -50, false, -50, false, "10"},
      {"already owned", 10000, true, 10000, true, "00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PS::SetInt(keys::TotalCash, c.cash);
    if (c.ownedBefore)
      progress::setVehicleOwned(1);
    else
      PS::DeleteKey(keys::Vehicle(1));
    GarageScreen g;
    open([&](lw::Scene& s) { g.build(s); });
    g.garage->call("Right");
    g.garage->call("Buy");
    const bool bought = c.ownedAfter && !c.ownedBefore;
    // The frame inside open has already dealt with the writes made before it, so anything pending
    // now comes from Buy itself.
    EXPECT_EQ(rt.store().hasPending(), bought) << "nothing is written unless a vehicle is bought";
    EXPECT_EQ(progress::totalCash(), c.cashAfter);
    EXPECT_EQ(progress::vehicleOwned(1), c.ownedAfter);
    EXPECT_EQ(shown(g.garage->Panel), mask(c.panels));
    g.expectShowing(1, c.ownedAfter ? "0" : "6000", c.ownedAfter);
    EXPECT_EQ(g.garage->totalCoins->text, std::to_string(c.cashAfter));
    if (bought) {
      EXPECT_GE(c.cashAfter, 0);
    }
  }
}

// Two steps left from 0 lead to vehicle 2, whose price of 12000 uses up the cash exactly. A crash
// between payment and ownership would cost the player one of them, so both have to be in the file
// after the same frame.
TEST_F(ShellGarage, PaymentAndOwnershipReachTheFileTogether) {
  PS::SetInt(keys::TotalCash, 12000);
  GarageScreen g;
  open([&](lw::Scene& s) { g.build(s); });
  g.garage->call("Left");
  g.garage->call("Left");
  g.garage->call("Buy");
  frames(1);
  // A second store opened on the same path sees what has reached the file, not what rt's store
  // still holds in memory.
  lw::KeyValueStore onDisk(dir.path / "progress.db");
  EXPECT_EQ(onDisk.getInt(keys::TotalCash), 0);
  EXPECT_EQ(onDisk.getInt(keys::Vehicle(2)), 1);
}

// Only the value 1 unlocks, and it does so through the normal ownership check, so price and
// buttons follow. The keys of vehicles 1 to 3 are deleted on each pass, or ownership from the
// first could carry over into the second.
TEST_F(ShellGarage, UnlockAllCarsOwnsEveryVehicleOnlyWhenOne) {
  for (int flag : {1, 2}) {
    SCOPED_TRACE(flag);
    PS::SetInt(keys::UnlockAllCars, flag);
    for (int i = 1; i < 4; ++i) PS::DeleteKey(keys::Vehicle(i));
    GarageScreen g;
    open([&](lw::Scene& s) { g.build(s); });
    const bool all = flag == 1;
    for (int i = 1; i < 4; ++i) {
      EXPECT_EQ(progress::vehicleOwned(i), all) << i;
      g.garage->call("Right");
      g.expectShowing(i, all ? "0" : std::to_string(g.garage->VehiclePrice[static_cast<std::size_t>(i)]), all);
    }
  }
}

TEST_F(ShellGarage, OkClosesBothMessagePanels) {
  PS::SetInt(keys::TotalCash, 10);
  GarageScreen g;
  open([&](lw::Scene& s) { g.build(s); });
  g.garage->call("Right");
  g.garage->call("Buy");
  // Buy has opened only the first message, since 10 is less than 6000; the second is opened by
  // hand so that one Ok has both to close.
  g.garage->Panel[1]->setActive(true);
  g.garage->call("Ok");
  EXPECT_EQ(shown(g.garage->Panel), mask("00"));
}

// The index stays in the statics after SelectVehicle, which is how the choice reaches the scenes
// that follow. Opening the garage again resets it to 0.
TEST_F(ShellGarage, TheVehicleOnDisplayGoesToTheCoursesAndTheNextVisitStartsAtZero) {
  GarageScreen g;
  open([&](lw::Scene& s) { g.build(s); });
  g.garage->call("Right");
  g.garage->call("Right");
  g.garage->call("SelectVehicle");
  frames(1);
  EXPECT_EQ(sceneName(), "Modeselection");
  EXPECT_EQ(statics().VehicleSelectionNDp_index, 2);

  open([&](lw::Scene& s) { g.build(s); });
  g.expectShowing(0, "0", true);
  g.garage->call("Back");
  frames(1);
  EXPECT_EQ(sceneName(), "MainManu");
}

// The counter follows Levelnok2 because level_tx2unlock is 1, and each new value is logged once,
// even over two frames. The ad list holds only the interstitial from the ads action, so opening
// the garage shows no ad by itself.
TEST_F(ShellGarage, CounterSoundAndAds) {
  PS::SetInt(keys::level_tx2unlock, 1);
  PS::SetInt(keys::Levelnok2, 12);
  lw::AdService::ram_ok = true;
  GarageScreen g;
  open([&](lw::Scene& s) { g.build(s); });
  frames(1);
  EXPECT_EQ(g.garage->level1->text, "12/15");
  EXPECT_EQ(countLogged("counter 12/15"), 1);
  PS::SetInt(keys::Levelnok2, 13);
  frames(2);
  EXPECT_EQ(countLogged("counter 13/15"), 1);
  g.garage->call("BtnSound");
  EXPECT_EQ(g.click->timesPlayed(), 1);
  g.garage->call("ads");
  EXPECT_EQ(rt.ads().calls(), std::vector<std::string>{"interstitial"});
}

// ---- Mode selection ----

struct ModeScreen {
  ModeselectionDP* modes = nullptr;
  void build(lw::Scene& s) {
    modes = &s.create("Modes").add<ModeselectionDP>();
    modes->btnsound = &s.create("btnsound").add<lw::SoundSource>();
    modes->Profile_Pic = row(s, "Pic", 4, true);
    modes->TotalCoins = text(s, "TotalCoins");
    modes->NAME = text(s, "NAME");
    modes->level1 = text(s, "level1");
    modes->Loading = &object(s, "Loading", false);
  }
};

using ShellModes = ShellFixture;

// A press is reported before any frame runs, and a second press adds nothing, then or after the
// scene has opened. Back changes the scene without an event.
TEST_F(ShellModes, EachChoiceOpensItsCourseAndIsReportedOnceAtThePress) {
  const struct {
    const char* action;
    const char* scene;
    std::vector<std::string> events;
  } cases[] = {{"Parking", "level_Driving", {"sCHOOL_DRIVING_ONE"}},
               {"Parking_Crativ", "LevelSelection", {"PARKING_ONE"}},
               {"nd_gamePlay", "Levels_secoend", {"PARKING_TWO"}},
               {"Back", "Garage", {}}};
  for (const auto& c : cases) {
    // The list of sent events grows for the life of a runtime, so each case gets its own and can
    // compare the whole list.
    lw::Runtime own;
    own.setStore(std::make_unique<lw::KeyValueStore>(dir.path / (std::string(c.action) + ".db")));
    int index = 1;
    for (const char* name : kTargets) own.scenes().add(name, index++, [](lw::Scene& s) { s.create("Empty"); });
    ModeScreen m;
    own.scenes().add("Screen", 0, [&](lw::Scene& s) { m.build(s); });
    own.startScene("Screen");
    own.frame(test::kFrame);
    m.modes->call(c.action);
    m.modes->call(c.action);
    EXPECT_EQ(own.analytics().sent(), c.events) << c.action;
    EXPECT_FALSE(m.modes->Loading->activeSelf());
    own.frame(test::kFrame);
    EXPECT_EQ(own.requireScene().name(), c.scene);
    EXPECT_EQ(own.analytics().sent(), c.events) << c.action;
  }
}

// This is the one choice that waits: the loading panel shows at once, but the event is sent only
// when the scene opens. The checks fall at 174 and 186 frames after the press, around three
// seconds. A second press that restarted the wait would move the opening to 240 frames and fail.
TEST_F(ShellModes, AdvancedCourseOpensThreeSecondsAfterThePressAndIsReportedThen) {
  ModeScreen m;
  open([&](lw::Scene& s) { m.build(s); });
  m.modes->call("Pro_Driving");
  EXPECT_TRUE(m.modes->Loading->activeSelf());
  EXPECT_TRUE(events().empty());
  seconds(1.0);
  // Further presses while it waits change nothing.
  m.modes->call("Pro_Driving");
  m.modes->call("Parking");
  seconds(1.9);
  EXPECT_EQ(sceneName(), "Screen");
  EXPECT_TRUE(events().empty());
  seconds(0.2);
  EXPECT_EQ(sceneName(), "School_Pro");
  EXPECT_EQ(events(), std::vector<std::string>{"sCHOOL_DRIVING_TWO"});
}

// Text and log don't read the same keys once level_tx2unlock is 1: the text shows Levelnok2
// (7/15), while the log line carries Levelnok2mode2 (mode2 5). Changing the latter to 6 therefore
// adds a log line.
TEST_F(ShellModes, ShowsTheProfileAndLogsTheCourseItFollowsWhenItChanges) {
  PS::SetInt(keys::TotalCash, 4500);
  PS::SetString(keys::Name, "Ana");
  PS::SetInt(keys::PIC, 12);
  PS::SetInt(keys::Levelnok1, 4);
  PS::SetInt(keys::Levelnok2, 7);
  PS::SetInt(keys::Levelnok2mode2, 5);
  ModeScreen m;
  open([&](lw::Scene& s) { m.build(s); });
  EXPECT_EQ(m.modes->TotalCoins->text, "4500");
  EXPECT_EQ(m.modes->NAME->text, "Ana");
  EXPECT_EQ(shown(m.modes->Profile_Pic), mask("1000"));
  EXPECT_EQ(PS::GetInt(keys::PIC), 12);
  EXPECT_EQ(m.modes->level1->text, "4/15");
  EXPECT_EQ(countLogged("mode1 4"), 1);

  PS::SetInt(keys::level_tx2unlock, 1);
  frames(2);
  EXPECT_EQ(m.modes->level1->text, "7/15");
  EXPECT_EQ(countLogged("mode2 5"), 1);
  PS::SetInt(keys::Levelnok2mode2, 6);
  frames(2);
  EXPECT_EQ(countLogged("mode2 6"), 1);
  EXPECT_EQ(countLogged("mode1 4"), 1);
}

// Reporting may fail, for example without a network, so the failure is only logged and the scene
// still opens.
TEST_F(ShellModes, AFailedReportDoesNotStopTheChoice) {
  rt.analytics().setFailSends(true);
  ModeScreen m;
  open([&](lw::Scene& s) { m.build(s); });
  m.modes->call("Parking_Crativ");
  frames(1);
  EXPECT_EQ(sceneName(), "LevelSelection");
  EXPECT_EQ(countLogged("analytics send failed: PARKING_ONE"), 1);
}

// ---- Loading screen ----

struct LoadingScreen {
  LoadingDP* loading = nullptr;
  void build(lw::Scene& s, int sceneIndex) {
    loading = &s.create("Loading").add<LoadingDP>();
    loading->sceneIndex = sceneIndex;
    loading->slider = &s.create("slider").add<lw::UiSlider>();
  }
};

using ShellLoading = ShellFixture;

TEST_F(ShellLoading, SliderFollowsTheLoadUntilTheSceneOpens) {
  LoadingScreen l;
  // The number is looked up and not written out, so adding a scene to kTargets does not break this
  // test.
  open([&](lw::Scene& s) { l.build(s, rt.scenes().buildIndexOf("Garage")); });
  // The engine's background load rises by a quarter each frame.
  EXPECT_FLOAT_EQ(l.loading->slider->value, 0.f);
  frames(1);
  // The bar is scaled so that 0.9 is full: a load of 0.25 shows as about 0.28 and 0.5 as about
  // 0.56. On the third frame 75% is logged and the scene opens.
  EXPECT_FLOAT_EQ(l.loading->slider->value, 0.25f / 0.9f);
  frames(1);
  EXPECT_FLOAT_EQ(l.loading->slider->value, 0.5f / 0.9f);
  frames(1);
  EXPECT_EQ(sceneName(), "Garage");
  EXPECT_EQ(countLogged("Ok in"), 1);
  EXPECT_EQ(logged, (std::vector<std::string>{"Ok in", "loading 0%", "loading 25%", "loading 50%", "loading 75%"}));
  EXPECT_EQ(rt.device().sleepTimeout(), lw::kSleepNever);
}

// Progress is divided by 0.9 and held within 0 to 1: 0.45 gives 0.5, 1 would give 1.11 and becomes
// 1, and -0.1 becomes 0.
TEST_F(ShellLoading, ProgressFromNinetyPercentFillsTheBar) {
  const struct {
    float progress, fill;
  } cases[] = {{0.f, 0.f}, {0.45f, 0.5f}, {0.9f, 1.f}, {1.f, 1.f}, {-0.1f, 0.f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(LoadingDP::fill(c.progress), c.fill) << c.progress;
}

TEST_F(ShellLoading, AnUnknownSceneNumberLoadsNothing) {
  LoadingScreen l;
  // The fixture's build numbers end at 9, so 99 names no scene. The screen must stay open and log
  // the problem once, not again on each of the following frames.
  open([&](lw::Scene& s) { l.build(s, 99); });
  frames(3);
  EXPECT_EQ(sceneName(), "Screen");
  EXPECT_EQ(logged, (std::vector<std::string>{"Ok in", "no scene with build number 99"}));
}

}  // namespace
