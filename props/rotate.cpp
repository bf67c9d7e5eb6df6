/*
 * Scaling by the frame time keeps the spin at rotationSpeed degrees per second at any frame rate.
 */
#include "props/rotate.hpp"

#include "engine/time.hpp"

void rotate::update() { gameObject().rotate({0.f, 0.f, rotationSpeed * time().deltaTime()}); }
