#pragma once
// Building GLSL programs and vertex arrays. Needs a current GL context.
#include <GL/gl.h>

#include <initializer_list>
#include <string>

namespace lw {

// A program from a vertex and a fragment shader, with `attributes` bound to
// locations 0, 1, ... in order. 0 on failure, with the compiler's or linker's
// log in `err`; nothing is left behind then.
GLuint linkProgram(const char* vertex, const char* fragment, std::string& err,
                   std::initializer_list<const char*> attributes = {});

// A vertex array with a vertex buffer of its own, and an index buffer when
// `ibo` is given, all left bound for the caller to describe the attributes.
void makeVertexArray(GLuint& vao, GLuint& vbo, GLuint* ibo = nullptr);

}  // namespace lw
