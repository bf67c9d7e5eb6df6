#include "engine/render/frame_painter.hpp"

#include <GL/gl.h>

#include "engine/render/renderable.hpp"
#include "engine/runtime.hpp"

namespace lw {

bool FramePainter::init(Runtime& rt) {
  if (ready_) return true;
  if (!renderer_.init()) {
    error_ = renderer_.error();
    renderer_.shutdown();
    return false;
  }
  uiReady_ = ui_.init();
  if (!uiReady_) rt.log().write("UI renderer could not start; drawing without UI");
  ready_ = true;
  return true;
}

void FramePainter::shutdown() {
  if (uiReady_) ui_.shutdown();
  uiReady_ = false;
  renderer_.shutdown();
  ready_ = false;
}

void FramePainter::paint(Runtime& rt, int width, int height, bool debugOverlay, const std::string& stats) {
  if (!ready_) return;
  Scene* scene = rt.scene();
  // The UI goes first into the layer when there is one: it decides whether
  // the 3D pass shows at all.
  const bool layered = retainedUi_ && uiReady_ && ui_.beginLayer(width, height);
  if (!layered) {
    if (scene) {
      renderer_.render(*scene, width, height);
    } else {
      glClearColor(0.f, 0.f, 0.f, 1.f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  }
  if (!uiReady_) return;
  const double now = rt.time().unscaledTime;
  if (scene) ui_.draw(*scene, width, height, now);
  ui_.drawAds(rt.ads(), width, height, now);
  if (debugOverlay && scene) ui_.drawDebugOverlay(*scene, stats);
  if (!rt.storeNotice().empty()) ui_.drawNotice(rt.storeNotice(), width, height);
  if (!layered) return;
  // Without a 3D pass, or under UI that hides it all, the UI over the clear
  // colour is the whole frame.
  std::optional<glm::vec3> background;
  if (!scene) {
    background = glm::vec3(0.f);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
  } else if (!Camera::main(*scene)) {
    // No 3D pass: the layer covers the clear colour.
    renderer_.sync(*scene);
    background = scene->system<Environment>().clearColor;
  } else if (ui_.layerCoversWindow()) {
    // The 3D pass is hidden (a loading panel): the first frame it shows
    // again catches up on the scene's batches.
    background = scene->system<Environment>().clearColor;
  } else {
    renderer_.render(*scene, width, height);
  }
  ui_.presentLayer(background);
}

}  // namespace lw
