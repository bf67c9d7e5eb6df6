#pragma once
// Rocks `body` about its foot while `animator` runs (a knocked sign or cone
// swinging on its spring base) and stands it upright again once the animator
// stops.
#include <glm/glm.hpp>

#include "engine/behaviour.hpp"

namespace lw {
class Animator;
}

class KnockWobble : public lw::Behaviour {
  LW_BEHAVIOUR(KnockWobble)
 public:
  lw::Animator* animator = nullptr;
  lw::GameObject* body = nullptr;
  float degrees = 35.f;     // the widest swing
  float swingsPerSecond = 1.5f;
  glm::vec3 axis{1.f, 0.f, 0.f};  // in the body's parent's frame

  void update() override;
  void remap(const lw::ObjectRemap& map) override {
    animator = map.component(animator);
    body = map(body);
  }

  float swing() const { return swing_; }

 private:
  float t_ = 0.f;
  float swing_ = 0.f;
};
