#pragma once
// The physics of one scene: a Bullet world stepped once per fixed step with
// dt = Time::kFixedStep, gravity -9.81 on Y.
//
// Each step: component changes are applied, kinematic bodies and objects moved
// by code are pushed into the simulation, step listeners run, the world steps,
// dynamic bodies write their pose back, then events are delivered:
// - Triggers: onTriggerEnter on the first step a Rigidbody's colliders
//   overlap a trigger (real shape contact), onTriggerStay on every following
//   step of the overlap, onTriggerExit on the first step without. One overlap
//   per trigger and Rigidbody, however many of its colliders touch. The
//   trigger's object is told the body's collider; the body's object is told
//   the trigger. A trigger that is disabled, deactivated or destroyed stops
//   at once without an exit (also within the step in progress) and reports a
//   fresh enter when enabled again; a Rigidbody that goes away ends its
//   overlaps the same way.
// - Collisions: onCollisionEnter once when two bodies (or a body and a static
//   collider) start touching, on the behaviours of both objects (the
//   Rigidbody's object, or the static collider's). Again only after a step
//   without contact. Collision::relativeVelocity is the receiver's velocity
//   minus the other's at the contact point, just before the hit.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/scene.hpp"

namespace lw {

struct RaycastHit {
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  float distance = 0.f;
  Collider* collider = nullptr;
};

class PhysicsWorld : public SceneSystem {
 public:
  using StepListener = std::function<void(float dt)>;

  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Scene& scene() const;
  glm::vec3 gravity() const;
  void setGravity(glm::vec3 g);
  // Physics steps taken so far.
  std::uint64_t stepCount() const;

  // Closest non-trigger collider on the segment, skipping `ignore`'s colliders.
  std::optional<RaycastHit> raycast(glm::vec3 from, glm::vec3 to, const Rigidbody* ignore = nullptr);
  // A ball of `radius` swept from `from` to `to`: the first non-trigger
  // collider it touches. `distance` is how far its centre got, `point` the
  // touching point on the collider. A `sight` cast passes through colliders
  // that do not block the view.
  std::optional<RaycastHit> sphereCast(glm::vec3 from, glm::vec3 to, float radius, const Rigidbody* ignore = nullptr,
                                       bool sight = false);

  // Called every step before the simulation advances (after bodies are synced
  // with their objects), in the order added. Returns an id for removal.
  std::uint64_t addStepListener(StepListener fn);
  void removeStepListener(std::uint64_t id);

  // SceneSystem
  void fixedStep() override;
  void objectDestroyed(GameObject& o) override;

  // Registration, from the components' onEnable/onDisable.
  void add(Collider& c);
  void remove(Collider& c);
  void add(Rigidbody& rb);
  void remove(Rigidbody& rb);

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace lw
