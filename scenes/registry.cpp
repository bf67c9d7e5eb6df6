/*
 * Ties scene names and build numbers to the functions that build the scenes, and adds the commands
 * scripts can call. Some scenes are added here with their builder; others go through a register
 * function that is handed the number and does the adding. A new scene needs a number of its own in
 * this list.
 */
#include "scenes/registry.hpp"

#include "engine/automation/runner.hpp"
#include "engine/runtime.hpp"
#include "engine/render/screenshot.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "scenes/parking/level_selection_scene.hpp"
#include "scenes/parking/levels_secoend_scene.hpp"
#include "scenes/parking/parking_scene.hpp"
#include "scenes/parking/parking_two_scene.hpp"
#include "scenes/render_demo_scene.hpp"
#include "scenes/runner_test_scene.hpp"
#include "scenes/school/driving_school_scene.hpp"
#include "scenes/school/level_driving_scene.hpp"
#include "scenes/school_pro_scene.hpp"
#include "scenes/shell_scenes.hpp"
#include "scenes/test_drive_scene.hpp"

void registerScenes(lw::SceneRegistry& registry) {
  // The game; build number 0 is the first scene.
  registry.add("splashtwo", 0, buildSplashtwo);
  registry.add("Profile", 1, buildProfile);
  registry.add("Splash", 2, buildSplash);
  registry.add("MainManu", 3, buildMainManu);
  registry.add("Garage", 4, buildGarage);
  registry.add("Modeselection", 5, buildModeselection);
  // Unlike its neighbours this is a call: its result is the builder, made for the scene name it is
  // given.
  registry.add("Loading", 6, loadingScene("MainManu"));
  // Stand-ins for courses not built yet; each gives way to its course's own
  // builder by replacing its line (e.g. registerSchoolProScene(registry, 9)).
  registry.add("level_Driving", 7, buildLevelDriving);
  registry.add("LevelSelection", 8, buildParkingLevelSelection);
  registerSchoolProScene(registry, 9);
  registry.add("Levels_secoend", 10, buildLevelsSecoend);
  registerDrivingSchoolScene(registry, 11);
  registerParkingScene(registry, 12);
  registerParkingTwoScene(registry, 13);
  // Shares its builder with "Levels_secoend", so a change to that builder shows under both names.
  registry.add("LevelSelection 1", 14, buildLevelsSecoend);

  // Beds for the engine's own checks, after the game's scenes.
  registerTestDriveScene(registry, 90);
  // Takes 91 as its first number; the next scene here is at 93, so 92 is left free for it.
  registerRunnerTestScenes(registry, 91);
  registerRenderDemoScene(registry, 93);
}

void registerScriptCommands(lw::ScriptRunner& runner) {
  lw::registerVehicleCommands(runner);
  runner.addCommand("screenshot", {1, 1, {}, [](const lw::ScriptLine& l) {
                                     // A picture that cannot be written is raised as a script
                                     // failure with its path, so the script does not carry on as
                                     // if it existed.
                                     if (!lw::takeScreenshot(l.arg(0).text))
                                       throw lw::ScriptFailure("cannot write screenshot " + l.arg(0).text);
                                     return lw::ScriptRunner::Outcome::Continue;
                                   }});
}
