#pragma once
// A person drawn as a simple low-poly figure standing on its object's
// position, facing +Z. Its legs and arms swing while the object's Animator
// has "walk" set, following Animator::phase().
#include <glm/glm.hpp>

#include "engine/behaviour.hpp"

namespace lw {

class Figure : public Behaviour {
  LW_BEHAVIOUR(Figure)
 public:
  glm::vec3 shirt{0.25f, 0.45f, 0.75f};
  glm::vec3 trousers{0.18f, 0.2f, 0.28f};
  glm::vec3 skin{0.92f, 0.74f, 0.6f};
  glm::vec3 hair{0.22f, 0.14f, 0.08f};
  float height = 1.75f;  // metres, feet to the top of the head
  bool castShadows = true;
};

}  // namespace lw
