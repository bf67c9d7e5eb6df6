#include "scenes/test_drive_scene.hpp"

#include <fmt/format.h>

#include "core/statics.hpp"
#include "engine/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/renderable.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "props/drive_hud.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_factory.hpp"

namespace {

// Writes what the player's car meets to the log: one line per enter, exit
// (with the physics steps spent inside) and hit.
class TestDriveProbe : public lw::Behaviour {
  LW_BEHAVIOUR(TestDriveProbe)
 public:
  void onTriggerEnter(lw::Collider& c) override {
    stays_ = 0;
    lw::logLine("enter " + c.gameObject().tag() + " " + c.gameObject().name());
  }
  void onTriggerStay(lw::Collider&) override { ++stays_; }
  void onTriggerExit(lw::Collider& c) override {
    lw::logLine(fmt::format("exit {} {} after {} steps", c.gameObject().tag(), c.gameObject().name(), stays_));
  }
  void onCollisionEnter(const lw::Collision& c) override {
    if (c.otherTag() == "levelfail") lw::logLine("hit levelfail " + c.other->name());
  }

 private:
  int stays_ = 0;
};

class TestDriveManager : public lw::Behaviour {
  LW_BEHAVIOUR(TestDriveManager)
 public:
  std::vector<lw::VehicleController*> cars;
  lw::VehicleController* player = nullptr;

  void start() override { runtime().time().timeScale = 1.f; }

 protected:
  void declareActions(lw::ActionTable& t) override {
    t.add("EngineToggle", [this] { player->toggleEngine(); });
    t.add("IndicatorLeft", [this] { toggle(lw::Indicator::Left); });
    t.add("IndicatorRight", [this] { toggle(lw::Indicator::Right); });
    t.add("Hazard", [this] { toggle(lw::Indicator::All); });
    t.add("ResetCar", [this] {
      player->gameObject().setPosition({0.f, 1.f, -20.f});
      player->gameObject().setRotation(glm::quat(1, 0, 0, 0));
      if (auto* rb = player->body()) rb->setVelocity(glm::vec3(0.f));
    });
  }

 private:
  void toggle(lw::Indicator i) { player->setIndicator(player->indicator() == i ? lw::Indicator::Off : i); }
};

lw::GameObject& staticMesh(lw::Scene& s, const std::string& name, lw::MeshData mesh, lw::GameObject* parent) {
  auto& o = s.create(name, parent);
  lw::addMesh(o, std::move(mesh), true, false);
  return o;
}

lw::GameObject& solidBox(lw::Scene& s, const std::string& name, glm::vec3 pos, glm::vec3 size, glm::vec3 color,
                         lw::GameObject* parent) {
  auto& o = s.create(name, parent);
  o.setLocalPosition(pos);
  auto& r = o.add<lw::MeshRenderer>();
  r.shape = lw::MeshShape::Box;
  r.size = size;
  r.material.color = glm::vec4(color, 1.f);
  r.isStatic = true;
  o.add<lw::BoxCollider>(size);
  return o;
}

lw::GameObject& volume(lw::Scene& s, const std::string& name, const std::string& tag, glm::vec3 pos, glm::vec3 size,
                       lw::GameObject* parent) {
  auto& o = s.create(name, parent);
  o.setTag(tag);
  o.setLocalPosition(pos);
  auto& c = o.add<lw::BoxCollider>(size);
  c.isTrigger = true;
  return o;
}

// An element of the HUD: a rect anchored to a screen point, with an image.
lw::GameObject& hudItem(lw::Scene& s, const std::string& name, lw::GameObject& parent, glm::vec2 anchor,
                        glm::vec2 pos, glm::vec2 size, const std::string& picture = {},
                        glm::vec4 colour = {1, 1, 1, 1}) {
  auto& o = s.create(name, &parent);
  auto& r = o.add<lw::UiRect>();
  r.anchor = anchor;
  r.anchoredPosition = pos;
  r.size = size;
  if (!picture.empty() || colour.a > 0.f) {
    auto& img = o.add<lw::UiImage>();
    img.picture = picture;
    img.colour = colour;
  } else {
    // Containers are see-through and let clicks pass.
    auto& img = o.add<lw::UiImage>();
    img.colour = colour;
    img.raycastTarget = false;
  }
  return o;
}

lw::UiButton& hudButton(lw::Scene& s, const std::string& name, lw::GameObject& parent, glm::vec2 anchor, glm::vec2 pos,
                        glm::vec2 size, const std::string& picture, lw::Behaviour* target = nullptr,
                        const std::string& action = {}) {
  auto& o = hudItem(s, name, parent, anchor, pos, size, picture);
  auto& b = o.add<lw::UiButton>();
  if (target) b.bindings.push_back({target, action, {}});
  return b;
}

lw::UiText& hudText(lw::Scene& s, const std::string& name, lw::GameObject& parent, glm::vec2 anchor, glm::vec2 pos,
                    glm::vec2 size, const std::string& text, float fontSize) {
  auto& o = hudItem(s, name, parent, anchor, pos, size, {}, {0, 0, 0, 0});
  auto& t = o.add<lw::UiText>();
  t.text = text;
  t.fontSize = fontSize;
  t.bold = true;
  t.colour = {1.f, 1.f, 1.f, 1.f};
  return t;
}

void buildHud(lw::Scene& s) {
  auto& canvas = s.create("HUD");
  canvas.add<lw::UiCanvas>();
  auto& hud = canvas.add<DriveHud>();
  const glm::vec2 bl{0, 0}, br{1, 0}, bc{0.5f, 0}, tl{0, 1}, tr{1, 1};

  // Dials.
  hudItem(s, "speedDial", canvas, bc, {-150, 170}, {280, 280}, "gauge_speed");
  hud.speedNeedle = hudItem(s, "speedNeedle", canvas, bc, {-150, 170}, {280, 280}, "needle").get<lw::UiImage>();
  hud.speedNeedle->fillDirection = lw::UiFill::Radial;
  hudItem(s, "rpmDial", canvas, bc, {150, 170}, {280, 280}, "gauge_rpm");
  hud.rpmNeedle = hudItem(s, "rpmNeedle", canvas, bc, {150, 170}, {280, 280}, "needle").get<lw::UiImage>();
  hud.rpmNeedle->fillDirection = lw::UiFill::Radial;
  hud.speedText = &hudText(s, "speedText", canvas, bc, {-150, 95}, {120, 50}, "0", 40);
  hud.gearText = &hudText(s, "gearText", canvas, bc, {150, 95}, {120, 50}, "N", 40);

  // Engine, indicators, hazard, control type.
  auto& engine = hudButton(s, "engineButton", canvas, bc, {380, 130}, {140, 140}, "engine_start", &hud, "EngineToggle");
  hud.engineButton = engine.gameObject().get<lw::UiImage>();
  hud.leftIndicator = hudButton(s, "leftIndicatorButton", canvas, tl, {110, -90}, {130, 110}, "indicator_left", &hud,
                                "IndicatorLeft")
                          .gameObject()
                          .get<lw::UiImage>();
  hud.rightIndicator = hudButton(s, "rightIndicatorButton", canvas, tr, {-110, -90}, {130, 110}, "indicator_right",
                                 &hud, "IndicatorRight")
                           .gameObject()
                           .get<lw::UiImage>();
  hudButton(s, "hazardButton", canvas, tr, {-260, -90}, {110, 110}, "hazard", &hud, "Hazard");
  hudButton(s, "controlButton", canvas, tl, {260, -90}, {110, 110}, "settings", &hud, "NextControl");
  hud.controlName = &hudText(s, "controlName", canvas, tl, {260, -170}, {220, 40}, "BUTTONS", 26);

  // Pedals for every type but the joystick.
  auto& pedals = hudItem(s, "pedals", canvas, br, {-260, 200}, {420, 320}, {}, {0, 0, 0, 0});
  hud.controls.pedalsGroup = &pedals;
  hud.controls.brakePedal = &hudButton(s, "brakePedal", pedals, {0.5f, 0.5f}, {-110, 0}, {170, 200}, "pedal_brake");
  hud.controls.gasPedal = &hudButton(s, "gasPedal", pedals, {0.5f, 0.5f}, {110, 20}, {130, 240}, "pedal_gas");

  // Left and right buttons.
  auto& buttons = hudItem(s, "steerButtons", canvas, bl, {300, 180}, {480, 240}, {}, {0, 0, 0, 0});
  hud.controls.buttonsGroup = &buttons;
  hud.controls.leftButton = &hudButton(s, "leftButton", buttons, {0.5f, 0.5f}, {-120, 0}, {200, 200}, "arrow_left");
  hud.controls.rightButton = &hudButton(s, "rightButton", buttons, {0.5f, 0.5f}, {120, 0}, {200, 200}, "arrow_right");

  // Tilt: a hint only; the pointer's position or a tilting pad steers.
  auto& tilt = hudItem(s, "tiltHint", canvas, bl, {300, 180}, {480, 120}, {}, {0, 0, 0, 0.35f});
  hud.controls.tiltGroup = &tilt;
  hudText(s, "tiltText", tilt, {0.5f, 0.5f}, {0, 0}, {460, 100}, "TILT TO STEER", 34);

  // Steering wheel: drag sideways to turn.
  auto& wheel = hudItem(s, "wheelGroup", canvas, bl, {300, 230}, {360, 360}, {}, {0, 0, 0, 0});
  hud.controls.wheelGroup = &wheel;
  hud.controls.wheel = &hudButton(s, "wheel", wheel, {0.5f, 0.5f}, {0, 0}, {340, 340}, "wheel");
  hud.wheelText = &hudText(s, "wheelText", wheel, {0.5f, 0.f}, {0, -30}, {200, 40}, "+0°", 26);

  // Joystick: drag sideways to steer, up and down for throttle and brake.
  auto& joy = hudItem(s, "joystickGroup", canvas, {0.5f, 0.5f}, {0, 0}, {0, 0}, {}, {0, 0, 0, 0});
  joy.get<lw::UiRect>()->stretch = true;
  joy.get<lw::UiImage>()->raycastTarget = false;
  hud.controls.joystickGroup = &joy;
  auto& base = hudItem(s, "joystickBase", joy, bl, {300, 230}, {300, 300}, "joystick_base");
  base.get<lw::UiImage>()->raycastTarget = false;
  hud.controls.joystickBase = base.get<lw::UiRect>();
  hud.controls.joystickKnob =
      hudItem(s, "joystickKnob", base, {0.5f, 0.5f}, {0, 0}, {130, 130}, "joystick_knob").get<lw::UiRect>();
  hud.controls.joystickKnob->gameObject().get<lw::UiImage>()->raycastTarget = false;
  hud.controls.joystickUp = &hudButton(s, "joystickUp", joy, br, {-160, 330}, {150, 180}, "pedal_gas");
  hud.controls.joystickDown = &hudButton(s, "joystickDown", joy, br, {-160, 130}, {170, 180}, "pedal_brake");
}

void build(lw::Scene& s) {
  const auto specs = lw::loadVehicleSpecs(lw::assetDir() / "vehicles.json");
  auto& mgrObj = s.create("TestDriveManager");
  auto& mgr = mgrObj.add<TestDriveManager>();
  s.setManager(&mgr);

  // Ground and roads.
  auto& world = s.create("World");
  auto& ground = s.create("Ground", &world);
  ground.setLocalPosition({0.f, -0.5f, 0.f});
  ground.add<lw::BoxCollider>(glm::vec3(600.f, 1.f, 600.f));
  auto& grass = ground.add<lw::MeshRenderer>();
  grass.shape = lw::MeshShape::Box;
  grass.size = {600.f, 1.f, 600.f};
  grass.material.color = {0.36f, 0.55f, 0.30f, 1.f};
  grass.isStatic = true;
  grass.castShadows = false;
  staticMesh(s, "MainRoad", lw::mesh::road({{0.f, 0.01f, -120.f}, {0.f, 0.01f, 160.f}}), &world);
  staticMesh(s, "CrossRoad", lw::mesh::road({{-120.f, 0.012f, 60.f}, {120.f, 0.012f, 60.f}}), &world);
  staticMesh(s, "Zebra", lw::mesh::zebraCrossing({0.f, 0.015f, 90.f}, {0.f, 0.f, 1.f}, 7.f), &world);
  staticMesh(s, "StopLine", lw::mesh::stopLine({-1.75f, 0.015f, 52.f}, {1.f, 0.f, 0.f}, 3.5f), &world);

  // Obstacles and buildings.
  auto& props = s.create("Props");
  const glm::vec3 cone{0.95f, 0.45f, 0.1f};
  for (int i = 0; i < 3; ++i)
    solidBox(s, fmt::format("failBox[{}]", i), {-1.8f + 1.8f * static_cast<float>(i), 0.5f, 120.f}, glm::vec3(1.f),
             cone, &props)
        .setTag("levelfail");
  for (int i = 0; i < 6; ++i) {
    const float z = -60.f + 35.f * static_cast<float>(i);
    solidBox(s, fmt::format("house[{}]", 2 * i), {-16.f, 4.f, z}, {10.f, 8.f, 12.f}, {0.86f, 0.80f, 0.70f}, &props);
    solidBox(s, fmt::format("house[{}]", 2 * i + 1), {16.f, 5.f, z + 10.f}, {10.f, 10.f, 12.f},
             {0.70f, 0.78f, 0.86f}, &props);
  }

  // Trigger volumes with the tags the courses use.
  auto& zones = s.create("Zones");
  volume(s, "checkpointZone", "checkpoint", {0.f, 1.f, 20.f}, {7.f, 2.f, 4.f}, &zones);
  volume(s, "speedZone", "speed", {0.f, 1.f, 35.f}, {7.f, 2.f, 20.f}, &zones);
  volume(s, "stopZone", "stop", {-1.75f, 1.f, 50.f}, {3.5f, 2.f, 4.f}, &zones);
  volume(s, "zebraZone", "zebra", {0.f, 1.f, 90.f}, {7.f, 2.f, 5.f}, &zones);
  volume(s, "finishZone", "Finish", {0.f, 1.f, 140.f}, {7.f, 2.f, 6.f}, &zones);

  // The four vehicles; the selected one is the player's, the rest are parked.
  int selected = statics().VehicleSelectionNDp_index;
  if (selected < 0 || selected >= static_cast<int>(specs.size())) {
    lw::logLine(fmt::format("selected vehicle {} is out of range; using 0", selected));
    selected = 0;
  }
  auto& fleet = s.create("Vehicles");
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const bool player = static_cast<int>(i) == selected;
    auto& v = lw::spawnVehicle(s, specs[i], fmt::format("Vehicle[{}]", i), &fleet, player);
    if (player) {
      v.gameObject().setLocalPosition({1.75f, 1.f, -20.f});
      v.gameObject().add<TestDriveProbe>();
      mgr.player = &v;
    } else {
      v.gameObject().setLocalPosition({9.f, 1.f, -40.f + 8.f * static_cast<float>(i)});
    }
    mgr.cars.push_back(&v);
  }

  buildHud(s);

  auto& cam = s.create("MainCamera");
  auto& camera = cam.add<lw::Camera>();
  camera.farClip = 500.f;
  auto& follow = cam.add<lw::FollowCamera>();
  follow.target = &mgr.player->gameObject();
  follow.setThirdPersonFraming(mgr.player->spec.cameraDistance, mgr.player->spec.cameraHeight);
}

}  // namespace

void registerTestDriveScene(lw::SceneRegistry& registry, int buildIndex) { registry.add("TestDrive", buildIndex, build); }
