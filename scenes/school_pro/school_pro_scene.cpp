/*
 * Puts the whole driving course together from three data files: the vehicles, the town and the
 * course. buildSchoolPro creates the manager first, because nearly everything later is given a
 * pointer to it or stored in its fields. The town is built before the course is loaded, as loading
 * needs its layout, and the HUD before the levels, whose signals and lessons use its parts. Levels
 * and cars are created switched off, and the cameras and sounds come last.
 */
#include "scenes/school_pro/school_pro_scene.hpp"

#include <fmt/format.h>

#include "engine/audio.hpp"
#include "engine/render/renderable.hpp"
#include "engine/runtime.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "kit/course_camera_rig.hpp"
#include "props/rotate_around1.hpp"
#include "scenes/kit/cars.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/route.hpp"
#include "scenes/kit/town.hpp"
#include "scenes/school_pro/level_builder.hpp"
#include "scenes/school_pro/level_zones.hpp"
#include "scenes/school_pro/school_pro_hud.hpp"
#include "school_pro/demo_manager_dp.hpp"
#include "school_pro/game_manager_dp.hpp"
#include "school_pro/game_play_dp.hpp"
#include "school_pro/tween_anims_dp.hpp"

void buildSchoolPro(lw::Scene& s) {
  const auto specs = lw::loadVehicleSpecs(lw::assetDir() / "vehicles.json");
  auto& mgrObj = s.create("gameManagerDP");
  auto& mgr = mgrObj.add<gameManagerDP>();
  auto& anims = mgrObj.add<tweenAnimsDP>();
  mgr.tweenAnims = &anims;
  s.setManager(&mgr);

  auto& townRoot = s.create("town");
  const TownLayout town = buildTown(s, townRoot, lw::assetDir() / "town.json");
  const std::filesystem::path file = lw::assetDir() / "school_pro.json";
  // The town's layout is an input here, so buildTown has to come first.
  const SchoolProCourse course = loadSchoolPro(file, town);
  mgr.rules = course.rules;

  // The HUD comes first: the signals drive its lamps.
  const SchoolProHudLinks hud = wireSchoolProHud(s, mgr, course, town, file);

  // Level zones in the town, start points and level roots.
  auto& zones = s.create("levelZones");
  for (std::size_t n = 0; n < course.levels.size(); ++n)
    levelZone(s, zones, course.levels[n], static_cast<int>(n), town, course.rules);
  auto& starts = s.create("startingPoints");
  auto& levels = s.create("levels");
  auto& demoObj = s.create("demoManagerDP");
  auto& demo = demoObj.add<demoManagerDP>();
  demo.manager = &mgr;
  demo.tweenAnimations = &anims;
  giveLessonPanels(hud, demo);
  // Holds references to the specs and the rules, which are locals of this function. Each
  // LevelBuilder below is used at once and dropped, so none outlives them.
  LevelContext ctx{s, kit::RoadGrid(town), *hud.redLightUi, *hud.yellowLightUi, *hud.greenLightUi, specs, &demo, course.rules};
  // The index n is shared: startingPoints[n], levels[n] and the level zone whose levelNo is n all
  // belong to the same level.
  for (std::size_t n = 0; n < course.levels.size(); ++n) {
    const SchoolProLevel& l = course.levels[n];
    const RoutePose start = levelStart(l, town.laneOffset);
    auto& sp = s.create(fmt::format("startingPoints[{}]", n), &starts);
    sp.setPosition(start.position + glm::vec3(0, kSchoolProZoneY, 0));
    sp.setRotation(kit::facing(start.heading));
    auto& root = s.create(fmt::format("levels[{}]", n), &levels);
    LevelBuilder(ctx, l).build(root);
    // Switched off once it is filled. The driving set inside is off as well, so showing the
    // level's root alone does not bring out its zones.
    root.setActive(false);
  }
  mgr.levels = &levels;
  mgr.startingPoints = &starts;

  // The four cars wait at the town's start; the manager shows the chosen one.
  const kit::CarPose spawn{kit::flat(course.spawn) + glm::vec3(0, kSchoolProZoneY, 0),
                           glm::angleAxis(glm::radians(course.spawnYaw), kit::kUp)};
  // The filter accepts every spec and all cars get the same pose, so they would stand inside one
  // another if they were not switched off. They join mgr.cars in the order the callback is called.
  kit::spawnCarSet(
      s, specs, s.create("cars"), "cars[{}]", [&](std::size_t) { return spawn; }, [](std::size_t) { return true; },
      [&](lw::VehicleController& v, std::size_t) {
        v.gameObject().add<gamePlayDP>().manager = &mgr;
        v.gameObject().setActive(false);
        mgr.cars.push_back(&v.gameObject());
      });

  // The chase camera leads the drawing camera, which also orbits at the finish.
  auto& follow = s.create("followCamera");
  follow.add<lw::FollowCamera>();
  follow.setPosition(kit::flat(course.spawn) + glm::vec3(0, 4.f, 0));
  mgr.followCamera = &follow;
  auto& camObj = s.create("mycam");
  auto& cam = camObj.add<lw::Camera>();
  cam.farClip = 600.f;
  mgr.mycam = &cam;
  // The orbit sits on the same object as the camera rig, so it starts disabled and leaves the
  // camera to the rig while driving.
  auto& orbit = camObj.add<rotateAround1>();
  orbit.manager = &mgr;
  orbit.rotationSpeed = 36.f;
  orbit.setEnabled(false);
  mgr.rotateAroundCam = &orbit;
  auto& rig = camObj.add<CourseCameraRig>();
  // Ties the two cameras together: the rig is given the chase camera to follow, the manager as its
  // source of cars and the camera that draws.
  rig.follow = &follow.require<lw::FollowCamera>();
  rig.cars = &mgr;
  rig.camera = &cam;
  // Back in the town after a level, the camera is there already.
  if (gameManagerDP::levelLoaded()) rig.introSeconds = 0.f;

  auto& bgm = s.create("BGM");
  auto& music = bgm.add<lw::SoundSource>();
  music.clip = "music1";
  music.loop = true;
  music.playOnAwake = true;
  music.volume = 0.5f;
  mgr.BGM = &bgm;
  auto& com = s.create("comSound").add<lw::SoundSource>();
  com.clip = "success";
  mgr.comSound = &com;
}

void registerSchoolProScene(lw::SceneRegistry& registry, int buildIndex) {
  // Passes the build function itself without calling it, so registering creates no objects.
  registry.add("School_Pro", buildIndex, buildSchoolPro);
}
