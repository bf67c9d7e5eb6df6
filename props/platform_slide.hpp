#pragma once
// A platform that moves along a straight line once its animator's bool
// `param` turns true: from where it stood to `offset` further, at an even
// pace over `seconds` of scaled time, then it stays there. Whatever rides on
// it as a child moves with it.
#include <glm/glm.hpp>
#include <string>

#include "engine/behaviour.hpp"

namespace lw {
class Animator;
}

class PlatformSlide : public lw::Behaviour {
  LW_BEHAVIOUR(PlatformSlide)
 public:
  lw::Animator* animator = nullptr;
  std::string param = "slider";
  glm::vec3 offset{0.f};  // world metres
  float seconds = 8.f;

  void start() override;
  void fixedUpdate() override;
  void remap(const lw::ObjectRemap& map) override { animator = map.component(animator); }

  // 0 before the slide, 1 once it is over.
  float progress() const { return seconds > 0.f ? elapsed_ / seconds : 1.f; }

 private:
  glm::vec3 origin_{0.f};
  float elapsed_ = 0.f;
};
