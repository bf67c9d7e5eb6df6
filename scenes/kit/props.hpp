#pragma once
// Props of the driving lessons, as meshes in world space unless said: the
// school bus, traffic signals, the barrier, the bus shelter, speed bumps,
// checkpoint gates and the finish arch. Given `solids`, the parts a car
// cannot drive through (posts, the shelter) go into it too.
#include <glm/glm.hpp>
#include <string>

#include "engine/render/renderable.hpp"

namespace lw {
class GameObject;
class Scene;
}  // namespace lw

namespace kit {

struct SolidBoxes;

// A yellow school bus 10 m long on its own frame, facing +z.
lw::MeshData schoolBusMesh();

// A traffic signal on a post at `foot`, its arm reaching `armOut` metres to
// the left of drivers coming along `d`, a head on the arm and one at eye
// height on the post, their lamps dark.
struct SignalHeads {
  glm::mat4 overhead, onPost;
};
SignalHeads trafficSignal(lw::MeshData& m, glm::vec3 foot, glm::vec3 d, float armOut, SolidBoxes* solids = nullptr);
// Lamp `k` of both heads (0 red, 1 yellow, 2 green), lit.
lw::MeshData signalLamps(const SignalHeads& heads, int k);
glm::vec3 lampColour(int k);

// The post of a barrier standing at `post`, and its red and white arm
// `length` long along its own +x.
lw::MeshData barrierPost(glm::vec3 post, SolidBoxes* solids = nullptr);
lw::MeshData barrierArm(float length);

// A bus shelter in `frame`, its open side facing the frame's -x.
void busShelter(lw::MeshData& m, const glm::mat4& frame, SolidBoxes* solids = nullptr);
// Yellow and black stripes across the road, `across` wide, at `centre`.
void speedBump(lw::MeshData& m, glm::vec3 centre, glm::vec3 heading, float across);
// Two posts `half` either side of `centre` with a beam over the road and
// `picture` on it facing drivers coming along `heading`, and a line across.
void gate(lw::MeshData& m, glm::vec3 centre, glm::vec3 heading, float half, const std::string& picture,
          SolidBoxes* solids = nullptr);
// The checkpoint's gate of that kind under `parent`: its drawn "gate", lit a
// little green, and its posts in "solids".
void checkpointGate(lw::Scene& s, lw::GameObject& parent, glm::vec3 centre, glm::vec3 heading, float half);
// Two posts `half` either side of `centre` with a chequered banner on top.
void finishArch(lw::MeshData& m, glm::vec3 centre, glm::vec3 heading, float half, SolidBoxes* solids = nullptr);

}  // namespace kit
