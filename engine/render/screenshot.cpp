/*
 * Turns rendered frames into PNG files. takeScreenshot hands the job to a provider if one is set;
 * otherwise it keeps a hidden OffscreenRenderer that paints the current runtime, reads the pixels
 * back and passes them to writePng. The PNG is encoded in memory first, then either written
 * straight into a device or pipe, or swapped in for a regular file by a rename. Failures come back
 * as false.
 */
#include "engine/render/screenshot.hpp"

#include <GL/gl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/render/frame_painter.hpp"
#include "engine/render/gl_context.hpp"
#include "engine/runtime.hpp"

namespace lw {

namespace {

// A write may take only part of the data, so it loops from where the last one stopped. A signal
// just retries; a write of 0 bytes counts as failure, which avoids spinning forever.
bool writeAll(int fd, const std::vector<unsigned char>& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Something that is not a regular file (a device, a pipe) cannot be
// replaced, only written to.
bool writeInPlace(const std::string& file, const std::vector<unsigned char>& data) {
  // O_NOCTTY keeps a terminal opened here from becoming the controlling terminal of the process.
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const bool written = writeAll(fd, data);
  // close comes first so the descriptor is released even after a failed write; its own error
  // counts too.
  return ::close(fd) == 0 && written;
}

// Writes a file beside the target and renames it into place once all of it
// is on disk, so the target is either the old file or the whole new one.
bool replaceFile(const std::string& file, const std::vector<unsigned char>& data, const struct stat* old) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target = file;
  // A link stays: what it names is replaced.
  for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
    const fs::path to = fs::read_symlink(target, ec);
    if (ec) return false;
    // A relative link is resolved from the link's own directory: /a/shot naming b/c.png leads to
    // /a/b/c.png.
    target = to.is_absolute() ? to : target.parent_path() / to;
  }
  static std::atomic<unsigned> serial{0};
  // The temporary file shares the target's directory because rename cannot cross file systems.
  // Process id and counter keep concurrent writers apart, and O_EXCL refuses a name already taken.
  const fs::path temp =
      target.parent_path() / fmt::format(".{}.{}-{}.tmp", target.filename().string(), ::getpid(), serial++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // The old file's permission bits carry over; a new file gets 0666 less the umask. fsync must
  // precede the rename, or a crash could leave the target name on incomplete data.
  bool ok = (!old || ::fchmod(fd, old->st_mode & 07777) == 0) && writeAll(fd, data) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

// Expects tightly packed RGBA with the bottom row first, as readFramebuffer returns it, and
// rejects any buffer whose size doesn't match.
bool writePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0) return false;
  const auto row = static_cast<std::size_t>(width) * 4;
  if (rgba.size() != row * static_cast<std::size_t>(height)) return false;
  std::vector<std::uint8_t> topDown(rgba.size());
  // PNG wants the top row first. For a 2x2 image, row is 8 bytes and output row 0 comes from
  // offset 8.
  for (int y = 0; y < height; ++y)
    std::memcpy(&topDown[static_cast<std::size_t>(y) * row], &rgba[static_cast<std::size_t>(height - 1 - y) * row], row);
  std::vector<unsigned char> png;
  const auto collect = [](void* to, void* data, int size) {
    auto& out = *static_cast<std::vector<unsigned char>*>(to);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(collect, &png, width, height, 4, topDown.data(), static_cast<int>(row)) || png.empty())
    return false;
  struct stat st {};
  // stat follows links, so a link to a device is written in place too.
  const bool exists = ::stat(file.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return writeInPlace(file, png);
  return replaceFile(file, png, exists ? &st : nullptr);
}

// Needs a current GL context, and leaves the read framebuffer bound to 0.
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
    // Closing the context here keeps isOpen false when only the painter failed.
    impl_->context.close();
    return false;
  }
  impl_->width = width;
  impl_->height = height;
  return true;
}

void OffscreenRenderer::close() {
  if (!impl_->context.isOpen()) return;
  // The painter goes first, while its context still exists.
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
    // LANEWISE_SCREEN=WxH picks the size of the pictures.
    int w = 1280, h = 720;
    if (const char* size = std::getenv("LANEWISE_SCREEN")) {
      int sw = 0, sh = 0;
      // "1920x1080" is taken; "0x720" or "9000x100" keeps 1280x720. The variable is read only when
      // the renderer is created, so a later change needs releaseScreenshotRenderer first.
      if (std::sscanf(size, "%dx%d", &sw, &sh) == 2 && sw > 0 && sh > 0 && sw <= 8192 && sh <= 8192) w = sw, h = sh;
    }
    r = std::make_unique<OffscreenRenderer>();
    if (!r->open(*rt, w, h)) {
      rt->log().write("screenshot: " + r->error());
      // Dropping the failed renderer lets the next call try again; its error must be logged before
      // that.
      r.reset();
      return false;
    }
  }
  return r->capture(*rt, file);
}

}  // namespace lw
