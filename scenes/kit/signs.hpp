#pragma once
// Road signs as meshes, drawn from the same art as the UI's "sign_*"
// pictures: a face, the plain back of its plate, and the sign on its post.
#include <glm/glm.hpp>
#include <string>

#include "engine/render/renderable.hpp"

namespace kit {

struct SolidBoxes;

// Picture `picture` (one of lw::pictureNames, or lw::speedLimitPicture) on a
// face `size` wide, centred on the frame's origin and looking along its +z.
void pictureFace(lw::MeshData& m, const glm::mat4& frame, const std::string& picture, float size);
// The plain grey back of a sign plate of that picture's outline, looking
// along the frame's -z.
void signBack(lw::MeshData& m, const glm::mat4& frame, const std::string& picture, float size);
// A sign on a post standing at `base`, its face looking along `facing`; its
// post and plate go into `solids` when given.
void signPost(lw::MeshData& m, glm::vec3 base, glm::vec3 facing, const std::string& picture, float size = 0.9f,
              float height = 2.4f, SolidBoxes* solids = nullptr);
inline void signPost(lw::MeshData& m, SolidBoxes& solids, glm::vec3 base, glm::vec3 facing, const std::string& picture,
                     float size = 0.9f, float height = 2.4f) {
  signPost(m, base, facing, picture, size, height, &solids);
}
// A sign on a short post of its own, standing on the origin and facing +z,
// its face's centre `faceHeight` up: a board that is laid flat once passed.
lw::MeshData signBoard(const std::string& picture, float size, float postHeight, float faceHeight);

}  // namespace kit
