/*
 * Turns a car's state or a person's figure into a flat list of unit meshes, each with a
 * model-space matrix, colour, gloss and glow. For a car the data runs in two steps: vehicleLook
 * copies what matters from the controller into a VehicleLook, and vehicleParts then works from
 * that struct alone. figureParts does the same job for a person from a Figure and a swing angle,
 * which walkSwing supplies. partMesh builds the geometry behind the PartMesh kinds at the unit
 * size that the part matrices assume, so a change of size there would resize the models.
 */
#include "engine/render/models.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/math.hpp"
#include "engine/render/meshes.hpp"

namespace lw {

namespace {


glm::mat4 at(glm::vec3 p) { return glm::translate(glm::mat4(1.f), p); }
glm::mat4 scaled(const glm::mat4& m, glm::vec3 s) { return glm::scale(m, s); }

ModelPart part(PartMesh mesh, const glm::mat4& local, glm::vec3 color, float specular = 0.1f,
               glm::vec3 emissive = glm::vec3(0.f)) {
  return ModelPart{mesh, local, color, emissive, specular};
}

// The cabin's top face inside the unit box: x half width, z from rear to front.
constexpr float kCabinTopHalfWidth = 0.42f;
constexpr float kCabinTopRear = -0.36f;
constexpr float kCabinTopFront = 0.16f;

// t0 lies above b0 and t1 above b1. onFace relies on this pairing; swapping the two top corners
// would twist the face.
struct CabinFace {
  glm::vec3 b0, b1, t1, t0;  // bottom edge, then top edge back the same way
};

// The order front, back, right, left matters: cabinGlassMesh picks the faces by index.
std::array<CabinFace, 4> cabinFaces() {
  const float w = kCabinTopHalfWidth;
  return {{
      {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {w, 0.5f, kCabinTopFront}, {-w, 0.5f, kCabinTopFront}},      // front
      {{0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {-w, 0.5f, kCabinTopRear}, {w, 0.5f, kCabinTopRear}},     // back
      {{0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}, {w, 0.5f, kCabinTopRear}, {w, 0.5f, kCabinTopFront}},       // right
      {{-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {-w, 0.5f, kCabinTopFront}, {-w, 0.5f, kCabinTopRear}},   // left
  }};
}

// The cross product may point either way, depending on the corner order, so the face centre
// decides. The origin is inside the cabin, so an outward normal has a positive dot product with
// the centre. For the front face the cross product is (0, 0.34, 1) and the centre (0, 0, 0.33): it
// already points out, leaning upwards with the windscreen.
glm::vec3 outwardNormal(const CabinFace& f) {
  glm::vec3 n = glm::normalize(glm::cross(f.b1 - f.b0, f.t0 - f.b0));
  const glm::vec3 centre = (f.b0 + f.b1 + f.t0 + f.t1) * 0.25f;
  return glm::dot(n, centre) < 0.f ? -n : n;
}

// Bilinear point on a face: u runs from b0 to b1, v from the bottom edge to the top one. On the
// front face u = 0.5, v = 1 gives the middle of the top edge, (0, 0.5, 0.16).
glm::vec3 onFace(const CabinFace& f, float u, float v) {
  return glm::mix(glm::mix(f.b0, f.b1, u), glm::mix(f.t0, f.t1, u), v);
}

// Four sloping sides and a roof, without a floor: vehicleParts stands the cabin on top of the
// lower body, which hides the opening.
MeshData cabinMesh() {
  MeshData m;
  const float w = kCabinTopHalfWidth;
  for (const CabinFace& f : cabinFaces()) mesh::appendQuad(m, f.b0, f.b1, f.t1, f.t0, outwardNormal(f), glm::vec3(1.f));
  mesh::appendQuad(m, {-w, 0.5f, kCabinTopRear}, {w, 0.5f, kCabinTopRear}, {w, 0.5f, kCabinTopFront},
                   {-w, 0.5f, kCabinTopFront}, {0, 1, 0}, glm::vec3(1.f));
  return m;
}

MeshData cabinGlassMesh() {
  MeshData m;
  const auto faces = cabinFaces();
  auto pane = [&](const CabinFace& f, float u0, float u1, float v0, float v1) {
    const glm::vec3 n = outwardNormal(f);
    // Raises the pane off the cabin face so the two surfaces don't fight for the same depth. The
    // distance is in unit cabin space and grows with the cabin's scale.
    const glm::vec3 lift = n * 0.012f;
    mesh::appendQuad(m, onFace(f, u0, v0) + lift, onFace(f, u1, v0) + lift, onFace(f, u1, v1) + lift,
                     onFace(f, u0, v1) + lift, n, glm::vec3(1.f));
  };
  pane(faces[0], 0.07f, 0.93f, 0.14f, 0.9f);
  pane(faces[1], 0.1f, 0.9f, 0.2f, 0.88f);
  // Each side gets two panes; the strip from u = 0.47 to 0.53 stays in body colour as the pillar
  // between them.
  for (int side = 2; side < 4; ++side) {
    pane(faces[side], 0.05f, 0.47f, 0.16f, 0.86f);
    pane(faces[side], 0.53f, 0.9f, 0.16f, 0.86f);
  }
  return m;
}

}  // namespace

// `lit` wins over the setting: while it is false even Indicator::All shows dark lamps.
bool indicatorLampLit(Indicator indicator, bool lit, bool rightSide) {
  if (!lit) return false;
  switch (indicator) {
    case Indicator::All:
      return true;
    case Indicator::Right:
      return rightSide;
    case Indicator::Left:
      return !rightSide;
    case Indicator::Off:
      break;
  }
  return false;
}

// Negative, since the ground is below the origin. A body 1.4 high on wheels of radius 0.3 gives
// -0.308 - 0.2 - 0.3 = -0.808.
float restGroundY(glm::vec3 body, float wheelRadius) { return -0.22f * body.y - 0.2f - wheelRadius; }

std::array<VehicleLook::Wheel, 4> derivedWheels(glm::vec3 body, float wheelRadius, float steerDegrees,
                                                float spinAngle) {
  std::array<VehicleLook::Wheel, 4> out{};
  // A zero or negative radius falls back to 0.3, so the wheels never collapse to nothing.
  const float r = wheelRadius > 0.f ? wheelRadius : 0.3f;
  const float x = body.x * 0.5f - 0.22f;
  // Larger wheels move further in from the bumpers, to keep 1.9 radii between the axle and the end
  // of the body.
  const float z = body.z * 0.5f - std::max(0.55f, r * 1.9f);
  const float y = restGroundY(body, r) + r;
  for (int i = 0; i < 4; ++i) {
    const bool front = i < 2;
    const float sx = (i % 2 == 0) ? -1.f : 1.f;
    glm::mat4 m = at({sx * x, y, front ? z : -z});
    // Steering is applied before spin, so the wheel rolls about its already steered axle. The
    // other way round, the steering axis would turn with the wheel and the wheel would wobble.
    if (front) m = glm::rotate(m, glm::radians(steerDegrees), glm::vec3(0, 1, 0));
    m = glm::rotate(m, spinAngle, glm::vec3(1, 0, 0));
    out[static_cast<std::size_t>(i)] = {m, r, r * 0.7f};
  }
  return out;
}

// groundY comes from the rest formula in both cases, so the body parts keep their height even
// while posed wheels move on their suspension.
VehicleLook vehicleLook(const VehicleController& v, const glm::mat4& bodyWorld) {
  const VehicleLooks& car = v.looks();
  VehicleLook look;
  look.body = v.spec.body;
  look.color = v.spec.color;
  look.braking = car.brakeLamps;
  look.engineRunning = car.headLamps;
  look.indicator = car.indicator;
  look.indicatorLit = car.indicatorLit;
  look.groundY = restGroundY(look.body, v.spec.wheelRadius);
  if (!car.posed()) {
    look.wheels = derivedWheels(look.body, v.spec.wheelRadius, car.steerDegrees, car.wheelSpin);
    return look;
  }
  // The wheel poses are in world space. `bodyWorld` must be invertible and belong to the same
  // moment as the poses, or the wheels drift away from the body.
  const glm::mat4 toModel = glm::inverse(bodyWorld);
  for (std::size_t i = 0; i < 4; ++i) {
    look.wheels[i].local = toModel * car.wheels[i].world;
    look.wheels[i].radius = car.wheels[i].radius;
    look.wheels[i].width = car.wheels[i].width;
  }
  return look;
}

// Heights are stacked up from the ground. With the 1.4 high body and 0.3 radius above, the ground
// is at -0.808, the lower body runs from -0.628 to -0.052 and the roof is at 0.592.
std::vector<ModelPart> vehicleParts(const VehicleLook& look) {
  std::vector<ModelPart> parts;
  parts.reserve(32);
  const glm::vec3 b = look.body;
  const float g = look.groundY;
  // The first wheel's radius sets the body's clearance for the whole car.
  const float r = look.wheels[0].radius;
  const float bottom = g + r * 0.6f;
  // The second term keeps the lower body at least 0.3 thick when the car is low or its wheels are
  // large.
  const float lowerTop = g + std::max(b.y * 0.54f, r * 0.6f + 0.3f);
  const float top = g + b.y;
  const glm::vec3 paint = look.color;
  const glm::vec3 trim{0.12f, 0.12f, 0.13f};

  // Lower body, with a slightly narrower skirt under it.
  parts.push_back(part(PartMesh::Box, scaled(at({0, (bottom + lowerTop) * 0.5f, 0}), {b.x, lowerTop - bottom, b.z}),
                       paint, 0.45f));
  // Cabin and its windows.
  const float cabinLen = b.z * 0.56f;
  // Frame and glass share this matrix, which keeps the panes on their faces. The cabin's bottom
  // lands exactly on lowerTop.
  const glm::mat4 cabin = scaled(at({0, (lowerTop + top) * 0.5f, -b.z * 0.06f}), {b.x * 0.92f, top - lowerTop, cabinLen});
  parts.push_back(part(PartMesh::Cabin, cabin, paint, 0.45f));
  parts.push_back(part(PartMesh::CabinGlass, cabin, {0.13f, 0.17f, 0.22f}, 0.9f));
  // Bumpers.
  for (float s : {-1.f, 1.f})
    parts.push_back(part(PartMesh::Box, scaled(at({0, bottom + 0.1f, s * (b.z * 0.5f + 0.03f)}), {b.x * 0.98f, 0.16f, 0.1f}),
                         trim, 0.2f));
  // Head lamps, glowing while the engine runs.
  const float lampY = lowerTop - 0.12f;
  const float lampX = b.x * 0.5f - 0.27f;
  const glm::vec3 headGlow = look.engineRunning ? glm::vec3(0.7f, 0.7f, 0.6f) : glm::vec3(0.f);
  for (float s : {-1.f, 1.f})
    parts.push_back(part(PartMesh::Box, scaled(at({s * lampX, lampY, b.z * 0.5f + 0.01f}), {0.32f, 0.11f, 0.04f}),
                         {0.92f, 0.92f, 0.85f}, 0.6f, headGlow));
  // Brake lamps.
  const glm::vec3 brakeGlow = look.braking ? glm::vec3(1.2f, 0.08f, 0.05f) : glm::vec3(0.f);
  for (float s : {-1.f, 1.f})
    parts.push_back(part(PartMesh::Box, scaled(at({s * lampX, lampY, -b.z * 0.5f - 0.01f}), {0.34f, 0.12f, 0.04f}),
                         {0.55f, 0.05f, 0.05f}, 0.6f, brakeGlow));
  // Indicators at the four corners and on the sides.
  const glm::vec3 amber{0.95f, 0.55f, 0.08f};
  for (float s : {-1.f, 1.f}) {
    const bool lit = indicatorLampLit(look.indicator, look.indicatorLit, s > 0.f);
    const glm::vec3 color = lit ? glm::vec3(1.f, 0.7f, 0.2f) : amber * 0.6f;
    const glm::vec3 glow = lit ? glm::vec3(1.6f, 0.8f, 0.05f) : glm::vec3(0.f);
    // These lamps slightly overlap the head and brake lamps, so they stand 2 mm further out (0.012
    // against 0.01) to stay visible there.
    const float ix = s * (b.x * 0.5f - 0.07f);
    for (float e : {-1.f, 1.f})
      parts.push_back(part(PartMesh::Box, scaled(at({ix, lampY, e * (b.z * 0.5f + 0.012f)}), {0.12f, 0.1f, 0.04f}),
                           color, 0.6f, glow));
    parts.push_back(part(PartMesh::Box, scaled(at({s * (b.x * 0.5f + 0.01f), lampY, b.z * 0.3f}), {0.03f, 0.06f, 0.14f}),
                         color, 0.6f, glow));
  }
  // Wheels: tyre, hub and a bar across the hub so the turning shows. They
  // are drawn flush with the body sides, wherever the axle ends.
  const glm::mat4 axleToY = glm::rotate(glm::mat4(1.f), kPi * 0.5f, glm::vec3(0, 0, 1));
  for (const auto& w : look.wheels) {
    glm::mat4 local = w.local;
    // A wheel is only ever moved outwards, and copysign keeps it on its own side. For a 1.7 wide
    // body and a 0.21 wide wheel the centre goes to 0.85 - 0.105 + 0.015 = 0.76, leaving the tyre
    // 1.5 cm proud of the body.
    const float flush = b.x * 0.5f - w.width * 0.5f + 0.015f;
    if (std::abs(local[3].x) < flush) local[3].x = std::copysign(flush, local[3].x);
    const glm::mat4 m = local * axleToY;  // the wheel's axle now runs along local Y
    const float d = w.radius * 2.f;
    // Tyre, hub and bar share a centre, and each is 0.02 wider than the one before, so their end
    // faces don't coincide and the smaller ones show on both sides.
    parts.push_back(part(PartMesh::Cylinder, scaled(m, {d, w.width, d}), {0.09f, 0.09f, 0.1f}, 0.05f));
    parts.push_back(part(PartMesh::Cylinder, scaled(m, {d * 0.58f, w.width + 0.02f, d * 0.58f}), {0.72f, 0.73f, 0.75f}, 0.5f));
    parts.push_back(part(PartMesh::Box, scaled(m, {d * 0.5f, w.width + 0.04f, d * 0.1f}), {0.3f, 0.3f, 0.32f}, 0.3f));
  }
  return parts;
}

float walkSwing(bool walking, float phase) {
  return walking ? std::sin(2.f * kPi * phase) * 0.55f : 0.f;
}

// The measurements are for a person 1.75 tall standing on y = 0; `root` scales them about the
// feet, so other heights still touch the ground.
std::vector<ModelPart> figureParts(const Figure& f, float swing) {
  std::vector<ModelPart> parts;
  parts.reserve(12);
  const glm::mat4 root = glm::scale(glm::mat4(1.f), glm::vec3(f.height / 1.75f));
  const glm::vec3 shoes{0.12f, 0.1f, 0.1f};
  const float hip = 0.9f;
  for (float s : {-1.f, 1.f}) {
    // Leg from the hip, shoe at its end.
    const glm::mat4 leg = glm::rotate(root * at({s * 0.1f, hip, 0}), s * swing, glm::vec3(1, 0, 0));
    // The box hangs half its length (0.43 of 0.86) below the hip, which puts its top at the joint
    // the leg turns about. The arm below is offset from the shoulder in the same way.
    parts.push_back(part(PartMesh::Box, scaled(leg * at({0, -0.43f, 0}), {0.15f, 0.86f, 0.17f}), f.trousers));
    parts.push_back(part(PartMesh::Box, scaled(leg * at({0, -0.86f, 0.04f}), {0.15f, 0.08f, 0.26f}), shoes));
    // Arm from the shoulder, swinging against the leg on its side.
    const glm::mat4 arm = glm::rotate(root * at({s * 0.26f, 1.45f, 0}), -s * swing * 0.8f, glm::vec3(1, 0, 0));
    parts.push_back(part(PartMesh::Box, scaled(arm * at({0, -0.28f, 0}), {0.1f, 0.56f, 0.12f}), f.shirt));
    parts.push_back(part(PartMesh::Box, scaled(arm * at({0, -0.61f, 0}), {0.09f, 0.1f, 0.1f}), f.skin));
  }
  parts.push_back(part(PartMesh::Box, scaled(root * at({0, 1.2f, 0}), {0.42f, 0.62f, 0.24f}), f.shirt));
  parts.push_back(part(PartMesh::Box, scaled(root * at({0, 1.53f, 0}), {0.1f, 0.08f, 0.1f}), f.skin));
  parts.push_back(part(PartMesh::Sphere, scaled(root * at({0, 1.63f, 0.01f}), glm::vec3(0.23f)), f.skin, 0.2f));
  // A flattened sphere a little wider than the head, set higher and further back so the face stays
  // uncovered.
  parts.push_back(part(PartMesh::Sphere, scaled(root * at({0, 1.67f, -0.015f}), {0.245f, 0.17f, 0.245f}), f.hair));
  return parts;
}

MeshData partMesh(PartMesh kind) {
  switch (kind) {
    case PartMesh::Box:
      return mesh::box(glm::vec3(1.f));
    case PartMesh::Cylinder:
      return mesh::cylinder(1.f, 1.f, mesh::kShapeSegments);
    case PartMesh::Sphere:
      return mesh::sphere(1.f, mesh::kShapeSegments, 8);
    case PartMesh::Cabin:
      return cabinMesh();
    case PartMesh::CabinGlass:
      return cabinGlassMesh();
  }
  // Reached only by a value outside the enum, which gets an empty mesh.
  return {};
}

}  // namespace lw
