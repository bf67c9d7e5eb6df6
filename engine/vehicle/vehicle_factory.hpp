#pragma once
#include <string>

#include "engine/scene.hpp"
#include "engine/vehicle/vehicle_spec.hpp"

namespace lw {

class VehicleController;

// A drivable vehicle: Rigidbody with a lowered centre of mass, one box
// collider for the lower body (the only collider that meets triggers), the
// controller and its look. Tagged "Player" when it is the player's.
VehicleController& spawnVehicle(Scene& scene, const VehicleSpec& spec, const std::string& name,
                                GameObject* parent = nullptr, bool player = true);

}  // namespace lw
