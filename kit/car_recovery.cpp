#include "kit/car_recovery.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/math.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/models.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace kit {

namespace {

// Ground is looked for from this far above a spot down to this far below.
constexpr float kProbeAbove = 4.f;
constexpr float kProbeBelow = 30.f;
// A spot is level road under the car's centre and corners, this close to it.
constexpr float kLevelNormalY = 0.9f;
constexpr float kLevelStep = 0.2f;
constexpr float kSpotReach = 1.f;
// Room kept round the car's body.
constexpr float kMargin = 0.3f;
// Without lanes from the scene: rings round the car.
constexpr float kRingStep = 3.f;
constexpr float kRingReach = 90.f;
// After a search that found nothing, the next try waits this long.
constexpr float kRetrySeconds = 1.f;

// The first static surface straight below `from`, down to `depth` under it;
// rays go on through bodies.
std::optional<lw::RaycastHit> staticBelow(lw::PhysicsWorld& world, glm::vec3 from, float depth) {
  const float endY = from.y - depth;
  glm::vec3 a = from;
  for (int i = 0; i < 32 && a.y > endY; ++i) {
    const auto hit = world.raycast(a, {from.x, endY, from.z});
    if (!hit) return std::nullopt;
    if (hit->collider && !hit->collider->isTrigger && !hit->collider->attachedRigidbody()) return hit;
    a.y = hit->point.y - 0.05f;
  }
  return std::nullopt;
}

// The way a rotation faces on the ground; nose up or down, the way its
// right side says.
glm::vec3 flatForward(const glm::quat& q) {
  const glm::vec3 f = q * glm::vec3(0, 0, 1);
  if (glm::length(glm::vec2(f.x, f.z)) > 0.1f) return glm::normalize(glm::vec3(f.x, 0.f, f.z));
  const glm::vec3 r = q * glm::vec3(1, 0, 0);
  return glm::normalize(glm::vec3(-r.z, 0.f, r.x));
}

// How far `p` on the ground is from the trigger volume, or 0 inside it.
float distanceTo(const lw::Collider& c, glm::vec3 p) {
  const lw::GameObject& o = c.gameObject();
  const lw::ColliderShape shape = c.shape();
  if (shape.kind == lw::ColliderShape::Kind::Box) {
    const glm::mat4 m = o.worldMatrix();
    const glm::vec3 local(glm::inverse(m) * glm::vec4(p, 1.f));
    const glm::vec3 half = shape.dims * 0.5f;
    glm::vec3 nearest = glm::clamp(local, c.center - half, c.center + half);
    nearest.y = local.y;  // volumes reach down to the road
    return glm::length(glm::vec3(m * glm::vec4(nearest, 1.f)) - p);
  }
  const glm::vec3 s = glm::abs(o.lossyScale());
  const float scale = std::max({s.x, s.y, s.z});
  const glm::vec3 centre(o.worldMatrix() * glm::vec4(c.center, 1.f));
  float r = shape.dims.x * scale;
  if (shape.kind == lw::ColliderShape::Kind::Capsule) r += shape.dims.y * 0.5f * scale;
  if (shape.kind == lw::ColliderShape::Kind::Mesh && shape.mesh)
    for (const glm::vec3& v : shape.mesh->vertices) r = std::max(r, glm::length((v - c.center) * s));
  return std::max(0.f, glm::length(glm::vec2(p.x - centre.x, p.z - centre.z)) - r);
}

}  // namespace

lw::VehicleController* CarRecovery::car() const { return gameObject().get<lw::VehicleController>(); }

std::vector<LaneSpot> CarRecovery::candidates(const lw::VehicleController& v) const {
  const glm::vec3 here = v.gameObject().position();
  const glm::vec3 heading = flatForward(v.gameObject().rotation());
  const RecoveryArea* area = scene().findSystem<RecoveryArea>();
  if (area && area->laneSpots) return area->laneSpots(here, heading);
  // Rings on the ground round the car, keeping its heading.
  const float floorY = area ? area->floorY : RecoveryArea::kDefaultFloorY;
  const float ride = -lw::restGroundY(v.spec.body, v.spec.wheelRadius);
  const float groundY = here.y > floorY ? here.y - ride : 0.f;
  std::vector<LaneSpot> out;
  for (float ring = 0.f; ring <= kRingReach; ring += kRingStep) {
    const int steps = ring == 0.f ? 1 : static_cast<int>(ring * 1.5f);
    for (int i = 0; i < steps; ++i) {
      const float a = lw::kTwoPi * static_cast<float>(i) / static_cast<float>(steps);
      out.push_back({{here.x + std::cos(a) * ring, groundY, here.z + std::sin(a) * ring}, heading});
    }
  }
  return out;
}

// The height of level, free road under the car standing at `spot`.
std::optional<float> CarRecovery::clearGround(const lw::VehicleController& v, const LaneSpot& spot) const {
  lw::PhysicsWorld& world = scene().system<lw::PhysicsWorld>();
  const glm::vec3 half = 0.5f * v.spec.body + glm::vec3(kMargin);
  const glm::vec3 right = glm::cross(glm::vec3(0, 1, 0), spot.forward);
  std::optional<float> level;
  for (const glm::vec2 c : {glm::vec2(0.f), glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1), glm::vec2(1, 1),
                            glm::vec2(0, -1), glm::vec2(0, 1)}) {
    const glm::vec3 at = spot.position + right * (c.x * half.x) + spot.forward * (c.y * half.z);
    const auto hit = staticBelow(world, at + glm::vec3(0.f, kProbeAbove, 0.f), kProbeAbove + kProbeBelow);
    if (!hit || hit->normal.y < kLevelNormalY || std::abs(hit->point.y - spot.position.y) > kSpotReach ||
        !lw::onRoad(scene(), hit->point))
      return std::nullopt;
    if (!level) level = hit->point.y;
    if (std::abs(hit->point.y - *level) > kLevelStep) return std::nullopt;
  }
  return level;
}

bool CarRecovery::resetNow() {
  lw::VehicleController* v = car();
  if (!v) return false;
  lw::Rigidbody* own = v->body();
  std::vector<const lw::Collider*> volumes;
  scene().forEachActiveObject([&](lw::GameObject& o) {
    for (const auto& c : o.components())
      if (auto* col = dynamic_cast<lw::Collider*>(c.get());
          col && col->isTrigger && col->enabled() && (!own || col->attachedRigidbody() != own))
        volumes.push_back(col);
  });
  const float reach = 0.5f * glm::length(glm::vec2(v->spec.body.x, v->spec.body.z)) + kMargin;
  for (const LaneSpot& spot : candidates(*v)) {
    const bool free = std::none_of(volumes.begin(), volumes.end(),
                                   [&](const lw::Collider* c) { return distanceTo(*c, spot.position) < reach; });
    if (!free) continue;
    const auto ground = clearGround(*v, spot);
    if (!ground) continue;
    lw::GameObject& o = v->gameObject();
    const float ride = -lw::restGroundY(v->spec.body, v->spec.wheelRadius);
    o.setRotation(glm::angleAxis(std::atan2(spot.forward.x, spot.forward.z), glm::vec3(0, 1, 0)));
    o.setPosition({spot.position.x, *ground + ride + 0.05f, spot.position.z});
    if (own) {
      own->setVelocity(glm::vec3(0.f));
      own->setAngularVelocity(glm::vec3(0.f));
    }
    tipped_ = 0.f;
    retryIn_ = 0.f;
    ++resets_;
    return true;
  }
  retryIn_ = kRetrySeconds;
  return false;
}

void CarRecovery::fixedUpdate() {
  const lw::VehicleController* v = car();
  if (!v || !v->isActiveAndEnabled()) return;
  const float dt = time().deltaTime();
  const lw::GameObject& o = gameObject();
  tipped_ = lw::standsUpright(o.rotation()) ? 0.f : tipped_ + dt;
  if (retryIn_ > 0.f) {
    retryIn_ -= dt;
    return;
  }
  const RecoveryArea* area = scene().findSystem<RecoveryArea>();
  const glm::vec3 p = o.position();
  const float floorY = area ? area->floorY : RecoveryArea::kDefaultFloorY;
  const float edge = area ? area->edge : std::numeric_limits<float>::infinity();
  const bool lost = p.y < floorY || std::abs(p.x) > edge || std::abs(p.z) > edge;
  if (lost || tipped_ >= tippedSeconds) resetNow();
}

void CarRecovery::declareActions(lw::ActionTable& t) {
  t.add("resetNow", [this] {
    if (!resetNow()) throw std::runtime_error("no free place on a road to put the car");
  });
}

}  // namespace kit
