#pragma once
// People on foot: a figure whose animator moves it (root motion), for the
// kit's Walker or a path follower to walk.
#include <glm/glm.hpp>
#include <string>

#include "engine/scene.hpp"

namespace kit {

struct WalkerLook {
  glm::vec3 shirt{0.3f, 0.5f, 0.8f};
  float height = 1.72f;
};

// A figure at `at` facing `yawDegrees`, its legs swinging `phaseRate` cycles
// a second while it walks.
lw::GameObject& addWalker(lw::Scene& s, const std::string& name, lw::GameObject& parent, glm::vec3 at, float yawDegrees,
                          const WalkerLook& look, float phaseRate);

}  // namespace kit
