/*
 * Ties a car's indicator to a lamp object directly below it; a lamp without a car above it does
 * nothing.
 */
#include "school_pro/demo_props.hpp"

#include "engine/object.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace {

lw::VehicleController* carOf(lw::GameObject& lamp) {
  return lamp.parent() ? lamp.parent()->get<lw::VehicleController>() : nullptr;
}

}  // namespace

void indicatorLamp::onEnable() {
  if (lw::VehicleController* car = carOf(gameObject())) car->setIndicator(left ? lw::Indicator::Left : lw::Indicator::Right);
}

void indicatorLamp::onDisable() {
  lw::VehicleController* car = carOf(gameObject());
  const lw::Indicator mine = left ? lw::Indicator::Left : lw::Indicator::Right;
  // Cleared only if still on this side, so a lamp going off cannot cancel the other one.
  if (car && car->indicator() == mine) car->setIndicator(lw::Indicator::Off);
}
