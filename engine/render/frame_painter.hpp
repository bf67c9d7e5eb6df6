#pragma once
// One drawn frame of the game: the 3D pass, then the UI, the ads, when
// asked the debug overlay, and on top of all a notice while progress cannot
// be saved. Shared by the window and offscreen rendering.
#include <string>

#include "engine/render/gl_renderer.hpp"
#include "engine/render/ui_renderer.hpp"

namespace lw {

class Runtime;

class FramePainter {
 public:
  // Work that needs no GL context, started before the window opens.
  void prepare() { ui_.startFonts(); }
  // Needs a current GL context. A UI renderer that cannot start is logged and
  // skipped; a 3D renderer that cannot is an error.
  bool init(Runtime& rt);
  void shutdown();
  const std::string& error() const { return error_; }

  // Draws the runtime's current scene into the default framebuffer.
  void paint(Runtime& rt, int width, int height, bool debugOverlay = false, const std::string& stats = {});

  GlRenderer& renderer() { return renderer_; }
  UiRenderer& ui() { return ui_; }
  bool uiReady() const { return uiReady_; }
  // Keeps the UI in an offscreen layer redrawn where it changed (on by
  // default); off draws it straight onto the frame.
  void setRetainedUi(bool on) { retainedUi_ = on; }

 private:
  GlRenderer renderer_;
  UiRenderer ui_;
  bool ready_ = false;
  bool uiReady_ = false;
  bool retainedUi_ = true;
  std::string error_;
};

}  // namespace lw
