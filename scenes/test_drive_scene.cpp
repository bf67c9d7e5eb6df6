/*
 * Lays out a flat driving ground with two crossing roads, obstacles, tagged trigger volumes and a
 * row of vehicles, then hands the scene to a manager, a HUD and a follow camera. Registration only
 * stores build under "TestDrive"; the other functions here are its helpers. Order matters inside
 * build: spawning the cars fills in the manager's player pointer, and the camera set up at the end
 * reads it. The road constants feed both the road meshes and the minimap, so the two agree.
 */
#include "scenes/test_drive_scene.hpp"

#include <fmt/format.h>

#include "core/statics.hpp"
#include "engine/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/renderable.hpp"
#include "engine/runtime.hpp"
#include "engine/scene_keys.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "kit/driving_hud.hpp"
#include "kit/test_drive.hpp"
#include "scenes/kit/cars.hpp"
#include "scenes/kit/drive_controls.hpp"
#include "scenes/kit/minimap_roads.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/ui_layout.hpp"

namespace {

// Shadows are switched off by the last argument, as these meshes lie flat on the ground.
lw::GameObject& staticMesh(lw::Scene& s, const std::string& name, lw::MeshData mesh, lw::GameObject* parent) {
  auto& o = s.create(name, parent);
  lw::addMesh(o, std::move(mesh), true, false);
  return o;
}

// The drawn box and its collider share one size, and pos is the centre: a house 8 high is placed
// at y = 4 to stand on y = 0.
lw::GameObject& solidBox(lw::Scene& s, const std::string& name, glm::vec3 pos, glm::vec3 size, glm::vec3 color,
                         lw::GameObject* parent) {
  auto& o = kit::shapeObject(s, name, lw::MeshShape::Box, pos, size, color, parent).gameObject();
  o.add<lw::BoxCollider>(size);
  return o;
}

// No mesh is added, so the volume is invisible, and the trigger flag marks the collider as a zone
// rather than an obstacle. Callers pass the centre, so y = 1 with height 2 covers 0 to 2.
lw::GameObject& volume(lw::Scene& s, const std::string& name, const std::string& tag, glm::vec3 pos, glm::vec3 size,
                       lw::GameObject* parent) {
  auto& o = s.create(name, parent);
  o.setTag(tag);
  o.setLocalPosition(pos);
  auto& c = o.add<lw::BoxCollider>(size);
  c.isTrigger = true;
  return o;
}

// The two roads: one north-south, one across it.
constexpr float kMainRoadFrom = -120.f;
constexpr float kMainRoadTo = 160.f;
constexpr float kCrossRoadZ = 60.f;
constexpr float kCrossRoadHalf = 120.f;

// The HUD: its layout from assets/screens/test_drive_hud.json.
void buildHud(lw::Scene& s) {
  // The names must match the elements in the layout. DrivingHud keeps plain pointers to them, so
  // they have to live as long as it does.
  UiLayout ui(s, "HUD");
  ui.load("test_drive_hud");
  auto& hud = ui.canvas().add<DrivingHud>();
  hud.speedNeedle = &ui.require<lw::UiImage>("speedNeedle");
  hud.rpmNeedle = &ui.require<lw::UiImage>("rpmNeedle");
  hud.speedText = &ui.require<lw::UiText>("speedText");
  hud.gearText = &ui.require<lw::UiText>("gearText");
  hud.wheelText = &ui.require<lw::UiText>("wheelText");
  hud.controlName = &ui.require<lw::UiText>("controlName");
  hud.engineButton = &ui.require<lw::UiImage>("engineButton");
  hud.leftLamp = &ui.require<lw::UiImage>("leftIndicatorButton");
  hud.rightLamp = &ui.require<lw::UiImage>("rightIndicatorButton");
  hud.controls = kit::driveControls(ui);
  // The map shows the two roads and no boards.
  const float width = lw::mesh::RoadStyle{}.width;
  // Both roads are given as (x, z) points from the same constants the meshes use; moving a road
  // there moves it on the map as well.
  kit::Minimap& minimap = kit::addMinimap(
      ui, "minimap", {{{{0.f, kMainRoadFrom}, {0.f, kMainRoadTo}}, width}, {{{-kCrossRoadHalf, kCrossRoadZ}, {kCrossRoadHalf, kCrossRoadZ}}, width}});
  ui.connect({{"", &hud}, {"hud", &hud}, {"map", &minimap}});
}

void build(lw::Scene& s) {
  const auto specs = lw::loadVehicleSpecs(lw::assetDir() / "vehicles.json");
  auto& mgrObj = s.create("TestDriveManager");
  auto& mgr = mgrObj.add<TestDriveManager>();
  s.setManager(&mgr);

  // Ground and roads.
  auto& world = s.create("World");
  auto& ground = s.create("Ground", &world);
  // The box is 1 m thick and centred at -0.5, which puts the driving surface at y = 0.
  ground.setLocalPosition({0.f, -0.5f, 0.f});
  ground.add<lw::BoxCollider>(glm::vec3(600.f, 1.f, 600.f));
  auto& grass = ground.add<lw::MeshRenderer>();
  grass.shape = lw::MeshShape::Box;
  grass.size = {600.f, 1.f, 600.f};
  grass.material.color = {0.36f, 0.55f, 0.30f, 1.f};
  grass.isStatic = true;
  grass.castShadows = false;
  // The heights step up by millimetres: main road 0.010, cross road 0.012, markings 0.015. Equal
  // heights would flicker where the surfaces overlap.
  staticMesh(s, "MainRoad", lw::mesh::road({{0.f, 0.01f, kMainRoadFrom}, {0.f, 0.01f, kMainRoadTo}}), &world);
  staticMesh(s, "CrossRoad", lw::mesh::road({{-kCrossRoadHalf, 0.012f, kCrossRoadZ}, {kCrossRoadHalf, 0.012f, kCrossRoadZ}}), &world);
  staticMesh(s, "Zebra", lw::mesh::zebraCrossing({0.f, 0.015f, 90.f}, {0.f, 0.f, 1.f}, 7.f), &world);
  staticMesh(s, "StopLine", lw::mesh::stopLine({-1.75f, 0.015f, 52.f}, {1.f, 0.f, 0.f}, 3.5f), &world);

  // Obstacles and buildings.
  auto& props = s.create("Props");
  const glm::vec3 cone{0.95f, 0.45f, 0.1f};
  // The boxes stand at x = -1.8, 0 and 1.8, leaving gaps of 0.8 m between them.
  for (int i = 0; i < 3; ++i)
    solidBox(s, fmt::format("failBox[{}]", i), {-1.8f + 1.8f * static_cast<float>(i), 0.5f, 120.f}, glm::vec3(1.f),
             cone, &props)
        .setTag("levelfail");
  // Even numbers go to the -x side and odd ones to the +x side, 10 m further along; the first pair
  // stands at z = -60 and -50.
  for (int i = 0; i < 6; ++i) {
    const float z = -60.f + 35.f * static_cast<float>(i);
    solidBox(s, fmt::format("house[{}]", 2 * i), {-16.f, 4.f, z}, {10.f, 8.f, 12.f}, {0.86f, 0.80f, 0.70f}, &props);
    solidBox(s, fmt::format("house[{}]", 2 * i + 1), {16.f, 5.f, z + 10.f}, {10.f, 10.f, 12.f},
             {0.70f, 0.78f, 0.86f}, &props);
  }

  // Trigger volumes with the tags the courses use.
  auto& zones = s.create("Zones");
  // Depth is the last size component, so this zone covers z from 18 to 22 and the stop zone 48 to
  // 52, ending at the middle of the stop line.
  volume(s, "checkpointZone", "checkpoint", {0.f, 1.f, 20.f}, {7.f, 2.f, 4.f}, &zones);
  volume(s, "speedZone", "speed", {0.f, 1.f, 35.f}, {7.f, 2.f, 20.f}, &zones);
  volume(s, "stopZone", "stop", {-1.75f, 1.f, 50.f}, {3.5f, 2.f, 4.f}, &zones);
  volume(s, "zebraZone", "zebra", {0.f, 1.f, 90.f}, {7.f, 2.f, 5.f}, &zones);
  volume(s, "finishZone", "Finish", {0.f, 1.f, 140.f}, {7.f, 2.f, 6.f}, &zones);

  // The four vehicles; the selected one is the player's, the rest are parked.
  int selected = statics().VehicleSelectionNDp_index;
  // The index comes from shared state and may not fit the list just loaded. Without the fallback
  // no car would match player() and mgr.player would not be set.
  if (selected < 0 || selected >= static_cast<int>(specs.size())) {
    lw::logLine(fmt::format("selected vehicle {} is out of range; using 0", selected));
    selected = 0;
  }
  const auto player = [selected](std::size_t i) { return static_cast<int>(i) == selected; };
  // Parked cars keep the slot of their own index, from z = -40 in steps of 8, so the selected car
  // leaves a gap in the row.
  auto parked = [&](std::size_t i) {
    return kit::CarPose{player(i) ? glm::vec3(1.75f, 1.f, -20.f) : glm::vec3(9.f, 1.f, -40.f + 8.f * static_cast<float>(i))};
  };
  // The callback singles out the player's car, adds the probe to it and stores its address; this
  // has to be done before the camera is created.
  mgr.cars = kit::spawnCarSet(s, specs, s.create("Vehicles"), "Vehicle[{}]", parked, player,
                              [&](lw::VehicleController& v, std::size_t i) {
                                if (!player(i)) return;
                                v.gameObject().add<TestDriveProbe>();
                                mgr.player = &v;
                              });

  buildHud(s);
  auto& keys = s.system<lw::SceneKeys>();
  keys.set(lw::GameKey::Back, [&s] { s.runtime().loadScene("MainManu"); });
  // The handler captures the manager's address, not the local reference variable, which is gone
  // once build returns.
  keys.set(lw::GameKey::Reset, [m = &mgr] { m->call("ResetCar"); });

  auto& cam = s.create("MainCamera");
  auto& camera = cam.add<lw::Camera>();
  camera.farClip = 500.f;
  auto& follow = cam.add<lw::FollowCamera>();
  follow.target = &mgr.player->gameObject();
  follow.setThirdPersonFraming(mgr.player->spec.cameraDistance, mgr.player->spec.cameraHeight);
}

}  // namespace

void registerTestDriveScene(lw::SceneRegistry& registry, int buildIndex) { registry.add("TestDrive", buildIndex, build); }
