#include "props/rotate_around2.hpp"

// A step per frame, whatever the frame time.
void rotateAround2::update() { gameObject().rotate({x, y, z}); }
