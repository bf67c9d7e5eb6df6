#include "scenes/school/driving_school_scene.hpp"

#include <fmt/format.h>

#include "core/statics.hpp"
#include "engine/animator.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/renderable.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/ui_map.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "engine/waypoint_follower.hpp"
#include "kit/checked_parts.hpp"
#include "kit/course_camera_rig.hpp"
#include "kit/signal_lamps.hpp"
#include "props/rotate_around.hpp"
#include "scenes/kit/cars.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/kit/minimap_roads.hpp"
#include "scenes/kit/props.hpp"
#include "scenes/kit/route.hpp"
#include "scenes/kit/town.hpp"
#include "scenes/school/course.hpp"
#include "scenes/school/driving_school_hud.hpp"
#include "scenes/school/level_builder.hpp"
#include "scenes/ui_layout.hpp"
#include "school/gameplay.hpp"
#include "school/player.hpp"

namespace {

using Kind = SchoolVolumeKind;

// The keeper's light: red until the car has waited, then green, yellow and
// round again; the cross road's the other way about.
constexpr float kSignalCycle = 32.f;
const std::vector<SignalLamps::Step> kKeeperLight = {{14.f, 0}, {29.f, 2}, {32.f, 1}};
const std::vector<SignalLamps::Step> kCrossLight = {{11.f, 2}, {14.f, 1}, {32.f, 0}};

const glm::vec3 kTrafficPaints[] = {{0.15f, 0.35f, 0.75f}, {0.9f, 0.9f, 0.88f}, {0.2f, 0.55f, 0.3f},
                                    {0.55f, 0.1f, 0.12f},  {0.95f, 0.7f, 0.1f},  {0.35f, 0.35f, 0.4f}};

// A traffic signal on its post by the stop line, its lamps lit by `cycle`
// while `power` runs.
struct SignalObjects {
  lw::GameObject* object;
  lw::Animator* cycle;
  lw::Animator* power;
};

SignalObjects signalPost(lw::Scene& s, const std::string& name, glm::vec3 foot, glm::vec3 facing, float armOut,
                           const std::vector<SignalLamps::Step>& steps) {
  auto& o = s.create(name);
  lw::MeshData m;
  kit::SolidBoxes solid;
  const kit::SignalHeads heads = kit::trafficSignal(m, foot, facing, armOut, &solid);
  kit::worldMesh(s, "post", o, std::move(m));
  kit::solidObject(s, "solids", o, solid);
  auto& lamps = o.add<SignalLamps>();
  const char* names[3] = {"redLight", "yellowLight", "greenLight"};
  for (int k = 0; k < 3; ++k) {
    lw::GameObject& lit = kit::worldMesh(s, names[k], o, kit::signalLamps(heads, k), false, kit::lampColour(k) * 1.6f, false);
    lit.setActive(false);
    lamps.lamps[static_cast<std::size_t>(k)] = &lit;
  }
  auto& cycle = o.add<lw::Animator>();
  cycle.phaseParam = "cycle";
  cycle.phaseRate = 1.f / kSignalCycle;
  cycle.setBool("cycle", true);
  cycle.setEnabled(false);
  auto& power = o.add<lw::Animator>();
  lamps.cycle = &cycle;
  lamps.power = &power;
  lamps.cycleSeconds = kSignalCycle;
  lamps.steps = steps;
  return {&o, &cycle, &power};
}

// Template `i`: a car driving its loop on the lanes, with the volume that
// tells the player's car it is near.
lw::GameObject& trafficCar(lw::Scene& s, lw::GameObject& parent, std::size_t i, const SchoolTraffic& t,
                           lw::VehicleSpec spec, float lane) {
  spec.color = kTrafficPaints[i % std::size(kTrafficPaints)];
  const kit::Route loop(t.loop);
  const float lift = kit::rideHeight(spec);
  std::vector<glm::vec3> path = loop.lanePath(0.f, loop.length(), lane, lift, 6.f);
  path.pop_back();  // the loop's end is its start
  const RoutePose start = loop.pose(0.f, lane);
  auto& follower = kit::pathCar(s, spec, fmt::format("trafffic[{}]", i), parent,
                                {start.position + glm::vec3(0, lift, 0), kit::facing(start.heading)}, std::move(path), t.speed);
  follower.loop = true;
  follower.rotationSpeed = 240.f;
  lw::GameObject& car = follower.gameObject();
  auto& near = s.create("carVolume", &car);
  near.setTag("Car");
  auto& box = near.add<lw::BoxCollider>(spec.body + glm::vec3(0.6f, 0.4f, 1.2f));
  box.isTrigger = true;
  box.listed = false;
  car.setActive(false);
  return car;
}

}  // namespace

void buildDrivingSchool(lw::Scene& s) {
  const auto specs = lw::loadVehicleSpecs(lw::assetDir() / "vehicles.json");
  auto& mgrObj = s.create("Gameplay");
  auto& mgr = mgrObj.add<Gameplay>();
  s.setManager(&mgr);

  // The town stays a template; the manager's start shows a copy of it.
  auto& city = s.create("City");
  const TownLayout town = buildTown(s, city, lw::assetDir() / "town.json");
  city.setActive(false);
  mgr.City = &city;
  const DrivingSchoolCourse course = loadDrivingSchool(lw::assetDir() / "driving_school.json", town);
  // The level the scene is built for, as the manager will read it.
  const int shown = kit::inRangeOrFirst(statics().LevelSelection_LevelNo, course.levels.size());
  const SchoolLevel& level = course.levels[static_cast<std::size_t>(shown)];

  std::vector<std::string> instructions;
  for (const SchoolLevel& l : course.levels) instructions.push_back(l.instruction);
  const DrivingSchoolHudLinks hud = wireDrivingSchoolHud(s, mgr, instructions);

  // The map goes with the driving HUD and shows the level's route.
  {
    UiLayout mapUi(s, "minimapLayout");
    mapUi.load("course_minimap", mgr.ui);
    kit::Minimap& minimap = kit::addMinimap(s.require("ui/minimap").require<lw::UiMap>(), kit::minimapRoads(town));
    minimap.setRoute(level.route);
    mapUi.connect({{"map", &minimap}});
    mapUi.canvas().destroy();
  }

  // The finish view: a camera circling the bay of the level in play; it
  // stands before the drawing camera, so it draws while shown.
  const RoutePose bay = level.dropPose;
  auto& pivot = s.create("finishBay");
  pivot.setPosition(bay.position);
  auto& finishView = s.create("Finsh");
  finishView.add<lw::Camera>().farClip = 600.f;
  // Behind the bay on the road side, the car low in the picture under the
  // finish panels.
  finishView.setPosition(bay.position - bay.heading * 8.f - kit::rightOf(bay.heading) * 3.5f + glm::vec3(0, 3.4f, 0));
  finishView.lookAt(bay.position + bay.heading * 2.f + glm::vec3(0, 2.4f, 0));
  auto& orbit = finishView.add<rotateAround>();
  orbit.pivotObj = &pivot;
  orbit.rotationSpeed = 8.f;
  finishView.setActive(false);

  // The drawing camera follows the chase camera.
  auto& follow = s.create("followCamera");
  follow.add<lw::FollowCamera>();
  mgr.followCamera = &follow;
  auto& camObj = kit::drawingCamera(s, follow, mgr, 600.f);

  // The pair of signals the signal levels stop at, one for the route's
  // approach and one for the cross road.
  const kit::RoadGrid roads(town);
  for (const SchoolLevel& l : course.levels) {
    const auto z = std::find_if(l.volumes.begin(), l.volumes.end(), [](const SchoolVolume& v) { return v.kind == Kind::Signal; });
    if (z == l.volumes.end()) continue;
    const kit::Route route(l.route);
    const float hw = roads.halfWidth(), lane = roads.lane();
    const glm::vec3 d = z->heading, r = kit::rightOf(d);
    const glm::vec3 j = route.point(z->junction);
    const glm::vec3 lift{0.f, 0.15f, 0.f};
    const SignalObjects own = signalPost(s, "signalTraffic0", route.pose(z->at + 0.3f, hw + 0.8f).position + lift, d, hw + 0.8f - lane, kKeeperLight);
    // Drivers on the cross road coming from the route's left see the other.
    const glm::vec3 crossIn = r;
    const glm::vec3 crossFoot = j - crossIn * (hw + 2.f) + kit::rightOf(crossIn) * (hw + 0.8f) + lift;
    const SignalObjects cross = signalPost(s, "signalTraffic1", crossFoot, crossIn, hw + 0.8f - lane, kCrossLight);
    mgr.signalTraffic0 = own.object;
    mgr.signalTraffic1 = cross.object;
    mgr.Signal_Traffic = own.cycle;
    mgr.signal0 = own.power;
    mgr.Signal_Traffic1 = cross.cycle;
    mgr.signal1 = cross.power;
    break;
  }

  // The levels, each with its start and the bay it ends in.
  SchoolLevelContext ctx{s, roads, hud.indicatorOnImage, hud.indicatorOffImage, hud.yieldOnImage, hud.yieldOffImage, &camObj};
  auto& levels = s.create("levels");
  auto& starts = s.create("start_Position");
  auto& drops = s.create("Drop_Pos");
  for (std::size_t n = 0; n < course.levels.size(); ++n) {
    const SchoolLevel& l = course.levels[n];
    auto& root = s.create(fmt::format("levels[{}]", n), &levels);
    const SchoolLevelObjects built = SchoolLevelBuilder(ctx, l, static_cast<int>(n)).build(root);
    root.setActive(false);
    mgr.levels.push_back(&root);
    mgr.finishPoint.push_back(built.finish);
    if (built.signalCheckpoint) (n == 9 ? mgr.signal_CP0 : mgr.signal_CP) = built.signalCheckpoint;
    if (!built.arrows.empty()) mgr.arrow = built.arrows;

    const RoutePose start = schoolLevelStart(l, town.laneOffset);
    auto& sp = s.create(fmt::format("start_Position[{}]", n), &starts);
    sp.setPosition(start.position + glm::vec3(0, kSchoolVolumeY, 0));
    sp.setRotation(kit::facing(start.heading));
    mgr.start_Position.push_back(&sp);
    auto& dp = s.create(fmt::format("Drop_Pos[{}]", n), &drops);
    dp.setPosition(l.dropPose.position + glm::vec3(0, kSchoolVolumeY, 0));
    dp.setRotation(kit::facing(l.dropPose.heading));
    mgr.Drop_Pos.push_back(&dp);
  }

  // Traffic: templates the manager copies into the town.
  auto& templates = s.create("trafficTemplates");
  for (std::size_t i = 0; i < course.traffic.size(); ++i)
    mgr.trafffic.push_back(&trafficCar(s, templates, i, course.traffic[i], specs[i % specs.size()], town.laneOffset));
  mgr.trafficParent = &s.create("traffic");

  // One car per garage vehicle, each with the rule handler; the manager
  // switches the chosen one on at its start.
  const RoutePose start = schoolLevelStart(level, town.laneOffset);
  const kit::CarPose pose{start.position + glm::vec3(0, kSchoolVolumeY, 0), kit::facing(start.heading)};
  kit::spawnCarSet(
      s, specs, s.create("cars"), "player[{}]", [&](std::size_t) { return pose; }, [](std::size_t) { return true; },
      [&](lw::VehicleController& v, std::size_t) {
        v.gameObject().add<Player>().Finsh = &finishView;
        v.gameObject().setActive(false);
        mgr.player.push_back(&v.gameObject());
      });
  follow.setPosition(pose.position + glm::vec3(0, 4.f, 0));
}

void registerDrivingSchoolScene(lw::SceneRegistry& registry, int buildIndex) {
  registry.add("Driving_School", buildIndex, buildDrivingSchool);
}
