#include "engine/render/gl_renderer.hpp"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/packing.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/animator.hpp"
#include "engine/render/batching.hpp"
#include "engine/render/culling.hpp"
#include "engine/render/figure.hpp"
#include "engine/render/gl_program.hpp"
#include "engine/render/meshes.hpp"
#include "engine/render/models.hpp"
#include "engine/render/render_state.hpp"
#include "engine/runtime.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_registry.hpp"

namespace lw {

QualitySettings qualitySettings(int level) {
  if (level <= 0) return {0.6f, 0};
  if (level == 1) return {0.8f, 1024};
  return {1.f, 2048};
}

namespace {

// Static shadows reach this far round a point that moves in steps of a cell;
// things that move cast shadows only within a smaller reach ahead of the
// camera.
constexpr float kStaticShadowRadius = 80.f;
constexpr float kStaticShadowCell = 16.f;
constexpr float kMovingShadowRadius = 24.f;
// How far a lookup may reach beyond a box: the normal offset and the filter.
constexpr float kShadowReach = 0.5f;
constexpr int kFlushTriangles = 1500;
// A static shadow map for a new cell is drawn over several frames, at most
// this many triangles a frame.
constexpr std::size_t kStaticShadowTrianglesPerFrame = 6000;

// Lighting is worked out per vertex (exact for flat low-poly faces); the
// fragment stage only looks up the shadow and adds fog, which keeps it cheap
// on software rasterisers.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
layout(location = 3) in vec3 aEmissive;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uStaticViewProj;
uniform vec4 uColor;
uniform vec3 uEmissive;
uniform float uUnlit;
uniform float uSpecular;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform float uFogClip;  // view depth beyond which nothing is drawn
out vec3 vBase;
out vec3 vSun;
// Exact depth in every variant: some draws are shaded again over it.
invariant gl_Position;
#if SHADOWS >= 1
uniform float uNormalOffset;
out vec3 vLight;
#endif
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vec3 n = normalize(uNormalMat * aNormal);
  vec3 c = aColor * uColor.rgb;
  vec3 l = -uSunDir;
  vec3 v = uCamPos - world.xyz;
  float ndl = max(dot(n, l), 0.0);
  float hemi = 0.72 + 0.28 * n.y;
  vec3 h = normalize(l + normalize(v));
  float spec = uSpecular * pow(max(dot(n, h), 0.0), 24.0) * step(0.001, ndl);
  vBase = mix(c * uAmbient * hemi, c, uUnlit) + aEmissive + uEmissive;
  vSun = (c * ndl + vec3(spec)) * uSunColor * (1.0 - uUnlit);
#if SHADOWS >= 1
  vLight = (uStaticViewProj * vec4(world.xyz + n * uNormalOffset, 1.0)).xyz * 0.5 + 0.5;
#endif
  gl_Position = uViewProj * world;
  gl_ClipDistance[0] = uFogClip - gl_Position.w;
}
)";

// One shadow map over a wide area: the static scene, cached, with whatever
// moves drawn over it each frame. Hardware compare with linear filtering
// gives 2x2 PCF per lookup. Lookups are costly on software rasterisers, so
// a draw outside the map uses the variant without: SHADOWS 0 none, 1 the map.
const char* kLitFragment = R"(
in vec3 vBase;
in vec3 vSun;
#if SHADOWS >= 1
in vec3 vLight;
uniform sampler2DShadow uStaticShadow;
#endif
uniform vec3 uFogColor;
uniform vec2 uFog;  // start, 1 / (end - start)
uniform float uAlpha;
out vec4 fragColor;
void main() {
#if SHADOWS >= 1
  float s = texture(uStaticShadow, vLight);
  vec3 col = vBase + vSun * s;
#else
  vec3 col = vBase + vSun;
#endif
  // Fog by view depth, which the rasteriser already has.
  float f = clamp((1.0 / gl_FragCoord.w - uFog.x) * uFog.y, 0.0, 1.0);
  fragColor = vec4(mix(col, uFogColor, f), uAlpha);
}
)";

const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (uModel * vec4(aPos, 1.0)); }
)";

const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// The sky: screen cells at the far plane (see skyCells). The view ray is
// interpolated in homogeneous form, which stays exact across the screen.
const char* kSkyVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
uniform mat4 uInvViewProj;
out vec4 vRay;
void main() {
  vRay = uInvViewProj * vec4(aPos, 1.0, 1.0);
  gl_Position = vec4(aPos, 1.0, 1.0);
}
)";

// Rays lower than this (the height of a unit view ray) see plain fog colour
// in the sky shader (its clamp(-up * 6.0)); with a horizon of fog colour all
// rays below the horizon do. Either holds only while the sun stands well
// above them, out of reach of its glow.
constexpr float kSkyFogUp = -1.f / 6.f;
constexpr float kSkySunGap = 0.8f;  // radians between the sun and that height
constexpr int kSkyColumns = 32, kSkyRows = 18;

const char* kSkyFragment = R"(#version 330 core
in vec4 vRay;
uniform vec3 uCamPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uFogColor;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
  vec3 dir = normalize(vRay.xyz / vRay.w - uCamPos);
  float up = dir.y;
  vec3 col = up >= 0.0 ? mix(uHorizon, uTop, sqrt(up)) : mix(uHorizon, uFogColor, clamp(-up * 6.0, 0.0, 1.0));
  col = mix(uFogColor, col, clamp(abs(up) * 8.0, 0.0, 1.0));
  float s = max(dot(dir, -uSunDir), 0.0);
  float glow = s * s;
  glow *= glow;
  glow *= glow;
  col += uSunColor * (smoothstep(0.9993, 0.9997, s) * 1.5 + glow * glow * 0.12);
  fragColor = vec4(col, 1.0);
}
)";

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  GLenum indexType = GL_UNSIGNED_INT;
  glm::vec3 centre{0.f};
  float radius = 0.f;
  glm::vec3 lo{0.f}, hi{0.f};  // bounds of the vertices
  std::uint64_t uploads = 0;  // how often data went in
};

struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> locs;
  GLint loc(const char* name) {
    auto it = locs.find(name);
    if (it != locs.end()) return it->second;
    const GLint l = glGetUniformLocation(id, name);
    locs.emplace(name, l);
    return l;
  }
};

struct DrawItem {
  const GpuMesh* mesh = nullptr;
  glm::mat4 model{1.f};
  glm::vec4 color{1.f};
  glm::vec3 emissive{0.f};
  float specular = 0.1f;
  bool unlit = false;
  bool shadows = true;
  glm::vec3 centre{0.f};
  float radius = 0.f;
  glm::vec3 lo{0.f}, hi{0.f};  // world bounds
  float distance = 0.f;
  int part = -1;  // the shared part mesh it draws, if one
};

bool link(Program& p, const char* vs, const char* fs, std::string& err) {
  p.id = linkProgram(vs, fs, err);
  return p.id != 0;
}

// What the GPU keeps of a vertex: 32 bytes where BatchVertex takes 48.
struct GpuVertex {
  glm::vec3 position;
  std::uint32_t normal;   // signed normalised 10:10:10:2
  glm::u16vec4 color;     // half floats
  glm::u16vec4 emissive;  // half floats
};
static_assert(sizeof(GpuVertex) == 32);

GpuVertex packVertex(glm::vec3 position, glm::vec3 normal, glm::vec3 color, glm::vec3 emissive) {
  return {position, glm::packSnorm3x10_1x2(glm::vec4(normal, 0.f)), glm::packHalf(glm::vec4(color, 0.f)),
          glm::packHalf(glm::vec4(emissive, 0.f))};
}

// Fills `g` from vertices turned into GpuVertex by `pack`; indices are 16
// bits wide when they fit.
template <class Vertex, class Pack>
void upload(GpuMesh& g, const std::vector<Vertex>& verts, const std::vector<std::uint32_t>& idx, Pack pack) {
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  ++g.uploads;
  std::vector<GpuVertex> packed;
  packed.reserve(verts.size());
  glm::vec3 lo(0.f), hi(0.f);
  if (!verts.empty()) lo = hi = verts.front().position;
  for (const Vertex& v : verts) {
    packed.push_back(pack(v));
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(GpuVertex)), packed.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  if (verts.size() <= 0x10000) {
    const std::vector<std::uint16_t> narrow(idx.begin(), idx.end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(narrow.size() * sizeof(std::uint16_t)),
                 narrow.data(), GL_STATIC_DRAW);
    g.indexType = GL_UNSIGNED_SHORT;
  } else {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    g.indexType = GL_UNSIGNED_INT;
  }
  const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
  auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset)); };
  for (GLuint a = 0; a < 4; ++a) glEnableVertexAttribArray(a);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(GpuVertex, position)));
  glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride, at(offsetof(GpuVertex, normal)));
  glVertexAttribPointer(2, 4, GL_HALF_FLOAT, GL_FALSE, stride, at(offsetof(GpuVertex, color)));
  glVertexAttribPointer(3, 4, GL_HALF_FLOAT, GL_FALSE, stride, at(offsetof(GpuVertex, emissive)));
  glBindVertexArray(0);
  g.count = static_cast<GLsizei>(idx.size());
  g.lo = lo;
  g.hi = hi;
  g.centre = (lo + hi) * 0.5f;
  g.radius = glm::length(hi - lo) * 0.5f;
}

void upload(GpuMesh& g, const StaticBatch& b) {
  upload(g, b.vertices, b.indices,
         [](const BatchVertex& v) { return packVertex(v.position, v.normal, v.color, v.emissive); });
}

// A mesh drawn on its own is drawn near: without its far-only stand-ins.
void upload(GpuMesh& g, const MeshData& m) {
  upload(g, m.vertices, m.farOnly.empty() ? m.indices : mesh::nearIndices(m),
         [](const MeshVertex& v) { return packVertex(v.position, v.normal, v.color, glm::vec3(0.f)); });
}

void release(GpuMesh& g) {
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  if (g.vbo) glDeleteBuffers(1, &g.vbo);
  if (g.ibo) glDeleteBuffers(1, &g.ibo);
  g = {};
}

float maxScale(const glm::mat4& m) {
  return std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

}  // namespace

struct GlRenderer::Impl {
  std::string error;
  bool ready = false;
  std::array<Program, 2> lit;  // without and with the shadow lookup
  Program depth, sky;
  Program* cur = nullptr;
  GLuint skyVao = 0, skyVbo = 0;
  std::array<GpuMesh, 5> parts{};  // by PartMesh
  GpuMesh plane;
  // The parts' triangles on the CPU, and a stream of moving casters' world
  // positions built from them: one depth draw for all of them.
  std::array<MeshData, 5> partData{};
  GLuint castersVao = 0, castersVbo = 0, castersIbo = 0;
  std::vector<glm::vec3> casterPositions;
  std::vector<std::uint32_t> casterIndices;
  std::map<std::pair<int, int>, GpuMesh> capsules;  // by size in millimetres
  struct CustomMesh {
    std::weak_ptr<const MeshData> source;
    std::uint64_t revision = 0;
    GpuMesh gpu;
    bool used = true;
  };
  std::unordered_map<const MeshData*, CustomMesh> custom;
  std::vector<GpuMesh> batches;  // one per static chunk
  std::vector<std::uint64_t> batchSerials;  // of the chunks they hold
  std::vector<std::uint8_t> chunkFar;  // per chunk: drawn far last frame
  std::uint64_t batchSerial = 0, batchGeneration = 0;

  struct ShadowMap {
    GLuint fbo = 0, tex = 0;
    int size = 0;
    glm::mat4 viewProj{1.f};
    float texel = 0.f;  // world size of a texel
  };
  ShadowMap staticMap;
  // The static map for the cell the camera went to, while it is drawn.
  ShadowMap staticNext;
  // Moving casters are drawn into the static map in use. The texels they
  // cover are kept here first and put back before they are drawn again.
  struct Overlay {
    GLuint fbo = 0, tex = 0;
    int w = 0, h = 0;  // size of the keeping texture
    glm::ivec4 rect{0};  // texels of the static map kept (x, y, w, h); w 0: none
    int renders = -1;  // the static map drawing (staticRenders) they are in
    struct Caster {
      const GpuMesh* mesh;
      std::uint64_t uploads;
      glm::mat4 model;
      bool operator==(const Caster&) const = default;
    };
    std::vector<Caster> casters, next;  // drawn there; about to be
  } overlay;
  // What the static map was drawn for.
  struct StaticKey {
    glm::ivec3 cell{0};
    std::uint64_t serial = 0, generation = 0;
    glm::vec3 sun{0.f};
    int size = 0;
    bool operator==(const StaticKey&) const = default;
  } staticKey;
  bool staticValid = false;
  int staticRenders = 0;
  StaticKey nextKey;
  bool redrawing = false;
  std::vector<std::size_t> nextChunks;  // casters left to draw into staticNext
  std::size_t nextChunk = 0, nextTriangle = 0;  // where drawing goes on
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  int sceneW = 0, sceneH = 0;
  bool defaultHasDepth = true;

  glm::vec2 shake{0.f};
  int qualityOverride = -1;
  RenderStats stats;
  std::vector<DrawItem> items;
  int flushed = 0;  // triangles drawn since the last flush

  const GpuMesh& capsule(float d, float h) {
    const std::pair<int, int> key{static_cast<int>(std::lround(d * 1000.f)), static_cast<int>(std::lround(h * 1000.f))};
    auto it = capsules.find(key);
    if (it != capsules.end()) return it->second;
    GpuMesh& g = capsules[key];
    upload(g, mesh::capsule(d, h, mesh::kShapeSegments));
    return g;
  }

  const GpuMesh* customMesh(const std::shared_ptr<const MeshData>& m) {
    if (!m || m->indices.empty()) return nullptr;
    auto& c = custom[m.get()];
    if (c.source.lock() != m || c.revision != m->revision || !c.gpu.vao) {
      c.source = m;
      c.revision = m->revision;
      upload(c.gpu, *m);
    }
    c.used = true;
    return &c.gpu;
  }

  static void ensureShadowMap(ShadowMap& m, int size) {
    if (size == m.size) return;
    if (m.tex) glDeleteTextures(1, &m.tex);
    if (m.fbo) glDeleteFramebuffers(1, &m.fbo);
    m = ShadowMap{};
    m.size = size;
    if (size <= 0) return;
    makeDepthTarget(m.tex, m.fbo, size, size);
    glBindTexture(GL_TEXTURE_2D, m.tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Outside the map is lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {1.f, 1.f, 1.f, 1.f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  // A depth texture and a framebuffer drawing into it. 16 bits are plenty
  // over the short depth range of a light view, and halve the memory a
  // software rasteriser walks through.
  static void makeDepthTarget(GLuint& tex, GLuint& fbo, int w, int h) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // An orthographic light view of radius `radius` round `centre`, its
  // centre on whole texels so moving it does not make edges crawl.
  static glm::mat4 lightView(glm::vec3 sunDir) {
    const glm::vec3 lightUp = std::abs(sunDir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    return glm::lookAtLH(glm::vec3(0.f), sunDir, lightUp);
  }

  // `depthRadius` sets the depth range in place of `radius`.
  static void fitLight(ShadowMap& m, glm::vec3 sunDir, glm::vec3 centre, float radius, float depthRadius = -1.f) {
    if (depthRadius < 0.f) depthRadius = radius;
    const glm::mat4 view = lightView(sunDir);
    glm::vec3 c(view * glm::vec4(centre, 1.f));
    m.texel = 2.f * radius / static_cast<float>(m.size);
    c.x = std::floor(c.x / m.texel) * m.texel;
    c.y = std::floor(c.y / m.texel) * m.texel;
    // Deep enough behind for tall casters, and ahead for receivers well
    // below the centre.
    const glm::mat4 proj =
        glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - depthRadius - 120.f,
                        c.z + depthRadius + 100.f);
    m.viewProj = proj * view;
  }

  // Clears `rect` (texels: x, y, w, h; all of it when empty) and sets up
  // depth-only drawing into the map.
  void beginShadowPass(const ShadowMap& m, glm::ivec4 rect = glm::ivec4(0), bool clear = true) {
    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    glViewport(0, 0, m.size, m.size);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    if (rect.z > 0) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(rect.x, rect.y, rect.z, rect.w);
    }
    if (clear) glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.f);
    glUseProgram(depth.id);
    glUniformMatrix4fv(depth.loc("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(m.viewProj));
  }

  // Copies depth texels `rect` (x, y, w, h) of `from` to `to` at `at`.
  static void copyDepth(GLuint from, GLuint to, glm::ivec4 rect, glm::ivec2 at) {
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(rect.x, rect.y, rect.x + rect.z, rect.y + rect.w, at.x, at.y, at.x + rect.z, at.y + rect.w,
                      GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // Puts the static depths under the moving casters back into the map.
  void restoreOverlay() {
    if (overlay.rect.z > 0 && overlay.renders == staticRenders)
      copyDepth(overlay.fbo, staticMap.fbo, glm::ivec4(0, 0, overlay.rect.z, overlay.rect.w),
                glm::ivec2(overlay.rect.x, overlay.rect.y));
    overlay.rect = glm::ivec4(0);
    overlay.casters.clear();
  }

  // Keeps the static depths of `rect` before moving casters go over them.
  void keepOverlay(glm::ivec4 rect) {
    if (rect.z > overlay.w || rect.w > overlay.h) {
      releaseOverlay();
      // Some room to grow, so a caster coming closer does not make a new one
      // every frame.
      overlay.w = std::min(staticMap.size, std::max(rect.z + rect.z / 4, 64));
      overlay.h = std::min(staticMap.size, std::max(rect.w + rect.w / 4, 64));
      makeDepthTarget(overlay.tex, overlay.fbo, overlay.w, overlay.h);
    }
    copyDepth(staticMap.fbo, overlay.fbo, rect, glm::ivec2(0));
    overlay.rect = rect;
    overlay.renders = staticRenders;
  }

  // Frees the keeping texture; what it held is gone with it.
  void releaseOverlay() {
    if (overlay.tex) glDeleteTextures(1, &overlay.tex);
    if (overlay.fbo) glDeleteFramebuffers(1, &overlay.fbo);
    overlay.tex = overlay.fbo = 0;
    overlay.w = overlay.h = 0;
    overlay.rect = glm::ivec4(0);
    overlay.casters.clear();
  }

  // Plans drawing the static map for `key` into staticNext: cleared, its
  // casters listed.
  void startStaticRedraw(const std::vector<StaticBatch>& chunks, const StaticKey& key, glm::vec3 sunDir) {
    ensureShadowMap(staticNext, key.size);
    fitLight(staticNext, sunDir, glm::vec3(key.cell) * kStaticShadowCell, kStaticShadowRadius);
    nextKey = key;
    nextChunks = shadowChunks(chunks, staticNext.viewProj);
    nextChunk = nextTriangle = 0;
    redrawing = true;
    beginShadowPass(staticNext);
  }

  // Draws up to `budget` more triangles of the planned map; once all are
  // in, it takes the place of the static map.
  void continueStaticRedraw(const std::vector<StaticBatch>& chunks, std::size_t budget) {
    if (!redrawing) return;
    if (nextChunk > 0 || nextTriangle > 0) beginShadowPass(staticNext, glm::ivec4(0), false);
    flushed = 0;
    std::size_t drawn = 0;
    while (nextChunk < nextChunks.size() && drawn < budget) {
      const std::size_t i = nextChunks[nextChunk];
      const StaticBatch::Span near = chunks[i].nearAll();
      const std::size_t count = std::min(near.count - nextTriangle, budget - drawn);
      if (count) {
        draw(depth, batches[i], glm::mat4(1.f), static_cast<GLsizei>((near.first + nextTriangle) * 3),
             static_cast<GLsizei>(count * 3));
        ++stats.shadowDrawCalls;
        flushEvery(static_cast<int>(count));
      }
      drawn += count;
      nextTriangle += count;
      if (nextTriangle >= near.count) {
        ++nextChunk;
        nextTriangle = 0;
      }
    }
    if (nextChunk < nextChunks.size()) return;
    std::swap(staticMap, staticNext);
    staticKey = nextKey;
    staticValid = true;
    redrawing = false;
    stats.staticShadowRedraws = ++staticRenders;
  }

  void ensureSceneTarget(int w, int h) {
    if (w == sceneW && h == sceneH && sceneFbo) return;
    releaseSceneTarget();
    sceneW = w;
    sceneH = h;
    glGenFramebuffers(1, &sceneFbo);
    glGenRenderbuffers(1, &sceneColor);
    glGenRenderbuffers(1, &sceneDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  void releaseSceneTarget() {
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (sceneColor) glDeleteRenderbuffers(1, &sceneColor);
    if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
    sceneFbo = sceneColor = sceneDepth = 0;
    sceneW = sceneH = 0;
  }

  void syncBatches(RenderSceneState& state, Scene& scene, glm::vec3 sunDir) {
    StaticBatcher& b = state.statics();
    b.update(scene, sunDir, false);
    if (state.serial() == batchSerial && b.generation() == batchGeneration) return;
    // A renderer started after the vertices went to another one's GPU.
    if (state.serial() != batchSerial && b.released()) {
      b.invalidate();
      b.update(scene, sunDir, false);
    }
    const bool sameScene = state.serial() == batchSerial;
    batchSerial = state.serial();
    batchGeneration = b.generation();
    // Batches kept from before keep their GPU copies; new ones are filled
    // one at a time, their vertices freed once on the GPU.
    std::unordered_map<std::uint64_t, GpuMesh> old;
    if (sameScene)
      for (std::size_t i = 0; i < batches.size(); ++i) old.emplace(batchSerials[i], batches[i]);
    else
      for (auto& g : batches) release(g);
    std::vector<GpuMesh> now;
    batchSerials.clear();
    for (std::size_t i = 0; i < b.batches().size(); ++i) {
      const std::uint64_t serial = b.batches()[i].serial;
      batchSerials.push_back(serial);
      if (auto it = old.find(serial); it != old.end()) {
        now.push_back(it->second);
        old.erase(it);
        continue;
      }
      b.fill(i);
      upload(now.emplace_back(), b.batches()[i]);
      b.releaseVertices(i);
    }
    for (auto& [serial, g] : old) release(g);
    batches = std::move(now);
    // Kept chunks may have moved: each is judged afresh by its distance.
    chunkFar.assign(batches.size(), 0);
    b.releaseMeshes();
  }

  // The scene's static batches on the GPU, and the stats that follow them.
  void syncScene(Scene& scene) {
    syncBatches(scene.system<RenderSceneState>(), scene,
                glm::normalize(scene.system<Environment>().sunDirection));
    stats.batches = static_cast<int>(batches.size());
    stats.staticShadowRedraws = staticRenders;
  }

  void addItem(const GpuMesh* m, const glm::mat4& model, glm::vec4 color, glm::vec3 emissive, float specular,
               bool unlit, bool shadows) {
    if (!m || !m->count) return;
    DrawItem it;
    it.mesh = m;
    it.model = model;
    it.color = color;
    it.emissive = emissive;
    it.specular = specular;
    it.unlit = unlit;
    it.shadows = shadows;
    for (std::size_t k = 0; k < parts.size(); ++k)
      if (m == &parts[k]) it.part = static_cast<int>(k);
    it.centre = glm::vec3(model * glm::vec4(m->centre, 1.f));
    it.radius = m->radius * maxScale(model);
    it.lo = glm::vec3(1e30f);
    it.hi = glm::vec3(-1e30f);
    for (int c = 0; c < 8; ++c) {
      const glm::vec3 p(model * glm::vec4((c & 1) ? m->hi.x : m->lo.x, (c & 2) ? m->hi.y : m->lo.y,
                                          (c & 4) ? m->hi.z : m->lo.z, 1.f));
      it.lo = glm::min(it.lo, p);
      it.hi = glm::max(it.hi, p);
    }
    items.push_back(it);
  }

  void addParts(const std::vector<ModelPart>& ps, const glm::mat4& world, bool shadows) {
    for (const ModelPart& p : ps)
      addItem(&parts[static_cast<std::size_t>(p.mesh)], world * p.local, glm::vec4(p.color, 1.f), p.emissive,
              p.specular, false, shadows);
  }

  void collect(Scene& scene, RenderSceneState& state) {
    items.clear();
    for (MeshRenderer* r : scene.findComponents<MeshRenderer>()) {
      if (!r->isActiveAndEnabled() || StaticBatcher::batchable(*r)) continue;
      const glm::mat4 base = glm::translate(state.drawMatrix(r->gameObject()), r->offset);
      const Material& mat = r->material;
      const GpuMesh* g = nullptr;
      glm::mat4 model = base;
      switch (r->shape) {
        case MeshShape::Box:
          g = &parts[static_cast<std::size_t>(PartMesh::Box)];
          model = glm::scale(base, r->size);
          break;
        case MeshShape::Cylinder:
          g = &parts[static_cast<std::size_t>(PartMesh::Cylinder)];
          model = glm::scale(base, {r->size.x, r->size.y, r->size.x});
          break;
        case MeshShape::Sphere:
          g = &parts[static_cast<std::size_t>(PartMesh::Sphere)];
          model = glm::scale(base, glm::vec3(r->size.x));
          break;
        case MeshShape::Capsule:
          g = &capsule(r->size.x, r->size.y);
          break;
        case MeshShape::Plane:
          g = &plane;
          model = glm::scale(base, {r->size.x, 1.f, r->size.z});
          break;
        case MeshShape::Custom:
          g = customMesh(r->mesh);
          break;
      }
      addItem(g, model, mat.color, mat.emissive, 0.15f, mat.unlit, r->castShadows);
    }
    for (VehicleController* v : VehicleRegistry::liveIn(scene)) {
      const GameObject& o = v->gameObject();
      addParts(vehicleParts(vehicleLook(*v, o.worldMatrix())), state.drawMatrix(o), true);
    }
    for (Figure* f : scene.findComponents<Figure>()) {
      if (!f->isActiveAndEnabled()) continue;
      const GameObject& o = f->gameObject();
      const Animator* a = o.get<Animator>();
      const bool walking = a && a->isActiveAndEnabled() && a->getBool("walk");
      addParts(figureParts(*f, walkSwing(walking, a ? a->phase() : 0.f)), state.drawMatrix(o), f->castShadows);
    }
  }

  // Indices [first, first + count) of `g`; all of them by default.
  void draw(Program& p, const GpuMesh& g, const glm::mat4& model, GLsizei first = 0, GLsizei count = -1) {
    glUniformMatrix4fv(p.loc("uModel"), 1, GL_FALSE, glm::value_ptr(model));
    glBindVertexArray(g.vao);
    const std::size_t size = g.indexType == GL_UNSIGNED_SHORT ? 2 : 4;
    glDrawElements(GL_TRIANGLES, count < 0 ? g.count - first : count, g.indexType,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * size));
  }

  Program& useLit(int variant) {
    Program& p = lit[static_cast<std::size_t>(variant)];
    if (cur != &p) {
      glUseProgram(p.id);
      cur = &p;
    }
    return p;
  }

  // A software rasteriser starts on queued draws only once they are
  // flushed: flushing every so many triangles lets its threads rasterise
  // while this one goes on shading vertices and binning.
  void flushEvery(int triangles) {
    flushed += triangles;
    if (flushed < kFlushTriangles) return;
    glFlush();
    flushed = 0;
  }

  void drawLit(const DrawItem& it) {
    Program& p = *cur;
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.model)));
    glUniformMatrix3fv(p.loc("uNormalMat"), 1, GL_FALSE, glm::value_ptr(nm));
    glUniform4fv(p.loc("uColor"), 1, glm::value_ptr(it.color));
    glUniform3fv(p.loc("uEmissive"), 1, glm::value_ptr(it.emissive));
    glUniform1f(p.loc("uSpecular"), it.specular);
    glUniform1f(p.loc("uAlpha"), it.color.a);
    glUniform1f(p.loc("uUnlit"), it.unlit ? 1.f : 0.f);
    // A mirroring model matrix turns the winding round.
    glFrontFace(glm::determinant(glm::mat3(it.model)) < 0.f ? GL_CCW : GL_CW);
    draw(p, *it.mesh, it.model);
    ++stats.drawCalls;
    stats.triangles += it.mesh->count / 3;
    flushEvery(it.mesh->count / 3);
  }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

const std::string& GlRenderer::error() const { return impl_->error; }
const RenderStats& GlRenderer::stats() const { return impl_->stats; }
void GlRenderer::setShake(glm::vec2 angles) { impl_->shake = angles; }
void GlRenderer::setQualityOverride(int level) { impl_->qualityOverride = level; }

std::vector<std::uint16_t> GlRenderer::readShadowMap() const {
  const Impl::ShadowMap& m = impl_->staticMap;
  if (!impl_->ready || !m.tex || !impl_->staticValid) return {};
  std::vector<std::uint16_t> out(static_cast<std::size_t>(m.size) * static_cast<std::size_t>(m.size));
  glBindTexture(GL_TEXTURE_2D, m.tex);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

bool GlRenderer::init() {
  Impl& d = *impl_;
  if (d.ready) return true;
  for (std::size_t i = 0; i < d.lit.size(); ++i) {
    const std::string head = "#version 330 core\n#define SHADOWS " + std::to_string(i) + "\n";
    if (!link(d.lit[i], (head + kLitVertex).c_str(), (head + kLitFragment).c_str(), d.error)) return false;
  }
  if (!link(d.depth, kDepthVertex, kDepthFragment, d.error) || !link(d.sky, kSkyVertex, kSkyFragment, d.error))
    return false;
  makeVertexArray(d.skyVao, d.skyVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
  glBindVertexArray(0);
  for (std::size_t i = 0; i < d.parts.size(); ++i) {
    d.partData[i] = partMesh(static_cast<PartMesh>(i));
    upload(d.parts[i], d.partData[i]);
  }
  makeVertexArray(d.castersVao, d.castersVbo, &d.castersIbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
  glBindVertexArray(0);
  upload(d.plane, mesh::plane(1.f, 1.f));
  GLint depthBits = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
  while (glGetError() != GL_NO_ERROR) {
  }
  d.defaultHasDepth = depthBits >= 16;
  d.ready = true;
  return true;
}

void GlRenderer::shutdown() {
  Impl& d = *impl_;
  if (!d.ready) return;
  for (auto& g : d.parts) release(g);
  release(d.plane);
  for (auto& [k, g] : d.capsules) release(g);
  d.capsules.clear();
  for (auto& [k, c] : d.custom) release(c.gpu);
  d.custom.clear();
  for (auto& g : d.batches) release(g);
  d.batches.clear();
  d.batchSerials.clear();
  d.chunkFar.clear();
  d.batchSerial = 0;
  d.ensureShadowMap(d.staticMap, 0);
  d.releaseOverlay();
  d.ensureShadowMap(d.staticNext, 0);
  d.redrawing = false;
  d.staticValid = false;
  d.releaseSceneTarget();
  if (d.castersVao) glDeleteVertexArrays(1, &d.castersVao);
  if (d.castersVbo) glDeleteBuffers(1, &d.castersVbo);
  if (d.castersIbo) glDeleteBuffers(1, &d.castersIbo);
  d.castersVao = d.castersVbo = d.castersIbo = 0;
  if (d.skyVao) glDeleteVertexArrays(1, &d.skyVao);
  if (d.skyVbo) glDeleteBuffers(1, &d.skyVbo);
  d.skyVao = d.skyVbo = 0;
  for (Program* p : {&d.lit[0], &d.lit[1], &d.depth, &d.sky}) {
    if (p->id) glDeleteProgram(p->id);
    *p = Program{};
  }
  d.ready = false;
}

void GlRenderer::sync(Scene& scene) {
  Impl& d = *impl_;
  d.stats = RenderStats{};
  if (!d.ready) return;
  d.syncScene(scene);
  scene.system<RenderSceneState>().endDraw();
}

void GlRenderer::render(Scene& scene, int width, int height) {
  Impl& d = *impl_;
  d.stats = RenderStats{};
  if (!d.ready || width <= 0 || height <= 0) return;
  const Environment& env = scene.system<Environment>();
  RenderSceneState& state = scene.system<RenderSceneState>();
  d.syncScene(scene);

  Camera* cam = Camera::main(scene);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  if (!cam) {
    glClearColor(env.clearColor.r, env.clearColor.g, env.clearColor.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    state.endDraw();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return;
  }

  const int level = d.qualityOverride >= 0 ? d.qualityOverride : scene.runtime().device().qualityLevel();
  const QualitySettings q = qualitySettings(level);
  const bool scaled = q.resolutionScale < 0.999f || !d.defaultHasDepth;
  const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * q.resolutionScale)));
  const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * q.resolutionScale)));
  d.stats.width = w;
  d.stats.height = h;

  // Camera, blended like everything else that moves, plus the shake.
  const glm::mat4 camWorld = state.drawMatrix(cam->gameObject());
  const glm::vec3 camPos(camWorld[3]);
  glm::vec3 fwd = glm::normalize(glm::vec3(camWorld[2]));
  glm::vec3 up = glm::normalize(glm::vec3(camWorld[1]));
  if (d.shake != glm::vec2(0.f)) {
    const glm::vec3 right = glm::normalize(glm::cross(up, fwd));
    const glm::mat4 turn = glm::rotate(glm::rotate(glm::mat4(1.f), d.shake.y, up), d.shake.x, right);
    fwd = glm::normalize(glm::vec3(turn * glm::vec4(fwd, 0.f)));
    up = glm::normalize(glm::vec3(turn * glm::vec4(up, 0.f)));
  }
  const float nearClip = std::max(cam->nearClip, 0.01f);
  const float farClip = std::max(cam->farClip, nearClip + 0.1f);
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const glm::mat4 view = glm::lookAtLH(camPos, camPos + fwd, up);
  const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(cam->fieldOfView), aspect, nearClip, farClip);
  const glm::mat4 viewProj = proj * view;
  // Beyond the fog's end (in view depth, as the fog goes) a mesh is fog
  // colour, the colour the frame is cleared to: meshes are clipped and
  // culled there, leaving the depth range as it is.
  const float fogClip =
      env.fogEnd > env.fogStart ? std::clamp(env.fogEnd, nearClip + 0.1f, farClip) : farClip;
  const glm::mat4 cullViewProj =
      glm::perspectiveLH_NO(glm::radians(cam->fieldOfView), aspect, nearClip, fogClip) * view;
  const Frustum frustum(cullViewProj);

  d.collect(scene, state);
  state.endDraw();
  for (auto it = d.custom.begin(); it != d.custom.end();) {
    if (!it->second.used) {
      release(it->second.gpu);
      it = d.custom.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }

  const glm::vec3 sunDir = glm::normalize(env.sunDirection);
  const glm::vec3 sunColor = env.sunColor * env.sunIntensity;

  // Shadows: the static scene only when the map has to move or its casters
  // changed, moving casters over it when they moved.
  d.ensureShadowMap(d.staticMap, q.shadowMapSize);
  const bool shadows = q.shadowMapSize > 0;
  if (shadows) {
    Impl::StaticKey key;
    key.cell = glm::ivec3(glm::round(camPos / kStaticShadowCell));
    key.serial = d.batchSerial;
    key.generation = d.batchGeneration;
    key.sun = sunDir;
    key.size = d.staticMap.size;
    // Only the camera's cell changed: the old map still serves while the new
    // one is drawn a part at a time. Anything else makes the old one wrong,
    // and it is drawn again at once.
    Impl::StaticKey moved = d.staticKey;
    moved.cell = key.cell;
    if (!d.staticValid || !(moved == key)) {
      d.redrawing = false;
      d.ensureShadowMap(d.staticNext, 0);
      d.staticKey = key;
      d.staticValid = true;
      d.stats.staticShadowRedraws = ++d.staticRenders;
      d.fitLight(d.staticMap, sunDir, glm::vec3(key.cell) * kStaticShadowCell, kStaticShadowRadius);
      d.beginShadowPass(d.staticMap);
      d.flushed = 0;
      for (std::size_t i : shadowChunks(state.statics().batches(), d.staticMap.viewProj)) {
        const StaticBatch::Span near = state.statics().batches()[i].nearAll();
        d.draw(d.depth, d.batches[i], glm::mat4(1.f), static_cast<GLsizei>(near.first * 3),
               static_cast<GLsizei>(near.count * 3));
        ++d.stats.shadowDrawCalls;
        d.flushEvery(static_cast<int>(near.count));
      }
    } else if (!(key == d.staticKey)) {
      // A map under way is finished first, even if the camera has gone on:
      // starting over would keep the old one in use all the longer.
      if (!d.redrawing) d.startStaticRedraw(state.statics().batches(), key, sunDir);
      d.continueStaticRedraw(state.statics().batches(), kStaticShadowTrianglesPerFrame);
    } else if (d.redrawing) {
      // Back in the cell the map in use was drawn for.
      d.redrawing = false;
    }
    // Moving casters near the view go into the map in use, over the texels
    // of their footprint seen from the sun, where their shadows fall. The
    // static depths there are kept first and put back the next frame; when
    // nothing moved, the map already holds them.
    if (d.overlay.renders != d.staticRenders) {
      // The map was drawn again, or the next one took its place.
      d.overlay.rect = glm::ivec4(0);
      d.overlay.casters.clear();
    }
    const glm::vec3 focus = camPos + fwd * (kMovingShadowRadius * 0.7f);
    const float toMap = 1.f / (d.staticMap.texel * static_cast<float>(d.staticMap.size));
    glm::vec2 lo(1e9f), hi(-1e9f);
    std::vector<const DrawItem*> casters;
    d.overlay.next.clear();
    for (const DrawItem& it : d.items) {
      if (!it.shadows || it.color.a < 0.5f) continue;
      if (glm::distance(it.centre, focus) > kMovingShadowRadius + it.radius) continue;
      const glm::vec2 c = glm::vec2(d.staticMap.viewProj * glm::vec4(it.centre, 1.f)) * 0.5f + 0.5f;
      lo = glm::min(lo, c - it.radius * toMap);
      hi = glm::max(hi, c + it.radius * toMap);
      casters.push_back(&it);
      d.overlay.next.push_back({it.mesh, it.mesh->uploads, it.model});
    }
    // Texels of the footprint, a texel of margin round it, inside the map
    // (clamped before they become whole numbers: far off it, they would not
    // fit).
    glm::ivec4 rect(0);
    if (!casters.empty()) {
      const float n = static_cast<float>(d.staticMap.size);
      const glm::ivec2 a(glm::clamp(glm::floor(lo * n) - 1.f, 0.f, n));
      const glm::ivec2 b(glm::clamp(glm::ceil(hi * n) + 1.f, 0.f, n));
      rect = glm::ivec4(a, b - a);
    }
    if (rect.z <= 0 || rect.w <= 0) {
      // None, or all of them off the map.
      casters.clear();
      d.overlay.next.clear();
    }
    if (d.overlay.next != d.overlay.casters) {
      d.restoreOverlay();
      if (!casters.empty()) {
        d.keepOverlay(rect);
        d.overlay.casters = d.overlay.next;
        d.beginShadowPass(d.staticMap, rect, false);
        // Parts go in one draw of their placed corners (a software rasteriser
        // spends more on a draw call than on placing a few dozen corners).
        d.casterPositions.clear();
        d.casterIndices.clear();
        for (const DrawItem* it : casters) {
          if (it->part < 0) {
            d.draw(d.depth, *it->mesh, it->model);
            ++d.stats.shadowDrawCalls;
            continue;
          }
          const MeshData& m = d.partData[static_cast<std::size_t>(it->part)];
          const auto base = static_cast<std::uint32_t>(d.casterPositions.size());
          for (const MeshVertex& v : m.vertices) d.casterPositions.push_back(glm::vec3(it->model * glm::vec4(v.position, 1.f)));
          for (std::uint32_t i : m.indices) d.casterIndices.push_back(base + i);
        }
        if (!d.casterIndices.empty()) {
          glUniformMatrix4fv(d.depth.loc("uModel"), 1, GL_FALSE, glm::value_ptr(glm::mat4(1.f)));
          glBindVertexArray(d.castersVao);
          glBindBuffer(GL_ARRAY_BUFFER, d.castersVbo);
          glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.casterPositions.size() * sizeof(glm::vec3)),
                       d.casterPositions.data(), GL_STREAM_DRAW);
          glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.castersIbo);
          glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.casterIndices.size() * sizeof(std::uint32_t)),
                       d.casterIndices.data(), GL_STREAM_DRAW);
          glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.casterIndices.size()), GL_UNSIGNED_INT, nullptr);
          ++d.stats.shadowDrawCalls;
        }
        glDisable(GL_SCISSOR_TEST);
      }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  // Main pass.
  if (scaled) {
    d.ensureSceneTarget(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, d.sceneFbo);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glViewport(0, 0, w, h);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  // Fog colour where neither a mesh nor the sky is drawn: low rays, and
  // meshes beyond the fog's end.
  glClearColor(env.fogColor.r, env.fogColor.g, env.fogColor.b, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Frame uniforms in every variant this frame can use.
  const int variants = shadows ? 2 : 1;
  for (int v = 0; v < variants; ++v) {
    Program& L = d.lit[static_cast<std::size_t>(v)];
    glUseProgram(L.id);
    glUniformMatrix4fv(L.loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    if (v >= 1) {
      glUniformMatrix4fv(L.loc("uStaticViewProj"), 1, GL_FALSE, glm::value_ptr(d.staticMap.viewProj));
      glUniform1f(L.loc("uNormalOffset"), d.staticMap.texel * 1.5f);
      glUniform1i(L.loc("uStaticShadow"), 0);
    }
    glUniform3fv(L.loc("uSunDir"), 1, glm::value_ptr(sunDir));
    glUniform3fv(L.loc("uSunColor"), 1, glm::value_ptr(sunColor));
    glUniform3fv(L.loc("uAmbient"), 1, glm::value_ptr(env.ambient));
    glUniform3fv(L.loc("uCamPos"), 1, glm::value_ptr(camPos));
    glUniform3fv(L.loc("uFogColor"), 1, glm::value_ptr(env.fogColor));
    glUniform2f(L.loc("uFog"), env.fogStart, 1.f / std::max(env.fogEnd - env.fogStart, 0.001f));
    glUniform1f(L.loc("uFogClip"), fogClip);
  }
  glEnable(GL_CLIP_DISTANCE0);
  d.cur = nullptr;
  if (shadows) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, d.staticMap.tex);
  }
  // The cheapest variant for what lies in a box.
  auto variantFor = [&](glm::vec3 lo, glm::vec3 hi) {
    if (!shadows) return 0;
    return boxInMap(d.staticMap.viewProj, lo, hi, glm::vec4(0.f, 0.f, 1.f, 1.f), kShadowReach) ? 1 : 0;
  };
  d.flushed = 0;

  std::vector<const DrawItem*> opaque, blended;
  for (DrawItem& it : d.items) {
    if (!frustum.sphere(it.centre, it.radius)) continue;
    it.distance = glm::distance(camPos, it.centre);
    (it.color.a < 0.999f ? blended : opaque).push_back(&it);
  }
  std::sort(opaque.begin(), opaque.end(), [](auto* a, auto* b) { return a->distance < b->distance; });
  for (const DrawItem* it : opaque) {
    d.useLit(variantFor(it->centre - it->radius, it->centre + it->radius));
    d.drawLit(*it);
  }

  // Static chunks in view front to back, the ground layer last; vertex
  // colours and emission carry their materials.
  glFrontFace(GL_CW);
  for (int v = 0; v < variants; ++v) {
    Program& L = d.useLit(v);
    glUniformMatrix3fv(L.loc("uNormalMat"), 1, GL_FALSE, glm::value_ptr(glm::mat3(1.f)));
    glUniform4f(L.loc("uColor"), 1.f, 1.f, 1.f, 1.f);
    glUniform3f(L.loc("uEmissive"), 0.f, 0.f, 0.f);
    glUniform1f(L.loc("uSpecular"), 0.05f);
    glUniform1f(L.loc("uAlpha"), 1.f);
    glUniform1f(L.loc("uUnlit"), 0.f);
  }
  const std::vector<StaticBatch>& chunks = state.statics().batches();
  const float farSwitch = farSwitchDistance(cam->fieldOfView, height);
  for (std::size_t i : visibleChunks(chunks, {cullViewProj, camPos})) {
    const StaticBatch& chunk = chunks[i];
    const int v = variantFor(chunk.boundsMin, chunk.boundsMax);
    // Far away, the chunk's far version.
    std::uint8_t& farState = d.chunkFar[i];
    const bool far = drawFar(farState == 1, boxDistance(camPos, chunk.boundsMin, chunk.boundsMax), farSwitch);
    farState = far ? 1 : 0;
    StaticBatch::Span sunlit = chunk.sunlit(far), turned = chunk.turned(far);
    // Faces turned from the sun take no shadow lookups (while the sun stands
    // where it did when the chunk was made).
    if (!glm::all(glm::equal(chunk.sunDirection, sunDir))) {
      if (far) {
        d.draw(d.useLit(v), d.batches[i], glm::mat4(1.f), static_cast<GLsizei>(turned.first * 3),
               static_cast<GLsizei>(turned.count * 3));
        ++d.stats.drawCalls;
        d.stats.triangles += static_cast<int>(turned.count);
      } else {
        sunlit.count += turned.count;
      }
      turned.count = 0;
    }
    if (turned.count) {
      d.draw(d.useLit(0), d.batches[i], glm::mat4(1.f), static_cast<GLsizei>(turned.first * 3),
             static_cast<GLsizei>(turned.count * 3));
      ++d.stats.drawCalls;
    }
    const auto first = static_cast<GLsizei>(sunlit.first * 3), lit = static_cast<GLsizei>(sunlit.count * 3);
    const int drawn = static_cast<int>(sunlit.count + turned.count);
    if (lit > 0) {
      d.draw(d.useLit(v), d.batches[i], glm::mat4(1.f), first, lit);
      ++d.stats.drawCalls;
    }
    d.stats.triangles += drawn;
    d.flushEvery(drawn);
  }

  glDisable(GL_CLIP_DISTANCE0);
  // Sky where nothing was drawn.
  glUseProgram(d.sky.id);
  const glm::mat4 invViewProj = glm::inverse(viewProj);
  glUniformMatrix4fv(d.sky.loc("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(invViewProj));
  glUniform3fv(d.sky.loc("uCamPos"), 1, glm::value_ptr(camPos));
  glUniform3fv(d.sky.loc("uTop"), 1, glm::value_ptr(env.skyTop));
  glUniform3fv(d.sky.loc("uHorizon"), 1, glm::value_ptr(env.skyHorizon));
  glUniform3fv(d.sky.loc("uFogColor"), 1, glm::value_ptr(env.fogColor));
  glUniform3fv(d.sky.loc("uSunDir"), 1, glm::value_ptr(sunDir));
  glUniform3fv(d.sky.loc("uSunColor"), 1, glm::value_ptr(sunColor));
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  const bool fogHorizon = glm::all(glm::lessThan(glm::abs(env.skyHorizon - env.fogColor), glm::vec3(0.5f / 255.f)));
  const float fogUp = fogHorizon ? 0.f : kSkyFogUp;
  const float sunHeight = std::asin(std::clamp(-sunDir.y, -1.f, 1.f));
  const bool fogBelow = sunHeight - std::asin(fogUp) >= kSkySunGap;
  const std::vector<glm::vec2> sky = skyCells(invViewProj, camPos, fogBelow ? fogUp : -2.f, kSkyColumns, kSkyRows);
  glBindVertexArray(d.skyVao);
  glBindBuffer(GL_ARRAY_BUFFER, d.skyVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sky.size() * sizeof(glm::vec2)), sky.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(sky.size()));
  ++d.stats.drawCalls;

  // See-through things last, far to near.
  if (!blended.empty()) {
    std::sort(blended.begin(), blended.end(), [](auto* a, auto* b) { return a->distance > b->distance; });
    d.cur = nullptr;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glEnable(GL_CLIP_DISTANCE0);
    for (const DrawItem* it : blended) {
      d.useLit(variantFor(it->centre - it->radius, it->centre + it->radius));
      d.drawLit(*it);
    }
    glDisable(GL_CLIP_DISTANCE0);
  }
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);

  if (scaled) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(0);
  // Let the rasteriser finish the scene while the UI is built.
  glFlush();
}

}  // namespace lw
