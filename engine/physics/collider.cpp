/*
 * Registers colliders with the scene's physics world while they are enabled and describes their
 * shapes to it in unscaled units. The handle set up by registration leads back to the world and
 * its record of the collider.
 */
#include "engine/physics/collider.hpp"

#include <string>

#include "engine/checked.hpp"
#include "engine/physics/physics_internal.hpp"
#include "engine/scene.hpp"

namespace lw {

using detail::PhysicsAccess;

void Collider::onEnable() { scene().system<PhysicsWorld>().add(*this); }

void Collider::onDisable() {
  if (handle_.world) handle_.world->remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (!handle_.world) return nullptr;
  // Flushed before the record is read, as its built and owner fields decide the answer; a record
  // without an owner gives null.
  handle_.world->impl().flush();
  const auto* rec = static_cast<const detail::ColliderRec*>(handle_.record);
  return rec && rec->built && rec->owner ? rec->owner->rb : nullptr;
}

ColliderShape BoxCollider::shape() const { return {ColliderShape::Kind::Box, size, nullptr}; }

ColliderShape SphereCollider::shape() const { return {ColliderShape::Kind::Sphere, {radius, 0.f, 0.f}, nullptr}; }

ColliderShape CapsuleCollider::shape() const {
  return {ColliderShape::Kind::Capsule, {radius, height, 0.f}, nullptr};
}

MeshCollider::MeshCollider(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices) {
  setMesh(std::move(vertices), std::move(indices));
}

void MeshCollider::setMesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices) {
  // Both checks come before mesh_ is replaced, so a throw keeps the old mesh; 7 indices, for one,
  // leave a remainder of 1 and are refused.
  if (indices.size() % 3 != 0)
    throw CheckedError("mesh collider: " + std::to_string(indices.size()) + " indices is not whole triangles");
  for (std::uint32_t i : indices)
    if (i >= vertices.size())
      throw CheckedError("mesh collider: index " + std::to_string(i) + " out of range (" +
                         std::to_string(vertices.size()) + " vertices)");
  // A new object each time: shapes compare meshes by pointer, so even identical triangles count as
  // a change, and shapes already handed out keep the old mesh alive.
  mesh_ = std::make_shared<const ColliderMesh>(ColliderMesh{std::move(vertices), std::move(indices)});
}

ColliderShape MeshCollider::shape() const { return {ColliderShape::Kind::Mesh, glm::vec3(0.f), mesh_}; }

}  // namespace lw
