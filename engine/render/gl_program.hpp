#pragma once
// Building GLSL programs. Needs a current GL context.
#include <GL/gl.h>

#include <initializer_list>
#include <string>

namespace lw {

// A program from a vertex and a fragment shader, with `attributes` bound to
// locations 0, 1, ... in order. 0 on failure, with the compiler's or linker's
// log in `err`; nothing is left behind then.
GLuint linkProgram(const char* vertex, const char* fragment, std::string& err,
                   std::initializer_list<const char*> attributes = {});

}  // namespace lw
