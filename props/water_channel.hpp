#pragma once
// Water across a road, crossed on a deck (a sliding platform or a fixed
// bridge): a car in the water whose centre is off the deck is fished out and
// stood at rest on a bank, facing across. Before the platform has crossed
// that is the near bank, afterwards the far one.
#include <glm/glm.hpp>

#include "engine/behaviour.hpp"

class PlatformSlide;

class WaterChannel : public lw::Behaviour {
  LW_BEHAVIOUR(WaterChannel)
 public:
  lw::GameObject* deck = nullptr;
  PlatformSlide* platform = nullptr;  // when the deck slides
  glm::vec3 nearBank{0.f};  // on the ground, before the water
  glm::vec3 farBank{0.f};   // on the ground, past it
  glm::vec3 across{0.f, 0.f, 1.f};
  // Half sizes across and along: the platform's deck, and the open water
  // round this object's place.
  glm::vec2 deckHalf{2.1f, 2.5f};
  glm::vec2 waterHalf{7.f, 5.f};


  void onTriggerEnter(lw::Collider& other) override;
  void onTriggerExit(lw::Collider& other) override;
  void fixedUpdate() override;
  void remap(const lw::ObjectRemap& map) override;

  int rescues() const { return rescues_; }

 private:
  bool overWater(glm::vec3 p) const;
  void rescue(lw::GameObject& car);

  lw::GameObject* inside_ = nullptr;
  int rescues_ = 0;
};
