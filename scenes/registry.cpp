#include "scenes/registry.hpp"

#include "engine/automation/runner.hpp"
#include "engine/runtime.hpp"
#include "scenes/runner_test_scene.hpp"

void registerScenes(lw::SceneRegistry& registry) { registerRunnerTestScenes(registry, 0); }

void registerScriptCommands(lw::ScriptRunner&) {}
