#pragma once
// An SDL window with an OpenGL 3.3 core context: the game window, or a
// hidden one for rendering offscreen (screenshots, benchmarks, scripts).
#include <glm/glm.hpp>
#include <string>

namespace lw {

struct GlContextOptions {
  std::string title = "Lanewise";
  int width = 1280;
  int height = 720;
  // Never shown; prefers SDL's offscreen video driver, which needs no display.
  bool hidden = false;
  bool resizable = true;
  bool vsync = true;
};

class GlContext {
 public:
  GlContext() = default;
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // False (see error()) when there is no video device or no 3.3 context.
  bool open(const GlContextOptions& options);
  void close();
  bool isOpen() const { return window_ != nullptr; }
  const std::string& error() const { return error_; }

  void swap();
  // Framebuffer size in pixels, and the window size in screen units (they
  // differ on high-density displays).
  glm::ivec2 drawableSize() const;
  glm::ivec2 windowSize() const;
  void setFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  // The SDL_Window, for the event code of the platform layer.
  void* sdlWindow() const { return window_; }
  const std::string& rendererName() const { return rendererName_; }

 private:
  void* window_ = nullptr;
  void* context_ = nullptr;
  bool videoInit_ = false;
  bool fullscreen_ = false;
  std::string error_;
  std::string rendererName_;
};

}  // namespace lw
