#pragma once
// The interface toolkit: canvases, rect layout, images, labels, buttons, scroll views and a
// horizontal layout group, plus hit testing of the primary pointer.
//
// Layout: a canvas has a reference size of 1080x1920 canvas units and is scaled to the window so
// that the whole reference area stays visible. Each element carries a UiRectTransform: anchors and pivot as
// fractions of the parent rect, a size in canvas units, and its offset from the anchor point is
// the object's local position (x, y) - so a tween of the local position slides the element.
//
// Sections: field types (alignment, bindings) / Canvas / UiRectTransform / UiImage / UiText / UiButton /
// UiScrollView / UiHorizontalLayout / queries (layout, hit testing) / registration.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/registry.h"

namespace engine {

class Engine;

// ---- Field types --------------------------------------------------------------------------

enum class UiTextAlign { Left, Center, Right };

template <>
struct FieldTraits<UiTextAlign> {
  static bool parse(const nlohmann::json& v, UiTextAlign& out, FieldContext&, std::string& error) {
    const std::string s = v.is_string() ? v.get<std::string>() : std::string();
    if (s == "left") out = UiTextAlign::Left;
    else if (s == "center") out = UiTextAlign::Center;
    else if (s == "right") out = UiTextAlign::Right;
    else return error = "expected \"left\", \"center\" or \"right\"", false;
    return true;
  }
};

/// A handler bound by name in content: "Type.handler" on the object at `target` (a path in the
/// template; the element's own object when none is given).
struct UiBinding {
  Ref<GameObject> target;
  bool own_object = true;
  std::string component;
  std::string handler;
};

template <>
struct FieldTraits<UiBinding> {
  static bool parse(const nlohmann::json& v, UiBinding& out, FieldContext& ctx, std::string& error);
};

/// Handlers from code and from content, called in that order.
struct UiEvent {
  std::vector<std::function<void()>> listeners;
  std::vector<UiBinding> bindings;
  void add(std::function<void()> f) { listeners.push_back(std::move(f)); }
  void clear() { listeners.clear(); }
  /// `self` is the element's object (the target of bindings without a path).
  void invoke(GameObject& self) const;
};

/// One binding or a list of them.
template <>
struct FieldTraits<UiEvent> {
  static bool parse(const nlohmann::json& v, UiEvent& out, FieldContext& ctx, std::string& error);
};

// ---- Canvas ---------------------------------------------------------------------------------

/// The root of an interface tree; drawn and hit-tested above the 3D scene.
class Canvas : public Component {
 public:
  glm::vec2 reference_size{1080.0f, 1920.0f};
  /// Higher layers are drawn on top and hit first; then the higher order.
  int sorting_layer = 0;
  int sorting_order = 0;

  /// Canvas units -> pixels factor for a screen of this size (the reference area always fits).
  float scale_for(int screen_width, int screen_height) const;
  /// The canvas area in canvas units for that screen: the reference size grown on one axis.
  glm::vec2 size_for(int screen_width, int screen_height) const;
  /// The canvas area (canvas units) and scale of the last layout; the reference size before any.
  glm::vec2 area() const { return area_; }
  float scale() const { return scale_; }
  void set_screen(int screen_width, int screen_height);

  void awake() override;

 private:
  glm::vec2 area_{1080.0f, 1920.0f};
  float scale_ = 1.0f;
};

// ---- UiRectTransform ---------------------------------------------------------------------------------

/// A 2D rectangle in canvas units, min corner and max corner.
struct UiBox {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  bool contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

/// Named "UiRect" in content (the renderer's draw item already owns that C++ name).
class UiRectTransform : public Component {
 public:
  glm::vec2 anchor_min{0.5f, 0.5f};
  glm::vec2 anchor_max{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  /// Size in canvas units; with stretched anchors it is added to the anchored span.
  glm::vec2 size{100.0f, 100.0f};

  /// The element's rectangle in its canvas (origin bottom-left, canvas units), taking the
  /// parents' rects and the local scales into account. Uses the canvas area of the last layout
  /// (the reference size before any).
  UiBox canvas_box() const;
  /// The rectangle's size before scales: the anchored span plus `size`.
  glm::vec2 rect_size() const;
  /// The canvas this element belongs to (the nearest one above it, itself included).
  Canvas* canvas() const;
};

// ---- UiImage --------------------------------------------------------------------------------

/// A filled rectangle: a colour, optionally a texture ("Quiverfall/Image/Arrow/3" names
/// content/Quiverfall/Image/Arrow/3.png) or a simple shape ("shape:rect", "shape:circle",
/// "shape:round" for rounded corners), a shape optionally tinted ("shape:round#2E86DE", RGB or
/// RGBA in hex) so that two faces can differ by sprite alone. Disabling the component hides it.
class UiImage : public Component {
 public:
  glm::vec4 color{1.0f};
  std::string sprite = "shape:rect";
  /// Receives the pointer (a transparent image still does).
  bool raycast_target = true;
};

/// A sprite name taken apart.
struct UiSprite {
  enum class Shape { Texture, Rect, Circle, Round } shape = Shape::Rect;
  std::string texture;  // resource path, for Shape::Texture
  glm::vec4 tint{1.0f};
};
/// Unknown shapes and bad tints fall back to a plain rectangle (and `ok` false).
UiSprite parse_ui_sprite(std::string_view sprite, bool* ok = nullptr);

// ---- UiText ---------------------------------------------------------------------------------

class UiText : public Component {
 public:
  std::string text;
  /// Letter height in canvas units.
  float size = 48.0f;
  glm::vec4 color{1.0f};
  UiTextAlign alignment = UiTextAlign::Center;
};

// ---- UiButton -------------------------------------------------------------------------------

/// Reacts to the primary pointer over its object's rectangle (or any child image's).
/// A click is a press and a release on the same button with the pointer still over it.
class UiButton : public Component {
 public:
  bool interactable = true;
  UiEvent on_click;
  UiEvent on_pointer_down;
  UiEvent on_pointer_up;
  UiEvent on_pointer_exit;

  void add_on_click(std::function<void()> f) { on_click.add(std::move(f)); }
  /// What a tap does, for code that presses the button without a pointer (tests, autoplay).
  void click();
};

// ---- UiScrollView ---------------------------------------------------------------------------

/// A viewport (this object's rect) over a larger `content`, dragged by the pointer.
class UiScrollView : public Component {
 public:
  Ref<UiRectTransform> content;
  bool horizontal = true;
  bool vertical = false;
  /// Canvas units the pointer must travel before a press turns into a drag.
  float drag_threshold = 12.0f;
  UiEvent on_begin_drag;
  UiEvent on_end_drag;

  /// 0 = content's left (bottom) edge at the viewport's, 1 = right (top) edges aligned.
  glm::vec2 normalized_position() const;
  void set_normalized_position(glm::vec2 p);
  float horizontal_normalized_position() const { return normalized_position().x; }
  void set_horizontal_normalized_position(float x);
  bool dragging() const { return dragging_; }

  // Driven by the event system.
  void begin_drag();
  void drag_by(glm::vec2 delta_canvas);
  void end_drag();

 private:
  bool dragging_ = false;
};

// ---- UiHorizontalLayout ---------------------------------------------------------------------

/// Lays the active children with a UiRectTransform side by side, left to right, vertically centred.
/// Works only while enabled.
class UiHorizontalLayout : public Component {
 public:
  float spacing = 0.0f;
  float padding_left = 0.0f;
  float padding_right = 0.0f;

  void apply();
  void on_enable() override { apply(); }
};

// ---- Queries --------------------------------------------------------------------------------

/// One element hit by the pointer.
struct UiHit {
  GameObject* object = nullptr;
  Canvas* canvas = nullptr;
};

/// Active canvases, the top-most first: higher sorting layer, then higher order, then the one
/// created later.
std::vector<Canvas*> ui_canvases_top_first(const Engine& engine);
/// Runs the layout groups and records each canvas's area for this screen size.
void ui_layout(Engine& engine, int screen_width, int screen_height);
/// The top-most raycast target under `pixel` (origin bottom-left): canvases top-first, and
/// inside one canvas the element drawn last (later in hierarchy order) first.
UiHit ui_hit_test(Engine& engine, glm::vec2 pixel);
/// Pixel (origin bottom-left) -> canvas units of `canvas`.
glm::vec2 ui_pixel_to_canvas(const Canvas& canvas, glm::vec2 pixel, int screen_width, int screen_height);

/// Feeds the primary pointer to buttons and scroll views once a frame (an engine service,
/// added by the first canvas).
class UiEventSystem : public Engine::ServiceBase {
 public:
  explicit UiEventSystem(Engine& engine) : engine_(engine) {}
  void poll() override;
  /// The button being held, if any.
  UiButton* pressed_button() const { return pressed_.get(); }

 private:
  Engine& engine_;
  Ref<UiButton> pressed_;
  Ref<UiScrollView> scroll_;
  Ref<Canvas> canvas_;
  glm::vec2 press_point_{0.0f};
  glm::vec2 last_point_{0.0f};
  bool over_ = false;
};

/// Registers Canvas, UiRectTransform, UiImage, UiText, UiButton, UiScrollView and UiHorizontalLayout.
void register_ui_components(Registry& registry);

}  // namespace engine
