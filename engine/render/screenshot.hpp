#pragma once
// Screenshots: PNG writing, rendering without a window, and the one call the
// game's script command uses whichever way the game runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lw {

class Runtime;

// Writes RGBA pixels whose rows run bottom-up (as OpenGL reads them) as a PNG
// with the top row first. A file is replaced only by a complete new one (a
// device or pipe is written to as it is). False when the size or buffer is
// wrong or any part of the file cannot be written; no partial file is left.
bool writePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgbaBottomUp);
// Reads the current default framebuffer (GL context required).
std::vector<std::uint8_t> readFramebuffer(int width, int height);

// Draws a runtime's scene with its UI into a hidden window's context.
class OffscreenRenderer {
 public:
  OffscreenRenderer();
  ~OffscreenRenderer();
  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

  // False (see error()) when no GL 3.3 context can be made here.
  bool open(Runtime& rt, int width = 1280, int height = 720);
  void close();
  bool isOpen() const;
  const std::string& error() const;

  // Draws the current frame; then read it with readFramebuffer.
  void draw(Runtime& rt);
  // Draws the current frame and writes it as a PNG.
  bool capture(Runtime& rt, const std::string& file);
  int width() const;
  int height() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes the current frame of the running game as a PNG: the window's when
// one is open, else an offscreen render of Runtime::current()'s scene (its
// context made on first use, kept until releaseScreenshotRenderer or exit).
// False when there is nothing to draw with or the file cannot be written.
bool takeScreenshot(const std::string& file);
// Where takeScreenshot goes while a window is open (empty: offscreen).
void setScreenshotProvider(std::function<bool(const std::string&)> provider);
void releaseScreenshotRenderer();

}  // namespace lw
