#pragma once
// What stands over a level's zone in the town: a gantry across the road, a
// board naming the level and showing its sign (both ways along the road), a
// padlock while it is locked, a tick once done, and the pad on the road.
#include <glm/glm.hpp>
#include <string>

#include "engine/render/renderable.hpp"

namespace kit {

struct SolidBoxes;

// The board for level `number` (counted from 1) showing `picture`, or "ALL"
// on a gold disc when it is empty; its faces look both ways along `along`,
// `height` up.
lw::MeshData levelBoard(int number, const std::string& picture, glm::vec3 along, float height);
// Posts either side of a road `halfRoad` wide and a beam across it along
// `across`, under `height`; the posts go into `solids` when given.
lw::MeshData gantry(glm::vec3 across, float halfRoad, float height, SolidBoxes* solids = nullptr);
// A padlock on its own frame, facing +z.
lw::MeshData padlockMesh();
// A green disc with a white tick, facing +z; green behind.
lw::MeshData tickMesh();
// A square ring on the road `size` across.
lw::MeshData padRing(float size, glm::vec3 colour);

}  // namespace kit
