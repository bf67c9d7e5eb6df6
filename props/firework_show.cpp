/*
 * Animates both shows as functions of the time since they were enabled. Each frame adds the delta
 * to t_ and works out the poses afresh from it, so no per-piece state builds up and onEnable
 * restarts a show by zeroing the clock. Shells share one cycle length, shifted by their delays.
 */
#include "props/firework_show.hpp"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/renderable.hpp"
#include "engine/time.hpp"

void FireworkShow::update() {
  t_ += time().deltaTime();
  const float cycle = riseSeconds + burstSeconds + pause;
  for (const Shell& s : shells) {
    if (!s.rocket || !s.burst) continue;
    lw::GameObject& burst = s.burst->gameObject();
    const float local = t_ - s.delay;
    // -1 falls in neither phase, which hides a shell before its delay. With the defaults the cycle
    // is 2.8 s: at local 4 s, c is 1.2 and the burst is 0.2 of the way through.
    const float c = local < 0.f ? -1.f : std::fmod(local, cycle);
    const bool rising = c >= 0.f && c < riseSeconds;
    const bool bursting = c >= riseSeconds && c < riseSeconds + burstSeconds;
    if (s.rocket->activeSelf() != rising) s.rocket->setActive(rising);
    if (burst.activeSelf() != bursting) burst.setActive(bursting);
    if (rising) {
      const float k = c / riseSeconds;
      // Fast off the ground, slowing to the top.
      s.rocket->setLocalPosition(s.top * (1.f - (1.f - k) * (1.f - k)));
    } else if (bursting) {
      const float k = (c - riseSeconds) / burstSeconds;
      const float r = spread * (1.f - std::exp(-4.f * k));
      burst.setLocalPosition(s.top - glm::vec3(0.f, 1.6f * k * k, 0.f));
      // The floor keeps the scale above zero, as r is 0 when the burst begins.
      burst.setLocalScale(glm::vec3(std::max(r, 0.05f)));
      const float fade = 1.f - k * k;
      s.burst->material.emissive = s.glow * fade;
      s.burst->material.color = glm::vec4(s.glow * (0.3f + 0.7f * fade), 1.f);
    }
  }
}

void FireworkShow::remap(const lw::ObjectRemap& map) {
  for (Shell& s : shells) {
    s.rocket = map(s.rocket);
    s.burst = map.component(s.burst);
  }
}

void FloatUp::onEnable() {
  t_ = 0.f;
  for (const Piece& p : pieces)
    if (p.object) p.object->setLocalPosition(p.from);
}

void FloatUp::update() {
  const float dt = time().deltaTime();
  t_ += dt;
  for (const Piece& p : pieces) {
    if (!p.object) continue;
    // At a rise of 1 and a height of 9, a piece is back at 1 after 10 s.
    const float climb = std::fmod(p.rise * t_, height);
    const float wave = std::sin(1.7f * t_ + p.phase);
    p.object->setLocalPosition(p.from + glm::vec3(p.sway * wave, climb, p.sway * std::cos(1.3f * t_ + p.phase)));
    p.object->setLocalRotation(glm::angleAxis(glm::radians(p.spin * t_ + p.phase * 57.f), glm::vec3(0.f, 1.f, 0.f)) *
                               glm::angleAxis(0.25f * wave, glm::vec3(1.f, 0.f, 0.f)));
  }
}

void FloatUp::remap(const lw::ObjectRemap& map) {
  for (Piece& p : pieces) p.object = map(p.object);
}
