/*
 * The pivot's position is read anew each update, so the circle follows a moving pivot; pivotObj
 * must be set.
 */
#include "props/rotate_around.hpp"

#include "engine/time.hpp"

void rotateAround::update() {
  const glm::vec3 pivot = lw::checkedNotNull(pivotObj, "pivotObj").position();
  gameObject().rotateAround(pivot, {0.f, 1.f, 0.f}, rotationSpeed * time().deltaTime());
}
