#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/statics.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "kit/driving_hud.hpp"
#include "scenes/test_drive_scene.hpp"
#include "test_support.hpp"

namespace {

struct HudFixture : ::testing::Test {
  test::SceneFixture f;
  DrivingHud* hud = nullptr;
  lw::UiPointer* pointer = nullptr;
  lw::GameObject* groups[5] = {};

  void SetUp() override {
    lw::MobileControls::set(lw::MobileControl::Buttons);
    f.start([&](lw::Scene& s) {
      auto& canvas = s.create("Canvas");
      canvas.add<lw::UiCanvas>().setScreenSize(1920, 1080);
      hud = &canvas.add<DrivingHud>();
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

// ---- the test-drive scene's HUD, built from its layout file ----

struct TestDriveHud : ::testing::Test {
  lw::Runtime rt;
  std::filesystem::path previousAssets;
  lw::Scene* scene = nullptr;
  lw::VehicleController* car = nullptr;

  void SetUp() override {
    resetStatics();
    lw::MobileControls::set(lw::MobileControl::Buttons);
    lw::VehicleController::playerInput() = {};
    previousAssets = lw::assetDir();
    lw::setAssetDir(LANEWISE_ASSET_DIR);
    registerTestDriveScene(rt.scenes(), 0);
    scene = &rt.startScene("TestDrive");
    frames(2);
    car = lw::playerVehicle(*scene);
    ASSERT_NE(car, nullptr);
  }
  void TearDown() override {
    lw::setAssetDir(previousAssets);
    lw::MobileControls::set(lw::MobileControl::Buttons);
    lw::VehicleController::playerInput() = {};
    resetStatics();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame(test::kFrame);
  }
  lw::GameObject& obj(const std::string& name) { return scene->require(name); }
  void click(const std::string& name) {
    ASSERT_TRUE(obj(name).require<lw::UiButton>().click()) << name;
    frames(1);
  }
  float alpha(const std::string& name) { return obj(name).require<lw::UiImage>().colour.a; }
  // The alphas a lamp shows over a second and a half.
  std::set<float> lampAlphas(const std::string& name) {
    std::set<float> seen;
    for (int i = 0; i < 90; ++i) {
      frames(1);
      seen.insert(alpha(name));
    }
    return seen;
  }
};

TEST_F(TestDriveHud, ButtonsReachTheHudAndTheLampsBlinkWithTheIndicator) {
  const std::set<float> idle{0.35f}, blinking{0.35f, 1.f};
  EXPECT_EQ(lampAlphas("leftIndicatorButton"), idle);
  click("leftIndicatorButton");
  EXPECT_EQ(car->indicator(), lw::Indicator::Left);
  EXPECT_EQ(lampAlphas("leftIndicatorButton"), blinking);
  EXPECT_EQ(lampAlphas("rightIndicatorButton"), idle);
  click("hazardButton");
  EXPECT_EQ(car->indicator(), lw::Indicator::All);
  EXPECT_EQ(lampAlphas("rightIndicatorButton"), blinking);
  click("hazardButton");
  EXPECT_EQ(car->indicator(), lw::Indicator::Off);
  EXPECT_FLOAT_EQ(alpha("leftIndicatorButton"), 0.35f);
  EXPECT_FLOAT_EQ(alpha("rightIndicatorButton"), 0.35f);

  EXPECT_FLOAT_EQ(alpha("engineButton"), 0.6f);
  click("engineButton");
  EXPECT_TRUE(car->engineRunning());
  EXPECT_FLOAT_EQ(alpha("engineButton"), 1.f);

  click("controlButton");
  EXPECT_EQ(lw::MobileControls::setting(), lw::MobileControl::Tilt);
  EXPECT_EQ(obj("controlName").require<lw::UiText>().text, "TILT");
  EXPECT_TRUE(obj("tiltHint").activeSelf());
  EXPECT_FALSE(obj("steerButtons").activeSelf());
}

TEST_F(TestDriveHud, ReadoutsFollowTheCar) {
  EXPECT_EQ(obj("gearText").require<lw::UiText>().text, "N");
  car->setEngineRunning(true);
  car->holdSpeed(36.f);
  frames(60);
  EXPECT_EQ(obj("speedText").require<lw::UiText>().text, "36");
  EXPECT_NEAR(obj("speedNeedle").require<lw::UiImage>().fillAmount, 36.f / 240.f, 0.01f);
  EXPECT_NEAR(obj("rpmNeedle").require<lw::UiImage>().fillAmount, car->rpm() / 8000.f, 0.01f);
  EXPECT_EQ(obj("gearText").require<lw::UiText>().text, std::to_string(car->gear()));
  EXPECT_GT(car->gear(), 0);
}

}  // namespace
