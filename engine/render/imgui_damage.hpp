#pragma once
// The UI of one frame as triangles in draw order, and what changed from one
// frame to the next: the pixels a retained UI layer has to draw again. No GL
// here: the layer (imgui_layer.hpp) draws what this finds.
#include <cstdint>
#include <vector>

#include <imgui/imgui.h>

namespace lw::uidamage {

// Pixels [x0, x1) x [y0, y1), origin top-left, y down.
struct IRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
  bool operator==(const IRect&) const = default;
};
IRect intersect(const IRect& a, const IRect& b);
// The smallest rect holding both; an empty one adds nothing.
IRect unite(const IRect& a, const IRect& b);
bool overlaps(const IRect& a, const IRect& b);

// One frame's draw data, flattened: every list's vertices in one array,
// indices rebased onto it, and the steps to draw them with.
struct Frame {
  // A run of triangles with one texture and scissor, or a callback.
  struct Step {
    ImDrawCallback callback = nullptr;  // ImDrawCallback_ResetRenderState, or called with a null list
    ImDrawCmd cmd{};                    // for the callback
    ImTextureID texture{};
    IRect scissor;  // the clip rect as the OpenGL3 backend rounds it, inside the screen
    int firstTri = 0, triCount = 0;
  };
  int width = 0, height = 0;
  std::vector<ImDrawVert> vertices;
  std::vector<std::uint32_t> indices;  // three a triangle
  std::vector<std::uint64_t> keys;     // a triangle: its vertices, texture, scissor and render state
  std::vector<IRect> bounds;           // a triangle: the pixels it can touch
  std::vector<Step> steps;

  void reset(int w, int h);
  // Appends the lists of `data`, drawn after what is there.
  void add(const ImDrawData& data);
  void add(const ImDrawList& list);
  int triangles() const { return static_cast<int>(keys.size()); }
};

// Above this share of the screen, damage becomes the whole screen.
inline constexpr double kFullShare = 0.6;
// At most this many rects are redrawn; more are merged.
inline constexpr int kMaxRects = 4;

// The rects to draw again so that the pixels of `now` follow from those of
// `before`: where a triangle differs, its old and its new bounds. Frames of
// another size give the whole screen of `now`; none changed gives nothing.
std::vector<IRect> damage(const Frame& before, const Frame& now);

// Whether plain opaque rects of `frame` (axis-aligned quads of the white
// texel `whiteUv` of `texture`, every vertex of full alpha) cover every pixel
// of its screen: then nothing drawn under the UI shows.
bool coversScreen(const Frame& frame, ImTextureID texture, ImVec2 whiteUv);

// Where `frame` draws anything, as rects of whole `tile`-pixel tiles (runs of
// tiles along a row, clipped to the screen).
std::vector<IRect> coverage(const Frame& frame, int tile);

}  // namespace lw::uidamage
