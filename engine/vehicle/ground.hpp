#pragma once
#include "engine/object.hpp"

namespace lw {

// A flat square of ground at the object's height, as a triangle mesh: wheel
// rays and camera rays stay exact on it at any size (very large boxes are not).
void addGroundCollider(GameObject& object, float size);

}  // namespace lw
