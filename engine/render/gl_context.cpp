/*
 * Opens an SDL window with an OpenGL context, hidden or shown, and answers size, swap and
 * fullscreen requests on it. open() first closes what was there, then brings up video, window and
 * context in that order; a failure keeps SDL's message and undoes the steps already taken. close()
 * copes with a partly opened state and with repeated calls, as it tests each handle and clears it.
 */
#include "engine/render/gl_context.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace lw {

namespace {

SDL_Window* win(void* w) { return static_cast<SDL_Window*>(w); }

// A non-empty SDL_VIDEODRIVER overrides the offscreen preference. If the offscreen driver won't
// start, the hint is reset so that the second attempt uses SDL's normal choice.
bool initVideo(bool preferOffscreen) {
  const char* env = std::getenv("SDL_VIDEODRIVER");
  if (preferOffscreen && !(env && *env)) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// The GL driver keeps allocations until the process ends; the leak checker
// ignores what this thread allocates while a context is open.
void ignoreLeaks(bool on) {
#if defined(__SANITIZE_ADDRESS__)
  // These calls nest per thread, so each disable needs exactly one enable; videoInit_ keeps the
  // pair balanced.
  if (on)
    __lsan_disable();
  else
    __lsan_enable();
#else
  (void)on;
#endif
}

}  // namespace

GlContext::~GlContext() { close(); }

bool GlContext::open(const GlContextOptions& o) {
  close();
  ignoreLeaks(true);
  videoInit_ = true;
  if (!initVideo(o.hidden)) {
    error_ = std::string("no video device: ") + SDL_GetError();
    // Cleared because the subsystem never started: a later close() must not quit it or enable the
    // leak checker a second time.
    videoInit_ = false;
    ignoreLeaks(false);
    return false;
  }
  // SDL reads these when it creates the window and context, so they must be set before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (o.resizable && !o.hidden) flags |= SDL_WINDOW_RESIZABLE;
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!window_) {
    // The message is taken before close(), whose SDL calls could replace it.
    error_ = std::string("cannot open a window: ") + SDL_GetError();
    close();
    return false;
  }
  context_ = SDL_GL_CreateContext(win(window_));
  if (!context_) {
    error_ = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    close();
    return false;
  }
  SDL_GL_MakeCurrent(win(window_), static_cast<SDL_GLContext>(context_));
  // Adaptive vsync where offered, else plain.
  if (o.vsync) {
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  } else {
    SDL_GL_SetSwapInterval(0);
  }
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString can return null, which a std::string must not be built from.
  rendererName_ = name ? name : "";
  return true;
}

void GlContext::close() {
  // The context goes before its window, and both before the video subsystem they depend on.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(win(window_));
  window_ = nullptr;
  if (videoInit_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ignoreLeaks(false);
  }
  videoInit_ = false;
  fullscreen_ = false;
}

void GlContext::swap() {
  if (window_) SDL_GL_SwapWindow(win(window_));
}

glm::ivec2 GlContext::drawableSize() const {
  int w = 0, h = 0;
  if (window_) SDL_GL_GetDrawableSize(win(window_), &w, &h);
  return {w, h};
}

glm::ivec2 GlContext::windowSize() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(win(window_), &w, &h);
  return {w, h};
}

void GlContext::setFullscreen(bool on) {
  if (!window_ || on == fullscreen_) return;
  // The flag changes only when SDL succeeds, so a failed switch can be tried again.
  if (SDL_SetWindowFullscreen(win(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

}  // namespace lw
