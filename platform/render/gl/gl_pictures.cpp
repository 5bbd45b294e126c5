// Textures: pictures read from files and pictures drawn from a mesh (shop icons and the like).
#include "platform/render/gl/gl_renderer_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/render/gl/gl_mipmaps.h"
#include "platform/render/image_file.h"

namespace engine::gl {

// A path already in pictures_ gives back its old id, so asking twice costs a search and no second
// texture. Ids are the index plus one, which leaves 0 to mean failure. A failed read stores
// nothing, so the next call tries the file again.
TextureId GlRenderer::load_texture(const std::string& path) {
  for (std::size_t i = 0; i < pictures_.size(); ++i)
    if (pictures_[i].path == path) return static_cast<TextureId>(i + 1);
  ImagePixels image;
  std::string error;
  if (!read_image_file(path, image, error)) {
    log_error(error);
    return 0;
  }
  Picture p;
  p.path = path;
  p.size = image.size;
  glGenTextures(1, &p.id);
  glBindTexture(GL_TEXTURE_2D, p.id);
  upload_with_mipmaps(GL_RGBA8, GL_RGBA, image.rgba.data(), image.size, true);
  // This filter samples the smaller levels, so it depends on the full chain down to 1 x 1 that the
  // upload above makes.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  pictures_.push_back(p);
  return static_cast<TextureId>(pictures_.size());
}

// Takes tightly packed rows of 4 bytes a pixel: 16 x 16 needs at least 1024 bytes, and bytes
// beyond that are ignored. The size is tested for being positive first, so the multiplication
// never sees a negative side. Each successful call adds a new picture.
TextureId GlRenderer::create_texture(std::span<const std::uint8_t> rgba, glm::ivec2 size) {
  if (size.x <= 0 || size.y <= 0 || size.x > 4096 || size.y > 4096 ||
      rgba.size() < static_cast<std::size_t>(size.x) * size.y * 4) {
    log_error("render: cannot make a picture of " + std::to_string(size.x) + "x" +
              std::to_string(size.y) + " pixels from " + std::to_string(rgba.size()) + " bytes");
    return 0;
  }
  Picture p;
  p.size = size;
  p.path = "<picture of pixels " + std::to_string(pictures_.size() + 1) + ">";
  glGenTextures(1, &p.id);
  glBindTexture(GL_TEXTURE_2D, p.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Only level 0 is made, so the minifying filter below must be one that uses no mipmaps; with
  // GL's default filter the texture would be incomplete.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  // Promotion GIFs are small pixel pictures shown larger: keep their pixels crisp.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  pictures_.push_back(p);
  return static_cast<TextureId>(pictures_.size());
}

// Draws one mesh with the game's mesh shader into a texture of its own, through a temporary
// framebuffer. The stored size is the doubled one: asking for 128 x 128 makes texture_size report
// 256 x 256, and the limit of 2048 keeps the texture within 4096. Viewport, clear colour, depth
// and culling state are left changed; render sets them again for each frame.
TextureId GlRenderer::render_picture(MeshId mesh, glm::ivec2 size, const glm::vec3& euler_degrees) {
  const MeshData* data = mesh_data(mesh);
  if (!data || data->indices.empty() || size.x <= 0 || size.y <= 0 || size.x > 2048 ||
      size.y > 2048) {
    log_error("render: cannot make a picture of mesh " + std::to_string(mesh) + " at " +
              std::to_string(size.x) + "x" + std::to_string(size.y));
    return 0;
  }
  // Drawn at twice the size: the mipmaps then smooth the edges that no multisampling softens here.
  const glm::ivec2 px = size * 2;
  Picture p;
  p.size = px;
  p.path = "<picture of mesh " + std::to_string(mesh) + ">";
  glGenTextures(1, &p.id);
  glBindTexture(GL_TEXTURE_2D, p.id);
  // Null pixels only reserve the storage; the clear below gives it its first contents.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, px.x, px.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  GLuint depth = 0, fbo = 0;
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, px.x, px.y);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.id, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    // The model's bounding sphere, centred and turned, fills the narrower side of the view.
    const Bounds& b = data->bounds;
    // Half the diagonal of the bounds: a 2 x 2 x 1 box has diagonal 3 and radius 1.5. The lower
    // limit avoids dividing by zero for a mesh that is a single point.
    const float radius = std::max(0.5f * glm::length(b.size()), 1e-4f);
    // Applied right to left: the centre moves to the origin, the sphere shrinks to radius 1, then
    // the model turns about its own centre. Turning before centring would swing it out of view.
    const glm::mat4 world = glm::mat4_cast(quat_from_euler_degrees(euler_degrees)) *
                            glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / radius)) *
                            glm::translate(glm::mat4(1.0f), -b.center());
    const float fov = 30.0f;
    const float aspect = static_cast<float>(px.x) / static_cast<float>(px.y);
    // Half the view angle across the narrower side. At aspect 1 or more it is the vertical 15
    // degrees; at aspect 0.5 it is atan(0.268 * 0.5), about 7.6 degrees.
    const float half = std::atan(std::tan(glm::radians(fov * 0.5f)) * std::min(aspect, 1.0f));
    CameraView cam;
    cam.viewport = px;
    // A unit sphere just touches a cone of half angle h from a distance of 1 / sin(h), and the
    // 1.02 leaves a thin margin. For 15 degrees the eye stands about 3.94 away.
    cam.look_at({0, 0, -1.02f / std::sin(half)}, {0, 0, 0}, fov, 0.05f, 50.0f);
    // Fog starts far beyond the model, so its amount clamps to 0. The equal ends are fine because
    // the shader keeps its divisor at 0.001 or more.
    cam.fog_start = cam.fog_end = 1e6f;
    // set_scene_uniforms reads eye_ and not the camera it is given, so the member is lent to this
    // camera and put back after the draw.
    const glm::vec3 saved_eye = eye_;
    eye_ = cam.eye();
    glViewport(0, 0, px.x, px.y);
    // Alpha 0 keeps the pixels around the model transparent.
    glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glUseProgram(mesh_program_);
    set_scene_uniforms(mesh_program_, cam, cam.projection * cam.view);
    // Uniform values stay with the program between draws, so both are set here in case a batch of
    // a frame left them otherwise.
    glUniform1f(glGetUniformLocation(mesh_program_, "u_unlit"), 0.0f);
    glUniform1f(outline_location_, 0.0f);
    const MeshInstance one{world, glm::vec4(1.0f)};
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof one, &one, GL_STREAM_DRAW);
    uploaded_.clear();  // the frame's instances must go up again
    uploaded_.push_back({glm::mat4(0.0f), glm::vec4(-1.0f)});  // matches no real instance list
    const GpuMesh& g = gpu_meshes_[mesh - 1];
    bind_instances(g, 0);
    // A mesh's index buffer holds its opaque indices first and the see-through ones after them,
    // hence the byte offset in the second draw.
    if (g.opaque > 0) glDrawElementsInstanced(GL_TRIANGLES, g.opaque, GL_UNSIGNED_INT, nullptr, 1);
    if (g.total > g.opaque) {
      glEnable(GL_BLEND);
      // Alpha has its own factors so that coverage adds up properly: alpha 0.5 over an empty pixel
      // stores 0.5, where the usual factors would store 0.25.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      glDrawElementsInstanced(
          GL_TRIANGLES, g.total - g.opaque, GL_UNSIGNED_INT,
          reinterpret_cast<const void*>(static_cast<std::size_t>(g.opaque) * sizeof(std::uint32_t)),
          1);
      glDepthMask(GL_TRUE);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBindVertexArray(0);
    eye_ = saved_eye;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &depth);
  if (!complete || glGetError() != GL_NO_ERROR) {
    log_error("render: cannot draw a picture of mesh " + std::to_string(mesh) +
              " (no usable offscreen target)");
    // The texture is not in pictures_ yet, so nothing else would free it.
    glDeleteTextures(1, &p.id);
    return 0;
  }
  glBindTexture(GL_TEXTURE_2D, p.id);
  // Must follow the draw, since the levels are averaged from what level 0 holds now. Level 1 has
  // the size the caller asked for.
  glGenerateMipmap(GL_TEXTURE_2D);
  pictures_.push_back(p);
  return static_cast<TextureId>(pictures_.size());
}

}  // namespace engine::gl
