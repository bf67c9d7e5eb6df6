#pragma once
#include <functional>
#include <glm/glm.hpp>

namespace lw {
class ScriptRunner;
class Scene;
class VehicleController;

// The driving commands and queries of the automation language.
void registerVehicleCommands(ScriptRunner& runner);

// The vehicle the player drives: the first active, enabled controller that
// reads the player's input.
VehicleController* playerVehicle(Scene& scene);

// Whether a point on the ground lies on a drivable road. `away` puts the car
// only where the scene's test accepts the ground under the car's centre and
// corners; a scene without one takes any level ground.
using RoadTest = std::function<bool(glm::vec3 groundPoint)>;
void setRoadTest(Scene& scene, RoadTest onRoad);
bool onRoad(Scene& scene, glm::vec3 groundPoint);
}  // namespace lw
