/*
 * Assembles a car as one scene object, adding the rigidbody first, then the collider, then the
 * controller. Mass and size come from the spec, while drag and friction are the same for every car
 * spawned here.
 */
#include "engine/vehicle/vehicle_factory.hpp"

#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace lw {

VehicleController& spawnVehicle(Scene& scene, const VehicleSpec& spec, const std::string& name, GameObject* parent,
                                bool player) {
  GameObject& car = scene.create(name, parent);
  if (player) car.setTag("Player");
  auto& rb = car.add<Rigidbody>();
  rb.mass = spec.mass;
  rb.drag = 0.01f;
  rb.angularDrag = 0.5f;
  // Low, so hard braking does not tip the car onto its nose.
  rb.setCenterOfMass({0.f, -spec.body.y * 0.45f, 0.f});
  // The box takes the full width and length but only 0.55 of the height: a body 1.4 high gets a
  // box 0.77 high.
  auto& body = car.add<BoxCollider>(glm::vec3(spec.body.x, spec.body.y * 0.55f, spec.body.z));
  body.friction = 0.3f;
  auto& v = car.add<VehicleController>();
  v.spec = spec;
  v.readsPlayerInput = player;
  return v;
}

}  // namespace lw
