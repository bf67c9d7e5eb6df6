/*
 * Compiles and links GLSL programs and creates vertex arrays with their buffers. Failures come
 * back as 0 with the driver's log in the caller's string, after the GL objects made so far are
 * deleted.
 */
#include "engine/render/gl_program.hpp"

#include <GL/glext.h>

namespace lw {

namespace {

GLuint compile(GLenum type, const char* src, std::string& err) {
  const GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  char log[2048] = {};
  glGetShaderInfoLog(s, sizeof log, nullptr, log);
  err = std::string("shader: ") + log;
  glDeleteShader(s);
  return 0;
}

}  // namespace

GLuint linkProgram(const char* vertex, const char* fragment, std::string& err,
                   std::initializer_list<const char*> attributes) {
  const GLuint v = compile(GL_VERTEX_SHADER, vertex, err);
  if (!v) return 0;
  const GLuint f = compile(GL_FRAGMENT_SHADER, fragment, err);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  GLuint loc = 0;
  // Bound locations take effect at the next link, so this must come before glLinkProgram.
  for (const char* a : attributes) glBindAttribLocation(p, loc++, a);
  glLinkProgram(p);
  // Shaders still attached are only marked for deletion here; GL frees them along with the
  // program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    err = std::string("program: ") + log;
    glDeleteProgram(p);
    p = 0;
  }
  return p;
}

void makeVertexArray(GLuint& vao, GLuint& vbo, GLuint* ibo) {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  // Bound before the index buffer because the vertex array records that binding.
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  if (!ibo) return;
  glGenBuffers(1, ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *ibo);
}

}  // namespace lw
