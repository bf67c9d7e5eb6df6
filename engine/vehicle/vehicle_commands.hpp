#pragma once
namespace lw {
class ScriptRunner;
class Scene;
class VehicleController;

// The driving commands and queries of the automation language.
void registerVehicleCommands(ScriptRunner& runner);

// The vehicle the player drives: the first active, enabled controller that
// reads the player's input.
VehicleController* playerVehicle(Scene& scene);
}  // namespace lw
