// The demo set of a level: a lesson volume with its own scenery on the
// demo's route, the demo car driving through it, its camera and viewpoint,
// and whatever crosses in front of it.
#include <fmt/format.h>

#include "engine/animator.hpp"
#include "engine/render/renderable.hpp"
#include "engine/waypoint_follower.hpp"
#include "kit/walker.hpp"
#include "scenes/kit/cars.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/kit/props.hpp"
#include "scenes/kit/walkers.hpp"
#include "scenes/school_pro/level_builder.hpp"
#include "school_pro/demo_car_play.hpp"
#include "school_pro/demo_props.hpp"

namespace {

using kit::kUp;
using kit::rightOf;
using kit::yawDegrees;

// How fast the demo car drives its path, m/s.
constexpr float kDemoSpeed = 7.f;

}  // namespace

// The building methods work on a builder's own route, so the demo's route and lesson are wrapped
// in a temporary level with a second builder for it. The set still goes under the caller's root.
void LevelBuilder::demo(lw::GameObject& root) {
  SchoolProLevel lesson;
  lesson.route = l_.demo.route;
  lesson.length = l_.demo.length;
  lesson.zones = {l_.demo.lesson};
  LevelBuilder(c_, lesson).demoSet(root, l_.demo);
}

// Builds the lesson volume, the car and the camera it carries, then a viewpoint beside the road
// chosen by the lesson's tag. What the demo has to control is handed to the car's demoCarPlay as
// pointers.
void LevelBuilder::demoSet(lw::GameObject& root, const SchoolProDemo& d) {
  auto& set = c_.s.create("demoSet", &root);
  const SchoolProZone& z = d.lesson;
  lw::GameObject& v = zone(z, set, 0);

  lw::VehicleSpec spec = c_.specs.front();
  spec.name = "Demo car";
  spec.color = {0.95f, 0.95f, 0.97f};
  const std::vector<glm::vec3> path =
      route_.lanePath(d.start, d.end, c_.lane(), kit::rideHeight(spec), kSchoolProDemoCornerReach);
  // The car stands on the first path point and faces the second; the waypoints begin at the
  // second. The path therefore needs two points, and the course reader sees to it that the end
  // lies more than 12 m past the start.
  auto& follow = kit::pathCar(c_.s, spec, "demoCar", set, {path.front(), kit::facing(path[1] - path[0])},
                              std::vector<glm::vec3>(path.begin() + 1, path.end()), kDemoSpeed);
  follow.closeEnough = 0.05f;
  lw::GameObject& car = follow.gameObject();

  auto& play = car.add<demoCarPlay>();
  play.manager = c_.demo;
  for (bool left : {true, false}) {
    auto& lamp = c_.s.create(left ? "leftIndicator" : "rightIndicator", &car);
    lamp.add<indicatorLamp>().left = left;
    lamp.setActive(false);
    (left ? play.leftIndicator : play.rightIndicator) = &lamp;
  }
  auto& home = c_.s.create("demoCamHome", &car);
  home.setLocalPosition({0.f, 3.6f, -9.f});
  auto& cam = c_.s.create("demoCamera", &home);
  cam.setLocalPosition(glm::vec3(0.f));
  // Looks at a point 12 m ahead of the car and 1.2 m below its origin. The camera has to be in
  // place first, because the turn depends on where it stands.
  cam.lookAt(car.position() + car.forward() * 12.f - kUp * 1.2f);
  cam.add<lw::Camera>().farClip = 600.f;
  play.carCam = &cam;

  auto& view = c_.s.create("camPosition", &set);
  play.camPosition = &view;
  const glm::vec3 dir = z.heading, r = rightOf(dir);
  // These lessons keep the camera's turn: it looks along the road there.
  const glm::quat onCar = glm::inverse(car.rotation()) * cam.rotation();
  // onCar is the camera's rotation relative to the car, so facing(dir) * onCar is the rotation it
  // would have if the car faced along the road. The viewpoint stands 13 m before s, 1.5 m past the
  // right edge and 4.5 m up.
  auto keepHeading = [&](float s) {
    view.setPosition(at(s - 13.f, c_.hw() + 1.5f).position + kUp * 4.5f);
    view.setRotation(kit::facing(dir) * onCar);
  };
  const std::string& tag = z.tag;
  if (tag == "rightTurn" || tag == "leftTurn" || tag == "uTurn" || tag == "noUturn") {
    // For a junction 100 m along, s is 85 m and the viewpoint stands at 72 m.
    keepHeading(z.at - 15.f);
  } else if (tag == "stopSign" || tag == "trafficLights") {
    keepHeading(z.to);
    play.crossingObjects = &crossTraffic(set, z);
  } else if (tag == "speedLimit") {
    keepHeading(z.from);
  } else if (tag == "speedBump") {
    keepHeading(z.at - 14.f);
  } else if (tag == "zebraCrossing") {
    const glm::vec3 c = at(z.at, 0.f).position;
    view.setPosition(c - dir * 11.f + r * (c_.hw() + 3.5f) + kUp * 4.f);
    view.lookAt(c + kUp * 0.6f);
    // Relies on the walkers being the second child of the lesson volume, so the order in which
    // zone() adds children matters here.
    lw::GameObject& walkers = v.child(1);
    for (int i = 0; i < walkers.childCount(); ++i) {
      auto& walk = walkers.child(i).add<Walker>();
      // The full width of the road and 1.6 m more on either side.
      walk.distance = 2.f * (c_.hw() + 1.6f);
      // Neighbours differ slightly, 1.65 and 1.70, so the group does not move as one.
      walk.speed = 1.65f + 0.05f * static_cast<float>(i % 2);
      walkers.child(i).require<lw::Animator>().phaseRate = 2.f;
    }
    play.crossingObjects = &walkers;
  } else if (tag == "schoolWait") {
    const glm::vec3 c = at(z.at, 0.f).position;
    view.setPosition(at(z.at - 13.f, 0.5f).position + kUp * 4.5f);
    view.lookAt(c + dir * 3.f + r * 1.5f + kUp * 0.8f);
    play.crossingObjects = &schoolChildren(set, z);
    play.bus = &schoolBus(set, z, d);
  } else if (tag == "test") {
    view.setPosition(at(z.at - 16.f, 0.f).position + kUp * 9.f);
    view.lookAt(at(z.at + 26.f, c_.lane()).position);
  }
}

// Two cars that cross the junction ahead from either side once shown.
lw::GameObject& LevelBuilder::crossTraffic(lw::GameObject& set, const SchoolProZone& z) {
  auto& group = c_.s.create("crossingCars", &set);
  const glm::vec3 j = route_.point(z.junction), dir = z.heading, r = rightOf(dir);
  const glm::vec3 colours[2] = {{0.2f, 0.45f, 0.85f}, {0.85f, 0.55f, 0.15f}};
  for (int k = 0; k < 2; ++k) {
    const float way = k == 0 ? 1.f : -1.f;
    // The first car heads to the right of the route and the second to the left. Taking the lane
    // from each car's own direction puts them on opposite sides of the road, so they pass each
    // other.
    const glm::vec3 along = r * way, lane = rightOf(along) * c_.lane();
    // Starts from the second spec, as the demo car has the first, and wraps round: with two specs
    // the cars get 1 and 0.
    lw::VehicleSpec spec = c_.specs[static_cast<std::size_t>(k + 1) % c_.specs.size()];
    spec.color = colours[k];
    const glm::vec3 lift = kUp * kit::rideHeight(spec);
    // The uneven run-ups of 28 and 40 m stagger the cars: at 9 m/s they are level with the
    // junction's centre after about 3.1 and 4.4 s.
    kit::pathCar(c_.s, spec, fmt::format("crossingCar[{}]", k), group,
                 {j - along * (k == 0 ? 28.f : 40.f) + lane + lift, kit::facing(along)}, {j + along * 70.f + lane + lift}, 9.f);
  }
  group.setActive(false);
  return group;
}

// Four children who cross from the bus stop to the far pavement.
lw::GameObject& LevelBuilder::schoolChildren(lw::GameObject& set, const SchoolProZone& z) {
  auto& group = c_.s.create("schoolChildren", &set);
  // Holds one colour per walker: raising kWalkers without adding colours here would leave the
  // extra shirts black.
  const glm::vec3 shirts[kWalkers] = {{0.9f, 0.35f, 0.3f}, {0.3f, 0.6f, 0.9f}, {0.95f, 0.8f, 0.25f}, {0.5f, 0.75f, 0.4f}};
  const float reach = c_.hw() + 1.f;
  for (int i = 0; i < kWalkers; ++i) {
    // The children stand 0.9 m apart, from 1.5 m before the stop to 1.2 m after it, with every
    // second one 0.3 m further back.
    const RoutePose p = at(z.at - 1.5f + 0.9f * static_cast<float>(i), reach + 0.3f * static_cast<float>(i % 2));
    const kit::WalkerLook look{shirts[i], 1.18f + 0.07f * static_cast<float>(i)};
    auto& w = kit::addWalker(c_.s, fmt::format("child[{}]", i), group, p.position + glm::vec3(0, 0.08f, 0),
                             yawDegrees(-rightOf(p.heading)), look, 2.2f);
    auto& walk = w.add<Walker>();
    // A child starting at reach ends 0.6 m beyond reach on the far side, and one starting 0.3 m
    // further back ends 0.3 m beyond it.
    walk.distance = 2.f * reach + 0.6f;
    walk.speed = 1.9f;
  }
  return group;
}

// The school bus at its stop ahead; it pulls away along the lane.
lw::GameObject& LevelBuilder::schoolBus(lw::GameObject& set, const SchoolProZone& z, const SchoolProDemo& d) {
  auto& bus = kit::meshObject(c_.s, "schoolBus", &set, kit::schoolBusMesh(), false);
  // The bus stands 6 m past the end of the zone and 0.4 m to the right of the lane's middle.
  const RoutePose stand = at(z.to + 6.f, c_.lane() + 0.4f);
  bus.setPosition(stand.position);
  bus.setRotation(kit::facing(stand.heading));
  // The follower is switched off as soon as it is made, so the bus waits until it is enabled. Its
  // single waypoint is the end of the demo's route, at the same offset from the lane.
  kit::followPath(bus, {at(d.length, c_.lane() + 0.4f).position}, 9.f).setEnabled(false);
  return bus;
}
