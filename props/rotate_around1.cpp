/*
 * Picks the pivot once, in start(), from the car list and the selected index, then circles it each
 * update. If no car can be found, the reason is logged and pivotObj stays null, which makes
 * update() do nothing.
 */
#include "props/rotate_around1.hpp"

#include "core/statics.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"

void rotateAround1::start() {
  pivotObj = nullptr;
  if (!manager) {
    lw::logLine("rotateAround1 on " + gameObject().name() + ": no car list");
    return;
  }
  const auto& cars = manager->carObjects();
  const int index = statics().VehicleSelectionNDp_index;
  // The sign is tested before the cast to an unsigned type; a null entry counts as no car.
  if (index < 0 || static_cast<std::size_t>(index) >= cars.size() || !cars[static_cast<std::size_t>(index)]) {
    lw::logLine("rotateAround1 on " + gameObject().name() + ": no car at index " + std::to_string(index) + " (" +
                std::to_string(cars.size()) + " cars)");
    return;
  }
  pivotObj = cars[static_cast<std::size_t>(index)];
}

void rotateAround1::update() {
  if (!pivotObj) return;
  gameObject().rotateAround(pivotObj->position(), {0.f, 1.f, 0.f}, rotationSpeed * time().deltaTime());
}

void rotateAround1::remap(const lw::ObjectRemap& map) {
  pivotObj = map(pivotObj);
  // A CarList is remapped through its Behaviour side: cast across, mapped as a component, cast
  // back. A list that is no Behaviour keeps its pointer.
  if (auto* owner = dynamic_cast<lw::Behaviour*>(manager)) manager = dynamic_cast<CarList*>(map.component(owner));
}
