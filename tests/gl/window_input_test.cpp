// The game window driven by a game controller alone: a virtual SDL
// controller's buttons walk the menus to a course.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/statics.hpp"
#include "engine/content.hpp"
#include "engine/platform/window_app.hpp"
#include "engine/runtime.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/ui.hpp"
#include "scenes/registry.hpp"
#include "tests/test_support.hpp"

namespace {

struct PadWindow : ::testing::Test {
  test::TempDir dir;
  lw::Runtime rt;
  std::unique_ptr<lw::WindowApp> window;
  SDL_Joystick* joystick = nullptr;
  int device = -1;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // A hidden window never has the focus SDL wants for pad presses.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    lw::setAssetDir(LANEWISE_ASSET_DIR);
    resetStatics();
    rt.setStore(std::make_unique<lw::KeyValueStore>(dir.path / "progress.db"));
    registerScenes(rt.scenes());
    rt.startScene("MainManu");
    window = std::make_unique<lw::WindowApp>(rt);
    lw::WindowOptions o;
    o.offscreen = true;
    o.input = true;
    o.audio = false;
    o.width = 640;
    o.height = 360;
    if (!window->open(o)) GTEST_SKIP() << "no OpenGL 3.3 context here: " << window->error();

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    frames(2);
  }
  void TearDown() override {
    if (joystick) SDL_JoystickClose(joystick);
    if (device >= 0) SDL_JoystickDetachVirtual(device);
    window.reset();
    resetStatics();
  }
  void frames(int n) { window->runTimed(n); }
  void press(SDL_GameControllerButton b) {
    SDL_JoystickSetVirtualButton(joystick, b, SDL_PRESSED);
    frames(2);
    SDL_JoystickSetVirtualButton(joystick, b, SDL_RELEASED);
    frames(2);
  }
  std::string focused() {
    lw::GameObject* o = rt.scene()->system<lw::UiFocus>().current();
    return o ? o->name() : "(none)";
  }
  std::string scene() { return rt.scene()->name(); }
  // Runs frames until the scene is `name`, at most `seconds` of them.
  bool reach(const std::string& name, double seconds) {
    for (int i = 0; i < seconds * 60 && scene() != name; ++i) frames(1);
    return scene() == name;
  }
};

TEST_F(PadWindow, ButtonsAloneWalkFromTheMenuToTheCourse) {
  ASSERT_EQ(scene(), "MainManu");
  EXPECT_EQ(focused(), "PlayButton");
  // B asks whether to quit; B again says no.
  press(SDL_CONTROLLER_BUTTON_B);
  EXPECT_TRUE(rt.scene()->require("Exitpnl").activeInHierarchy());
  EXPECT_EQ(focused(), "ExitYes");
  press(SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(rt.scene()->require("Exitpnl").activeInHierarchy());
  EXPECT_EQ(focused(), "PlayButton");

  press(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(reach("Garage", 5));
  for (int i = 0; i < 4 && focused() != "selectButton"; ++i) press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  ASSERT_EQ(focused(), "selectButton");
  press(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(reach("Modeselection", 5));

  for (int i = 0; i < 4 && focused() != "ProCard"; ++i) press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  ASSERT_EQ(focused(), "ProCard");
  press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_TRUE(reach("School_Pro", 10));
}

}  // namespace
