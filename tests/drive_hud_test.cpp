#include <gtest/gtest.h>

#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "props/drive_hud.hpp"
#include "test_support.hpp"

namespace {

struct HudFixture : ::testing::Test {
  test::SceneFixture f;
  DriveHud* hud = nullptr;
  lw::UiPointer* pointer = nullptr;
  lw::GameObject* groups[5] = {};

  void SetUp() override {
    lw::MobileControls::set(lw::MobileControl::Buttons);
    f.start([&](lw::Scene& s) {
      auto& canvas = s.create("Canvas");
      canvas.add<lw::UiCanvas>().setScreenSize(1920, 1080);
      hud = &canvas.add<DriveHud>();
      const char* names[] = {"buttons", "tilt", "wheel", "joystick", "pedals"};
      for (int i = 0; i < 5; ++i) groups[i] = &s.create(names[i], &canvas);
      auto button = [&](const char* name, glm::vec2 pos, lw::GameObject* group) {
        auto& o = s.create(name, group);
        auto& r = o.add<lw::UiRect>();
        r.anchor = {0, 0};
        r.anchoredPosition = pos;
        r.size = {100, 100};
        return &o.add<lw::UiButton>();
      };
      // The pedals and the left/right buttons sit in their groups, as in a HUD.
      hud->controls.gasPedal = button("gas", {100, 100}, groups[4]);
      hud->controls.leftButton = button("left", {300, 100}, groups[0]);
      hud->controls.buttonsGroup = groups[0];
      hud->controls.tiltGroup = groups[1];
      hud->controls.wheelGroup = groups[2];
      hud->controls.joystickGroup = groups[3];
      hud->controls.pedalsGroup = groups[4];
    });
    pointer = &f.scene->system<lw::UiPointer>();
    f.frames(1);
  }
  void TearDown() override { lw::MobileControls::set(lw::MobileControl::Buttons); }
};

TEST_F(HudFixture, HeldControlsFeedTheDrivingInputUntilReleased) {
  pointer->pointerDown({100, 100});
  f.frames(1);
  EXPECT_TRUE(lw::VehicleController::playerInput().pedalGas);
  pointer->pointerUp({100, 100});
  f.frames(1);
  EXPECT_FALSE(lw::VehicleController::playerInput().pedalGas);
  pointer->pointerDown({300, 100});
  f.frames(1);
  EXPECT_TRUE(lw::VehicleController::playerInput().buttonLeft);
  // Left and right buttons belong to the buttons type only.
  lw::MobileControls::set(lw::MobileControl::SteeringWheel);
  f.frames(1);
  EXPECT_FALSE(lw::VehicleController::playerInput().buttonLeft);
  hud->gameObject().setActive(false);
  EXPECT_FALSE(lw::VehicleController::playerInput().pedalGas);
}

TEST_F(HudFixture, ShowsTheControlsOfTheTypeInEffect) {
  for (int type = 0; type < 4; ++type) {
    lw::MobileControls::set(type);
    f.frames(1);
    for (int g = 0; g < 4; ++g) EXPECT_EQ(groups[g]->activeSelf(), g == type) << type << " " << g;
    EXPECT_EQ(groups[4]->activeSelf(), type != 3) << type;
  }
  hud->call("NextControl");
  EXPECT_EQ(lw::MobileControls::setting(), lw::MobileControl::Buttons);
}

}  // namespace
