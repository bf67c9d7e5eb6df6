#pragma once
// Objects that carry a built mesh.
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/render/renderable.hpp"
#include "engine/scene.hpp"

namespace kit {

// A new object under `parent` drawing `mesh`.
lw::GameObject& meshObject(lw::Scene& s, const std::string& name, lw::GameObject* parent, lw::MeshData mesh,
                           bool isStatic, glm::vec3 emissive = glm::vec3(0.f), bool shadows = true);
// A new object under `parent` drawing one of the renderer's built-in shapes.
lw::MeshRenderer& shapeObject(lw::Scene& s, const std::string& name, lw::MeshShape kind, glm::vec3 pos, glm::vec3 size,
                              glm::vec3 colour, lw::GameObject* parent = nullptr, bool isStatic = true);
// A child whose mesh is drawn in world coordinates wherever its parent is
// (the parent is only ever moved, never turned).
lw::GameObject& worldMesh(lw::Scene& s, const std::string& name, lw::GameObject& parent, lw::MeshData mesh,
                          bool isStatic = true, glm::vec3 emissive = glm::vec3(0.f), bool shadows = true);
// Scenery that never changes while the scene runs: its mesh lives on the
// GPU only once drawn.
lw::MeshRenderer& staticMesh(lw::Scene& s, lw::GameObject& parent, const std::string& name, lw::MeshData mesh,
                             bool shadows);

// Boxes a car cannot drive through, gathered while props are built and
// merged into one static triangle mesh.
struct SolidBoxes {
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> indices;
  // A box of `size` centred on `centre`, turned `yaw` about +Y.
  void box(glm::vec3 centre, glm::vec3 size, float yaw = 0.f);
  // A box of `size` centred on `centre` in `frame`.
  void box(const glm::mat4& frame, glm::vec3 centre, glm::vec3 size);
  bool empty() const { return indices.empty(); }
};

// A new child of `parent` colliding as `solids`, given in world coordinates
// (`worldSpace`, the parent only ever moved) or in the parent's. Nothing is
// made for no boxes.
void solidObject(lw::Scene& s, const std::string& name, lw::GameObject& parent, const SolidBoxes& solids,
                 bool worldSpace = true);

}  // namespace kit
