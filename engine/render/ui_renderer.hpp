#pragma once
// Draws the UI model (every active canvas), the ad stand-ins and the F1
// debug overlay as a 2D layer over the 3D view. Dear ImGui's draw lists and
// font atlas do the drawing; player-facing screens use no ImGui widgets.
//
// The renderer owns the ImGui context and the OpenGL3 backend: init() makes
// both, shutdown() frees them. Each draw call is one ImGui frame of its own
// (NewFrame .. Render), so call them in layer order: draw, drawAds,
// drawDebugOverlay, drawNotice.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene.hpp"
#include "engine/services/ads.hpp"
#include "engine/ui.hpp"

struct ImDrawList;

namespace lw {

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Starts baking the font atlas on a worker thread; needs no GL context.
  // Optional: init bakes it itself when this was not called.
  void startFonts();
  // Needs a current GL 3.3 core context. Takes the font atlas. Returns
  // false (and leaves nothing behind) when the backend cannot start.
  bool init();
  // Call with the GL context still current.
  void shutdown();

  // Every active, enabled canvas in scene order; also sets the canvases'
  // screen size to the window's.
  void draw(Scene& scene, int width, int height, double unscaledTime);
  // Banners at their slots, and the interstitial card over everything. The
  // interstitial closes itself 2 s (unscaled) after it was first drawn.
  void drawAds(AdService& ads, int width, int height, double unscaledTime);
  // A click while an interstitial shows closes it; returns whether the
  // click was used up. Banners let clicks through.
  bool adClick(AdService& ads, glm::vec2 pixelBottomLeft);
  // Frame stats, scene name and the object tree (sized like the last draw).
  void drawDebugOverlay(Scene& scene, const std::string& stats);
  // A warning bar across the top, over everything else (draw it last).
  void drawNotice(const std::string& text, int width, int height);
  // An input field was focused in the last draw: route typing to it.
  bool wantsText() const;

  // The draw calls between these two make one retained UI frame: redrawn
  // offscreen only where it differs from the last one, then put on the
  // default framebuffer as the whole picture over `background` (a screen
  // with no 3D pass), or without one composited over what is there. Without
  // beginLayer, or when it returns false (the layer cannot start), each call
  // draws at once.
  bool beginLayer(int width, int height);
  void presentLayer(const std::optional<glm::vec3>& background);
  // Before presentLayer: whether the UI collected so far is opaque over the
  // whole window (a loading panel), so that nothing under it shows.
  bool layerCoversWindow() const;
  // Pixels the last presentLayer drew again (0 when nothing changed).
  long long layerRedrawnPixels() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Pieces of the renderer that need no GL.
namespace uidraw {

// A rect in ImGui's pixel space: origin top-left, y down.
struct PixelRect {
  glm::vec2 min{0.f};
  glm::vec2 max{0.f};
};

// From the UI model's bottom-left pixel space on a screen `screenHeight` tall.
PixelRect toTopLeft(const UiBounds& b, float screenHeight);
glm::vec2 toTopLeft(glm::vec2 p, float screenHeight);

// Pixel heights the font atlas holds, for each of regular and bold.
inline constexpr float kFontSizes[] = {18.f, 28.f, 40.f, 56.f, 80.f, 112.f};
inline constexpr int kFontSlots = static_cast<int>(sizeof(kFontSizes) / sizeof(kFontSizes[0]));

// The atlas size text `pixels` tall is drawn from (then scaled): the
// smallest size that is at least that tall, else the largest.
int fontSlot(float pixels);

// Splits text into lines no wider than maxWidth by `width`. Lines break at
// spaces (which are dropped there) and at '\n', but not after a word that
// ends in a digit, so a number keeps its unit; a word wider than a line is
// split between characters. maxWidth <= 0 breaks only at '\n'.
std::vector<std::string> wrapText(std::string_view text, float maxWidth,
                                  const std::function<float(std::string_view)>& width);

// Text in a box: the size it is drawn at and its lines. Wrapped at `px`;
// while that is wider or taller than the box, the size shrinks, down to
// `minPx`. A box side <= 0 does not limit.
struct TextFit {
  float px;
  std::vector<std::string> lines;
};
inline constexpr float kMinTextShrink = 0.5f;  // of the text's own size
TextFit fitText(std::string_view text, glm::vec2 box, float px, float minPx,
                const std::function<float(std::string_view, float)>& width);

// When to close an interstitial on its own. update() is called every frame
// with the number pending; it returns true once the one showing has been
// up for kSeconds, and then times the next one from its next call.
class InterstitialTimer {
 public:
  static constexpr double kSeconds = 2.0;

  bool update(int pending, double now);
  // The one showing was closed some other way.
  void reset() { since_.reset(); }
  // How long the one showing has been up (0 when none).
  double shownFor(double now) const { return since_ ? now - *since_ : 0.0; }

 private:
  std::optional<double> since_;
};

// What draw() does inside its ImGui frame: every active canvas of `scene`
// into `list`, with the current ImGui font. Returns whether an input field
// is focused.
bool drawScene(ImDrawList* list, Scene& scene, int width, int height, double unscaledTime);

// Where a banner goes on a width x height window. Banners keep their
// 728x90 (300x250 bottom-left) shape at the canvas scale; top banners
// shrink when needed so that `topShown` of them fit side by side.
PixelRect bannerRect(BannerSlot slot, int width, int height, int topShown);

}  // namespace uidraw

}  // namespace lw
