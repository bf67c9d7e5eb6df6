/*
 * Puts the second course's playable scene together. The vehicle specs and layouts are loaded and
 * the level is picked, then the manager, ground, levels, cars and HUD are created in that order.
 * They meet in the manager's lists, where a level's or a car's index finds its objects. The order
 * matters: the cars stand at the start object made with the levels, and the HUD is wired once the
 * cars are in the manager's list.
 */
#include "scenes/parking/parking_two_scene.hpp"

#include <fmt/format.h>

#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "kit/checked_parts.hpp"
#include "parking/gamemanager1_dp.hpp"
#include "parking/levels2_dp.hpp"
#include "parking/player1_dp.hpp"
#include "scenes/kit/cars.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/parking/course_checks.hpp"
#include "scenes/parking/parking_cars.hpp"
#include "scenes/parking/parking_ground.hpp"
#include "scenes/parking/parking_two_builder.hpp"
#include "scenes/parking/parking_two_course.hpp"
#include "scenes/parking/parking_two_hud.hpp"

void buildParkingTwoGamePlay(lw::Scene& s) {
  const auto specs = lw::loadVehicleSpecs(lw::assetDir() / "vehicles.json");
  const ParkingTwoCourse course = loadParkingTwoCourse(lw::assetDir() / "parking_two.json");
  // Has to be a valid index, as it picks from `course.levels` here and from `mgr.StartPos` below.
  const int shown = kit::inRangeOrFirst(Levels2DP::LevelNo1(), course.levels.size());
  const ParkingTwoLevel& level = course.levels[static_cast<std::size_t>(shown)];

  auto& mgrObj = s.create("Gamemanager1Dp");
  auto& mgr = mgrObj.add<Gamemanager1Dp>();
  s.setManager(&mgr);

  // A stuck car goes back to the level's start.
  ParkingGroundSpec ground;
  ground.lotHalf = course.lotHalf;
  // The height comes from groundAt(), so a start on raised ground would still give a spot on the
  // surface.
  const kit::LaneSpot home{glm::vec3(level.start.at.x, level.groundAt(level.start.at), level.start.at.y),
                           level.start.along()};
  // Whatever position is asked about, the one answer is the level's start. `home` is captured by
  // copy, so the function does not depend on this local.
  ground.laneSpots = [home](glm::vec3, glm::vec3) { return std::vector<kit::LaneSpot>{home}; };
  buildParkingGround(s, s.create("ParkingGround"), ground);

  auto& follow = s.create("FollowCam");
  follow.add<lw::FollowCamera>();

  // The layouts; the manager shows the one in play.
  auto& levels = s.create("levelstwo");
  for (std::size_t n = 0; n < course.levels.size(); ++n) {
    auto& root = s.create(fmt::format("levelstwo[{}]", n), &levels);
    // Each level gets an entry in all four lists, even one built without its markers and
    // obstacles, so that a level's number is its index in each of them.
    const ParkingTwoLevelObjects built =
        buildParkingTwoLevel(s, course.levels[n], static_cast<int>(n), root, static_cast<int>(n) == shown);
    root.setActive(false);
    mgr.levelstwo.push_back(&root);
    mgr.StartPos.push_back(built.start);
    mgr.firwork.push_back(built.firwork);
    mgr.paplution.push_back(built.paplution);
  }

  kit::drawingCamera(s, follow, mgr, 700.f);

  // One car per garage vehicle, each with the handler, standing where the
  // level starts; the manager shows the chosen one and puts it at the start.
  const lw::GameObject& startPos = *mgr.StartPos[static_cast<std::size_t>(shown)];
  const kit::CarPose pose{startPos.position(), startPos.rotation()};
  kit::spawnCarSet(
      s, specs, s.create("cars"), "Player[{}]", [&](std::size_t) { return pose; }, [](std::size_t) { return true; },
      [&](lw::VehicleController& v, std::size_t i) {
        lw::GameObject& car = v.gameObject();
        car.add<Player1DP>().game1 = &mgr;
        // The last argument gives the side, 1 for right and -1 for left. Lamps and car are pushed
        // in the same call, which keeps the three lists in step.
        mgr.rightindicator.push_back(&parkingIndicatorLamp(s, car, specs[i], "rightindicator", 1.f));
        mgr.leftindicator.push_back(&parkingIndicatorLamp(s, car, specs[i], "leftindicator", -1.f));
        car.setActive(false);
        mgr.Player.push_back(&car);
      });
  // The view begins 6 behind the start and 3 above it.
  follow.setPosition(pose.position - level.start.along() * 6.f + kit::kUp * 3.f);

  wireParkingTwoHud(s, mgr);
}

void registerParkingTwoScene(lw::SceneRegistry& registry, int buildIndex) {
  registry.add("GamePlay 1", buildIndex, buildParkingTwoGamePlay);
}
