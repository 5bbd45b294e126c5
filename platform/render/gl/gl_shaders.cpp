/*
 * Holds the GLSL sources of the renderer's passes and builds them into GL programs. The sources
 * carry no #version line: compile puts the desktop or the GLES header in front, so each body must
 * keep to what both accept. A FOG line in a vertex source is swapped for the shared fog function,
 * which brings the uniforms u_fog_range and u_eye with it. Attribute locations must match the
 * float_attribute calls made at set-up, and uniforms are found by name, so renaming one means
 * changing the C++ too. build_program is the way in; it returns 0 after logging what failed.
 */
#include "platform/render/gl/gl_shaders.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace engine::gl {
namespace {

// Shared by the lit passes: distance fog towards the horizon colour, worked out per vertex (the
// meshes' faces are small against the fog's range, so the pixels between only interpolate it).
const char* kFogGlsl = R"(
uniform vec2 u_fog_range;
uniform vec3 u_eye;
float fog_amount(vec3 world) {
  float d = distance(world, u_eye);
  return clamp((d - u_fog_range.x) / max(u_fog_range.y - u_fog_range.x, 0.001), 0.0, 1.0);
}
)";

}  // namespace

// Lit per vertex: the models are low-poly with small faces, so that the light between corners
// interpolates to within a step or two of working it out per pixel, and a pixel of a mesh then
// costs no more than one of the sky. On a software renderer the pixels of the road, the ground
// cover and the swarm are most of the frame.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_emissive;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
layout(location = 8) in vec4 i_tint;
uniform mat4 u_view_proj;
uniform float u_unlit;
uniform float u_outline;  // how dark an outlined model's edge-on faces go
uniform vec3 u_to_sun;  // normalised, towards the sun
uniform vec3 u_sun_color;
uniform vec3 u_sky_light;
uniform vec3 u_ground_light;
uniform vec4 u_fog_color;
out vec4 v_color;
FOG
void main() {
  mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
  vec4 world = model * vec4(a_position, 1.0);
  // The cofactor matrix is the inverse transpose up to a factor, and the normal is normalised
  // anyway: right under non-uniform scale without an inverse per vertex.
  mat3 m = mat3(model);
  mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  float det_sign = dot(m[0], cross(m[1], m[2])) < 0.0 ? -1.0 : 1.0;
  vec3 n = normalize(cof * a_normal * det_sign);
  vec3 l = u_to_sun;
  vec3 v = normalize(u_eye - world.xyz);
  vec4 base = a_color * i_tint;
  // Wrapped diffuse keeps the shaded side soft, as a casual game wants.
  float diffuse = clamp(dot(n, l) * 0.8 + 0.2, 0.0, 1.0);
  vec3 hemi = mix(u_ground_light, u_sky_light, n.y * 0.5 + 0.5);
  // Highlight (power 40) and rim (power 3) by multiplying: the same curves as pow().
  float h = max(dot(n, normalize(l + v)), 0.0);
  float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4, h16 = h8 * h8, h32 = h16 * h16;
  float shine = h32 * h8 * 0.25;
  float r = 1.0 - clamp(dot(n, v), 0.0, 1.0);
  float rim = r * r * r * 0.22;
  vec3 lit = base.rgb * (hemi + u_sun_color * diffuse) + (shine + rim) * u_sun_color;
  vec3 color = mix(lit, base.rgb * 1.1, max(a_emissive, u_unlit));
  // Edge-on faces and the under-side go dark: a white arrow keeps its shape over snow. On the
  // other meshes u_outline is 0 and nothing changes.
  float edge = max(r * r, -n.y);
  color *= 1.0 - u_outline * edge;
  color = mix(color, u_fog_color.rgb, fog_amount(world.xyz));
  v_color = vec4(color, base.a);
  gl_Position = u_view_proj * world;
}
)";

// Light and fog are already in the colour. Alpha passes through for the blended pass.
const char* const kMeshFragment = R"(
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void main() {
  o_color = v_color;
}
)";

// The sky's view ray is linear across the screen: the vertices carry it and the pixels only
// normalise it. It is drawn after the opaque meshes at the far plane, so that only the pixels
// nothing covers pay for it.
const char* const kSkyVertex = R"(
uniform mat4 u_inv_view_proj;
out vec3 v_ray;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vec4 a = u_inv_view_proj * vec4(p, -1.0, 1.0);
  vec4 b = u_inv_view_proj * vec4(p, 1.0, 1.0);
  v_ray = b.xyz / b.w - a.xyz / a.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The sky goes from the horizon colour to the lower sky within a height of 0.08, then to the top
// colour by 0.75. The sun is two powers of one cosine: 128 + 64 + 8 = 200 for the tight disc, 8 +
// 4 = 12 for the wide halo. For the ground, an eye 2 units up looking along y = -0.1 meets it at 2
// / 0.1 = 20 units; with fog starting at 10 over a range of 40 that is a quarter fogged. The
// strict test on dir.y also keeps the division from zero.
const char* const kSkyFragment = R"(
in vec3 v_ray;
uniform vec4 u_sky_top;
uniform vec4 u_sky_bottom;
uniform vec4 u_horizon;
uniform vec3 u_to_sun;       // normalised, towards the sun
uniform vec3 u_sun_color;
uniform vec4 u_ground;       // the lit ground colour, and alpha: whether there is a ground
uniform vec3 u_ground_fog;   // eye height over the ground, fog start, 1 / fog range
uniform vec4 u_fog_color;
layout(location = 0) out vec4 o_color;
void main() {
  vec3 dir = normalize(v_ray);
  float t = dir.y;
  vec3 color = mix(u_horizon.rgb, u_sky_bottom.rgb, smoothstep(0.0, 0.08, t));
  color = mix(color, u_sky_top.rgb, smoothstep(0.05, 0.75, t));
  // Powers by squaring: the same curve as pow(), without a logarithm per pixel.
  float s = max(dot(dir, u_to_sun), 0.0);
  float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8, s32 = s16 * s16;
  float s64 = s32 * s32, s128 = s64 * s64;
  color += u_sun_color * (s128 * s64 * s8 * 0.9 + s8 * s4 * 0.18);
  // Below the horizon: where the ray meets the ground plane, fogged with its distance, so that
  // it meets the sky at the horizon without a seam.
  if (u_ground.a > 0.0 && dir.y < 0.0 && u_ground_fog.x > 0.0) {
    float d = -u_ground_fog.x / dir.y;
    color = mix(u_ground.rgb, u_fog_color.rgb, clamp((d - u_ground_fog.y) * u_ground_fog.z, 0.0, 1.0));
  }
  o_color = vec4(color, 1.0);
}
)";

// The sky as a mesh whose corners carry its colours: nothing is worked out per pixel.
const char* const kSkyMeshVertex = R"(
layout(location = 0) in vec2 a_ndc;
layout(location = 1) in vec4 a_color;
out vec4 v_color;
void main() {
  v_color = a_color;
  gl_Position = vec4(a_ndc, 1.0, 1.0);
}
)";

// The vertex stage puts the corners at the far plane, depth 1, the same value the buffer is
// cleared to. It therefore needs GL_LEQUAL, as render sets it; GL_LESS would drop the sky
// everywhere.
const char* const kSkyMeshFragment = R"(
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void main() {
  o_color = v_color;
}
)";

// Makes a flat quad without corner data: vertex ids 0 to 3 give the corners (-1, -1), (1, -1),
// (-1, 1) and (1, 1), in triangle strip order. The axes have no y part, so the quad lies level at
// the centre's height. Fog weakens the shadow instead of colouring it: strength 0.8 in half fog
// becomes 0.4, and in full fog nothing is left to darken the haze.
const char* const kShadowVertex = R"(
layout(location = 0) in vec4 i_center;  // xyz, strength
layout(location = 1) in vec4 i_axes;    // x axis (x, z), z axis (x, z)
uniform mat4 u_view_proj;
out vec2 v_corner;
out float v_strength;
FOG
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
  vec3 world = i_center.xyz + vec3(i_axes.x, 0.0, i_axes.y) * c.x + vec3(i_axes.z, 0.0, i_axes.w) * c.y;
  v_corner = c;
  v_strength = i_center.w * (1.0 - fog_amount(world));
  gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

// Full strength out to a quarter of the radius, then a smooth fall to nothing at 1, so the quad's
// corners, at radius 1.41, stay empty. Since v_corner is measured along the axes, axes of unequal
// length give an ellipse. The colour is not premultiplied and needs the source-alpha blending set
// in render.
const char* const kShadowFragment = R"(
in vec2 v_corner;
in float v_strength;
layout(location = 0) out vec4 o_color;
void main() {
  float r = length(v_corner);
  float a = v_strength * (1.0 - smoothstep(0.25, 1.0, r));
  o_color = vec4(0.05, 0.06, 0.12, a);
}
)";

// The size is the quad's full width, hence the half: with size 2 the corner (1, 1) lies one unit
// along each camera axis. The two axes come from draw_particles and must have length 1 for the
// size to hold.
const char* const kParticleVertex = R"(
layout(location = 0) in vec4 i_position;  // xyz, size
layout(location = 1) in vec4 i_color;
uniform mat4 u_view_proj;
uniform vec3 u_cam_right;
uniform vec3 u_cam_up;
out vec2 v_corner;
out vec4 v_color;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
  vec3 world = i_position.xyz + (u_cam_right * c.x + u_cam_up * c.y) * (i_position.w * 0.5);
  v_corner = c;
  v_color = i_color;
  gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

// The output suits only the ONE, ONE_MINUS_SRC_ALPHA blending that draw_particles sets. At the
// centre of an opaque particle it adds 1.4 times the colour and keeps 45 % of what lies behind; at
// radius 1 both parts reach zero, so the quad's edge never shows.
const char* const kParticleFragment = R"(
in vec2 v_corner;
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void main() {
  float r = length(v_corner);
  float core = 1.0 - smoothstep(0.0, 1.0, r);
  // Premultiplied: the glow adds, and a part of it also covers what is behind, so that sparks
  // keep their colour against a bright sky.
  float a = v_color.a * core;
  o_color = vec4(v_color.rgb * a * (0.6 + 0.8 * core), a * 0.55);
}
)";

// Positions arrive in world space, so there is no model matrix and one draw can hold many labels.
// Fog is worked out at the glyph corners and handed on as an amount, because the fragment stage
// has to mix fill and outline before fogging them.
const char* const kText3dVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_outline;
uniform mat4 u_view_proj;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_outline;
out float v_fog;
FOG
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_outline = a_outline;
  v_fog = fog_amount(a_position);
  gl_Position = u_view_proj * vec4(a_position, 1.0);
}
)";

// Letter coverage picks between outline and fill colour, and the larger of the two coverages gives
// the alpha. On a letter's edge with coverage (0.5, 1) and both colours opaque, the result is an
// even mix at alpha 1, so no gap opens between letter and outline. With outline alpha 0 only the
// letter's own coverage counts. Fog changes the colour and leaves the alpha.
const char* const kText3dFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec4 v_outline;
in float v_fog;
uniform sampler2D u_atlas;
uniform vec4 u_fog_color;
layout(location = 0) out vec4 o_color;
void main() {
  vec2 g = texture(u_atlas, v_uv).rg;  // r: letter coverage, g: outline coverage
  vec3 rgb = mix(v_outline.rgb, v_color.rgb, g.r);
  float a = max(g.r * v_color.a, g.g * v_outline.a);
  if (a < 0.01) discard;
  rgb = mix(rgb, u_fog_color.rgb, v_fog);
  o_color = vec4(rgb, a);
}
)";

// Maps canvas units to clip space with the origin at the bottom left and y upwards: on a 1280 x
// 720 canvas (640, 720) lands at (0, 1). All corners of a quad must carry the same a_params, since
// the fragment stage reads the kind from the interpolated value.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 a_position;  // canvas units
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_outline;
layout(location = 4) in vec4 a_shape;     // position inside the rect from its centre, half size
layout(location = 5) in vec2 a_params;    // corner radius, kind (0 plain rect, 1 text, 2 picture)
uniform vec2 u_canvas;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_outline;
out vec4 v_shape;
out vec2 v_params;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_outline = a_outline;
  v_shape = a_shape;
  v_params = a_params;
  gl_Position = vec4(a_position / u_canvas * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One shader for text, pictures and plain rects, so they can share a draw; the kind is compared
// against 0.5 and 1.5 because it arrives as an interpolated float. Rounding uses the signed
// distance d to the outline, negative inside. With half size (50, 20) and radius 10, the point
// (50, 0) has d = 0 and gets half alpha, while the sharp corner (50, 20) has d = 4.14 and vanishes
// at one pixel per unit. The scale keeps the soft edge one pixel wide at any canvas size. Radius 0
// skips all this.
const char* const kUiFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec4 v_outline;
in vec4 v_shape;
in vec2 v_params;
uniform sampler2D u_picture;
uniform sampler2D u_atlas;
uniform float u_pixels_per_unit;
layout(location = 0) out vec4 o_color;
void main() {
  if (v_params.y > 0.5 && v_params.y < 1.5) {
    vec2 g = texture(u_atlas, v_uv).rg;
    vec3 rgb = mix(v_outline.rgb, v_color.rgb, g.r);
    float a = max(g.r * v_color.a, g.g * v_outline.a);
    o_color = vec4(rgb, a);
    return;
  }
  // Plain rects share a draw with pictures, so only a picture's own quads look at the picture.
  vec4 c = v_params.y > 1.5 ? v_color * texture(u_picture, v_uv) : v_color;
  float r = v_params.x;
  if (r > 0.0) {
    vec2 q = abs(v_shape.xy) - v_shape.zw + r;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    c.a *= clamp(0.5 - d * u_pixels_per_unit, 0.0, 1.0);
  }
  o_color = c;
}
)";

namespace {

// Returns a shader the caller must delete, or 0 once the compiler's message is logged. The name
// serves only that message. The version line has to come before everything else in the source,
// which is why it is added here and not in the bodies.
GLuint compile(GLenum type, const char* body, bool gles, const char* name) {
  std::string source = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                            : "#version 330 core\n";
  std::string text = body;
  // Only the first marker is replaced, so a source may hold one. Line numbers in a compiler
  // message count the assembled text, with the header and the fog lines included.
  if (auto at = text.find("FOG\n"); at != std::string::npos) text.replace(at, 4, kFogGlsl);
  source += text;
  const GLuint shader = glCreateShader(type);
  // The pointer is into source, which must stay unchanged until glShaderSource has copied it.
  const char* src = source.c_str();
  glShaderSource(shader, 1, &src, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
    // The reported length includes the closing zero and is 0 when there is no log. At least one
    // zeroed byte is kept, so that data() can be read as a string either way.
    std::vector<char> info(static_cast<std::size_t>(std::max(len, 1)));
    glGetShaderInfoLog(shader, len, nullptr, info.data());
    log_error(std::string("render: the ") + name +
              (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
              " shader does not compile: " + info.data());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

// Compiles and links one pair of stages; the caller owns the program returned. Both stages are
// compiled before either is tested, so a fault in each is logged in the same run.
GLuint build_program(const char* vertex, const char* fragment, bool gles, const char* name) {
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex, gles, name);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, gles, name);
  if (!vs || !fs) {
    // One stage may have compiled although the other did not, and no program holds it yet.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // The shaders are still attached, so GL only marks them and frees them together with the
  // program. This way neither outcome of the link needs its own clean-up for them.
  glDeleteShader(vs);
  glDeleteShader(fs);
  // Stages that compile alone can still fail here, for instance when an input of the fragment
  // stage differs in type from the vertex stage's output.
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> info(static_cast<std::size_t>(std::max(len, 1)));
    glGetProgramInfoLog(program, len, nullptr, info.data());
    log_error(std::string("render: the ") + name + " shaders do not link: " + info.data());
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace engine::gl
