#pragma once
// Keeps the HUD's map current with the course: a board for each level,
// locked, open (the next to play) or done as the saved progress says, and
// while a level runs, its route until the finish is reached.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/behaviour.hpp"

namespace kit {
class Minimap;
}
class gameManagerDP;

class schoolProMinimap : public lw::Behaviour {
  LW_BEHAVIOUR(schoolProMinimap)
 public:
  kit::Minimap* minimap = nullptr;
  gameManagerDP* manager = nullptr;
  // By level: where its board stands and its route, (x, z).
  std::vector<glm::vec2> boards;
  std::vector<std::vector<glm::vec2>> routes;

  void update() override;
  void remap(const lw::ObjectRemap& m) override;

 private:
  int routeShown_ = -1;
};
