#include "engine/render/renderable.hpp"

namespace lw {

MeshRenderer& addMesh(GameObject& object, MeshData mesh, bool isStatic, bool castShadows) {
  auto& r = object.add<MeshRenderer>();
  r.shape = MeshShape::Custom;
  // Meshes grow by appends: keep no spare room for the scene's lifetime.
  mesh.vertices.shrink_to_fit();
  mesh.indices.shrink_to_fit();
  r.mesh = std::make_shared<const MeshData>(std::move(mesh));
  r.isStatic = isStatic;
  r.castShadows = castShadows;
  return r;
}

Camera* Camera::main(const Scene& scene) {
  for (Camera* c : scene.findComponents<Camera>())
    if (c->isActiveAndEnabled()) return c;
  return nullptr;
}

}  // namespace lw
