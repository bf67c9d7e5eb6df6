#pragma once
// A simulated body. Its shape is made of the colliders on its object and on
// child objects that have no Rigidbody of their own. Dynamic bodies write
// their pose to the object after every physics step; kinematic bodies follow
// the object. Setting the object's position or rotation from code teleports
// the body and keeps its velocity.
//
// The fields may be changed at any time; the world applies them before its
// next step. Vectors are in world space, forces in newtons, angular values in
// radians.
#include <glm/glm.hpp>

#include "engine/behaviour.hpp"
#include "engine/physics/collider.hpp"

namespace lw {

// Freezes movement along or rotation about world axes.
enum class RigidbodyConstraints : unsigned {
  None = 0,
  FreezePositionX = 1u << 0,
  FreezePositionY = 1u << 1,
  FreezePositionZ = 1u << 2,
  FreezeRotationX = 1u << 3,
  FreezeRotationY = 1u << 4,
  FreezeRotationZ = 1u << 5,
  FreezePosition = 7u,
  FreezeRotation = 7u << 3,
  FreezeAll = 63u,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

class Rigidbody : public Behaviour {
  LW_BEHAVIOUR(Rigidbody)
 public:
  float mass = 1.f;
  // Each physics step: velocity *= max(0, 1 - drag * dt); the same for
  // angularDrag and the angular velocity.
  float drag = 0.f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  // Follows the object's node; not moved by forces or collisions.
  bool isKinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;

  glm::vec3 velocity() const;
  void setVelocity(glm::vec3 v);
  glm::vec3 angularVelocity() const;
  void setAngularVelocity(glm::vec3 w);

  // Forces act during the next physics step; ignored on kinematic bodies.
  void addForce(glm::vec3 force);
  void addForceAtPosition(glm::vec3 force, glm::vec3 worldPoint);

  // Offset of the centre of mass in the object's local (unscaled) frame.
  glm::vec3 centerOfMass() const { return centerOfMass_; }
  void setCenterOfMass(glm::vec3 local);
  glm::vec3 worldCenterOfMass() const;

  void onEnable() final;
  void onDisable() final;

 private:
  friend struct detail::PhysicsAccess;
  // Kept while the body is not in a world.
  glm::vec3 velocity_{0.f};
  glm::vec3 angularVelocity_{0.f};
  glm::vec3 centerOfMass_{0.f};
  detail::PhysicsHandle handle_;
};

}  // namespace lw
