#pragma once
// The town's buildings, each in a frame of its own: the footprint centred on
// the origin, the front facing +Z, `size` its frontage (x), height (y) and
// depth (z). Walls, windows, doors and roofs, low-poly.
#include <glm/glm.hpp>

#include "engine/render/renderable.hpp"
#include "scenes/kit/rng.hpp"

namespace kit {

void house(lw::MeshData& m, glm::vec3 size, glm::vec3 wall, Rng& rng);
void shop(lw::MeshData& m, glm::vec3 size, glm::vec3 wall, Rng& rng);
void tower(lw::MeshData& m, glm::vec3 size, glm::vec3 wall, Rng& rng);
// The sports hall beside a school: high windows and wide doors.
void hall(lw::MeshData& m, glm::vec3 size, glm::vec3 wall);
void school(lw::MeshData& m, glm::vec3 size, glm::vec3 wall);

}  // namespace kit
