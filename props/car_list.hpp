#pragma once
// The cars of a course, indexed like the vehicle selection.
#include <vector>

#include "engine/object.hpp"

struct CarList {
  virtual ~CarList() = default;
  virtual const std::vector<lw::GameObject*>& carObjects() const = 0;
};
