#pragma once
// Low-poly models built from unit parts: cars from a VehicleController and
// people from a Figure. Each part is a unit mesh placed in model space, so the
// renderer only needs a handful of shared meshes.
#include <array>
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/figure.hpp"
#include "engine/render/renderable.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace lw {

enum class PartMesh {
  Box,         // unit cube
  Cylinder,    // unit diameter and height, along Y
  Sphere,      // unit diameter
  Cabin,       // car cabin frame: unit box with a tapered top
  CabinGlass,  // the windows of Cabin
};

struct ModelPart {
  PartMesh mesh = PartMesh::Box;
  glm::mat4 local{1.f};  // unit mesh to model space
  glm::vec3 color{1.f};
  glm::vec3 emissive{0.f};
  float specular = 0.1f;
};

// What a car looks like at one moment.
struct VehicleLook {
  glm::vec3 body{1.7f, 1.4f, 3.8f};
  glm::vec3 color{0.8f, 0.2f, 0.2f};
  bool braking = false;
  bool engineRunning = false;
  Indicator indicator = Indicator::Off;
  bool indicatorLit = false;
  // Wheels in the car's model space (centre, steer and spin; axle along X).
  struct Wheel {
    glm::mat4 local{1.f};
    float radius = 0.3f;
    float width = 0.22f;
  };
  std::array<Wheel, 4> wheels{};
  // Model-space height of the ground under the car at rest.
  float groundY = -0.7f;
};

// The ground under a car at rest, in its model space: the origin is the
// centre of the lower body collider, the wheels hang below it.
float restGroundY(glm::vec3 body, float wheelRadius);

// The look of a controller's car, from the looks it keeps. `bodyWorld` is
// the world matrix its wheel poses are relative to. When the physics step
// posed no wheels they are placed from the body size, steered and turned as
// the car's looks say.
VehicleLook vehicleLook(const VehicleController& v, const glm::mat4& bodyWorld);
// Wheels placed from the body size, at rest: front ones at +Z.
std::array<VehicleLook::Wheel, 4> derivedWheels(glm::vec3 body, float wheelRadius, float steerDegrees,
                                                float spinAngle);
std::vector<ModelPart> vehicleParts(const VehicleLook& look);

// A person; `swing` is the leg angle in radians (arms swing the other way).
std::vector<ModelPart> figureParts(const Figure& f, float swing);
// The swing of a figure whose animator is at `phase` (0 when not walking).
float walkSwing(bool walking, float phase);

// Unit meshes for the PartMesh kinds.
MeshData partMesh(PartMesh kind);

// Whether a lamp on the left (-X) or right (+X) side is lit.
bool indicatorLampLit(Indicator indicator, bool lit, bool rightSide);

}  // namespace lw
