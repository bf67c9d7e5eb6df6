// The shell scenes built from their layout files, and scripted runs of the
// game binary through them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/keys.hpp"
#include "core/progress_store.hpp"
#include "core/statics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "props/rot_object.hpp"
#include "scenes/registry.hpp"
#include "shell/vehicle_selection_n_dp.hpp"
#include "game_fixture.hpp"
#include "test_support.hpp"

namespace {

lw::GameObject& get(const lw::Scene& s, const std::string& name) { return s.require(name); }

// ---- The shell scenes ----

struct ShellScenes : test::GameFixture {
  // Runs one frame after the start, so the tests look at a scene that has already been updated
  // once.
  lw::Scene& open(const std::string& name) {
    lw::Scene& s = rt.startScene(name);
    rt.frame(test::kFrame);
    return s;
  }
};

TEST_F(ShellScenes, EveryScreenShowsTheProfilePicturesInTheProfileOrder) {
  lw::Scene& profile = open("Profile");
  int pictures = 0;
  while (profile.find("Pick[" + std::to_string(pictures) + "]")) ++pictures;
  // Counting stops at the first missing index. Without this lower bound a renamed object would
  // give 0 pictures and the loops below would pass without checking anything.
  EXPECT_GE(pictures, 4);
  for (int i = 0; i < pictures; ++i) {
    const std::string n = std::to_string(i);
    lw::GameObject& pick = get(profile, "Pick[" + n + "]");
    // The button must pass its own index, so that the picture clicked is the one chosen.
    EXPECT_TRUE(pick.require<lw::UiButton>().bindsTo("Get_profile", i)) << i;
    EXPECT_EQ(get(profile, "Pick[" + n + "]/Avatar").require<lw::UiImage>().picture, "avatar" + n);
    EXPECT_TRUE(get(profile, "Fil_Dot[" + n + "]").isDescendantOf(pick)) << i;
  }
  // These screens must offer the same pictures under the same indices, and none beyond them. A
  // picture added to the profile screen alone makes this loop fail.
  for (const char* screen : {"MainManu", "Garage", "Modeselection"}) {
    lw::Scene& s = open(screen);
    for (int i = 0; i < pictures; ++i) {
      const std::string n = std::to_string(i);
      EXPECT_EQ(get(s, "Profile_Pic[" + n + "]").require<lw::UiImage>().picture, "avatar" + n) << screen;
    }
    EXPECT_EQ(s.find("Profile_Pic[" + std::to_string(pictures) + "]"), nullptr) << screen;
  }
}

TEST_F(ShellScenes, GarageShowsEveryVehicleOfTheDataFileStandingStill) {
  // The data file is the reference, and vehicles are matched by position in it, so the garage must
  // keep the file's order.
  const std::vector<lw::VehicleSpec> specs = lw::loadVehicleSpecs(lw::assetDir() / "vehicles.json");
  lw::Scene& s = open("Garage");
  auto& garage = *s.findComponent<VehicleSelectionNDp>();
  ASSERT_EQ(garage.Vehicle.size(), specs.size());
  ASSERT_EQ(garage.Spec.size(), specs.size());
  std::vector<glm::vec3> before;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const std::string n = std::to_string(i);
    // Checked access throws if the price list is shorter than the file, since its size is not
    // asserted above.
    EXPECT_EQ(garage.VehiclePrice.at(i), specs[i].price);
    EXPECT_EQ(get(s, "Spec[" + n + "]/SpecName").require<lw::UiText>().text, specs[i].name);
    lw::GameObject& car = *garage.Vehicle[i];
    EXPECT_EQ(car.name(), "Vehicle[" + n + "]");
    EXPECT_EQ(car.require<lw::VehicleController>().spec.name, specs[i].name);
    // The model may turn on the spot, so the later check compares positions and leaves rotation
    // out.
    EXPECT_NE(car.get<rotObject>(), nullptr);
    EXPECT_EQ(car.get<lw::Rigidbody>(), nullptr) << "a display model must not drive";
    before.push_back(car.position());
  }
  for (int f = 0; f < 60; ++f) rt.frame(test::kFrame);
  // Exact comparison of floats is fine here: a car that nothing moves keeps identical values
  // through the 60 frames.
  for (std::size_t i = 0; i < specs.size(); ++i) EXPECT_EQ(garage.Vehicle[i]->position(), before[i]) << i;
}

// The control the pointer reaches at a pixel, as the UI passes a hit up.
const lw::GameObject* controlAt(const lw::Scene& s, glm::vec2 pixel) {
  // The topmost object at a pixel may be a label inside a button, so the search climbs to the
  // nearest control. It yields null if nothing is hit or no ancestor is a control.
  for (lw::GameObject* o = lw::uiHitTest(s, pixel); o; o = o->parent())
    if (o->get<lw::UiButton>() || o->get<lw::UiSlider>() || o->get<lw::UiInputField>()) return o;
  return nullptr;
}

// Every control that can be reached at its centre lies on the screen and
// overlaps no other reachable control. Returns how many there are.
int checkControls(lw::Scene& s, glm::vec2 screen, const std::string& what) {
  // The size has to be set before any rectangle is read, as the bounds below are compared with it.
  lw::setUiScreenSize(s, screen.x, screen.y);
  std::vector<std::pair<const lw::GameObject*, lw::UiBounds>> reachable;
  s.forEachObject([&](lw::GameObject& o) {
    const bool control = o.get<lw::UiButton>() || o.get<lw::UiSlider>() || o.get<lw::UiInputField>();
    if (!control || !o.activeInHierarchy()) return;
    const lw::UiBounds r = o.require<lw::UiRect>().screenRect();
    // Only the centre is probed, so a control with a covered edge still counts while one with a
    // covered centre is left out of all checks.
    if (controlAt(s, r.centre()) != &o) return;  // covered by a panel on top
    reachable.emplace_back(&o, r);
  });
  const lw::UiBounds whole{{0.f, 0.f}, screen};
  for (std::size_t i = 0; i < reachable.size(); ++i) {
    const auto& [o, r] = reachable[i];
    EXPECT_TRUE(r.min.x >= whole.min.x && r.min.y >= whole.min.y && r.max.x <= whole.max.x && r.max.y <= whole.max.y)
        << what << ": " << o->name() << " is cut off";
    // Starting at i + 1 compares each pair once and never a control with itself.
    for (std::size_t k = i + 1; k < reachable.size(); ++k) {
      const auto& [p, q] = reachable[k];
      // Rectangles are apart if one ends before or exactly where the other begins on either axis.
      // A button from 0 to 100 and its neighbour from 100 to 200 therefore pass.
      const bool apart = r.max.x <= q.min.x || q.max.x <= r.min.x || r.max.y <= q.min.y || q.max.y <= r.min.y;
      EXPECT_TRUE(apart) << what << ": " << o->name() << " overlaps " << p->name();
    }
  }
  // The count matters as much as the checks: if a panel wrongly covered everything, there would be
  // nothing left to overlap and only the count would tell.
  return static_cast<int>(reachable.size());
}

TEST_F(ShellScenes, ControlsFitTheScreenAndDoNotOverlapInEveryState) {
  const struct {
    const char* scene;
    // Brings the opened scene into the state to check; an empty function leaves it as it opened.
    std::function<void(lw::Scene&)> state;
    int controls;  // reachable in that state
  } cases[] = {
      {"Profile", {}, 8},
      {"Profile", [](lw::Scene& s) { s.manager()->call("Get_profile", 5); }, 9},
      {"Profile", [](lw::Scene& s) { for (const char* n : {"Save2", "CancelButton", "NameMessage"}) get(s, n).setActive(true); }, 10},
      {"MainManu", {}, 8},
      {"MainManu", [](lw::Scene& s) { s.manager()->call("Setting"); }, 5},
      {"MainManu", [](lw::Scene& s) { s.manager()->call("Exit"); }, 2},
      {"Garage", {}, 4},
      {"Garage", [](lw::Scene& s) { get(s, "Panel[0]").setActive(true); }, 1},
      {"Garage", [](lw::Scene& s) { get(s, "Panel[1]").setActive(true); }, 1},
      // The loading overlay takes every press.
      {"Modeselection", {}, 5},
      {"Modeselection", [](lw::Scene& s) { s.manager()->call("Pro_Driving"); }, 0},
      {"Loading", {}, 1},
      {"level_Driving", {}, 11},
      {"level_Driving", [](lw::Scene& s) { s.manager()->call("SelectLevel", 2); }, 0},
  };
  // The scene is opened again for each row, so a panel shown by one row cannot affect the next.
  for (const auto& c : cases) {
    lw::Scene& s = open(c.scene);
    // Calling an empty std::function throws, so rows without a state must be skipped.
    if (c.state) c.state(s);
    // Both sizes have the ratio 16:9, so the rows are checked for scaling and not for other screen
    // shapes.
    for (glm::vec2 screen : {glm::vec2(1280.f, 720.f), glm::vec2(1920.f, 1080.f)}) {
      const std::string what = std::string(c.scene) + " at " + std::to_string(static_cast<int>(screen.x));
      EXPECT_EQ(checkControls(s, screen, what), c.controls) << what;
    }
  }
}

TEST_F(ShellScenes, ProfileCreatesFirstThenEdits) {
  lw::Scene& create = open("Profile");
  EXPECT_EQ(get(create, "ProfileTitle").require<lw::UiText>().text, "CREATE YOUR DRIVER");
  EXPECT_FALSE(get(create, "CancelButton").activeSelf());
  EXPECT_FALSE(get(create, "NameMessage").activeSelf());
  // Saving without having entered a name must reveal the message that was hidden until now.
  create.manager()->call("Save");
  EXPECT_TRUE(get(create, "NameMessage").activeSelf());
  EXPECT_EQ(get(create, "NameMessage").require<lw::UiText>().text, "Please enter a name");

  // The flag is stored before the scene is opened anew; the same scene then shows the edit title
  // and offers the cancel button.
  ProgressStore::SetInt(keys::Profile_ok, 1);
  lw::Scene& edit = open("Profile");
  EXPECT_EQ(get(edit, "ProfileTitle").require<lw::UiText>().text, "EDIT YOUR DRIVER");
  lw::GameObject& cancel = get(edit, "CancelButton");
  EXPECT_TRUE(cancel.activeSelf());
  EXPECT_TRUE(cancel.require<lw::UiButton>().bindsTo("Cancel"));
}

// Each control type's button carries its mark, and only the type in effect
// is marked.
TEST_F(ShellScenes, SettingsMarkTheControlTypeInEffect) {
  // The spellings are the ones the buttons are bound to, so correcting one here alone would break
  // the match.
  const struct {
    const char* action;
    const char* button;
    const char* mark;
  } types[] = {{"steeering", "SteeringButton", "SteeringSelected"},
               {"Bouttons", "ButtonsButton", "ButtonsSelected"},
               {"Titlt", "TiltButton", "TiltSelected"}};
  // Chosen before the scene opens, so the first round shows that the settings pick up a type
  // already in effect, not just one clicked there.
  lw::MobileControls::set(lw::MobileControl::Buttons);
  lw::Scene& s = open("MainManu");
  s.manager()->call("Setting");
  for (const auto& t : types) {
    EXPECT_TRUE(get(s, t.button).require<lw::UiButton>().bindsTo(t.action)) << t.button;
    EXPECT_TRUE(get(s, t.mark).isDescendantOf(get(s, t.button))) << t.mark;
    // With Buttons in effect, this is true for ButtonsSelected and false for the other two marks.
    EXPECT_EQ(get(s, t.mark).activeSelf(), std::string(t.mark) == "ButtonsSelected") << t.mark;
  }
  for (const auto& chosen : types) {
    ASSERT_TRUE(get(s, chosen.button).require<lw::UiButton>().click());
    rt.frame(test::kFrame);
    // The row is recognised by its address, so both loops must iterate by reference; with copies
    // the addresses would never agree. Three choices times three marks make nine checks, including
    // that the previous mark goes out.
    for (const auto& t : types) EXPECT_EQ(get(s, t.mark).activeSelf(), &t == &chosen) << chosen.action << " " << t.mark;
  }
}

// A value looked at every frame is logged when it changes, not every frame.
TEST_F(ShellScenes, MenusLogTheirCounterOnlyWhenItChanges) {
  const struct {
    const char* scene;
    const char* before;
    const char* after;
  } cases[] = {{"MainManu", "counter 0/15", "counter 3/15"},
               {"Garage", "counter 0/15", "counter 3/15"},
               {"Modeselection", "mode1 0", "mode1 3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    // Reset before the scene opens, because the previous row left it at 3 and the first logged
    // value has to be 0.
    ProgressStore::SetInt(keys::Levelnok1, 0);
    std::vector<std::string> lines;
    // The callback writes to a vector local to this loop pass, so it must be removed again before
    // the pass ends; otherwise later log lines would reach a destroyed vector.
    lw::Log::global().setEcho([&](const std::string& l) { lines.push_back(l); });
    open(c.scene);
    // Logging every frame would give hundreds of lines here, far above the bound of 4, which
    // leaves room for two lines besides the expected pair.
    for (int f = 0; f < 600; ++f) rt.frame(test::kFrame);
    ProgressStore::SetInt(keys::Levelnok1, 3);
    for (int f = 0; f < 600; ++f) rt.frame(test::kFrame);
    lw::Log::global().setEcho({});
    EXPECT_LE(lines.size(), 4u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.before), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.after), 1);
  }
}

// ---- The game binary ----

struct GameRun {
  int status = -1;
  std::string out;
  std::string err;
  bool has(const std::string& s) const { return out.find(s) != std::string::npos; }
  long count(const std::string& s) const {
    long n = 0;
    for (std::size_t at = out.find(s); at != std::string::npos; at = out.find(s, at + 1)) ++n;
    return n;
  }
};

using test::slurp;

// The caller passes the directory and all arguments. Output files are overwritten by each run but
// read into the result first, so results of several runs can be kept side by side.
GameRun lanewise(const test::TempDir& dir, const std::string& args) {
  const auto out = dir.path / "out.txt";
  const auto err = dir.path / "err.txt";
  // Standard input comes from /dev/null, so the game can never wait for the terminal of whoever
  // runs the tests.
  const std::string cmd = std::string("'") + LANEWISE_BINARY + "' " + args + " < /dev/null > '" + out.string() +
                          "' 2> '" + err.string() + "'";
  GameRun r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

std::string lowered(std::string s) {
  // Taking the character as unsigned matters: std::tolower is undefined for negative values, which
  // bytes above 127 would be where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

TEST(ShellGame, EveryRegisteredSceneStartsHeadlessWithoutErrors) {
  // The registry is filled in the test process just to learn the names; the scenes themselves run
  // in the binary. A newly registered scene is therefore covered without editing this test.
  lw::SceneRegistry registry;
  registerScenes(registry);
  ASSERT_EQ(registry.nameOf(0), "splashtwo");
  for (const std::string& name : registry.names()) {
    // A directory per scene keeps anything one scene stores from changing how the next one starts.
    test::TempDir dir;
    // The scene is named after two frames, early enough to be the one asked for, and the further
    // second gives later errors time to appear.
    std::ofstream(dir.path / "s.lws") << "frames 2\nget scene\nwait 1\n";
    const GameRun r =
        lanewise(dir, "--data-dir '" + (dir.path / "data").string() + "' --scene '" + name +
                          "' --memory-mb 4096 --trace-log --script '" + (dir.path / "s.lws").string() + "'");
    EXPECT_EQ(r.status, 0) << name << "\n" << r.err;
    EXPECT_TRUE(r.has("= scene " + name + "\n")) << name << "\n" << r.out;
    // With the log echoed into the output, one scan covers both trace and log. Lines are lowered
    // first so that any spelling of the word is found.
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      EXPECT_EQ(lowered(line).find("error"), std::string::npos) << name << ": " << line;
  }
}

// The control type chosen in the menu is in effect from the first scene of
// the next launch, and marked in the settings.
TEST(ShellGame, TheChosenControlTypeSurvivesARelaunch) {
  test::TempDir dir;
  const std::string data = "--data-dir '" + (dir.path / "data").string() + "' --memory-mb 4096 ";
  std::ofstream(dir.path / "choose.lws") << "frames 1\npress Setting\npress Titlt\nexpect active TiltSelected true\n";
  // Past the first scene and the splash into the menu.
  std::ofstream(dir.path / "check.lws") << "put Profile_ok 1\nwait 14.5\nexpect scene MainManu\npress Setting\n"
                                           "expect active TiltSelected true\nexpect active ButtonsSelected false\n";
  // This run and the next share the data directory, and the store in it is all that carries the
  // choice over.
  const GameRun chose = lanewise(dir, data + "--scene MainManu --script '" + (dir.path / "choose.lws").string() + "'");
  ASSERT_EQ(chose.status, 0) << chose.err << chose.out;
  EXPECT_TRUE(chose.has(" store set MobileControl 2\n")) << chose.out;
  // No scene is named, so the game starts from its first one. The script stores Profile_ok at the
  // beginning, as a fresh install would otherwise go to the Profile scene instead of the menu.
  const GameRun relaunched = lanewise(dir, data + "--script '" + (dir.path / "check.lws").string() + "'");
  EXPECT_EQ(relaunched.status, 0) << relaunched.err << relaunched.out;
}

TEST(ShellGame, FreshInstallWalksTheWholeChain) {
  // The same walk with two memory sizes: at 4096 MB ads are placed, at 2048 MB none may appear
  // while the screens and events stay the same.
  const struct {
    int memoryMb;
    bool ads;
  } cases[] = {{4096, true}, {2048, false}};
  for (const auto& c : cases) {
    test::TempDir dir;
    const GameRun r =
        lanewise(dir, "--data-dir '" + (dir.path / "data").string() + "' --memory-mb " + std::to_string(c.memoryMb) +
                          " --trace-log --script '" + LANEWISE_SCRIPT_DIR + "/shell_chain.lws'");
    ASSERT_EQ(r.status, 0) << c.memoryMb << " MB\n" << r.err << r.out;

    // The screens in order, with what each reports and the ads it places.
    std::vector<std::string> expected = {" scene splashtwo\n", " event Game_Started\n", "6.017 scene Profile\n"};
    const std::vector<std::string> withAds = {" ad banner top-left\n",
                                              " scene Splash\n",
                                              " ad banner top-left\n",
                                              " ad interstitial\n",
                                              " ad hide top-left\n",
                                              " scene MainManu\n",
                                              " ad banner top\n",
                                              " ad banner top-left\n",
                                              " ad hide top\n",
                                              " ad hide top-left\n",
                                              " ad banner top\n",
                                              " event MAIN_PLAY\n",
                                              " scene Garage\n",
                                              " ad interstitial\n",
                                              " scene Modeselection\n",
                                              " ad interstitial\n",
                                              " event sCHOOL_DRIVING_ONE\n",
                                              " scene level_Driving\n",
                                              " ad interstitial\n",
                                              " ad interstitial\n",
                                              " event PARKING_ONE\n",
                                              " scene LevelSelection\n",
                                              " ad interstitial\n",
                                              " event PARKING_TWO\n",
                                              " scene Levels_secoend\n",
                                              " ad interstitial\n",
                                              " event sCHOOL_DRIVING_TWO\n",
                                              " scene School_Pro\n"};
    // One list serves both rows: without ads the lines containing " ad " are dropped and the rest
    // keep their order.
    for (const std::string& line : withAds)
      if (c.ads || line.find(" ad ") == std::string::npos) expected.push_back(line);
    std::size_t pos = 0;
    for (const std::string& line : expected) {
      const std::size_t at = r.out.find(line, pos);
      ASSERT_NE(at, std::string::npos) << c.memoryMb << " MB: missing or out of order: " << line << r.out;
      // Continues behind the match, not at it, because the list holds two equal interstitial lines
      // in a row that must be two separate lines in the output.
      pos = at + line.size();
    }
    // The ordered search tolerates extra lines, so an event sent twice would slip through it;
    // these counts catch that.
    for (const char* event :
         {"Game_Started", "MAIN_PLAY", "sCHOOL_DRIVING_ONE", "PARKING_ONE", "PARKING_TWO", "sCHOOL_DRIVING_TWO"})
      EXPECT_EQ(r.count(std::string(" event ") + event + "\n"), 1) << event;
    // The list above holds exactly 15 ad lines, so an equal total rules out ads placed anywhere
    // else. Update both together.
    EXPECT_EQ(r.count(" ad "), c.ads ? 15 : 0) << c.memoryMb << " MB";
    EXPECT_EQ(r.count(" log error"), 0) << r.out;
    // The last event of the walk must also have reached the analytics file, not just the trace.
    EXPECT_NE(slurp(dir.path / "data" / "analytics.jsonl").find("\"event\":\"sCHOOL_DRIVING_TWO\""), std::string::npos);
  }
}

}  // namespace
