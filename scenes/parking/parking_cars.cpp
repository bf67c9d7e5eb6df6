/*
 * Builds one side's indicator lamps as a single hidden mesh under the car, placed from its body
 * size.
 */
#include "scenes/parking/parking_cars.hpp"

#include "engine/render/renderable.hpp"
#include "scenes/kit/mesh_kit.hpp"
#include "scenes/kit/mesh_objects.hpp"

namespace {
const glm::vec3 kLampAmber{1.f, 0.62f, 0.08f};
}

lw::GameObject& parkingIndicatorLamp(lw::Scene& s, lw::GameObject& car, const lw::VehicleSpec& spec, const char* name,
                                     float side) {
  lw::MeshData m;
  const glm::vec3 b = spec.body;
  // One box near each end: a body 1.8 wide and 4.4 long puts side +1 at x 0.92, z -2.05 and 2.05.
  for (float end : {-1.f, 1.f})
    kit::box(m, glm::vec3(side * (b.x * 0.5f + 0.02f), 0.05f, end * (b.z * 0.5f - 0.15f)), glm::vec3(0.08f, 0.12f, 0.22f),
             kLampAmber);
  auto& o = kit::meshObject(s, name, &car, std::move(m), false, kLampAmber * 0.9f, false);
  o.setActive(false);
  return o;
}
