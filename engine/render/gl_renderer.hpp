#pragma once
// The 3D pass: draws a scene's main camera view with sun light and shadows,
// ambient light, fog and a sky gradient. Statics are drawn from merged
// batches, cars and people from their components, moving objects blended
// between physics steps. Needs a current OpenGL 3.3 core context.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace lw {

class Scene;

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int batches = 0;
  int shadowDrawCalls = 0;
  int staticShadowRedraws = 0;  // since init: the cached static shadows were redrawn (and are in use)
  int width = 0, height = 0;  // of the 3D pass, after resolution scaling
};

// Resolution scale and shadow map size of each quality level.
struct QualitySettings {
  float resolutionScale = 1.f;
  int shadowMapSize = 2048;  // 0: no shadows
};
QualitySettings qualitySettings(int level);

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Compiles the shaders and makes the shared meshes. False (see error())
  // when the context cannot run them.
  bool init();
  // Frees the GL objects; the context must still be current.
  void shutdown();
  const std::string& error() const;

  // Draws into the default framebuffer, `width` x `height` pixels. Quality
  // follows the scene's DeviceService level. Leaves depth testing and face
  // culling off and blending on for the UI drawn after it.
  void render(Scene& scene, int width, int height);
  // What render does besides drawing (the scene's static batches kept on
  // the GPU, the frame's bookkeeping), for a scene without a camera whose
  // frame something else covers whole.
  void sync(Scene& scene);

  // Small camera turn (radians: pitch, yaw) for a screen shake.
  void setShake(glm::vec2 angles);
  // Overrides the device's quality level (-1 follows the device).
  void setQualityOverride(int level);

  const RenderStats& stats() const;
  // The depths of the shadow map in use, row by row (for checks): the static
  // scene with the moving casters of the last frame over it; empty when
  // there is none.
  std::vector<std::uint16_t> readShadowMap() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lw
