#pragma once
// The UI kept from frame to frame in an offscreen RGBA target the size of
// the window. Each frame only the rects where its draw data differs from the
// last frame's are cleared and drawn again; then the layer goes on screen:
// copied as the whole picture on a screen without a 3D pass, or composited
// over the 3D view (it holds colour times coverage) where it has content.
// Draws like the OpenGL3 ImGui backend, so the pixels are the same as
// drawing the UI straight onto the screen. Needs a current GL 3.3 context.
#include <glm/glm.hpp>
#include <memory>
#include <optional>

#include "engine/render/imgui_damage.hpp"

namespace lw {

class UiLayer {
 public:
  UiLayer();
  ~UiLayer();
  UiLayer(const UiLayer&) = delete;
  UiLayer& operator=(const UiLayer&) = delete;

  bool init();
  void shutdown();
  bool ready() const;

  // The next present draws everything again.
  void invalidate();

  // Brings the layer up to `frame` (drawn over `background`, or over clear
  // for compositing when none) and puts it into the default framebuffer.
  // The layer keeps `frame`; it is left holding the one before. A frame
  // without triangles leaves the framebuffer as it is (so it must already
  // show `background`).
  void present(uidamage::Frame& frame, const std::optional<glm::vec3>& background);

  // Pixels drawn into the layer by the last present, for tests and stats.
  long long lastRedrawnPixels() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lw
