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
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "scenes/registry.hpp"
#include "tests/test_support.hpp"

namespace {

// One runtime, one window and one virtual pad serve each test. A test acts through press() or
// pushed SDL events, then reads the scene and the focus from rt. The window is built on rt, so
// TearDown drops it while rt still exists.
struct PadWindow : ::testing::Test {
  test::TempDir dir;
  lw::Runtime rt;
  std::unique_ptr<lw::WindowApp> window;
  SDL_Joystick* joystick = nullptr;
  int device = -1;

  void SetUp() override {
    // The zero keeps a driver that the environment already names. This comes before open() because
    // SDL reads the variable when it starts video.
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
    // GTEST_SKIP returns from SetUp here, leaving joystick null and device at -1; TearDown still
    // runs and checks both.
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
  // The control mode and the player's input are static and would carry over into the next test, so
  // both are set back once the window is gone.
  void TearDown() override {
    if (joystick) SDL_JoystickClose(joystick);
    if (device >= 0) SDL_JoystickDetachVirtual(device);
    window.reset();
    lw::MobileControls::set(lw::MobileControl::Buttons);
    lw::VehicleController::playerInput() = {};
    resetStatics();
  }
  void frames(int n) { window->runTimed(n); }
  // A virtual button's new state takes effect at SDL's next joystick update, so frames must run
  // after each half. Without the two in between, the release would overwrite the press before
  // anything saw it.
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
    // Sixty frames count as a second, so reach("Garage", 5) runs at most 300. The name is checked
    // before each frame, and the loop stops at the change.
    for (int i = 0; i < seconds * 60 && scene() != name; ++i) frames(1);
    return scene() == name;
  }
};

TEST_F(PadWindow, ButtonsAloneWalkFromTheMenuToTheCourse) {
  ASSERT_EQ(scene(), "MainManu");
  EXPECT_EQ(focused(), "PlayButton");
  // B asks whether to quit, with focus on NO; A says no.
  press(SDL_CONTROLLER_BUTTON_B);
  EXPECT_TRUE(rt.scene()->require("Exitpnl").activeInHierarchy());
  EXPECT_EQ(focused(), "ExitNo");
  press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_FALSE(rt.scene()->require("Exitpnl").activeInHierarchy());
  EXPECT_EQ(focused(), "PlayButton");

  press(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(reach("Garage", 5));
  // The number of steps to the button is left open, up to four; the assertion after the loop
  // catches a focus that did not arrive.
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

// Tilt without a sensor: the pointer steers only while it drags on no control.
TEST_F(PadWindow, TiltFollowsAPointerDragOnNoControlOnly) {
  rt.startScene("TestDrive");
  frames(3);
  lw::MobileControls::set(lw::MobileControl::Tilt);
  lw::DriveInputState& in = lw::VehicleController::playerInput();
  const auto mouse = [this](Uint32 type, glm::vec2 at) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = static_cast<int>(at.x);
      e.motion.y = static_cast<int>(at.y);
      // Motion claims a held left button even when no press was sent, so the first motion below
      // shows that this flag alone does not steer.
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = static_cast<int>(at.x);
      e.button.y = static_cast<int>(at.y);
    }
    SDL_PushEvent(&e);
    frames(1);
  };
  // Window coordinates of the centre of a HUD button.
  const lw::UiBounds b = rt.scene()->require("hazardButton").require<lw::UiRect>().screenRect();
  // UI rectangles measure y up from the bottom and SDL measures it down from the top: a centre at
  // y 60 becomes 300 in the 360-high window.
  const glm::vec2 button{b.centre().x, 360.f - b.centre().y};

  mouse(SDL_MOUSEMOTION, {600.f, 200.f});
  EXPECT_FLOAT_EQ(in.pointerX, 0.5f) << "a moving pointer alone steers";
  mouse(SDL_MOUSEBUTTONDOWN, button);
  mouse(SDL_MOUSEMOTION, {620.f, 200.f});
  EXPECT_FLOAT_EQ(in.pointerX, 0.5f) << "a press on a button steers";
  mouse(SDL_MOUSEBUTTONUP, button);

  // The drag starts on no control, halfway across the 640-wide window; moving it to x 480 gives
  // 480 / 640 = 0.75.
  mouse(SDL_MOUSEBUTTONDOWN, {320.f, 200.f});
  mouse(SDL_MOUSEMOTION, {480.f, 200.f});
  EXPECT_NEAR(in.pointerX, 0.75f, 0.01f);
  EXPECT_GT(lw::driveCommandFrom(in, lw::MobileControl::Tilt).steer, 0.3f);
  mouse(SDL_MOUSEBUTTONUP, {480.f, 200.f});
  EXPECT_FLOAT_EQ(in.pointerX, 0.5f);
}
