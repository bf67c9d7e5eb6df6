// Game keys, keyboard and pad focus over menus, and the driving input that
// the gamepad and the pointer make.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/keys.hpp"
#include "core/statics.hpp"
#include "engine/scene_keys.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "scenes/registry.hpp"
#include "game_fixture.hpp"
#include "test_support.hpp"

namespace {

using Dir = lw::UiFocus::Direction;

// Records what the buttons trigger: a button's binding names this behaviour, the action "hit" and
// a text, and each click appends that text to calls. The order of calls is therefore the order of
// the clicks.
class Clicks : public lw::Behaviour {
  LW_BEHAVIOUR(Clicks)
 public:
  std::vector<std::string> calls;

 protected:
  void declareActions(lw::ActionTable& t) override {
    t.addText("hit", [this](const std::string& s) { calls.push_back(s); });
  }
};

// A 1920x1080 canvas and named buttons that report their clicks.
struct Menu {
  test::SceneFixture f;
  lw::GameObject* canvas = nullptr;
  Clicks* clicks = nullptr;

  // The canvas and the click recorder are made while the scene is being set up. Boxes and buttons
  // come later, in the running scene, so a test can add them at any point.
  Menu() {
    f.start([this](lw::Scene& s) {
      canvas = &s.create("Canvas");
      canvas->add<lw::UiCanvas>();
      clicks = &s.create("Clicks").add<Clicks>();
    });
  }
  lw::Scene& scene() { return *f.scene; }
  // A null parent means the canvas. Positions are offsets with y pointing up, so {0, 250} lies
  // above {0, 0}; inside a panel they count from the panel.
  lw::GameObject& box(const std::string& name, glm::vec2 pos, glm::vec2 size, lw::GameObject* parent = nullptr) {
    auto& o = scene().create(name, parent ? parent : canvas);
    auto& r = o.add<lw::UiRect>();
    r.anchoredPosition = pos;
    r.size = size;
    o.add<lw::UiImage>();
    return o;
  }
  lw::UiButton& button(const std::string& name, glm::vec2 pos, lw::GameObject* parent = nullptr) {
    auto& b = box(name, pos, {200.f, 100.f}, parent).add<lw::UiButton>();
    // The button passes its own name as the text, so a click on "back" shows up in calls as
    // "back".
    b.bindings.push_back({clicks, "hit", name});
    return b;
  }
  // Keeps the order that the focus system gives, and the tests compare that order too: the first
  // name is where the focus starts unless a main choice claims it.
  std::vector<std::string> focusable() {
    std::vector<std::string> out;
    for (lw::GameObject* o : scene().system<lw::UiFocus>().candidates()) out.push_back(o->name());
    return out;
  }
  std::string focused() {
    lw::GameObject* o = scene().system<lw::UiFocus>().current();
    return o ? o->name() : "(none)";
  }
};

// ---- Scene keys ----

TEST(SceneKeys, EntriesRunWhenSetAndAFailingOneEndsOnlyItself) {
  Menu m;
  auto& keys = m.scene().system<lw::SceneKeys>();
  // False means that the scene did not take the key, which leaves the caller free to apply a
  // default.
  EXPECT_FALSE(lw::runSceneKey(m.scene(), lw::GameKey::Back));
  int runs = 0;
  keys.set(lw::GameKey::Back, [&runs] { ++runs; });
  keys.set(lw::GameKey::Reset, [] { throw lw::CheckedError("deliberate"); });
  EXPECT_TRUE(lw::runSceneKey(m.scene(), lw::GameKey::Back));
  // An entry that throws still counts as having taken the key. The exception stays inside
  // runSceneKey, and the entry for Back is unaffected.
  EXPECT_TRUE(lw::runSceneKey(m.scene(), lw::GameKey::Reset));
  EXPECT_FALSE(lw::runSceneKey(m.scene(), lw::GameKey::Engine));
  EXPECT_EQ(runs, 1);
  keys.clear(lw::GameKey::Back);
  EXPECT_FALSE(keys.has(lw::GameKey::Back));
}

// While one registered panel shows, keys count as taken but their entries do not run; that holds
// for Back too, which has no entry here. Once the panel hides, Engine runs its entry and Back is
// untaken again.
TEST(SceneKeys, NoKeyActsWhileALoadingPanelShows) {
  Menu m;
  auto& keys = m.scene().system<lw::SceneKeys>();
  int runs = 0;
  keys.set(lw::GameKey::Engine, [&runs] { ++runs; });
  lw::GameObject& loading = m.box("loading", {0.f, 0.f}, {1920.f, 1080.f});
  lw::GameObject& other = m.box("other", {0.f, 0.f}, {10.f, 10.f});
  keys.blockWhileShown(loading);
  keys.blockWhileShown(other);
  // With this panel hidden from the start, the later checks show that one visible panel is enough
  // to block and a hidden one does not.
  other.setActive(false);
  // Taken, so that the key's default does not run either.
  EXPECT_TRUE(lw::runSceneKey(m.scene(), lw::GameKey::Engine));
  EXPECT_TRUE(lw::runSceneKey(m.scene(), lw::GameKey::Back));
  EXPECT_EQ(runs, 0);
  loading.setActive(false);
  EXPECT_TRUE(lw::runSceneKey(m.scene(), lw::GameKey::Engine));
  EXPECT_FALSE(lw::runSceneKey(m.scene(), lw::GameKey::Back));
  EXPECT_EQ(runs, 1);
  // A destroyed panel blocks nothing.
  loading.setActive(true);
  // The panel was made active again first, so only its destruction can explain why the key runs
  // afterwards. The frame that follows lets the destruction take effect.
  loading.destroy();
  m.f.frames(1);
  EXPECT_TRUE(lw::runSceneKey(m.scene(), lw::GameKey::Engine));
  EXPECT_EQ(runs, 2);
}

// The names are tried in order and the first usable button is clicked. With the panel open,
// "panel/close" wins; with it shut or squashed, the search moves on to "back"; if that is not
// interactable, no click is recorded.
TEST(SceneKeys, PressFirstTakesTheFirstButtonAPlayerCouldPress) {
  struct Case {
    const char* what;
    bool panelOpen, panelSquashed, backUsable;
    const char* clicked;
  } cases[] = {
      {"an open panel closes first", true, false, true, "close"},
      {"with the panel shut it goes back", false, false, true, "back"},
      {"a panel squashed to nothing is shut", true, true, true, "back"},
      {"nothing usable, nothing runs", false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Menu m;
    lw::GameObject& panel = m.box("panel", {0.f, 0.f}, {800.f, 600.f});
    m.button("close", {0.f, -200.f}, &panel);
    m.button("back", {-800.f, 450.f}).interactable = c.backUsable;
    panel.setActive(c.panelOpen);
    // The panel stays active with a height of 600 * 0 = 0, so a check of the active flag alone
    // would still find its close button.
    if (c.panelSquashed) panel.setLocalScale({1.f, 0.f, 1.f});
    m.scene().system<lw::SceneKeys>().setPressFirst(lw::GameKey::Back, {"panel/close", "back"});
    lw::runSceneKey(m.scene(), lw::GameKey::Back);
    EXPECT_EQ(m.clicks->calls, c.clicked[0] ? std::vector<std::string>{c.clicked} : std::vector<std::string>{});
  }
}

// ---- Focus ----

// A plus of buttons round "mid", and "far" up and off to the right.
struct PlusMenu : Menu {
  // "mid" is created first, which makes it the starting focus. The offsets make direction matter
  // as well as distance: from "right", "up" is slightly nearer in a straight line (about 457
  // against 476), but it lies 400 sideways for 220 up, and the table expects "far", which is 300
  // sideways for 370 up.
  PlusMenu() {
    button("mid", {0.f, 0.f});
    button("left", {-400.f, 0.f});
    button("right", {400.f, 30.f});
    button("up", {0.f, 250.f});
    button("down", {0.f, -250.f});
    button("far", {700.f, 400.f});
  }
  void focusOn(const std::string& name) {
    auto& focus = scene().system<lw::UiFocus>();
    for (int i = 0; i < 10 && focused() != name; ++i) focus.move(name == "mid" ? Dir::Right : Dir::Left);
  }
};

// Each case gets a fresh menu, so an earlier move cannot affect it. The last two cases have no
// button in the asked direction: move() returns false and the focus stays where it was.
TEST(UiFocus, MovesToTheNearestButtonThatWay) {
  struct Case {
    const char* from;
    Dir d;
    const char* to;
    bool moved;
  } cases[] = {
      {"mid", Dir::Left, "left", true},   {"mid", Dir::Right, "right", true}, {"mid", Dir::Up, "up", true},
      {"mid", Dir::Down, "down", true},   {"right", Dir::Up, "far", true},    {"up", Dir::Right, "right", true},
      {"left", Dir::Left, "left", false}, {"far", Dir::Up, "far", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    PlusMenu m;
    auto& focus = m.scene().system<lw::UiFocus>();
    EXPECT_EQ(m.focused(), "mid");  // the first in scene order
    // Walk there first.
    if (std::string(c.from) == "right") focus.move(Dir::Right);
    if (std::string(c.from) == "up") focus.move(Dir::Up);
    if (std::string(c.from) == "left") focus.move(Dir::Left);
    // "far" takes two moves, by way of "right"; a single Up from "mid" would land on "up".
    if (std::string(c.from) == "far") focus.move(Dir::Right), focus.move(Dir::Up);
    ASSERT_EQ(m.focused(), c.from);
    EXPECT_EQ(focus.move(c.d), c.moved);
    EXPECT_EQ(m.focused(), c.to);
  }
}

TEST(UiFocus, FollowsTheMainChoiceUntilThePlayerMovesIt) {
  // The main choice opens only once the screen has started (a level card
  // unlocked by the saved progress); the focus asked for before goes there.
  PlusMenu m;
  auto& main = m.scene().require("far").require<lw::UiButton>();
  main.focusFirst = true;
  // A main choice that cannot be pressed does not hold the focus, so the first button in scene
  // order gets it for now.
  main.interactable = false;
  EXPECT_EQ(m.focused(), "mid");
  main.interactable = true;
  EXPECT_EQ(m.focused(), "far");
  // Once moved, it stays where the player put it.
  ASSERT_TRUE(m.scene().system<lw::UiFocus>().move(Dir::Left));
  // Which neighbour the move lands on is not the point here, so the name is remembered and only
  // has to differ from "far".
  const std::string chosen = m.focused();
  EXPECT_NE(chosen, "far");
  // Repeats the opening that drew the focus to "far" before; this time the player's own move has
  // to outweigh it.
  main.interactable = false;
  main.interactable = true;
  EXPECT_EQ(m.focused(), chosen);
}

TEST(UiFocus, OnlyShownFocusableButtonsOfTheTopPanelTakeIt) {
  PlusMenu m;
  // Three separate ways to drop out of the candidates: a button marked as not focusable, an
  // inactive object and a button that is not interactable.
  m.scene().require("far").require<lw::UiButton>().focusable = false;
  m.scene().require("down").setActive(false);
  m.scene().require("up").require<lw::UiButton>().interactable = false;
  EXPECT_EQ(m.focusable(), (std::vector<std::string>{"mid", "left", "right"}));

  // A panel over the menu: only its own buttons, even one the panel's image
  // does not cover the others around.
  lw::GameObject& panel = m.box("panel", {0.f, 0.f}, {1000.f, 400.f});
  m.button("yes", {-150.f, 0.f}, &panel);
  m.button("no", {150.f, 0.f}, &panel);
  EXPECT_EQ(m.focusable(), (std::vector<std::string>{"yes", "no"}));
  EXPECT_EQ(m.focused(), "yes");
  ASSERT_TRUE(m.scene().system<lw::UiFocus>().move(Dir::Right));
  // Pressing goes through the same binding as a click, so calls shows both that the button ran and
  // that it was the focused one.
  EXPECT_TRUE(m.scene().system<lw::UiFocus>().press());
  EXPECT_EQ(m.clicks->calls, std::vector<std::string>{"no"});

  // The panel shuts: focus falls back to the menu.
  panel.setActive(false);
  EXPECT_EQ(m.focused(), "mid");
  // Disabling the canvas leaves its buttons active but not shown. With no candidate left,
  // current() is null and press() reports that it did nothing.
  m.scene().require("Canvas").require<lw::UiCanvas>().setEnabled(false);
  EXPECT_EQ(m.focused(), "(none)");
  EXPECT_FALSE(m.scene().system<lw::UiFocus>().press());
}

// ---- Driving input ----

TEST(DriveInput, PadHandbrakeAndTiltWithoutASensorAtRest) {
  lw::DriveInputState in;
  in.padHandbrake = true;
  EXPECT_TRUE(lw::driveCommandFrom(in, lw::MobileControl::Buttons).handbrake);
  // The window leaves the pointer centred unless a drag on no control tilts.
  lw::DriveInputState rest;
  EXPECT_FLOAT_EQ(lw::driveCommandFrom(rest, lw::MobileControl::Tilt).steer, 0.f);
  // Under tilt the pointer's range of 0 to 1 maps to steering about its middle: the default
  // position gives 0 and the right edge gives full lock, 1.
  rest.pointerX = 1.f;
  EXPECT_FLOAT_EQ(lw::driveCommandFrom(rest, lw::MobileControl::Tilt).steer, 1.f);
}

// ---- Keys in the game's scenes ----

struct GameScenes : test::GameFixture {
  lw::Scene& open(const std::string& name) {
    lw::Scene& s = rt.startScene(name);
    frames(3);
    return s;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame(test::kFrame);
  }
  // The scene is looked up anew on each call because a key may replace it. The two frames
  // afterwards let a change of scene or panel happen before the test looks, so a reference from
  // open() may be stale by then.
  void key(lw::GameKey k) {
    lw::Scene* s = rt.scene();
    ASSERT_NE(s, nullptr);
    lw::runSceneKey(*s, k);
    frames(2);
  }
  // Asks about the whole chain of parents: a panel that is active itself but sits under a hidden
  // one counts as not shown.
  bool active(const std::string& name) { return rt.scene()->require(name).activeInHierarchy(); }
  std::vector<std::string> focusable() {
    std::vector<std::string> out;
    for (lw::GameObject* o : rt.scene()->system<lw::UiFocus>().candidates()) out.push_back(o->name());
    return out;
  }
};

// The scenes are opened one after another in the same runtime. For the first two cases, staying in
// place is the expected result.
TEST_F(GameScenes, BackGoesBackOrDoesNoHarmInEveryScene) {
  struct Case {
    const char* scene;
    const char* after;  // the scene after Esc (and a few seconds)
  } cases[] = {
      {"splashtwo", "splashtwo"},         {"Splash", "Splash"},       {"Garage", "MainManu"},
      {"Modeselection", "Garage"},        {"level_Driving", "Modeselection"}, {"TestDrive", "MainManu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    open(c.scene);
    key(lw::GameKey::Back);
    // Together with the two frames in key(), the scene has seven frames to change.
    frames(5);
    EXPECT_EQ(rt.scene()->name(), c.after);
  }
}

// Back opens the quit question and a second Back closes it, so repeated presses do not quit. The
// same key also closes the settings panel without leaving the scene.
TEST_F(GameScenes, BackInTheMainMenuAsksToQuitAndClosesPanels) {
  open("MainManu");
  key(lw::GameKey::Back);
  EXPECT_TRUE(active("Exitpnl"));
  EXPECT_FALSE(rt.device().quitRequested());
  EXPECT_EQ(focusable(), (std::vector<std::string>{"ExitNo", "ExitYes"}));  // focus starts on NO
  key(lw::GameKey::Back);
  EXPECT_FALSE(active("Exitpnl"));
  EXPECT_TRUE(active("MainManupnl"));

  rt.scene()->require("SettingsButton").require<lw::UiButton>().click();
  frames(2);
  ASSERT_TRUE(active("Settingpnl"));
  key(lw::GameKey::Back);
  EXPECT_FALSE(active("Settingpnl"));
  EXPECT_TRUE(active("MainManupnl"));
  EXPECT_EQ(rt.scene()->name(), "MainManu");
}

TEST_F(GameScenes, BackCancelsAProfileEditButAFirstProfileHasToBeSaved) {
  open("Profile");
  // The name field takes the focus too; pressing it starts typing.
  auto& focus = rt.scene()->system<lw::UiFocus>();
  ASSERT_NE(focus.current(), nullptr);
  EXPECT_EQ(focus.current()->name(), "Fild");
  EXPECT_TRUE(focus.press());
  EXPECT_TRUE(rt.scene()->require("Fild").require<lw::UiInputField>().focused());
  // Ends the typing begun by press() before the text is filled in directly.
  rt.scene()->require("Fild").require<lw::UiInputField>().endEdit();

  rt.scene()->require("Fild").require<lw::UiInputField>().text = "Ada";
  rt.scene()->require("Pick[1]").require<lw::UiButton>().click();
  frames(1);
  key(lw::GameKey::Back);
  EXPECT_EQ(rt.scene()->name(), "Profile");  // a first profile has to be saved

  // Editing a saved profile: back leaves it as it was.
  progress::setName("Ada");
  // This flag makes the difference between the two halves: without a saved profile Back stays in
  // the scene, with one it returns to the menu.
  progress::setProfileSaved();
  open("Profile");
  rt.scene()->require("Fild").require<lw::UiInputField>().text = "Bob";
  rt.scene()->require("Save1").require<lw::UiButton>().click();
  frames(1);
  // The click has already put the new name into the progress, so Back must restore "Ada" rather
  // than merely discard unsaved text.
  EXPECT_EQ(progress::name(), "Bob");
  key(lw::GameKey::Back);
  EXPECT_EQ(rt.scene()->name(), "MainManu");
  EXPECT_EQ(progress::name(), "Ada");
}

// Driving offers no focus candidates, so direction keys stay free for the car; pausing brings in
// the panel's three buttons. The time scale of 0 stops the game, yet the second Back still has to
// work and set it to 1 again.
TEST_F(GameScenes, SchoolProPausesAndResumesOnBackWithFocusOnlyWhilePaused) {
  open("School_Pro");
  frames(30);
  EXPECT_EQ(focusable(), std::vector<std::string>{});  // arrows drive
  key(lw::GameKey::Back);
  EXPECT_TRUE(active("pausePanel"));
  EXPECT_FLOAT_EQ(rt.time().timeScale, 0.f);
  EXPECT_EQ(focusable(), (std::vector<std::string>{"resumeButton", "restartButton", "pauseHomeButton"}));
  key(lw::GameKey::Back);
  EXPECT_FALSE(active("pausePanel"));
  EXPECT_FLOAT_EQ(rt.time().timeScale, 1.f);
}

// The focus starts on a screen's main choice, wherever it stands in the layout.
TEST_F(GameScenes, FocusStartsOnTheMainChoice) {
  struct Case {
    const char* scene;
    const char* panel;  // opened first, or null
    const char* focused;
  } cases[] = {
      {"MainManu", nullptr, "PlayButton"},
      {"Garage", nullptr, "selectButton"},
      {"School_Pro", "completePanel", "completeNextButton"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    open(c.scene);
    // Panels that open during play are shown by hand. The loop activates the panel and its
    // ancestors, since one hidden parent would keep its buttons out of the focus.
    if (c.panel) {
      frames(30);  // past the opening fade
      // Shown as at a level's end, with the screens that hold it.
      for (lw::GameObject* o = &rt.scene()->require(c.panel); o; o = o->parent()) o->setActive(true);
      // An active panel can still be scaled down to nothing, which counts as shut, so it is given
      // its full size.
      rt.scene()->require(c.panel).setLocalScale(glm::vec3(1.f));
      frames(1);
    }
    lw::GameObject* f = rt.scene()->system<lw::UiFocus>().current();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name(), c.focused);
  }
}

TEST_F(GameScenes, IndicatorKeysAndAnySetIndicatorBlinkTheHudArrows) {
  open("School_Pro");
  lw::VehicleController* car = lw::playerVehicle(*rt.scene());
  ASSERT_NE(car, nullptr);
  // Samples the lamp's alpha over 90 frames and splits it at 0.5. Both sides must occur: a lamp
  // that stays lit or stays dim sets one flag and returns false.
  const auto blinks = [&](const char* lamp) {
    const lw::UiImage& img = rt.scene()->require(lamp).require<lw::UiImage>();
    bool dim = false, lit = false;
    for (int i = 0; i < 90; ++i) {
      frames(1);
      (img.colour.a < 0.5f ? dim : lit) = true;
    }
    return dim && lit;
  };
  key(lw::GameKey::IndicatorLeft);
  EXPECT_EQ(car->indicator(), lw::Indicator::Left);
  EXPECT_TRUE(blinks("leftIndButton"));
  EXPECT_FALSE(blinks("rightIndButton"));
  // The same key again switches the indicator off.
  key(lw::GameKey::IndicatorLeft);
  EXPECT_EQ(car->indicator(), lw::Indicator::Off);
  frames(20);  // the HUD's arrows follow a moment later, as after a click
  EXPECT_FALSE(blinks("leftIndButton"));
  // Set by other means than the HUD: the hazard lights both.
  car->setIndicator(lw::Indicator::All);
  EXPECT_TRUE(blinks("leftIndButton"));
  EXPECT_TRUE(blinks("rightIndButton"));
}

TEST_F(GameScenes, EngineKeyInTheTestDrivePressesTheEngineButton) {
  open("TestDrive");
  lw::VehicleController* car = lw::playerVehicle(*rt.scene());
  ASSERT_NE(car, nullptr);
  // The starting state is read rather than assumed, so the check is that the key flips the engine,
  // whichever way it stood.
  const bool was = car->engineRunning();
  key(lw::GameKey::Engine);
  EXPECT_NE(car->engineRunning(), was);
  key(lw::GameKey::Hazard);
  EXPECT_EQ(car->indicator(), lw::Indicator::All);
}

// ---- The engine command as the player's engine control ----

TEST(EngineCommand, StartsTheSchoolProCarAsTheStartButtonDoes) {
  test::TempDir dir;
  const auto script = dir.path / "engine.lws";
  // The temporary stream closes at the end of this statement, so the script is on disk before the
  // game reads it. It checks that the car is held (drag 5) with the start button showing, that
  // "engine on" releases it (drag 0.01) and hides the button, that it then gathers speed, and that
  // the engine can be stopped and started again.
  std::ofstream(script) << "wait 0.5\ngoto @levelZone[0]\nwait 3\npress skipDemo\nwait 1.5\n"
                           "expect active startbtn true\nexpect drag 5\nengine on\nexpect engine on\n"
                           "expect active startbtn false\nexpect drag 0.01\ndrive 1 0 0\nwait 6\nget speed\n"
                           "engine off\nexpect engine off\nengine on\nexpect engine on\n";
  const auto out = dir.path / "out.txt";
  // The game runs as a separate process with its own data directory, so no saved progress gets in.
  // Both output streams go to one file, which supplies the message when a check fails.
  const std::string cmd = "SDL_AUDIODRIVER=dummy '" + std::string(LANEWISE_BINARY) + "' --data-dir '" +
                          (dir.path / "data").string() + "' --scene School_Pro --script '" + script.string() +
                          "' > '" + out.string() + "' 2>&1";
  // The result is a wait status, not an exit code, so it is taken apart with the WIF macros; death
  // by a signal fails the check too.
  const int raw = std::system(cmd.c_str());
  const std::string text = test::slurp(out);
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << text;
  std::smatch m;
  // A line such as "= speed 31.5" yields 31.5; the car must pass 20 after six seconds of full
  // throttle.
  ASSERT_TRUE(std::regex_search(text, m, std::regex("= speed ([0-9.]+)"))) << text;
  EXPECT_GT(std::stof(m[1]), 20.f);
}

}  // namespace
