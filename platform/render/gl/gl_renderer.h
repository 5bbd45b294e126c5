#pragma once
// The OpenGL 3.3 core backend (shaders kept to the GLES 3.0 feature set). Needs a current GL
// context, made by SdlWindow; no GL or SDL header leaks out of this file.
#include <memory>
#include <string>

#include "platform/render/renderer.h"

namespace engine {

struct GlRendererOptions {
  std::string content_root = "content";
  /// A TrueType file for text; empty asks fontconfig for DejaVu Sans Bold.
  std::string font_path;
  /// Pixel size glyphs are rasterised at in the atlas (bigger is sharper up close, costs atlas
  /// room).
  int font_pixels = 64;
  /// File the glyph atlas is kept in between starts (in the data folder); empty keeps none and
  /// draws the letters at every start.
  std::string glyph_cache;
  /// The context is GLES 3.0 rather than desktop GL 3.3 core (shader headers differ).
  bool gles = false;
};

/// nullptr, with a "render:" line saying why, when there is no usable GL context or a shader
/// does not build. Without a font the renderer still works and text is skipped (logged once).
/// The renderer frees GL objects when destroyed: destroy it before the window's context.
std::unique_ptr<Renderer> create_gl_renderer(const GlRendererOptions& options = {});

}  // namespace engine
