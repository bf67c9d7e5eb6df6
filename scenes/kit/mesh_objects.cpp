#include "scenes/kit/mesh_objects.hpp"

namespace kit {

lw::GameObject& meshObject(lw::Scene& s, const std::string& name, lw::GameObject* parent, lw::MeshData mesh,
                           bool isStatic, glm::vec3 emissive, bool shadows) {
  auto& o = s.create(name, parent);
  mesh.revision = 1;
  lw::addMesh(o, std::move(mesh), isStatic, shadows).material.emissive = emissive;
  return o;
}

lw::MeshRenderer& shapeObject(lw::Scene& s, const std::string& name, lw::MeshShape kind, glm::vec3 pos, glm::vec3 size,
                              glm::vec3 colour, lw::GameObject* parent, bool isStatic) {
  auto& o = s.create(name, parent);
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

}  // namespace kit
