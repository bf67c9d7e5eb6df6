/*
 * Flattens ImGui draw data into a list of triangles, each with a 64-bit key and the pixel bounds
 * it can touch, and answers questions about such lists by comparing keys and rects. A frame is
 * sized with reset, then filled with add, which clips to that size and appends to parallel arrays.
 * The damage function matches two filled frames by key and merges the bounds of what differs into
 * a few rects. The two screen tests read one filled frame: one looks for opaque quads without gaps
 * between them, the other marks the tiles touched.
 */
#include "engine/render/imgui_damage.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lw::uidamage {

// Rects that do not meet give an inverted result, which empty() reports and area() counts as 0, so
// callers test the result rather than the inputs.
IRect intersect(const IRect& a, const IRect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The empty tests come first because the corners of an empty rect mean nothing: a default {0, 0,
// 0, 0} would otherwise stretch the result to the origin.
IRect unite(const IRect& a, const IRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool overlaps(const IRect& a, const IRect& b) { return !intersect(a, b).empty(); }

namespace {

constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;

// The running hash feeds into each step, so the same values in another order give another key.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + kMul + (h << 6) + (h >> 2);
  return h * 0xBF58476D1CE4E5B9ull;
}

std::uint64_t mixVertex(std::uint64_t h, const ImDrawVert& v) {
  // The five words are position, UV and colour. A vertex type of another size stops the build here
  // instead of leaving fields out of the key.
  static_assert(sizeof(ImDrawVert) == 20);
  std::uint32_t w[5];
  std::memcpy(w, &v, sizeof w);
  h = mix(h, (static_cast<std::uint64_t>(w[0]) << 32) | w[1]);
  h = mix(h, (static_cast<std::uint64_t>(w[2]) << 32) | w[3]);
  return mix(h, w[4]);
}

// Clamped before the cast, since converting a float outside the range of int is undefined. NaN
// passes through the clamp, so add replaces non-finite positions first.
int floorPx(float v) { return static_cast<int>(std::floor(std::clamp(v, -1e6f, 1e6f))); }
int ceilPx(float v) { return static_cast<int>(std::ceil(std::clamp(v, -1e6f, 1e6f))); }

}  // namespace

// Clearing keeps the capacity, so a frame that is reused seldom allocates. The size must be set
// before add, which clips scissors to it.
void Frame::reset(int w, int h) {
  width = w;
  height = h;
  vertices.clear();
  indices.clear();
  keys.clear();
  bounds.clear();
  steps.clear();
}

void Frame::add(const ImDrawData& data) {
  // Each draw data starts from the backend's own render state.
  Step reset;
  reset.callback = ImDrawCallback_ResetRenderState;
  steps.push_back(reset);
  for (int n = 0; n < data.CmdListsCount; ++n) add(*data.CmdLists[n]);
}

void Frame::add(const ImDrawList& list) {
  const IRect screen{0, 0, width, height};
  // Taken before the append: the list's own indices count from its first vertex, which now sits at
  // this position.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), list.VtxBuffer.Data, list.VtxBuffer.Data + list.VtxBuffer.Size);
  // Render state set by callbacks since the last reset, as a hash.
  std::uint64_t state = 0;
  // A callback in an earlier list of the same draw data still affects this one, so the walk goes
  // back to the last reset.
  for (int i = static_cast<int>(steps.size()) - 1; i >= 0; --i) {
    if (steps[static_cast<std::size_t>(i)].callback == ImDrawCallback_ResetRenderState) break;
    if (steps[static_cast<std::size_t>(i)].callback)
      state = mix(state, reinterpret_cast<std::uintptr_t>(steps[static_cast<std::size_t>(i)].callback));
  }
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.UserCallback) {
      Step s;
      s.callback = cmd.UserCallback;
      s.cmd = cmd;
      steps.push_back(s);
      state = cmd.UserCallback == ImDrawCallback_ResetRenderState
                  ? 0
                  : mix(state, reinterpret_cast<std::uintptr_t>(cmd.UserCallback));
      continue;
    }
    const ImVec4& c = cmd.ClipRect;
    if (c.z <= c.x || c.w <= c.y) continue;  // the backend skips these
    // The backend's scissor: x, bottom-up y, width and height, each truncated.
    const int sx = static_cast<int>(c.x);
    // Truncating from the bottom edge shifts fractional clips. With height 600 and a clip from
    // 10.5 to 20.5, sy is 579 and sh is 10, so the scissor covers rows 11 to 20, where truncating
    // the top edge would start at 10.
    const int sy = static_cast<int>(static_cast<float>(height) - c.w);
    const int sw = static_cast<int>(c.z - c.x);
    const int sh = static_cast<int>(c.w - c.y);
    Step s;
    s.texture = cmd.TextureId;
    s.scissor = intersect(IRect{sx, height - sy - sh, sx + sw, height - sy}, screen);
    s.firstTri = triangles();
    // The part of the key shared by the command's triangles. The texture enters by its id alone,
    // so new contents under the same id leave the keys equal.
    std::uint64_t head = mix(mix(state, reinterpret_cast<std::uintptr_t>(cmd.TextureId)),
                             (static_cast<std::uint64_t>(static_cast<std::uint32_t>(s.scissor.x0)) << 32) |
                                 static_cast<std::uint32_t>(s.scissor.y0));
    head = mix(head, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(s.scissor.x1)) << 32) |
                         static_cast<std::uint32_t>(s.scissor.y1));
    const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
    const std::uint32_t offset = base + cmd.VtxOffset;
    for (unsigned int t = 0; t + 3 <= cmd.ElemCount; t += 3) {
      std::uint64_t key = head;
      float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
      for (unsigned int k = 0; k < 3; ++k) {
        const std::uint32_t vi = offset + idx[t + k];
        indices.push_back(vi);
        const ImDrawVert& v = vertices[vi];
        key = mixVertex(key, v);
        // One non-finite corner makes the triangle's extent unknown, so its bounds grow to
        // everything the scissor lets through.
        if (std::isfinite(v.pos.x) && std::isfinite(v.pos.y)) {
          x0 = std::min(x0, v.pos.x);
          y0 = std::min(y0, v.pos.y);
          x1 = std::max(x1, v.pos.x);
          y1 = std::max(y1, v.pos.y);
        } else {
          x0 = y0 = -1e6f;
          x1 = y1 = 1e6f;
        }
      }
      keys.push_back(key);
      // A pixel of margin: coverage is decided at pixel centres.
      bounds.push_back(intersect(IRect{floorPx(x0) - 1, floorPx(y0) - 1, ceilPx(x1) + 1, ceilPx(y1) + 1}, s.scissor));
    }
    s.triCount = triangles() - s.firstTri;
    steps.push_back(s);
  }
}

namespace {

// A few rects; one more merges into one it overlaps, or the two that grow
// least when joined.
struct RectSet {
  std::vector<IRect> rects;

  // Keeps the rects disjoint. A merged rect may reach others that the original did not, so the
  // search starts again after each merge; each round removes one rect, so it ends.
  void add(IRect r) {
    if (r.empty()) return;
    for (;;) {
      auto hit = std::find_if(rects.begin(), rects.end(), [&](const IRect& o) { return overlaps(o, r); });
      if (hit == rects.end()) break;
      r = unite(r, *hit);
      rects.erase(hit);
    }
    rects.push_back(r);
    if (static_cast<int>(rects.size()) <= kMaxRects) return;
    std::size_t bi = 0, bj = 1;
    long long best = -1;
    for (std::size_t i = 0; i < rects.size(); ++i)
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        // The pixels a join would redraw needlessly. For {0, 0, 10, 10} and {20, 0, 30, 10} that
        // is 300 - 100 - 100 = 100. Disjoint rects never give a negative value, so -1 can stand
        // for "none yet".
        const long long grow = unite(rects[i], rects[j]).area() - rects[i].area() - rects[j].area();
        if (best < 0 || grow < best) {
          best = grow;
          bi = i;
          bj = j;
        }
      }
    const IRect joined = unite(rects[bi], rects[bj]);
    // The higher index goes first, so that bi still points at its rect.
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bi));
    // The joined rect may overlap a third one, so it goes through add again; with two rects gone,
    // the limit cannot be passed a second time.
    add(joined);
  }
};

}  // namespace

std::vector<IRect> damage(const Frame& before, const Frame& now) {
  const IRect screen{0, 0, now.width, now.height};
  if (screen.empty()) return {};
  if (before.width != now.width || before.height != now.height) return {screen};
  // Strips the equal triangles at both ends and looks only at the middle. If one triangle is
  // inserted at index 4 of 10, p is 4 and s is 6: nothing is left of the old frame and one
  // triangle of the new.
  const std::size_t n = before.keys.size(), m = now.keys.size();
  std::size_t p = 0;
  while (p < n && p < m && before.keys[p] == now.keys[p]) ++p;
  std::size_t s = 0;
  while (s < n - p && s < m - p && before.keys[n - 1 - s] == now.keys[m - 1 - s]) ++s;
  RectSet set;
  if (n == m) {
    // Same count between: triangle by triangle.
    for (std::size_t i = p; i < n - s; ++i)
      if (before.keys[i] != now.keys[i]) {
        set.add(before.bounds[i]);
        set.add(now.bounds[i]);
      }
  } else {
    // With different counts an index no longer pairs the same triangles, so both middles count
    // whole.
    for (std::size_t i = p; i < n - s; ++i) set.add(before.bounds[i]);
    for (std::size_t i = p; i < m - s; ++i) set.add(now.bounds[i]);
  }
  long long total = 0;
  for (IRect& r : set.rects) {
    r = intersect(r, screen);
    // The rects are disjoint, so the sum counts no pixel twice.
    total += r.area();
  }
  std::erase_if(set.rects, [](const IRect& r) { return r.empty(); });
  if (static_cast<double>(total) > kFullShare * static_cast<double>(screen.area())) return {screen};
  return set.rects;
}

namespace {

// The pixels whose centres lie inside [a, b) along one axis; a centre on an
// edge counts as outside, whichever way the rasteriser would take it.
void centresInside(float a, float b, int& first, int& end) {
  // Pixel i has its centre at i + 0.5. From a = 2 the first pixel is 2, but from a = 2.5 it is 3,
  // because the centre of pixel 2 lies on the edge. Likewise b = 5 ends after pixel 4 and b = 4.5
  // after pixel 3.
  first = static_cast<int>(std::floor(std::clamp(a, -1e6f, 1e6f) - 0.5f)) + 1;
  end = static_cast<int>(std::ceil(std::clamp(b, -1e6f, 1e6f) - 0.5f));
}

// The pixels an axis-aligned quad of two triangles (as ImGui's filled rects
// are) surely covers; empty when the two are not such a quad.
IRect quadPixels(const Frame& f, std::size_t tri) {
  // Reads six indices, so triangle tri + 1 must exist too; the caller's loop bound sees to that.
  const std::uint32_t* i = &f.indices[tri * 3];
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (int k = 0; k < 6; ++k) {
    const ImVec2 p = f.vertices[i[k]].pos;
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  // Every corner on the box, and the two triangles split it along one diagonal.
  for (int k = 0; k < 6; ++k) {
    const ImVec2 p = f.vertices[i[k]].pos;
    if ((p.x != x0 && p.x != x1) || (p.y != y0 && p.y != y1)) return {};
  }
  const ImVec2 a = f.vertices[i[0]].pos, b = f.vertices[i[1]].pos, c = f.vertices[i[2]].pos;
  const ImVec2 d = f.vertices[i[3]].pos, e = f.vertices[i[4]].pos, g = f.vertices[i[5]].pos;
  auto same = [](ImVec2 u, ImVec2 v) { return u.x == v.x && u.y == v.y; };
  // ImGui's order: (a, b, c) and (a, c, d) with a and c opposite corners.
  if (!same(a, d) || !same(c, e) || a.x == c.x || a.y == c.y) return {};
  for (const ImVec2 q : {b, g})
    if (same(q, a) || same(q, c)) return {};
  // If both triangles had the same third corner, they would cover one half of the box twice and
  // leave the other half open.
  if (same(b, g)) return {};
  IRect r;
  centresInside(x0, x1, r.x0, r.x1);
  centresInside(y0, y1, r.y0, r.y1);
  return r;
}

}  // namespace

// Errs towards false: a screen covered by an image or by shapes other than such quads is not
// recognised.
bool coversScreen(const Frame& frame, ImTextureID texture, ImVec2 whiteUv) {
  const IRect screen{0, 0, frame.width, frame.height};
  if (screen.empty()) return false;
  std::vector<IRect> opaque;
  for (const Frame::Step& s : frame.steps) {
    if (s.callback || s.texture != texture) continue;
    for (int t = s.firstTri; t + 1 < s.firstTri + s.triCount; ++t) {
      const auto tri = static_cast<std::size_t>(t);
      bool plain = true;
      for (std::size_t k = 0; k < 6 && plain; ++k) {
        const ImDrawVert& v = frame.vertices[frame.indices[tri * 3 + k]];
        plain = (v.col >> IM_COL32_A_SHIFT & 0xffu) == 0xffu && v.uv.x == whiteUv.x && v.uv.y == whiteUv.y;
      }
      // Moves on by one triangle, not two, so a quad is found wherever it starts in the step.
      if (!plain) continue;
      const IRect r = intersect(intersect(quadPixels(frame, tri), s.scissor), screen);
      if (r.empty()) continue;
      opaque.push_back(r);
      ++t;  // both triangles used
    }
  }
  // Band by band between the rects' top and bottom edges, the rects spanning
  // the band must leave no gap across the screen.
  std::vector<int> ys{0, screen.y1};
  // The screen's own edges are in the list too, so a strip above or below every rect forms a band
  // of its own, finds no spans and fails.
  for (const IRect& r : opaque) {
    ys.push_back(r.y0);
    ys.push_back(r.y1);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<std::pair<int, int>> spans;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    const int y0 = ys[k], y1 = ys[k + 1];
    if (y0 < 0 || y1 > screen.y1 || y0 >= y1) continue;
    spans.clear();
    for (const IRect& r : opaque)
      if (r.y0 <= y0 && r.y1 >= y1) spans.emplace_back(r.x0, r.x1);
    std::sort(spans.begin(), spans.end());
    int reach = 0;
    for (const auto& [a, b] : spans) {
      // Spans are sorted by left edge, so a start beyond reach is a gap that no later span can
      // fill. On a width of 100, (0, 40) and (50, 100) stop at 40.
      if (a > reach) break;
      reach = std::max(reach, b);
    }
    if (reach < screen.x1) return false;
  }
  return true;
}

std::vector<IRect> coverage(const Frame& frame, int tile) {
  std::vector<IRect> out;
  if (tile <= 0 || frame.width <= 0 || frame.height <= 0) return out;
  // Rounded up: a width of 100 with tiles of 32 gives 4 columns, the last one clipped to 4 pixels.
  const int cols = (frame.width + tile - 1) / tile, rows = (frame.height + tile - 1) / tile;
  std::vector<unsigned char> on(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), 0);
  const IRect screen{0, 0, frame.width, frame.height};
  for (const IRect& b0 : frame.bounds) {
    const IRect b = intersect(b0, screen);
    if (b.empty()) continue;
    // The ends are exclusive, hence the - 1: bounds from 0 to 32 touch tile 0 and not tile 1.
    for (int ty = b.y0 / tile; ty <= (b.y1 - 1) / tile; ++ty)
      std::fill_n(on.begin() + ty * cols + b.x0 / tile, (b.x1 - 1) / tile - b.x0 / tile + 1, 1);
  }
  // Runs along each row; a run the row above had too grows down.
  std::vector<std::size_t> open;  // runs of the row above, by index into out
  for (int ty = 0; ty < rows; ++ty) {
    std::vector<std::size_t> next;
    for (int tx = 0; tx < cols;) {
      if (!on[static_cast<std::size_t>(ty * cols + tx)]) {
        ++tx;
        continue;
      }
      int end = tx;
      while (end < cols && on[static_cast<std::size_t>(ty * cols + end)]) ++end;
      const IRect r = intersect(IRect{tx * tile, ty * tile, end * tile, (ty + 1) * tile}, screen);
      // A run extends a rect only when both its ends match; otherwise it starts a new one. Each
      // marked tile lands in one rect, so a blended copy of the rects touches no pixel twice.
      auto same = std::find_if(open.begin(), open.end(),
                               [&](std::size_t i) { return out[i].x0 == r.x0 && out[i].x1 == r.x1; });
      if (same != open.end()) {
        out[*same].y1 = r.y1;
        next.push_back(*same);
      } else {
        out.push_back(r);
        next.push_back(out.size() - 1);
      }
      tx = end;
    }
    // Only this row's runs stay open, so a rect ends at the first row that lacks its run.
    open = std::move(next);
  }
  return out;
}

}  // namespace lw::uidamage
