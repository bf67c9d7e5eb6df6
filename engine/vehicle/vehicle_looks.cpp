/*
 * Tracks the spin of wheels that physics does not pose, and tells the two cases apart by comparing
 * matrices with identity.
 */
#include "engine/vehicle/vehicle_looks.hpp"

#include <algorithm>
#include <cmath>

namespace lw {

bool VehicleLooks::posed() const {
  return std::any_of(wheels.begin(), wheels.end(), [](const WheelPose& w) { return w.world != glm::mat4(1.f); });
}

void VehicleLooks::roll(float forwardSpeed, float wheelRadius, float dt) {
  // The floor of 0.05 keeps a zero radius from dividing by zero; fmod keeps the sign, so reversing
  // gives negative angles.
  wheelSpin = std::fmod(wheelSpin + forwardSpeed / std::max(wheelRadius, 0.05f) * dt, 6.2831853f);
}

}  // namespace lw
