#pragma once
// Collision shapes on objects. A collider moves with the nearest Rigidbody on
// its own object or a parent; without one it is static. A trigger collides
// with nothing and reports the Rigidbodies that overlap it instead.
//
// Fields may be changed at any time; the physics world picks the change up
// before its next step. Sizes are in the object's local units: the object's
// lossy scale is applied.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/behaviour.hpp"

namespace lw {

class PhysicsWorld;
class Rigidbody;

namespace detail {
struct PhysicsAccess;

// Registration with a physics world. Copies start unregistered.
struct PhysicsHandle {
  PhysicsWorld* world = nullptr;
  void* record = nullptr;
  std::uint64_t serial = 0;  // new on every registration, 0 while unregistered

  PhysicsHandle() = default;
  PhysicsHandle(const PhysicsHandle&) {}
  PhysicsHandle& operator=(const PhysicsHandle&) { return *this; }
};
}  // namespace detail

// Triangles of a MeshCollider, three indices each.
struct ColliderMesh {
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> indices;
};

// What a collider looks like to the physics world (unscaled).
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule, Mesh };
  Kind kind = Kind::Box;
  glm::vec3 dims{0.f};  // box: size; sphere: (radius); capsule: (radius, height)
  std::shared_ptr<const ColliderMesh> mesh;
  bool operator==(const ColliderShape&) const = default;
};

class Collider : public Behaviour {
 public:
  bool isTrigger = false;
  // False for walls that only keep cars in: a sight cast passes through.
  bool blocksView = true;
  // A trigger volume the script's `get zones` and `goto TAG` list (a moving
  // car's own volume is not a place on the route).
  bool listed = true;
  glm::vec3 center{0.f};  // offset in the object's local space
  // Surface: combined with the other surface by averaging. For a Rigidbody
  // the values of its first collider count.
  float friction = 0.6f;
  float bounciness = 0.f;

  virtual ColliderShape shape() const = 0;

  // The Rigidbody this collider moves with, or null when it is static or not
  // in a running world.
  Rigidbody* attachedRigidbody() const;

  void onEnable() final;
  void onDisable() final;

 protected:
  Collider() = default;
  Collider(const Collider&) = default;

 private:
  friend struct detail::PhysicsAccess;
  detail::PhysicsHandle handle_;
};

class BoxCollider : public Collider {
  LW_BEHAVIOUR(BoxCollider)
 public:
  BoxCollider() = default;
  explicit BoxCollider(glm::vec3 size) : size(size) {}
  glm::vec3 size{1.f};
  ColliderShape shape() const override;
};

class SphereCollider : public Collider {
  LW_BEHAVIOUR(SphereCollider)
 public:
  SphereCollider() = default;
  explicit SphereCollider(float radius) : radius(radius) {}
  float radius = 0.5f;  // scaled by the largest scale axis
  ColliderShape shape() const override;
};

// Along the local Y axis; height includes both caps.
class CapsuleCollider : public Collider {
  LW_BEHAVIOUR(CapsuleCollider)
 public:
  CapsuleCollider() = default;
  CapsuleCollider(float radius, float height) : radius(radius), height(height) {}
  float radius = 0.5f;
  float height = 2.f;
  ColliderShape shape() const override;
};

// A triangle mesh for static geometry (roads, kerbs, buildings). On a
// Rigidbody it only collides with the other shapes, never with meshes.
class MeshCollider : public Collider {
  LW_BEHAVIOUR(MeshCollider)
 public:
  MeshCollider() = default;
  // Throws CheckedError when the index count is not a multiple of three or an
  // index is out of range.
  MeshCollider(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices);
  void setMesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices);
  const ColliderMesh* mesh() const { return mesh_.get(); }
  ColliderShape shape() const override;

 private:
  std::shared_ptr<const ColliderMesh> mesh_;
};

}  // namespace lw
