#include "engine/render/renderable.hpp"

namespace lw {

Camera* Camera::main(const Scene& scene) {
  for (Camera* c : scene.findComponents<Camera>())
    if (c->isActiveAndEnabled()) return c;
  return nullptr;
}

}  // namespace lw
