#pragma once
// Fireworks over a place while its object is shown: shells rise one after
// another from the object's origin, each bursting at its height into a ball
// of coloured streaks that spreads, sinks and fades, then climbs again.
#include <glm/glm.hpp>
#include <vector>

#include "engine/behaviour.hpp"

namespace lw {
class MeshRenderer;
}

class FireworkShow : public lw::Behaviour {
  LW_BEHAVIOUR(FireworkShow)
 public:
  struct Shell {
    lw::GameObject* rocket = nullptr;   // the rising spark
    lw::MeshRenderer* burst = nullptr;  // the streaks, drawn at unit radius
    glm::vec3 top{0.f, 10.f, 0.f};      // where it bursts, from the origin
    float delay = 0.f;                  // seconds after the show starts
    glm::vec3 glow{1.f};                // the burst's emissive colour at its brightest
  };
  std::vector<Shell> shells;
  float riseSeconds = 0.9f;
  float burstSeconds = 1.5f;
  float spread = 6.f;  // the burst's radius at its widest
  float pause = 0.4f;  // dark time before a shell climbs again

  void onEnable() override { t_ = 0.f; }
  void update() override;
  void remap(const lw::ObjectRemap& map) override;

  float elapsed() const { return t_; }

 private:
  float t_ = 0.f;
};

// Pieces that drift up and turn while the object is shown (balloons and
// confetti over a finished bay), each on its own bobbing path.
class FloatUp : public lw::Behaviour {
  LW_BEHAVIOUR(FloatUp)
 public:
  struct Piece {
    lw::GameObject* object = nullptr;
    glm::vec3 from{0.f};  // local start
    float rise = 1.f;     // metres a second
    float sway = 0.3f;    // metres side to side
    float spin = 90.f;    // degrees a second about Y
    float phase = 0.f;
  };
  std::vector<Piece> pieces;
  float height = 9.f;  // a piece starts again from its place at this height

  void onEnable() override;
  void update() override;
  void remap(const lw::ObjectRemap& map) override;

 private:
  float t_ = 0.f;
};
