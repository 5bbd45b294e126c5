#pragma once
// Mipmaps made on the CPU. A driver's own glGenerateMipmap is cheap on a GPU, but a software
// renderer builds and compiles a shader for it the first time (about 80 ms here, in the frame
// that first shows a picture); averaging 2 x 2 texels ourselves costs a few milliseconds.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/gl/gl_api.h"

namespace engine::gl {

/// The next smaller level of `above` (`size` texels of `channels` bytes): each texel averages
/// the 2 x 2 texels above it (a last odd row or column is folded into its neighbour's texel).
/// Returns the new size (each side halved, at least 1).
glm::ivec2 half_level(const std::uint8_t* above, glm::ivec2 size, int channels,
                      std::vector<std::uint8_t>& out);

/// Uploads `pixels` as level 0 of the bound 2D texture and every smaller level down to 1 x 1.
/// `format`: GL_RGBA (4 bytes a texel) or GL_RG (2); `allocate` makes each level
/// (glTexImage2D with `internal`), otherwise the levels exist already (glTexSubImage2D).
void upload_with_mipmaps(GLenum internal, GLenum format, const std::uint8_t* pixels,
                         glm::ivec2 size, bool allocate);

}  // namespace engine::gl
