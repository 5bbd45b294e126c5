#pragma once
// The renderer's interface: each frame the caller hands it a draw list (meshes with tints, blob
// shadows, 3D text, particles, then the 2D UI) between begin_frame() and end_frame(); the backend
// batches it (one instanced draw per mesh) and draws. A headless run uses NullRenderer.
//
// Conventions, the same as the engine's transforms: +x right, +y up, +z forward; a camera looks
// along its own +z with +x on the screen's right. World units, degrees, pixels for the window,
// canvas units for the UI (reference 1080x1920, origin bottom-left, y up).
//
// Index: ids and frame settings - draw items - Renderer - helpers.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/mesh.h"

namespace engine {

/// 0 is "none"; ids stay valid for the renderer's life.
using MeshId = std::uint32_t;
using TextureId = std::uint32_t;

// ---- ids and frame settings -----------------------------------------------------------------

struct Lighting {
  /// The direction the sunlight travels (towards the ground), need not be normalised.
  glm::vec3 sun_direction{-0.35f, -1.0f, 0.55f};
  glm::vec3 sun_color{0.75f, 0.72f, 0.65f};
  /// Hemispheric ambient: what faces up gets sky_light, what faces down ground_light.
  glm::vec3 sky_light{0.58f, 0.63f, 0.75f};
  glm::vec3 ground_light{0.36f, 0.33f, 0.30f};
};

struct CameraView {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  /// Pixels of the drawable area (on high-DPI screens larger than the window's size in points).
  glm::ivec2 viewport{540, 960};
  glm::vec4 sky_top{0.35f, 0.62f, 0.95f, 1.0f};
  glm::vec4 sky_bottom{0.85f, 0.93f, 1.0f, 1.0f};
  glm::vec4 fog_color{0.80f, 0.90f, 1.0f, 1.0f};
  /// An endless ground plane drawn behind everything at `ground_height`, fading into the fog;
  /// alpha 0 leaves the sky's horizon colour below the horizon instead.
  glm::vec4 ground_color{0.56f, 0.80f, 0.42f, 1.0f};
  float ground_height = -0.5f;
  /// World units from the eye where fog starts and where it hides everything.
  float fog_start = 60.0f;
  float fog_end = 220.0f;
  /// How dark the faces of an outlined model (kDrawOutlined) go where they turn edge-on to the
  /// eye, 0..1: on a ground as light as the model, its edges keep it apart from the ground.
  float outline = 0.0f;
  Lighting lighting;
  /// The UI canvas's reference size and how it follows the window: 0 matches the width, 1 the
  /// height, between blends the two (as a phone UI does).
  glm::vec2 ui_reference{1080.0f, 1920.0f};
  float ui_match = 0.5f;

  /// Sets view and projection for a camera placed by `camera_world`, looking along its +z.
  /// `frame` is the part of the viewport (fractions: left, bottom, width, height) the field of
  /// view spans, centred on the camera's axis; the rest of the viewport sees on past it.
  void set_perspective(const glm::mat4& camera_world, float fov_y_degrees, float near_plane,
                       float far_plane, glm::vec4 frame = {0.0f, 0.0f, 1.0f, 1.0f});
  /// The same for a camera at `eye` looking at `target`, +y up.
  void look_at(const glm::vec3& eye, const glm::vec3& target, float fov_y_degrees, float near_plane,
               float far_plane);
  /// The eye position in the world (from the view matrix).
  glm::vec3 eye() const;
};

/// The placement of a camera at `eye` looking at `target` (+z towards it, +x right, +y up).
glm::mat4 look_at_placement(const glm::vec3& eye, const glm::vec3& target,
                            const glm::vec3& up = {0, 1, 0});

/// Canvas units per pixel is 1 / scale: the UI's scale for a window of `viewport` pixels.
float ui_scale(glm::ivec2 viewport, glm::vec2 reference, float match);

// ---- draw items -------------------------------------------------------------------------------

enum DrawFlags : unsigned {
  kDrawDefault = 0,
  /// Flat colour, ignoring the lights (labels, effects).
  kDrawUnlit = 1u << 0,
  /// A soft dark footprint on the ground under the model's lowest point.
  kDrawShadow = 1u << 1,
  /// Darker where its faces turn edge-on to the eye, as much as CameraView::outline says.
  kDrawOutlined = 1u << 2,
};

struct ParticleQuad {
  glm::vec3 position{0.0f};  // world
  float size = 0.2f;         // world units across
  glm::vec4 color{1.0f};     // drawn additively: alpha scales the glow
};

enum class TextAlign { Left, Center, Right };

struct TextStyle {
  glm::vec4 color{1.0f};
  /// Capital-letter height: world units for 3D text, canvas units for UI text.
  float height = 1.0f;
  TextAlign align = TextAlign::Center;
  bool outline = true;
  glm::vec4 outline_color{0.0f, 0.0f, 0.0f, 0.75f};
};

struct UiRect {
  /// Where the pivot sits, canvas units (origin bottom-left, y up).
  glm::vec2 position{0.0f};
  glm::vec2 size{100.0f};
  /// Pivot inside the rect, 0..1 from its bottom-left corner; rotation turns about it.
  glm::vec2 pivot{0.5f};
  /// Degrees, counter-clockwise on screen.
  float rotation_degrees = 0.0f;
  glm::vec4 color{1.0f};
  /// 0: a plain colour; else the picture, multiplied by `color`.
  TextureId texture = 0;
  /// Part of the picture: u0, v0 (top-left), u1, v1 (bottom-right), 0..1.
  glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};
  /// Rounded corners, canvas units.
  float corner_radius = 0.0f;
};

/// What the last frame cost.
struct RenderStats {
  int draw_calls = 0;
  int mesh_instances = 0;    // draw_mesh calls
  int far_instances = 0;     // of them drawn with the model's far version
  int mid_instances = 0;     // of them drawn with the model's middle version
  int culled_instances = 0;  // draw_mesh calls left out: outside the view or past the fog's end
                             // (not in mesh_instances)
  int mesh_batches = 0;      // distinct (mesh, pass) groups
  long triangles = 0;        // of meshes
  int shadows = 0;
  int texts = 0;
  int glyphs = 0;  // visible characters of 3D and UI text
  int particles = 0;
  int ui_rects = 0;
};

// The frame's draw list as the backends see it; filled by Renderer's draw_* calls.
struct MeshInstance {
  glm::mat4 world;
  glm::vec4 tint;
};
struct MeshBatch {
  MeshId mesh = 0;
  bool unlit = false;
  bool translucent = false;  // the tint is see-through: the whole mesh goes in the blended pass
  bool outlined = false;
  std::uint32_t opaque_indices = 0;  // of the mesh, as MeshData splits them
  std::uint32_t translucent_indices = 0;
  std::vector<MeshInstance> instances;
};
struct ShadowItem {
  glm::vec3 center;
  float strength;
  glm::vec2 axis_x;  // half-axes of the footprint ellipse on the ground (world x, z)
  glm::vec2 axis_z;
};
struct TextItem {
  std::u32string text;
  glm::mat4 world;     // 3D text only
  glm::vec2 position;  // UI text only
  TextStyle style;
};
struct UiItem {
  enum Kind { Rect, Text } kind;
  std::size_t index;  // into FrameList::ui_rects or ui_texts
  int clip = -1;      // into FrameList::ui_clips; -1: not cut
};
struct FrameList {
  CameraView camera;
  std::vector<MeshBatch> batches;  // first use order
  std::size_t batch_count = 0;     // batches[0, batch_count) are this frame's
  std::vector<ShadowItem> shadows;
  std::vector<TextItem> texts_3d;
  std::vector<ParticleQuad> particles;
  std::vector<UiRect> ui_rects;
  std::vector<TextItem> ui_texts;
  std::vector<UiItem> ui_order;     // painter's order of the UI
  std::vector<glm::vec4> ui_clips;  // canvas units: min x, min y, max x, max y
};

// ---- Renderer ---------------------------------------------------------------------------------

class Renderer {
 public:
  /// `content_root` holds models/<name>.json.
  explicit Renderer(std::string content_root = "content");
  virtual ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Meshes. Loading happens on first use and is cached; call these outside begin/end or inside.
  /// The model content/models/<name>.json; an unknown or broken one logs once and gives a
  /// magenta fallback cube, so that the game goes on and the hole is visible.
  MeshId mesh(const std::string& model_name);
  /// A mesh built by code (call MeshData::finish first).
  MeshId add_mesh(MeshData mesh);
  /// Swaps a mesh's geometry in place (a road whose points changed).
  void replace_mesh(MeshId id, MeshData mesh);
  /// The road ribbon along `points`; pass a previous id to rebuild that one instead of adding.
  MeshId build_ribbon(const std::vector<glm::vec3>& points, const RibbonStyle& style,
                      MeshId reuse = 0);
  /// Gives a mesh built by code back (a road whose level is gone): its geometry is dropped, on the
  /// GPU too, and its id is reused by the next add_mesh. Never for a model loaded by name.
  void release_mesh(MeshId id);
  /// nullptr for an unknown id.
  const MeshData* mesh_data(MeshId id) const;
  /// Meshes held (released ones not counted).
  int mesh_count() const { return static_cast<int>(meshes_.size() - free_ids_.size()); }

  /// A PNG (or any picture SDL_image reads) for the UI; 0 with a "render:" line if unreadable.
  virtual TextureId load_texture(const std::string& path) = 0;
  /// A picture from RGBA pixels (rows from the top, `size` in pixels) for the UI; 0 with a
  /// "render:" line when the size is bad or the backend cannot make one.
  virtual TextureId create_texture(std::span<const std::uint8_t> rgba, glm::ivec2 size);
  /// Pixels; {0, 0} for an unknown id.
  virtual glm::ivec2 texture_size(TextureId id) const = 0;
  /// Textures held (pictures loaded or rendered).
  virtual int texture_count() const = 0;
  /// A picture of a model for the UI (the shop's skin pictures): the model turned by
  /// `euler_degrees`, fitted into `size` pixels, lit as in the scene, on a clear background.
  /// Call outside begin_frame/end_frame. 0 with a "render:" line if it cannot be made.
  virtual TextureId render_picture(MeshId mesh, glm::ivec2 size,
                                   const glm::vec3& euler_degrees) = 0;
  /// Writes a picture made by render_picture to a PNG at the size it was asked for, with its
  /// transparent background (the skin pictures tool). False with a "render:" line when this
  /// renderer keeps no pixels or the file cannot be written.
  virtual bool save_picture(TextureId id, const std::string& path);

  /// Keeps room for `count` instances of `mesh` (and of its far and middle versions) drawn with
  /// `flags`, opaque and, when they `may_fade`, translucent: a scene's objects are counted when
  /// it is built, so that a frame that shows more of them than any before allocates nothing.
  void reserve_instances(MeshId mesh, std::size_t count, unsigned flags, bool may_fade);

  // The frame.
  void begin_frame(const CameraView& camera);
  void draw_mesh(MeshId mesh, const glm::mat4& world, const glm::vec4& tint = glm::vec4(1.0f),
                 unsigned flags = kDrawDefault);
  /// A soft dark disc lying on the ground at `ground_point`, `radius` world units.
  void draw_shadow(const glm::vec3& ground_point, float radius, float strength = 0.35f);
  /// Text in the xy plane of `world`, readable from its -z side (facing a camera behind it),
  /// centred on the origin vertically and aligned on it horizontally.
  void draw_text_3d(std::string_view utf8, const glm::mat4& world, const TextStyle& style);
  void draw_text_3d(std::string_view utf8, const glm::mat4& world, glm::vec4 color, float height) {
    TextStyle s;
    s.color = color;
    s.height = height;
    draw_text_3d(utf8, world, s);
  }
  void draw_particles(std::span<const ParticleQuad> particles);
  void draw_ui_rect(const UiRect& rect);
  /// UI text with its anchor at `position` (canvas units): aligned on it, centred vertically.
  void draw_ui_text(std::string_view utf8, glm::vec2 position, const TextStyle& style);
  /// UI items drawn from now on are cut to `box` (canvas units: min x, min y, max x, max y)
  /// until clear_ui_clip; a scroll view's content outside its viewport draws nothing.
  void set_ui_clip(const glm::vec4& box);
  void clear_ui_clip() { ui_clip_ = -1; }
  void end_frame();

  /// Of the last finished frame.
  const RenderStats& stats() const { return stats_; }
  /// Off: one draw call per mesh instance (for comparing the two in a benchmark).
  void set_instancing(bool on) { instancing_ = on; }
  bool instancing() const { return instancing_; }
  /// A model whose bounding radius covers fewer pixels than this on screen is drawn with its far
  /// version (fewer triangles; the swarm's distant arrows). 0 turns that off.
  void set_lod_pixels(float radius_pixels) { lod_pixels_ = radius_pixels; }
  float lod_pixels() const { return lod_pixels_; }
  /// The same for the middle version (every part, fewer sides on round ones): below this radius
  /// on screen and above the far one's. 0 turns it off.
  void set_mid_pixels(float radius_pixels) { mid_pixels_ = radius_pixels; }
  float mid_pixels() const { return mid_pixels_; }
  /// Off: every mesh instance is drawn, also those outside the view or wholly past the fog's end
  /// (for comparing).
  void set_culling(bool on) { culling_ = on; }
  bool culling() const { return culling_; }
  /// The far version of a model loaded by name, or 0 if it has none.
  MeshId far_version(MeshId id) const { return id == 0 || id > far_.size() ? 0 : far_[id - 1]; }
  /// The middle version of a model loaded by name, or 0 if it has none.
  MeshId mid_version(MeshId id) const { return id == 0 || id > mid_.size() ? 0 : mid_[id - 1]; }
  /// The canvas size of the current (or last) frame in canvas units, and its scale.
  glm::vec2 ui_canvas_size() const;
  float ui_canvas_scale() const;
  /// Width in canvas (or world) units of `utf8` drawn at `height`; 0 where there is no font.
  virtual float measure_text(std::string_view utf8, float height) const = 0;
  /// Writes what the last frame drew to a PNG: call after end_frame(), before the window swaps.
  virtual bool save_screenshot(const std::string& path) = 0;
  /// What the last frame drew, RGBA rows from the top, `size` in pixels; false if nothing can be
  /// read.
  virtual bool read_pixels(std::vector<std::uint8_t>& rgba, glm::ivec2& size) = 0;

 protected:
  /// Backends keep GPU copies: called for each new or replaced mesh.
  virtual void upload_mesh(MeshId id, const MeshData& mesh) = 0;
  /// Draws the finished list and fills in draw_calls (the rest of `stats` is already counted).
  virtual void render(const FrameList& frame, RenderStats& stats) = 0;
  const std::string& content_root() const { return content_root_; }

 private:
  MeshBatch& batch_for(MeshId mesh, unsigned flags, bool translucent);
  /// A (mesh, pass) pair's slot: a batch per mesh, lit or not, opaque or not, outlined or not.
  static std::size_t batch_key(MeshId mesh, bool unlit, bool translucent, bool outlined) {
    return mesh * kPasses + (unlit ? 1 : 0) + (translucent ? 2 : 0) + (outlined ? 4 : 0);
  }
  static constexpr std::size_t kPasses = 8;
  void add_shadow(const glm::mat4& world, const Bounds& bounds, const glm::vec4& tint);
  /// A string with room from an earlier frame's text (one with room for `room` characters when
  /// there is one), or a new one.
  std::u32string spare_text(std::size_t room);
  /// Keeps a drawn text's room for a later frame.
  void give_back_text(std::u32string&& text);
  /// Decodes `utf8` into a reused buffer and counts its glyphs; false (the buffer given back)
  /// when nothing of it would show.
  bool decode_visible(std::string_view utf8, std::u32string& text);
  /// How far past a model's bounding sphere its blob shadow may reach, as a factor.
  static constexpr float kShadowReach = 1.25f;
  static constexpr std::size_t kTextRoom = 32;  // characters a new decoded text has room for

  std::string content_root_;
  std::vector<MeshData> meshes_;  // id - 1
  std::vector<MeshId> far_;       // id - 1: the far version, 0 if none
  std::vector<MeshId> mid_;       // id - 1: the middle version, 0 if none
  std::vector<MeshId> free_ids_;  // released ids, reused first
  std::unordered_map<std::string, MeshId> by_name_;
  MeshId fallback_ = 0;
  std::vector<int> batch_slot_;  // batch_key -> index into frame_.batches, or -1
  std::vector<std::vector<MeshInstance>> kept_instances_;  // batch_key -> its list's room
  std::size_t kinds_with_room_ = 0;  // batch keys reserve_instances has made room for
  FrameList frame_;
  RenderStats stats_;
  RenderStats building_;
  bool in_frame_ = false;
  int ui_clip_ = -1;  // into frame_.ui_clips
  bool instancing_ = true;
  bool culling_ = true;
  bool cull_ = false;           // this frame: culling on and the view usable
  float hidden_by_fog_ = 0.0f;  // this frame: distance past which models are fog only; 0: none
  glm::vec4 frustum_[6];
  std::vector<std::u32string> spare_texts_;       // room for up to kTextRoom characters
  std::vector<std::u32string> spare_long_texts_;  // more
  float lod_pixels_ = 32.0f;
  float mid_pixels_ = 160.0f;
  glm::vec3 eye_{0.0f};
  float pixels_per_unit_at_1_ = 0.0f;  // screen pixels of one world unit one unit away; 0: no LOD
};

// ---- helpers ----------------------------------------------------------------------------------

/// The UI in painter's order cut into runs that one draw call each can draw: text and plain
/// rects go with anything, a picture breaks the run when it differs from the run's picture, and
/// so does a change of clip.
struct UiRun {
  std::size_t begin, end;  // into FrameList::ui_order
  TextureId texture;       // the run's picture, 0 if none
  int clip = -1;           // into FrameList::ui_clips: one cut per run
};
/// Replaces `runs` (a list the caller keeps from frame to frame, so that it is not allocated anew).
void ui_runs(const FrameList& frame, std::vector<UiRun>& runs);
std::size_t ui_run_count(const FrameList& frame);

/// Visible characters: what turns into a glyph quad (spaces and line breaks do not).
int visible_glyphs(const std::u32string& text);

/// Draw calls the GL backend makes for `frame` (the null renderer reports the same count).
int count_draw_calls(const FrameList& frame, bool instancing);

}  // namespace engine
