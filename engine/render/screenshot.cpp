#include "engine/render/screenshot.hpp"

#include <GL/gl.h>
#include <stb_image_write.h>

#include <cstring>

#include "engine/render/frame_painter.hpp"
#include "engine/render/gl_context.hpp"
#include "engine/runtime.hpp"

namespace lw {

bool writePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0) return false;
  const auto row = static_cast<std::size_t>(width) * 4;
  if (rgba.size() != row * static_cast<std::size_t>(height)) return false;
  std::vector<std::uint8_t> topDown(rgba.size());
  for (int y = 0; y < height; ++y)
    std::memcpy(&topDown[static_cast<std::size_t>(y) * row], &rgba[static_cast<std::size_t>(height - 1 - y) * row], row);
  return stbi_write_png(file.c_str(), width, height, 4, topDown.data(), static_cast<int>(row)) != 0;
}

std::vector<std::uint8_t> readFramebuffer(int width, int height) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // Opaque, whatever the UI left in the alpha channel.
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return px;
}

struct OffscreenRenderer::Impl {
  GlContext context;
  FramePainter painter;
  int width = 0, height = 0;
  std::string error;
};

OffscreenRenderer::OffscreenRenderer() : impl_(std::make_unique<Impl>()) {}
OffscreenRenderer::~OffscreenRenderer() { close(); }

bool OffscreenRenderer::open(Runtime& rt, int width, int height) {
  close();
  GlContextOptions o;
  o.hidden = true;
  o.vsync = false;
  o.width = width;
  o.height = height;
  if (!impl_->context.open(o)) {
    impl_->error = impl_->context.error();
    return false;
  }
  if (!impl_->painter.init(rt)) {
    impl_->error = impl_->painter.error();
    impl_->context.close();
    return false;
  }
  impl_->width = width;
  impl_->height = height;
  return true;
}

void OffscreenRenderer::close() {
  if (!impl_->context.isOpen()) return;
  impl_->painter.shutdown();
  impl_->context.close();
}

bool OffscreenRenderer::isOpen() const { return impl_->context.isOpen(); }
const std::string& OffscreenRenderer::error() const { return impl_->error; }
int OffscreenRenderer::width() const { return impl_->width; }
int OffscreenRenderer::height() const { return impl_->height; }

void OffscreenRenderer::draw(Runtime& rt) {
  if (!isOpen()) return;
  impl_->painter.paint(rt, impl_->width, impl_->height);
}

bool OffscreenRenderer::capture(Runtime& rt, const std::string& file) {
  if (!isOpen()) return false;
  draw(rt);
  return writePng(file, impl_->width, impl_->height, readFramebuffer(impl_->width, impl_->height));
}

namespace {
std::function<bool(const std::string&)>& provider() {
  static std::function<bool(const std::string&)> p;
  return p;
}
std::unique_ptr<OffscreenRenderer>& fallback() {
  static std::unique_ptr<OffscreenRenderer> r;
  return r;
}
}  // namespace

void setScreenshotProvider(std::function<bool(const std::string&)> p) { provider() = std::move(p); }

void releaseScreenshotRenderer() { fallback().reset(); }

bool takeScreenshot(const std::string& file) {
  if (provider()) return provider()(file);
  Runtime* rt = Runtime::currentOrNull();
  if (!rt) return false;
  auto& r = fallback();
  if (!r) {
    r = std::make_unique<OffscreenRenderer>();
    if (!r->open(*rt)) {
      rt->log().write("screenshot: " + r->error());
      r.reset();
      return false;
    }
  }
  return r->capture(*rt, file);
}

}  // namespace lw
