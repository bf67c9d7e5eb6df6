/*
 * Presses on-screen driving controls and checks what reaches the shared driving input, the
 * player's car and the widgets. HudFixture builds a small canvas by hand and touches it through
 * the pointer, while TestDriveHud starts the TestDrive scene and mostly clicks its buttons by
 * name. The usual order is input, then a frame, then the check, because the widgets are read after
 * the scene has run. The control type and the driving input live outside the scenes, so the
 * fixtures set the type again around a test to keep one case from leaking into the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/statics.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "engine/ui_map.hpp"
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
  // Indices 0 to 3 equal the control type whose group they hold, so a test can compare index and
  // type directly. Index 4 is the pedals' group, which several types share.
  lw::GameObject* groups[5] = {};

  void SetUp() override {
    // The type is set before the scene starts, so the buttons group is in effect when a test first
    // presses the left button.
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
        // With the anchor in the canvas corner, anchoredPosition is also the point to press: (100,
        // 100) lands on gas and (300, 100) on left. At 100 wide and 200 apart, one press cannot
        // hit both.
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
  // The type outlives the scene, and a test may end on the steering wheel.
  void TearDown() override { lw::MobileControls::set(lw::MobileControl::Buttons); }
};

TEST_F(HudFixture, HeldControlsFeedTheDrivingInputUntilReleased) {
  pointer->pointerDown({100, 100});
  f.frames(1);
  EXPECT_TRUE(lw::VehicleController::playerInput().pedalGas);
  pointer->pointerUp({100, 100});
  f.frames(1);
  EXPECT_FALSE(lw::VehicleController::playerInput().pedalGas);
  // This press is never released, so buttonLeft can fall further down only through the change of
  // type.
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
    // Type 3, the joystick, hides the pedals; the other three types show them beside their own
    // group.
    EXPECT_EQ(groups[4]->activeSelf(), type != 3) << type;
  }
  // The loop leaves type 3 set, so the next one wraps round to Buttons.
  hud->call("NextControl");
  EXPECT_EQ(lw::MobileControls::setting(), lw::MobileControl::Buttons);
}

// ---- the test-drive scene's HUD, built from its layout file ----

struct TestDriveHud : ::testing::Test {
  lw::Runtime rt;
  // The asset directory is process-wide, so the old one is kept here for TearDown to put back.
  std::filesystem::path previousAssets;
  lw::Scene* scene = nullptr;
  lw::VehicleController* car = nullptr;

  void SetUp() override {
    resetStatics();
    lw::MobileControls::set(lw::MobileControl::Buttons);
    lw::VehicleController::playerInput() = {};
    previousAssets = lw::assetDir();
    // This must come before the scene starts, as the scene is built from files in the asset
    // directory.
    lw::setAssetDir(LANEWISE_ASSET_DIR);
    registerTestDriveScene(rt.scenes(), 0);
    scene = &rt.startScene("TestDrive");
    frames(2);
    car = lw::playerVehicle(*scene);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use car without
    // checking it.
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
  // Calls the button itself instead of sending a pointer press, so the button's place on screen
  // doesn't matter. The frame afterwards lets the HUD redraw lamps and texts before they are read.
  void click(const std::string& name) {
    ASSERT_TRUE(obj(name).require<lw::UiButton>().click()) << name;
    frames(1);
  }
  float alpha(const std::string& name) { return obj(name).require<lw::UiImage>().colour.a; }
  // The alphas a lamp shows over a second and a half.
  std::set<float> lampAlphas(const std::string& name) {
    // A set drops repeats, so a steady lamp gives one value and a blinking one gives two. The
    // tests compare the values exactly, so a lamp that faded through values in between would fail.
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
  // Hazard is pressed while the left indicator is still on: it takes over from it, and the next
  // press goes to Off, not back to Left.
  click("hazardButton");
  EXPECT_EQ(car->indicator(), lw::Indicator::All);
  EXPECT_EQ(lampAlphas("rightIndicatorButton"), blinking);
  click("hazardButton");
  EXPECT_EQ(car->indicator(), lw::Indicator::Off);
  // Read one frame after the click, so a lamp must go dim at once and not finish its blink.
  EXPECT_FLOAT_EQ(alpha("leftIndicatorButton"), 0.35f);
  EXPECT_FLOAT_EQ(alpha("rightIndicatorButton"), 0.35f);

  EXPECT_FLOAT_EQ(alpha("engineButton"), 0.6f);
  click("engineButton");
  EXPECT_TRUE(car->engineRunning());
  EXPECT_FLOAT_EQ(alpha("engineButton"), 1.f);

  click("controlButton");
  EXPECT_EQ(lw::MobileControls::setting(), lw::MobileControl::Tilt);
  EXPECT_EQ(obj("controlName").require<lw::UiText>().text, "TILT");
  EXPECT_TRUE(obj("tiltGroup").activeSelf());
  EXPECT_FALSE(obj("buttonsGroup").activeSelf());
}

TEST_F(TestDriveHud, IndicatorOffSwitchesWhicheverSideIsOnOffAndLeavesOffAlone) {
  DrivingHud& hud = *scene->findComponents<DrivingHud>().front();
  for (const char* on : {"leftIndicatorButton", "rightIndicatorButton", "hazardButton"}) {
    SCOPED_TRACE(on);
    click(on);
    // Without this check the test would also pass if the click had switched nothing on.
    ASSERT_NE(car->indicator(), lw::Indicator::Off);
    // No frame runs between the call and the check: the indicator must change within the call.
    hud.call("indicatorOff");
    EXPECT_EQ(car->indicator(), lw::Indicator::Off);
    // Not a toggle: a second call keeps it off.
    hud.call("indicatorOff");
    EXPECT_EQ(car->indicator(), lw::Indicator::Off);
  }
}

// The shared controls sit clear of the bed's own dials, lamps and readouts
// in every control type, and the joystick's halves steer by where they are
// pressed, as its base is where the pointer is measured from.
TEST_F(TestDriveHud, ControlsOfEveryTypeFitTheScreenClearOfTheRest) {
  const char* fixed[] = {"speedDial", "rpmDial", "engineButton", "leftIndicatorButton", "rightIndicatorButton",
                         "hazardButton", "controlButton", "controlName", "wheelText", "minimap"};
  // Indexed by control type. The joystick's row has no pedals because their group is hidden then.
  const std::vector<std::vector<const char*>> controls = {{"steerLeftButton", "steerRightButton", "brakePedal", "gasPedal"},
                                                          {"tiltHint", "brakePedal", "gasPedal"},
                                                          {"wheelButton", "brakePedal", "gasPedal"},
                                                          {"joystickBase"}};
  for (int type = 0; type < 4; ++type) {
    lw::MobileControls::set(type);
    frames(1);
    std::vector<const char*> shown(std::begin(fixed), std::end(fixed));
    shown.insert(shown.end(), controls[type].begin(), controls[type].end());
    // Both sizes are 16:9, so this checks that the layout scales, not that it copes with another
    // shape.
    for (glm::vec2 screen : {glm::vec2(1280.f, 720.f), glm::vec2(1920.f, 1080.f)}) {
      SCOPED_TRACE(std::to_string(type) + " at " + std::to_string(screen.x));
      lw::setUiScreenSize(*scene, screen.x, screen.y);
      std::vector<lw::UiBounds> rects;
      for (const char* name : shown) {
        ASSERT_TRUE(obj(name).activeInHierarchy()) << name;
        rects.push_back(obj(name).require<lw::UiRect>().screenRect());
        const lw::UiBounds& r = rects.back();
        EXPECT_TRUE(r.min.x >= 0.f && r.min.y >= 0.f && r.max.x <= screen.x + 0.5f && r.max.y <= screen.y + 0.5f) << name;
      }
      for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t k = i + 1; k < rects.size(); ++k) {
          const lw::UiBounds &a = rects[i], &b = rects[k];
          // Two rectangles are apart if a gap separates them on either axis. Half a pixel of
          // overlap is allowed for rounding: an edge at 200.3 still clears a neighbour that starts
          // at 200.
          const bool apart = a.max.x <= b.min.x + 0.5f || b.max.x <= a.min.x + 0.5f || a.max.y <= b.min.y + 0.5f ||
                             b.max.y <= a.min.y + 0.5f;
          EXPECT_TRUE(apart) << shown[i] << " / " << shown[k];
        }
    }
  }
  // The loop ended on type 3, so the joystick is still the type in effect from here on.
  EXPECT_FALSE(obj("pedalsGroup").activeSelf());

  // Pushing the stick's upper half at the base's centre drives straight on.
  lw::setUiScreenSize(*scene, 1280.f, 720.f);
  const lw::UiBounds base = obj("joystickBase").require<lw::UiRect>().screenRect();
  lw::DriveInputState& in = lw::VehicleController::playerInput();
  // pointerX is a fraction of the screen width, so the divisor must match the width set above: a
  // centre at 320 would give 0.25.
  in.pointerX = base.centre().x / 1280.f;
  auto& pointer = scene->system<lw::UiPointer>();
  // Five pixels below the top edge falls in the stick's upper half; y grows upwards here.
  pointer.pointerDown({base.centre().x, base.max.y - 5.f});
  frames(1);
  EXPECT_FLOAT_EQ(in.joystickY, 1.f);
  EXPECT_NEAR(in.joystickX, 0.f, 0.01f);
  pointer.pointerUp({base.centre().x, base.max.y - 5.f});
}

// The bed's map: its two roads, no boards, centred on the car.
TEST_F(TestDriveHud, MapShowsTheRoadsAndFollowsTheCar) {
  const lw::UiMap& map = obj("minimap").require<lw::UiMap>();
  ASSERT_EQ(map.roads.size(), 2u);
  EXPECT_TRUE(map.markers.empty());
  EXPECT_TRUE(map.route.empty());
  const glm::vec3 p = car->gameObject().position();
  EXPECT_NEAR(map.centre.x, p.x, 0.1f);
  // The map is flat, so its y is the world's z.
  EXPECT_NEAR(map.centre.y, p.z, 0.1f);
  EXPECT_NEAR(map.heading, 0.f, 1.f);
  // The car starts on the north-south road: the centre lies on its line.
  EXPECT_EQ(map.roads[0].points.front().x, 0.f);
  EXPECT_EQ(map.roads[0].points.back().x, 0.f);
  // A click on the map turns it to heading-up. The reference taken above sees the change.
  click("minimap");
  EXPECT_TRUE(map.headingUp);
}

TEST_F(TestDriveHud, ReadoutsFollowTheCar) {
  EXPECT_EQ(obj("gearText").require<lw::UiText>().text, "N");
  car->setEngineRunning(true);
  car->holdSpeed(36.f);
  frames(60);
  EXPECT_EQ(obj("speedText").require<lw::UiText>().text, "36");
  // The dial's full scale is 240, so 36 fills 0.15 of it. The rev dial below is full at 8000.
  EXPECT_NEAR(obj("speedNeedle").require<lw::UiImage>().fillAmount, 36.f / 240.f, 0.01f);
  EXPECT_NEAR(obj("rpmNeedle").require<lw::UiImage>().fillAmount, car->rpm() / 8000.f, 0.01f);
  EXPECT_EQ(obj("gearText").require<lw::UiText>().text, std::to_string(car->gear()));
  // Rules out neutral, so the gear text compared above is a forward gear's number.
  EXPECT_GT(car->gear(), 0);
}

}  // namespace
