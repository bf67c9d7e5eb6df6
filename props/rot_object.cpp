/*
 * Turns the object about Y from the shared pointer's state, read once per update. i_direction
 * outlives the drag and gives the idle spin its sign.
 */
#include "props/rot_object.hpp"

#include <cmath>

#include "engine/input.hpp"

// Any value but 1 lets the idle branch in update() run before the first press.
void rotObject::start() { f_difX = 5.f; }

void rotObject::update() {
  const lw::PointerInput& pointer = lw::PointerInput::shared();
  if (pointer.primaryDown()) {
    f_difX = 0.f;
  } else if (pointer.primaryHeld()) {
    const float a = pointer.mouseX();
    f_difX = std::abs(f_lastX - a);
    if (f_lastX < a) {
      i_direction = 1;
      gameObject().rotate({0.f, f_difX, 0.f});
    }
    if (f_lastX > a) {
      i_direction = -1;
      gameObject().rotate({0.f, -f_difX, 0.f});
    }
    f_lastX = -a;
  } else if (f_difX != 1.f) {
    f_difX = 0.1f;
    // A fixed 0.1 degrees per update, not scaled by frame time.
    gameObject().rotate({0.f, 0.1f * static_cast<float>(i_direction), 0.f});
  }
}
