/*
 * Slides the object from its starting position while the animator's bool is true; if the bool
 * drops midway, the slide pauses.
 */
#include "props/platform_slide.hpp"

#include <algorithm>

#include "engine/animator.hpp"
#include "engine/time.hpp"

void PlatformSlide::start() { origin_ = gameObject().position(); }

void PlatformSlide::fixedUpdate() {
  if (!animator || !animator->getBool(param) || elapsed_ >= seconds) return;
  // Capping at seconds makes progress() end at exactly 1, which WaterChannel tests for.
  elapsed_ = std::min(seconds, elapsed_ + time().deltaTime());
  gameObject().setPosition(origin_ + offset * progress());
}
