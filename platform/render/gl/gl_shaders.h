#pragma once
// The GLSL sources (bodies without the #version line, which depends on GL or GLES) and a helper
// that builds a program, logging the driver's words when it fails.
#include "platform/render/gl/gl_api.h"

namespace engine::gl {

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kSkyMeshVertex;
extern const char* const kSkyMeshFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kText3dVertex;
extern const char* const kText3dFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

/// 0 on failure (logged with `name`).
GLuint build_program(const char* vertex, const char* fragment, bool gles, const char* name);

}  // namespace engine::gl
