/*
 * Turns the cycle animator's phase into seconds, finds the step that holds that time, and
 * activates that step's lamp alone.
 */
#include "kit/signal_lamps.hpp"

#include "engine/animator.hpp"
#include "engine/object.hpp"

int SignalLamps::lit() const {
  if (!cycle || steps.empty() || (power && !power->isActiveAndEnabled())) return -1;
  const float t = cycle->phase() * cycleSeconds;
  // Steps must be in rising order of until. With limits 5 and 7, 6 s picks the second step; a time
  // past the last limit keeps the last lamp.
  for (const Step& s : steps)
    if (t < s.until) return s.lamp;
  return steps.back().lamp;
}

void SignalLamps::update() {
  const int on = lit();
  for (std::size_t k = 0; k < lamps.size(); ++k)
    if (lamps[k] && lamps[k]->activeSelf() != (static_cast<int>(k) == on)) lamps[k]->setActive(static_cast<int>(k) == on);
}

void SignalLamps::remap(const lw::ObjectRemap& m) {
  for (lw::GameObject*& l : lamps) l = m(l);
  cycle = m.component(cycle);
  power = m.component(power);
}
