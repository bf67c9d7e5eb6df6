/*
 * Runs an endless 23-second light cycle while enabled. cycle() sets each phase through show(),
 * which keeps the world lamps, on-screen lamps and flags in step.
 */
#include "props/traffic_signal.hpp"

namespace {

void lamp(lw::GameObject* o, bool lit) {
  if (o) o->setActive(lit);
}

}  // namespace

// A new sequence starts from the top, so enabling again begins at red whatever was lit before.
void trafficSignal::onEnable() { startSequence(cycle(), "cycle"); }

void trafficSignal::onDisable() { stopAllSequences(); }

void trafficSignal::remap(const lw::ObjectRemap& m) {
  for (lw::GameObject** o : {&redLight, &greenLight, &yellowLight, &redLightUi, &greenLightUi, &yellowLightUi})
    *o = m(*o);
}

// Takes red, yellow, green in that order. The flags are set even when lamps are unset, so readers
// can rely on them alone.
void trafficSignal::show(bool r, bool y, bool g) {
  lamp(redLight, r);
  lamp(yellowLight, y);
  lamp(greenLight, g);
  lamp(redLightUi, r);
  lamp(yellowLightUi, y);
  lamp(greenLightUi, g);
  red = r;
  yellow = y;
  green = g;
}

lw::Sequence trafficSignal::cycle() {
  for (;;) {
    show(true, false, false);
    co_await lw::wait(kRedSeconds);
    show(false, true, false);
    co_await lw::wait(kYellowSeconds);
    show(false, false, true);
    co_await lw::wait(kGreenSeconds);
  }
}
