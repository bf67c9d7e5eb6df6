#pragma once
// What the renderer draws, as components: meshes with materials, the camera
// and the scene's look (sun, sky, fog). No drawing happens here.
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/scene.hpp"

namespace lw {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec3 color;  // multiplied with the material colour
};

// Geometry built in code (road strips, signs, batched statics).
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles
  // Ranges [first, end) of `indices` whose triangles a static batch draws
  // only near the camera (fine detail) or only far from it (their stand-in);
  // the rest are drawn at any distance. Ascending, not overlapping.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> nearOnly, farOnly;
  // Bumped whenever the data changes, so GPU copies can be refreshed.
  std::uint64_t revision = 0;
};

enum class MeshShape { Box, Cylinder, Sphere, Capsule, Plane, Custom };

struct Material {
  glm::vec4 color{1.f};
  glm::vec3 emissive{0.f};  // added light, for lamps and screens
  bool unlit = false;
};

class MeshRenderer : public Behaviour {
  LW_BEHAVIOUR(MeshRenderer)
 public:
  MeshShape shape = MeshShape::Box;
  // Box: full extents; Cylinder/Capsule: (diameter, height, diameter) along Y;
  // Sphere: (diameter); Plane: (width, 0, length) facing +Y.
  glm::vec3 size{1.f};
  glm::vec3 offset{0.f};  // in the object's local space
  Material material;
  std::shared_ptr<const MeshData> mesh;  // Custom shape
  bool castShadows = true;
  // Static meshes never move; the renderer may merge them into batches.
  bool isStatic = false;
  // Static only, for meshes that never change and that nothing reads back:
  // once the mesh is on the GPU the renderer lets go of it (resets `mesh`).
  // Its batch is shared with others released alongside; it stays until one
  // of them is switched off or removed, and then goes for all of them.
  bool releaseMesh = false;
};

// Gives an object a MeshRenderer that draws `mesh` as it is.
MeshRenderer& addMesh(GameObject& object, MeshData mesh, bool isStatic = true, bool castShadows = true);

class Camera : public Behaviour {
  LW_BEHAVIOUR(Camera)
 public:
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.f;
  // The first enabled camera in scene order on an active object draws.
  static Camera* main(const Scene& scene);
};

// The look of a scene: sun, ambient light, sky and fog.
struct Environment : SceneSystem {
  explicit Environment(Scene&) {}
  glm::vec3 sunDirection = glm::normalize(glm::vec3(-0.4f, -1.f, -0.3f));  // towards the ground
  glm::vec3 sunColor{1.f, 0.96f, 0.88f};
  float sunIntensity = 1.1f;
  glm::vec3 ambient{0.42f, 0.46f, 0.55f};
  glm::vec3 skyTop{0.30f, 0.52f, 0.86f};
  glm::vec3 skyHorizon{0.78f, 0.86f, 0.95f};
  glm::vec3 fogColor{0.78f, 0.86f, 0.95f};
  float fogStart = 80.f;
  float fogEnd = 350.f;
  glm::vec3 clearColor{0.2f, 0.2f, 0.25f};  // screens without a 3D camera
};

}  // namespace lw
