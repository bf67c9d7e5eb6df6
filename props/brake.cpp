/*
 * Sets one drag value on all four vehicles when either named button action fires; Car needs
 * entries 0 to 3, each with a rigidbody.
 */
#include "props/brake.hpp"

#include "engine/physics/rigidbody.hpp"

void brake::declareActions(lw::ActionTable& t) {
  t.add("BrakeStart", [this] { BrakeStart(); });
  t.add("BrakeEnd", [this] { BrakeEnd(); });
}

void brake::setDrag(float drag) {
  for (int i = 0; i < 4; ++i) lw::checkedNotNull(lw::at(Car, i, "Car"), "car").require<lw::Rigidbody>().drag = drag;
}

void brake::remap(const lw::ObjectRemap& map) {
  for (lw::GameObject*& car : Car) car = map(car);
}
