/*
 * Turns the shape calls of a vector canvas into primitives of an ImGui draw list. The entry points
 * wrap the caller's list in a canvas that lives for one call, convert corners and tint, and pass
 * them to the overloads that take a canvas; those draw by calling back into its methods. Lettering
 * reads two font lists shared by the whole file, so they must be set before a picture is drawn for
 * its text to use them. Neither the list nor the fonts are owned here.
 */
#include "engine/render/imgui_pictures.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace lw {

namespace {

std::vector<ImFont*> gRegular;
std::vector<ImFont*> gBold;

// Takes the first font at least px tall, so glyphs are scaled down where possible. With sizes 16,
// 24 and 48, a px of 20 gives 24 and a px of 60 falls back to 48. This relies on the ascending
// order of the lists.
ImFont* fontFor(float px, bool bold) {
  const auto& list = bold ? gBold : gRegular;
  if (list.empty()) return ImGui::GetFont();
  for (ImFont* f : list)
    if (f->FontSize >= px) return f;
  return list.back();
}

ImU32 im(PenColour c) { return IM_COL32(c.r, c.g, c.b, c.a); }

PenColour fromIm(ImU32 c) {
  auto ch = [c](int shift) { return static_cast<int>((c >> shift) & 0xFFu); };
  return rgba(ch(IM_COL32_R_SHIFT), ch(IM_COL32_G_SHIFT), ch(IM_COL32_B_SHIFT), ch(IM_COL32_A_SHIFT));
}

ImVec2 iv(glm::vec2 p) { return {p.x, p.y}; }

std::vector<ImVec2> ivs(const PenPoints& pts) {
  std::vector<ImVec2> out;
  out.reserve(pts.size());
  for (glm::vec2 p : pts) out.push_back(iv(p));
  return out;
}

// A canvas in pixels of an ImGui draw list.
class ImGuiCanvas final : public VectorCanvas {
 public:
  explicit ImGuiCanvas(ImDrawList* list) : dl_(list) {}

  void disc(glm::vec2 c, float r, PenColour col) override { dl_->AddCircleFilled(iv(c), r, im(col), 0); }
  void ring(glm::vec2 c, float r, PenColour col, float thick) override { dl_->AddCircle(iv(c), r, im(col), 0, thick); }
  void box(glm::vec2 min, glm::vec2 max, PenColour col, float round) override {
    dl_->AddRectFilled(iv(min), iv(max), im(col), round);
  }
  void frame(glm::vec2 min, glm::vec2 max, PenColour col, float round, float thick) override {
    dl_->AddRect(iv(min), iv(max), im(col), round, 0, thick);
  }
  void fill(const PenPoints& pts, PenColour col) override {
    std::vector<ImVec2> s = ivs(pts);
    // Twice the signed area tells the winding. With y down, (0,0), (1,0), (1,1) sums to 1 and runs
    // clockwise, which ImGui needs to put the soft edge of a filled polygon on its outside; a
    // negative sum is reversed.
    float area = 0.f;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const ImVec2 a = s[i], b = s[(i + 1) % s.size()];
      area += a.x * b.y - b.x * a.y;
    }
    if (area < 0.f) std::reverse(s.begin(), s.end());
    dl_->AddConvexPolyFilled(s.data(), static_cast<int>(s.size()), im(col));
  }
  void fan(const PenPoints& pts, glm::vec2 centre, PenColour col) override {
    const std::vector<ImVec2> s = ivs(pts);
    const int n = static_cast<int>(s.size());
    const ImU32 cc = im(col);
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    dl_->PrimReserve(n * 3, n + 1);
    // Read after PrimReserve, because with 16-bit indices the reserve may start a new vertex
    // offset and set this counter back to 0.
    const unsigned base = dl_->_VtxCurrentIdx;
    dl_->PrimWriteVtx(iv(centre), uv, cc);
    for (ImVec2 p : s) dl_->PrimWriteVtx(p, uv, cc);
    for (int i = 0; i < n; ++i) {
      dl_->PrimWriteIdx(static_cast<ImDrawIdx>(base));
      dl_->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + static_cast<unsigned>(i)));
      dl_->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + static_cast<unsigned>((i + 1) % n)));
    }
    // Raw triangles have hard edges; the one pixel outline gives them ImGui's smoothed border.
    dl_->AddPolyline(s.data(), n, cc, ImDrawFlags_Closed, 1.f);
  }
  // Outer and inner points are paired by index, so both need the same count. With n = 4 and i = 3
  // the quad uses outer points 3 and 0 and inner points 7 and 4, counted from base, which closes
  // the loop.
  void band(const PenPoints& outer, const PenPoints& inner, PenColour col) override {
    const std::vector<ImVec2> so = ivs(outer), si = ivs(inner);
    const int n = static_cast<int>(so.size());
    const ImU32 cc = im(col);
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    dl_->PrimReserve(n * 6, n * 2);
    const unsigned base = dl_->_VtxCurrentIdx;
    for (ImVec2 p : so) dl_->PrimWriteVtx(p, uv, cc);
    for (ImVec2 p : si) dl_->PrimWriteVtx(p, uv, cc);
    for (int i = 0; i < n; ++i) {
      const unsigned a = base + static_cast<unsigned>(i), b = base + static_cast<unsigned>((i + 1) % n);
      const unsigned ia = a + static_cast<unsigned>(n), ib = b + static_cast<unsigned>(n);
      for (unsigned idx : {a, b, ib, a, ib, ia}) dl_->PrimWriteIdx(static_cast<ImDrawIdx>(idx));
    }
    dl_->AddPolyline(so.data(), n, cc, ImDrawFlags_Closed, 1.f);
    dl_->AddPolyline(si.data(), n, cc, ImDrawFlags_Closed, 1.f);
  }
  void stroke(const PenPoints& pts, PenColour col, float thick, bool closed, bool roundJoins) override {
    // Repeated points would give the joins no direction.
    std::vector<ImVec2> s;
    for (glm::vec2 q : pts)
      if (s.empty() || glm::length(q - glm::vec2(s.back().x, s.back().y)) > 0.01f) s.push_back(iv(q));
    dl_->AddPolyline(s.data(), static_cast<int>(s.size()), im(col), closed ? ImDrawFlags_Closed : 0, thick);
    // Below 12 points each point gets a disc as wide as the line; from 12 on only the two ends do.
    if (!roundJoins) return;
    // Round caps and joins.
    for (std::size_t i = 0; i < s.size(); ++i)
      if (i == 0 || i + 1 == s.size() || s.size() < 12) dl_->AddCircleFilled(s[i], thick * 0.5f, im(col), 0);
  }
  void text(glm::vec2 centre, float size, PenColour col, std::string_view s, bool bold) override {
    ImFont* f = fontFor(size, bold);
    if (!f) return;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // Measured at the drawn size, not the font's own, so half the extent centres the text. It is
    // then moved down by 3% of the size, 0.6 pixels at size 20.
    const ImVec2 ext = f->CalcTextSizeA(size, FLT_MAX, 0.f, b, e);
    dl_->AddText(f, size, {centre.x - ext.x * 0.5f, centre.y - ext.y * 0.5f + size * 0.03f}, im(col), b, e);
  }

 private:
  ImDrawList* dl_;
};

}  // namespace

bool drawPicture(ImDrawList* list, const std::string& name, ImVec2 min, ImVec2 max, ImU32 tint) {
  // Without a list nothing is drawn, and the result only tells whether the name has an aspect
  // above zero.
  if (!list) return pictureAspect(name) > 0.f;
  ImGuiCanvas canvas(list);
  return drawPicture(canvas, name, {min.x, min.y}, {max.x, max.y}, fromIm(tint));
}

void fitPicture(float aspect, ImVec2 min, ImVec2 max, ImVec2* outMin, ImVec2* outMax) {
  const PictureBox b = fitPicture(aspect, glm::vec2(min.x, min.y), glm::vec2(max.x, max.y));
  *outMin = iv(b.min);
  *outMax = iv(b.max);
}

void drawNeedle(ImDrawList* list, ImVec2 min, ImVec2 max, ImU32 tint, float clockDegrees) {
  if (!list) return;
  ImGuiCanvas canvas(list);
  drawNeedle(canvas, {min.x, min.y}, {max.x, max.y}, fromIm(tint), clockDegrees);
}

// Replaces both lists at once; an empty one sends that weight to the current ImGui font.
void setPictureFonts(std::vector<ImFont*> regular, std::vector<ImFont*> bold) {
  gRegular = std::move(regular);
  gBold = std::move(bold);
}

}  // namespace lw
