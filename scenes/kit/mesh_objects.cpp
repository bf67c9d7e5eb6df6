/*
 * Turns finished mesh data into scene objects, for drawing or for collision. Drawn meshes are
 * moved into a renderer, while `SolidBoxes` gathers boxes into one triangle list that becomes a
 * single collider. The two are separate objects, so they line up only if built in the same
 * coordinates.
 */
#include "scenes/kit/mesh_objects.hpp"

#include "engine/physics/collider.hpp"
#include "scenes/kit/mesh_kit.hpp"

namespace kit {

lw::GameObject& meshObject(lw::Scene& s, const std::string& name, lw::GameObject* parent, lw::MeshData mesh,
                           bool isStatic, glm::vec3 emissive, bool shadows) {
  auto& o = s.create(name, parent);
  // Set before the move, after which `mesh` no longer holds the data.
  mesh.revision = 1;
  lw::addMesh(o, std::move(mesh), isStatic, shadows).material.emissive = emissive;
  return o;
}

lw::MeshRenderer& shapeObject(lw::Scene& s, const std::string& name, lw::MeshShape kind, glm::vec3 pos, glm::vec3 size,
                              glm::vec3 colour, lw::GameObject* parent, bool isStatic) {
  auto& o = s.create(name, parent);
  // `pos` is relative to the parent, and the size goes to the renderer, so the object's own scale
  // stays as it was.
  o.setLocalPosition(pos);
  auto& r = o.add<lw::MeshRenderer>();
  r.shape = kind;
  r.size = size;
  r.material.color = glm::vec4(colour, 1.f);
  r.isStatic = isStatic;
  return r;
}

lw::GameObject& worldMesh(lw::Scene& s, const std::string& name, lw::GameObject& parent, lw::MeshData mesh,
                          bool isStatic, glm::vec3 emissive, bool shadows) {
  auto& o = meshObject(s, name, &parent, std::move(mesh), isStatic, emissive, shadows);
  // At the world origin, local vertices equal world ones: under a parent at (10, 0, 0) the local
  // offset becomes (-10, 0, 0). Moving the parent later carries the mesh along.
  o.setPosition(glm::vec3(0.f));
  return o;
}

lw::MeshRenderer& staticMesh(lw::Scene& s, lw::GameObject& parent, const std::string& name, lw::MeshData mesh,
                             bool shadows) {
  mesh.revision = 1;
  lw::MeshRenderer& r = lw::addMesh(s.create(name, &parent), std::move(mesh), true, shadows);
  r.releaseMesh = true;
  return r;
}

void SolidBoxes::box(glm::vec3 centre, glm::vec3 size, float yaw) { box(placed(centre, yaw), glm::vec3(0.f), size); }

void SolidBoxes::box(const glm::mat4& frame, glm::vec3 centre, glm::vec3 size) {
  const glm::mat4 f = frame * placed(centre, 0.f, size);
  // Indices count from the vertices already gathered, so a second box starts at 8.
  const auto first = static_cast<std::uint32_t>(vertices.size());
  // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z, so i = 5 is (+, -, +).
  // The face table depends on this numbering.
  for (int i = 0; i < 8; ++i)
    vertices.push_back(glm::vec3(f * glm::vec4((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f, 1.f)));
  // Two triangles on each face, wound outwards.
  static constexpr std::uint32_t kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                                 {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (const auto& q : kFaces)
    indices.insert(indices.end(), {first + q[0], first + q[1], first + q[2], first + q[0], first + q[2], first + q[3]});
}

void solidObject(lw::Scene& s, const std::string& name, lw::GameObject& parent, const SolidBoxes& solids,
                 bool worldSpace) {
  if (solids.empty()) return;
  auto& o = s.create(name, &parent);
  if (worldSpace) o.setPosition(glm::vec3(0.f));
  o.add<lw::MeshCollider>(solids.vertices, solids.indices);
}

}  // namespace kit
