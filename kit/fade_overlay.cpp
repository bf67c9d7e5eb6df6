/*
 * Sets an image's opacity from the time since its object was enabled, in scaled time for the fade
 * and unscaled time for the pulse.
 */
#include "kit/fade_overlay.hpp"

#include <algorithm>
#include <cmath>

#include "engine/time.hpp"
#include "engine/ui.hpp"

void FadeOverlay::update() {
  lw::UiImage* img = gameObject().get<lw::UiImage>();
  if (!img) return;
  t_ += time().deltaTime();
  // With 1.6 seconds the fade in lasts 0.4 s and the fade out begins at 1.12 s.
  const float in = seconds * 0.25f, out = seconds * 0.3f;
  float a = 1.f;
  if (t_ < in)
    a = t_ / in;
  else if (t_ > seconds - out)
    a = std::max(0.f, (seconds - t_) / out);
  img->colour.a = maxAlpha * a;
}

void PulseOverlay::update() {
  lw::UiImage* img = gameObject().get<lw::UiImage>();
  if (!img) return;
  t_ += time().unscaledDeltaTime;
  // Swings between 0.1 and 1 times maxAlpha.
  img->colour.a = maxAlpha * (0.55f + 0.45f * std::sin(6.2831853f * rate * t_));
}
