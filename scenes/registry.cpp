#include "scenes/registry.hpp"

#include "engine/automation/runner.hpp"
#include "engine/runtime.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "scenes/runner_test_scene.hpp"
#include "scenes/test_drive_scene.hpp"

void registerScenes(lw::SceneRegistry& registry) {
  registerRunnerTestScenes(registry, 0);
  registerTestDriveScene(registry, 2);
}

void registerScriptCommands(lw::ScriptRunner& runner) { lw::registerVehicleCommands(runner); }
