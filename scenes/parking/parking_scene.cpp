#include "scenes/parking/parking_scene.hpp"

#include "engine/scene.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/statics.hpp"
#include "engine/checked.hpp"
#include "engine/runtime.hpp"
#include "engine/render/renderable.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "kit/checked_parts.hpp"
#include "kit/course_camera_rig.hpp"
#include "parking/gamemanager_dp.hpp"
#include "parking/player_dp.hpp"
#include "props/lookatcamera.hpp"
#include "props/rotate.hpp"
#include "scenes/kit/cars.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "engine/math.hpp"
#include "scenes/kit/mesh_objects.hpp"
#include "scenes/kit/minimap_roads.hpp"
#include "scenes/kit/route.hpp"
#include "scenes/kit/walkers.hpp"
#include "scenes/parking/course.hpp"
#include "scenes/parking/course_checks.hpp"
#include "scenes/parking/level_builder.hpp"
#include "scenes/parking/parking_cars.hpp"
#include "scenes/parking/parking_ground.hpp"
#include "scenes/parking/parking_hud.hpp"
#include "scenes/ui_layout.hpp"

namespace {

using kit::kUp;
using lw::MeshData;

constexpr int kFigures = 3;

// Spots along the level's roads, nearest first, each facing the way of its
// road nearest `heading`.
std::vector<kit::LaneSpot> spotsNear(const std::vector<ParkingSegment>& roads, glm::vec3 from, glm::vec3 heading) {
  std::vector<kit::LaneSpot> out;
  for (const ParkingSegment& seg : roads)
    for (float t = 4.f; t < seg.length - 2.f; t += 4.f) {
      const glm::vec3 d = glm::dot(seg.heading, heading) >= 0.f ? seg.heading : -seg.heading;
      out.push_back({seg.at(t, 0.f), d});
    }
  std::sort(out.begin(), out.end(), [&](const kit::LaneSpot& a, const kit::LaneSpot& b) {
    return glm::length(a.position - from) < glm::length(b.position - from);
  });
  if (out.size() > 12) out.resize(12);
  return out;
}

// The overview: high over the middle of the level and a little behind its
// start, so the whole path shows.
void frameOverview(lw::GameObject& cam, const ParkingCourse& c, const ParkingLevel& l) {
  glm::vec2 lo(c.start.from), hi(c.start.from);
  const auto grow = [&](glm::vec2 p) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  };
  grow(c.start.to);
  for (const ParkingSegment& s : l.segments) grow(s.to);
  const glm::vec2 mid = (lo + hi) * 0.5f;
  const float span = std::max(hi.x - lo.x, hi.y - lo.y) + 12.f;
  const glm::vec3 centre(mid.x, 0.f, mid.y);
  // Aimed a little short of the middle: the hurdle buttons take the bottom
  // of the screen.
  cam.setPosition(centre + glm::vec3(0.f, span * 0.98f, -span * 0.4f));
  cam.lookAt(centre - glm::vec3(0.f, 0.f, span * 0.12f));
}

// A figure standing by the start, waving the driver on.
lw::GameObject& figure(lw::Scene& s, lw::GameObject& parent, const ParkingSegment& start, int m) {
  const kit::WalkerLook looks[kFigures] = {{{0.9f, 0.35f, 0.1f}, 1.78f}, {{0.2f, 0.5f, 0.85f}, 1.66f}, {{0.3f, 0.7f, 0.3f}, 1.84f}};
  const glm::vec3 at = start.at(9.f, kParkingRoadHalf + 1.4f);
  return kit::addWalker(s, fmt::format("Driverman[{}]", m), parent, at, kit::yawDegrees(-kit::rightOf(start.heading)),
                        looks[m % kFigures], 0.f);
}

// The celebration around a car.
lw::GameObject& celebration(lw::Scene& s, lw::GameObject& car) {
  MeshData m;
  for (int i = 0; i < 10; ++i) {
    const float a = static_cast<float>(i) * lw::kTwoPi / 10.f;
    kit::box(m, glm::vec3(std::cos(a) * 2.6f, 1.2f + 0.5f * static_cast<float>(i % 3), std::sin(a) * 2.6f), glm::vec3(0.22f),
             i % 2 ? glm::vec3(1.f, 0.85f, 0.2f) : glm::vec3(1.f, 0.35f, 0.6f));
  }
  auto& o = kit::meshObject(s, "particals", &car, std::move(m), false, {0.6f, 0.5f, 0.3f}, false);
  o.add<rotate>().rotationSpeed = 120.f;
  o.setActive(false);
  return o;
}

}  // namespace

void buildParkingGamePlay(lw::Scene& s) {
  const auto specs = lw::loadVehicleSpecs(lw::assetDir() / "vehicles.json");
  const ParkingCourse course = loadParkingCourse(lw::assetDir() / "parking.json");
  const int shown = kit::inRangeOrFirst(statics().LevelSelectionDp_LevelNo, course.levels.size());
  const ParkingLevel& level = course.levels[static_cast<std::size_t>(shown)];

  auto& mgrObj = s.create("GamemanagerDP");
  auto& mgr = mgrObj.add<GamemanagerDP>();
  s.setManager(&mgr);
  mgr.st1.color = {1.f, 0.55f, 0.1f, 1.f};
  mgr.st2.color = {0.9f, 0.08f, 0.06f, 1.f};
  mgr.st2.emissive = {0.6f, 0.05f, 0.02f};

  // The cameras that draw while shown stand before the drawing camera.
  auto& overview = s.create("StartCamera");
  overview.add<lw::Camera>().farClip = 700.f;
  frameOverview(overview, course, level);
  mgr.StartCamera = &overview;

  std::vector<ParkingSegment> roads{course.start};
  roads.insert(roads.end(), level.segments.begin(), level.segments.end());
  ParkingGroundSpec ground;
  ground.lotHalf = course.lotHalf;
  ground.laneSpots = [roads](glm::vec3 from, glm::vec3 heading) { return spotsNear(roads, from, heading); };
  buildParkingGround(s, s.create("ParkingGround"), ground);

  auto& follow = s.create("FollowCam");
  follow.add<lw::FollowCamera>();
  mgr.FollowCam = &follow;

  ParkingBuildContext ctx{s, mgr.st1, nullptr};

  // The start segments, the first shown until the player picks one.
  auto& starts = s.create("Startpoints");
  for (int k = 0; k < kParkingStartSegments; ++k) {
    const ParkingStartObjects built = buildParkingStart(ctx, course.start, k, starts);
    built.segment->setActive(k == 0);
    mgr.Startpoint.push_back(built.segment);
    mgr.Startpoints.push_back({built.hurdles});
  }
  auto& figures = s.create("Drivermen");
  for (int m = 0; m < kFigures; ++m) {
    lw::GameObject& f = figure(s, figures, course.start, m);
    f.setActive(m == 0);
    mgr.Driverman.push_back(&f);
  }

  // The levels; the manager shows the one in play.
  auto& levels = s.create("levels");
  for (std::size_t n = 0; n < course.levels.size(); ++n) {
    auto& root = s.create(fmt::format("levels[{}]", n), &levels);
    const ParkingLevelObjects built =
        buildParkingLevel(ctx, course.levels[n], static_cast<int>(n), root, static_cast<int>(n) == shown);
    root.setActive(false);
    mgr.levels.push_back(&root);
    mgr.Roads.push_back({built.roads});
    mgr.LevelRange.push_back(static_cast<int>(built.roads.size()));
    mgr.Finishpoint.push_back(built.finish);
    mgr.endcam.push_back(built.endcam);
    mgr.particals.push_back(built.particals);
    if (static_cast<int>(n) == shown) {
      mgr.pull = built.hurdles.pull;
      mgr.pultriger = built.hurdles.pultriger;
      mgr.picker = built.hurdles.picker;
      mgr.cube2 = built.hurdles.cube2;
      mgr.slid = built.hurdles.slid;
      mgr.doorbox = built.doors;
    }
  }

  // The drawing camera follows the chase camera while it runs; the end
  // cameras stand before it, so they draw while shown.
  kit::drawingCamera(s, follow, mgr, 700.f);

  // One car per garage vehicle at the start, each with the handler; the
  // manager shows the chosen one.
  const kit::CarPose pose{course.carStart + kUp * 1.f, kit::facing(course.start.heading)};
  kit::spawnCarSet(
      s, specs, s.create("cars"), "Player[{}]", [&](std::size_t) { return pose; }, [](std::size_t) { return true; },
      [&](lw::VehicleController& v, std::size_t i) {
        lw::GameObject& car = v.gameObject();
        auto& handler = car.add<PlayerDP>();
        handler.game = &mgr;
        handler.particals = &celebration(s, car);
        mgr.rightindicator.push_back(&parkingIndicatorLamp(s, car, specs[i], "rightindicator", 1.f));
        mgr.leftindicator.push_back(&parkingIndicatorLamp(s, car, specs[i], "leftindicator", -1.f));
        car.setActive(false);
        mgr.Player.push_back(&car);
      });
  follow.setPosition(pose.position + glm::vec3(0.f, 4.f, -6.f));

  // The screens last: they read the levels' segment counts and the cars.
  wireParkingHud(s, mgr);

  // The map goes with the driving controls and shows the level's path.
  UiLayout mapUi(s, "minimapLayout");
  mapUi.load("course_minimap", mgr.Gameplaybuttons);
  std::vector<lw::UiMapLine> lines;
  std::vector<glm::vec2> path{course.start.from};
  for (const ParkingSegment& r : roads) {
    lines.push_back({{r.from, r.to}, 2.f * kParkingRoadHalf});
    path.push_back(r.to);
  }
  path.back() = {level.bay.x, level.bay.z};
  lw::GameObject& mapNode = lw::checkedNotNull(mgr.Gameplaybuttons->findDescendant("minimap"), "minimap");
  kit::Minimap& minimap = kit::addMinimap(mapNode.require<lw::UiMap>(), std::move(lines));
  minimap.setRoute(std::move(path));
  mapUi.connect({{"map", &minimap}});
  mapUi.canvas().destroy();
}

void registerParkingScene(lw::SceneRegistry& registry, int buildIndex) {
  registry.add("GamePlay", buildIndex, buildParkingGamePlay);
}
