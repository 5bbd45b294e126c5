#pragma once
// The GL entry points. Mesa (and every desktop driver through libglvnd) exports the core 3.3
// functions directly, so the prototypes are enough and no loader is needed. The browser build
// draws with WebGL2, which Emscripten offers as OpenGL ES 3.0.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif
