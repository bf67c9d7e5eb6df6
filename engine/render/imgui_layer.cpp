/*
 * Keeps the drawn UI in an offscreen texture, redraws just the rects that changed since the last
 * frame, and copies the result onto the window. After init has built the programs and buffers,
 * present sizes the texture, asks uidamage for the changed rects, has them redrawn and keeps the
 * new frame for the next comparison. With a background colour the layer is opaque and is blitted
 * whole; without one it is transparent and blended over the 3D view where the UI draws. The valid
 * flag says whether the texture still matches the held frame, and anything that breaks this must
 * clear it.
 */
#include "engine/render/imgui_layer.hpp"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.hpp"
#include "engine/render/gl_program.hpp"

namespace lw {

using uidamage::Frame;
using uidamage::IRect;

namespace {

// The ImGui OpenGL3 backend's shaders, so that fragments come out the same.
const char* kUiVertex =
    "#version 330 core\n"
    "uniform mat4 ProjMtx;\n"
    "in vec2 Position;\n"
    "in vec2 UV;\n"
    "in vec4 Color;\n"
    "out vec2 Frag_UV;\n"
    "out vec4 Frag_Color;\n"
    "void main()\n"
    "{\n"
    "    Frag_UV = UV;\n"
    "    Frag_Color = Color;\n"
    "    gl_Position = ProjMtx * vec4(Position.xy,0,1);\n"
    "}\n";
// The colour leaves here without being multiplied by its alpha; the blend function in setupState
// does that.
const char* kUiFragment =
    "#version 330 core\n"
    "uniform sampler2D Texture;\n"
    "in vec2 Frag_UV;\n"
    "in vec4 Frag_Color;\n"
    "out vec4 Out_Color;\n"
    "void main()\n"
    "{\n"
    "    Out_Color = Frag_Color * texture(Texture, Frag_UV.st);\n"
    "}\n";
// The layer, texel for texel, onto a window of the same size: nearest
// sampling at texel centres (rows top-down when Flip is 1).
const char* kCopyVertex =
    "#version 330 core\n"
    "uniform vec2 Size;\n"
    "uniform float Flip;\n"
    "in vec2 Position;\n"
    "out vec2 Frag_UV;\n"
    "void main() {\n"
    "    Frag_UV = vec2(Position.x / Size.x, mix(Position.y / Size.y, 1.0 - Position.y / Size.y, Flip));\n"
    "    gl_Position = vec4(Position / Size * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";
// Passes the texel on unchanged, because the layer's colours were already multiplied by alpha when
// they were blended into it.
const char* kCopyFragment =
    "#version 330 core\n"
    "uniform sampler2D Layer;\n"
    "in vec2 Frag_UV;\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = texture(Layer, Frag_UV); }\n";

// Side in pixels of the tiles copied over the 3D view. Larger tiles blend more untouched pixels,
// smaller ones make more quads.
constexpr int kTile = 32;

// Returns 0 after logging the reason. The names are given in the order in which init sets up
// attributes 0, 1 and 2.
GLuint link(const char* vs, const char* fs, std::initializer_list<const char*> attributes) {
  std::string err;
  const GLuint p = linkProgram(vs, fs, err, attributes);
  if (!p) logLine("ui layer: " + err);
  return p;
}

// The GL state the layer changes, put back as it was.
struct SavedState {
  // Read in the constructor and restored in the destructor, so each return from present after its
  // construction puts the state back. The element buffer is missing because its binding belongs to
  // the vertex array.
  GLint program, texture, activeTexture, vao, arrayBuffer, drawFbo, readFbo, viewport[4], scissorBox[4];
  GLint srcRgb, dstRgb, srcAlpha, dstAlpha, eqRgb, eqAlpha;
  GLboolean blend, cull, depth, stencil, scissor;
  GLfloat clear[4];

  SavedState() {
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    // Texture bindings belong to a unit, so unit 0 is selected before its binding is read, and the
    // caller's unit is noted before that.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &eqRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &eqAlpha);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    blend = glIsEnabled(GL_BLEND);
    cull = glIsEnabled(GL_CULL_FACE);
    depth = glIsEnabled(GL_DEPTH_TEST);
    stencil = glIsEnabled(GL_STENCIL_TEST);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
  }
  ~SavedState() {
    auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    glUseProgram(static_cast<GLuint>(program));
    // Bound while unit 0 is still active; only then does the caller's unit come back.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glBindVertexArray(static_cast<GLuint>(vao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glBlendEquationSeparate(static_cast<GLenum>(eqRgb), static_cast<GLenum>(eqAlpha));
    glBlendFuncSeparate(static_cast<GLenum>(srcRgb), static_cast<GLenum>(dstRgb), static_cast<GLenum>(srcAlpha),
                        static_cast<GLenum>(dstAlpha));
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    set(GL_BLEND, blend);
    set(GL_CULL_FACE, cull);
    set(GL_DEPTH_TEST, depth);
    set(GL_STENCIL_TEST, stencil);
    set(GL_SCISSOR_TEST, scissor);
  }
};

}  // namespace

// Owns the GL objects, with 0 meaning not created, and remembers what the texture holds between
// calls.
struct UiLayer::Impl {
  GLuint uiProgram = 0, copyProgram = 0;
  GLint projLoc = -1, texLoc = -1, sizeLoc = -1, layerLoc = -1, flipLoc = -1;
  GLuint uiVao = 0, uiVbo = 0, uiEbo = 0, copyVao = 0, copyVbo = 0;
  GLuint texture = 0, fbo = 0;
  int width = 0, height = 0;
  // What the layer holds.
  Frame held;
  // Without a value the layer was drawn on transparent black. The colour lies under every blended
  // pixel, so a change of it makes the whole layer stale.
  std::optional<glm::vec3> heldBackground;
  bool valid = false;
  // Rows top-down. Mesa's window buffer then rounds triangle edges onto the
  // same pixels as drawing straight onto it does on a screen without a 3D
  // pass; over the 3D pass (which ends with a copy into the window) rows
  // bottom-up match it.
  bool flipped = false;
  long long redrawn = 0;
  // Per present, kept for their capacity.
  std::vector<std::uint32_t> indices;
  // A step of -1 starts a new rect: reset the state and clear it. The ops after it, up to the next
  // -1, draw inside that rect.
  struct Op {
    int step;  // into the frame's steps: a callback, or a draw of [first, first + count) indices
    IRect scissor;
    std::size_t first = 0, count = 0;
  };
  std::vector<Op> ops;
  std::vector<float> quads;

  void ensureTarget(int w, int h);
  void setupState(int w, int h) const;
  void redraw(const Frame& frame, const std::vector<IRect>& rects, const glm::vec4& clear);
};

UiLayer::UiLayer() : impl_(std::make_unique<Impl>()) {}
// Deletes GL objects if there are any, so the context must still be current here.
UiLayer::~UiLayer() { shutdown(); }

bool UiLayer::ready() const { return impl_->uiProgram != 0; }

bool UiLayer::init() {
  Impl& d = *impl_;
  if (d.uiProgram) return true;
  d.uiProgram = link(kUiVertex, kUiFragment, {"Position", "UV", "Color"});
  d.copyProgram = link(kCopyVertex, kCopyFragment, {"Position"});
  if (!d.uiProgram || !d.copyProgram) {
    logLine("ui layer: the shaders did not build; drawing the UI directly");
    // One of the two programs may have linked. Freeing it sets uiProgram back to 0, so ready() is
    // false and present returns at once.
    shutdown();
    return false;
  }
  d.projLoc = glGetUniformLocation(d.uiProgram, "ProjMtx");
  d.texLoc = glGetUniformLocation(d.uiProgram, "Texture");
  d.sizeLoc = glGetUniformLocation(d.copyProgram, "Size");
  d.layerLoc = glGetUniformLocation(d.copyProgram, "Layer");
  d.flipLoc = glGetUniformLocation(d.copyProgram, "Flip");
  // SavedState is not used here, so the two bindings that init disturbs are kept by hand.
  GLint vao = 0, buffer = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
  makeVertexArray(d.uiVao, d.uiVbo, &d.uiEbo);
  const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  // Each pointer call records the array buffer bound at that moment in the vertex array, so the
  // matching buffer has to be bound here.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  // Normalised: colour bytes from 0 to 255 reach the shader as 0 to 1.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
  makeVertexArray(d.copyVao, d.copyVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindVertexArray(static_cast<GLuint>(vao));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
  return true;
}

// Names go back to 0, so a second call deletes nothing and init can build everything again.
void UiLayer::shutdown() {
  Impl& d = *impl_;
  for (GLuint* p : {&d.uiProgram, &d.copyProgram}) {
    if (*p) glDeleteProgram(*p);
    *p = 0;
  }
  for (GLuint* v : {&d.uiVao, &d.copyVao}) {
    if (*v) glDeleteVertexArrays(1, v);
    *v = 0;
  }
  for (GLuint* b : {&d.uiVbo, &d.uiEbo, &d.copyVbo}) {
    if (*b) glDeleteBuffers(1, b);
    *b = 0;
  }
  if (d.fbo) glDeleteFramebuffers(1, &d.fbo);
  if (d.texture) glDeleteTextures(1, &d.texture);
  d.fbo = d.texture = 0;
  d.width = d.height = 0;
  d.valid = false;
}

// The next present redraws the whole layer. Needed for changes the triangle keys cannot show, such
// as new contents in a texture that keeps its id.
void UiLayer::invalidate() { impl_->valid = false; }

long long UiLayer::lastRedrawnPixels() const { return impl_->redrawn; }

void UiLayer::Impl::ensureTarget(int w, int h) {
  // Returns without binding anything, so present binds the framebuffer itself.
  if (texture && w == width && h == height) return;
  if (!texture) glGenTextures(1, &texture);
  if (!fbo) glGenFramebuffers(1, &fbo);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The default minifying filter expects mipmaps; with this single level the texture would be
  // incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Unsized, with BGRA data: Mesa then keeps it as B8G8R8A8, the layout of
  // the window's own buffer, and copying the layer onto the window is a
  // plain memory copy rather than a textured fill.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  width = w;
  height = h;
  // New storage has undefined contents, so nothing in it may be kept.
  valid = false;
}

// As the backend sets it up for a draw data of w x h at the origin.
void UiLayer::Impl::setupState(int w, int h) const {
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has its own factors so that the layer adds up its coverage. Two layers of alpha 0.5 over
  // clear black give 0.5, then 0.5 + 0.5 * 0.5 = 0.75, which the copy over the 3D view needs.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  glDisable(GL_PRIMITIVE_RESTART);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glViewport(0, 0, w, h);
  const float L = 0.f, R = static_cast<float>(w);
  // Swapping T and B turns the picture over. Normally y = 0 maps to +1, the top of clip space;
  // flipped it maps to -1, so the UI's top row becomes row 0 of the texture.
  const float T = flipped ? static_cast<float>(h) : 0.f, B = flipped ? 0.f : static_cast<float>(h);
  const float ortho[4][4] = {
      {2.0f / (R - L), 0.0f, 0.0f, 0.0f},
      {0.0f, 2.0f / (T - B), 0.0f, 0.0f},
      {0.0f, 0.0f, -1.0f, 0.0f},
      {(R + L) / (L - R), (T + B) / (B - T), 0.0f, 1.0f},
  };
  glUseProgram(uiProgram);
  glUniform1i(texLoc, 0);
  glUniformMatrix4fv(projLoc, 1, GL_FALSE, &ortho[0][0]);
  // A sampler object left on unit 0 would override the filters of the textures drawn with.
  glBindSampler(0, 0);
  glBindVertexArray(uiVao);
}

// Works in two passes: first the indices and ops of all rects are gathered, then they are uploaded
// once and drawn. The layer's framebuffer must be bound and flipped must be set before the call.
void UiLayer::Impl::redraw(const Frame& frame, const std::vector<IRect>& rects, const glm::vec4& clear) {
  // Every rect's triangles that can touch it, in draw order, into one index buffer.
  indices.clear();
  ops.clear();
  for (const IRect& r : rects) {
    ops.push_back(Op{-1, r});
    for (std::size_t si = 0; si < frame.steps.size(); ++si) {
      const Frame::Step& s = frame.steps[si];
      // Callbacks are repeated for each rect, since each rect is drawn from the start of the
      // frame. One callback can thus run several times in a present, or not at all when nothing
      // changed.
      if (s.callback) {
        ops.push_back(Op{static_cast<int>(si), r});
        continue;
      }
      // Narrowed to the rect, because a translucent triangle reaching beyond it would blend a
      // second time over pixels that are kept.
      const IRect sc = uidamage::intersect(s.scissor, r);
      if (sc.empty()) continue;
      const std::size_t first = indices.size();
      for (int t = s.firstTri; t < s.firstTri + s.triCount; ++t) {
        // Skipping triangles leaves the order of the others as it was, which blending depends on.
        if (!uidamage::overlaps(frame.bounds[static_cast<std::size_t>(t)], sc)) continue;
        const std::uint32_t* tri = &frame.indices[static_cast<std::size_t>(t) * 3];
        indices.insert(indices.end(), tri, tri + 3);
      }
      if (indices.size() > first) ops.push_back(Op{static_cast<int>(si), sc, first, indices.size() - first});
    }
  }
  // Binds uiVao first, as the element buffer filled below is the one attached to that vertex
  // array.
  setupState(width, height);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  // All vertices go up, even for a small rect, because the gathered indices still count from the
  // frame's first vertex.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.vertices.size() * sizeof(ImDrawVert)),
               frame.vertices.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
               indices.data(), GL_STREAM_DRAW);
  const int h = height;
  const bool top = flipped;
  const auto scissor = [h, top](const IRect& r) {
    // GL counts scissor rows from row 0 of the target. At height 600, rows 10 to 30 start at 570
    // normally, but at 10 in a flipped layer.
    glScissor(r.x0, top ? r.y0 : h - r.y1, r.x1 - r.x0, r.y1 - r.y0);
  };
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  for (const Op& op : ops) {
    if (op.step < 0) {
      // A new rect: from the backend's state, over a cleared rect.
      setupState(width, height);
      // Clearing obeys the scissor, so the rest of the layer survives.
      scissor(op.scissor);
      glClear(GL_COLOR_BUFFER_BIT);
      redrawn += op.scissor.area();
      continue;
    }
    const Frame::Step& s = frame.steps[static_cast<std::size_t>(op.step)];
    if (s.callback == ImDrawCallback_ResetRenderState) {
      setupState(width, height);
    } else if (s.callback) {
      s.callback(nullptr, &s.cmd);
    } else {
      scissor(op.scissor);
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(s.texture)));
      // The offset is in bytes: an op starting at index 6 begins at byte 24.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(op.count), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(op.first * sizeof(std::uint32_t)));
    }
  }
}

// Swaps the frame with the held one, so the caller gets older contents back and must reset it
// before filling it again. Does nothing until init has succeeded.
void UiLayer::present(Frame& frame, const std::optional<glm::vec3>& background) {
  Impl& d = *impl_;
  d.redrawn = 0;
  if (!d.uiProgram || frame.width <= 0 || frame.height <= 0) return;
  if (frame.triangles() == 0) {
    // No UI: what is on screen stays, and no target is made for nothing.
    d.valid = false;
    return;
  }
  const SavedState saved;
  // Comes before valid is tested, because a change of size clears it.
  d.ensureTarget(frame.width, frame.height);
  if (background != d.heldBackground) d.valid = false;
  // Can change only when a background appears or goes away, which has just cleared valid, so one
  // texture never mixes both row orders.
  d.flipped = background.has_value();
  std::vector<IRect> rects =
      d.valid ? uidamage::damage(d.held, frame) : std::vector<IRect>{IRect{0, 0, frame.width, frame.height}};
  // Opaque under a background. Otherwise all zeros, so that untouched pixels add nothing when the
  // layer is blended over the 3D view.
  const glm::vec4 clear = background ? glm::vec4(*background, 1.f) : glm::vec4(0.f);
  glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
  // An unchanged frame skips the drawing, but the copy to the window below still runs.
  if (!rects.empty()) d.redraw(frame, rects, clear);
  // Both frames keep their capacity this way. From here on d.held is the frame just drawn.
  std::swap(d.held, frame);
  d.heldBackground = background;
  d.valid = true;

  // The scissor left by redraw would also cut the blit and the quads below.
  glDisable(GL_SCISSOR_TEST);
  if (background) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The destination runs from the height down to 0, which turns the top-down layer upright in
    // the window.
    glBlitFramebuffer(0, 0, d.width, d.height, 0, d.height, d.width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return;
  }
  // Over the 3D view: only the tiles the UI draws on.
  d.quads.clear();
  for (const IRect& r : uidamage::coverage(d.held, kTile)) {
    const float x0 = static_cast<float>(r.x0), x1 = static_cast<float>(r.x1);
    // Window rows count upwards: at height 600, tile rows 64 to 96 become 504 to 536.
    const float y0 = static_cast<float>(d.height - r.y1), y1 = static_cast<float>(d.height - r.y0);
    d.quads.insert(d.quads.end(), {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1});
  }
  if (d.quads.empty()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, d.width, d.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // The layer's colour already contains its alpha. Half-transparent white is stored as 0.5 and
  // gives 0.5 + 0.5 * w over a window value w; multiplying by alpha again would darken it to 0.25
  // + 0.5 * w.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(d.copyProgram);
  glUniform2f(d.sizeLoc, static_cast<float>(d.width), static_cast<float>(d.height));
  glUniform1f(d.flipLoc, d.flipped ? 1.f : 0.f);
  glUniform1i(d.layerLoc, 0);
  glBindTexture(GL_TEXTURE_2D, d.texture);
  glBindVertexArray(d.copyVao);
  glBindBuffer(GL_ARRAY_BUFFER, d.copyVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.quads.size() * sizeof(float)), d.quads.data(),
               GL_STREAM_DRAW);
  // Two floats a vertex, so the 12 floats of a rect make 6 vertices.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(d.quads.size() / 2));
}

}  // namespace lw
