#pragma once
// The cars of a course: the player's set, one per garage vehicle, and cars
// that drive a fixed path on their own (demo cars, cross traffic).
#include <cstddef>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene.hpp"
#include "engine/vehicle/vehicle_spec.hpp"

struct CarList;

namespace lw {
class VehicleController;
class WaypointFollower;
}  // namespace lw

namespace kit {

// A world pose.
struct CarPose {
  glm::vec3 position{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
};

// One car per spec under `parent`, named by `nameFormat` with the index
// ("cars[{}]"), placed at `pose(i)`; `readsPlayerInput(i)` makes it a player
// car, which gets a kit::CarRecovery. `each` dresses a car as soon as it is placed, before the next one is
// made. Returns the cars in spec order.
std::vector<lw::VehicleController*> spawnCarSet(lw::Scene& s, const std::vector<lw::VehicleSpec>& specs,
                                                lw::GameObject& parent, std::string_view nameFormat,
                                                const std::function<CarPose(std::size_t)>& pose,
                                                const std::function<bool(std::size_t)>& readsPlayerInput,
                                                const std::function<void(lw::VehicleController&, std::size_t)>& each = {});

// Moves `o` through `points` (world) at `speed` m/s.
lw::WaypointFollower& followPath(lw::GameObject& o, std::vector<glm::vec3> points, float speed);

// A car with its engine running that no physics pushes: it starts at `start`
// and drives `points` at `speed` m/s. Its follower is returned.
lw::WaypointFollower& pathCar(lw::Scene& s, const lw::VehicleSpec& spec, const std::string& name,
                              lw::GameObject& parent, const CarPose& start, std::vector<glm::vec3> points, float speed);

// "mycam": the camera the scene is drawn from, on the chase camera of
// `follow` while one of `cars` is followed. Pictures that turn to a camera
// and have none yet turn to it.
lw::GameObject& drawingCamera(lw::Scene& s, lw::GameObject& follow, CarList& cars, float farClip);

// How far the body's origin sits above the road when the car stands on it.
float rideHeight(const lw::VehicleSpec& spec);

}  // namespace kit
