// Sections: bindings / canvas / rect frames / scroll view / horizontal layout / canvases and hit
// testing / event system / registration.
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/pointer_input.h"
#include "platform/ui/ui_frame.h"

namespace engine {

// ---- Bindings -------------------------------------------------------------------------------

bool FieldTraits<UiBinding>::parse(const nlohmann::json& v, UiBinding& out, FieldContext& ctx, std::string& error) {
  // Accepts a bare "Type.handler" string, or an object that may also name a target by path.
  std::string call;
  std::string target;
  if (v.is_string()) {
    call = v.get<std::string>();
  } else if (v.is_object() && v.contains("call") && v["call"].is_string()) {
    call = v["call"].get<std::string>();
    if (v.contains("target")) {
      if (!v["target"].is_string()) return error = "a binding's \"target\" is the path of an object", false;
      target = v["target"].get<std::string>();
    }
  } else {
    return error = "expected \"Type.handler\" or {\"target\": path, \"call\": \"Type.handler\"}", false;
  }
  // Splits at the first dot and wants text on both sides. Later dots stay with the handler:
  // "A.b.c" gives type "A" and handler "b.c".
  const size_t dot = call.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == call.size())
    return error = "binding '" + call + "' is not of the form Type.handler", false;
  out.component = call.substr(0, dot);
  out.handler = call.substr(dot + 1);
  // Without a target the binding is for the object that raises the event. Its names are not
  // checked here; UiEvent::invoke looks them up and logs a warning if they fail.
  out.own_object = target.empty();
  if (!target.empty()) {
    // The deferred check writes through this address, so the binding must stay in place until the
    // check has run. The strings are copied into it because the locals are gone by then.
    UiBinding* slot = &out;
    const std::string component = out.component;
    const std::string handler = out.handler;
    ctx.defer(target, [slot, target, component, handler](GameObject& found, std::string& err) {
      const ComponentType* type = found.engine().registry().find(component);
      if (!type) return err = "binding names unknown component type '" + component + "'", false;
      if (!type->handlers.count(handler))
        return err = "component type '" + component + "' has no handler '" + handler + "'", false;
      // Compares the exact type, so the found object itself has to carry the component.
      bool carries = false;
      for (const auto& c : found.components()) carries = carries || c->type() == type;
      if (!carries) return err = "object '" + target + "' carries no " + component, false;
      slot->target = &found;
      return true;
    });
  }
  return true;
}

// Runs the listeners added in code first, then the bindings in their order. Types and handlers are
// looked up by name on each call, and a name that fails costs a warning and skips only that
// binding.
void UiEvent::invoke(GameObject& self) const {
  // Copies: a listener may add listeners or destroy the element.
  const auto listeners_now = listeners;
  const auto bindings_now = bindings;
  const ObjectHandle self_handle = handle_of(self);
  for (const auto& f : listeners_now)
    if (f) f();
  for (const auto& b : bindings_now) {
    // Looked up anew for each binding, since a listener or an earlier handler may have destroyed
    // the object.
    GameObject* target = b.own_object ? self_handle.get() : b.target.get();
    if (!target) continue;
    const Registry& registry = target->engine().registry();
    const ComponentType* type = registry.find(b.component);
    if (!type) {
      log_warning("ui: binding names unknown component type '" + b.component + "'");
      continue;
    }
    auto it = type->handlers.find(b.handler);
    if (it == type->handlers.end()) {
      log_warning("ui: " + b.component + " has no handler '" + b.handler + "'");
      continue;
    }
    // Gathered before the first call, because a handler may change the object's component list
    // while it would be walked.
    std::vector<Component*> targets;
    for (const auto& c : target->components())
      if (c->type() == type && !c->destroyed()) targets.push_back(c.get());
    if (targets.empty()) log_warning("ui: object '" + target->name() + "' carries no " + b.component);
    for (Component* c : targets) it->second(*c);
  }
}

bool FieldTraits<UiEvent>::parse(const nlohmann::json& v, UiEvent& out, FieldContext& ctx, std::string& error) {
  // A single binding is wrapped into a list of one, so both spellings share the same parser.
  const nlohmann::json list = v.is_array() ? v : nlohmann::json::array({v});
  return FieldTraits<std::vector<UiBinding>>::parse(list, out.bindings, ctx, error);
}

// Raises only on_click, without the pointer down and up events, and does nothing on a disabled
// button.
void UiButton::click() {
  if (!interactable || !is_active_and_enabled()) return;
  on_click.invoke(game_object());
}

// Reads either a texture name or "shape:" with rect, circle or round and an optional hex colour. A
// bad string gives a default sprite and sets `ok` to false; `ok` may be null.
UiSprite parse_ui_sprite(std::string_view sprite, bool* ok) {
  UiSprite out;
  if (ok) *ok = true;
  auto fail = [&] {
    if (ok) *ok = false;
    return UiSprite{};
  };
  constexpr std::string_view kShape = "shape:";
  if (sprite.substr(0, kShape.size()) != kShape) {
    if (sprite.empty()) return fail();
    out.shape = UiSprite::Shape::Texture;
    out.texture = std::string(sprite);
    return out;
  }
  std::string_view rest = sprite.substr(kShape.size());
  const size_t hash = rest.find('#');
  // Without a '#', `hash` is npos and this takes the whole rest.
  const std::string_view kind = rest.substr(0, hash);
  if (kind == "rect") out.shape = UiSprite::Shape::Rect;
  else if (kind == "circle") out.shape = UiSprite::Shape::Circle;
  else if (kind == "round") out.shape = UiSprite::Shape::Round;
  else return fail();
  if (hash != std::string_view::npos) {
    const std::string_view hex = rest.substr(hash + 1);
    // Six digits are RGB and eight RGBA; a '#' with nothing behind it fails here too.
    if (hex.size() != 6 && hex.size() != 8) return fail();
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Two digits make one channel, and alpha stays 1 when not given. "ff8000" becomes 1, 128 / 255
    // = 0.502, 0, 1.
    for (size_t i = 0; i < hex.size() / 2; ++i) {
      int value = 0;
      for (size_t j = 0; j < 2; ++j) {
        const char c = hex[i * 2 + j];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return fail();
        value = value * 16 + d;
      }
      channels[i] = static_cast<float>(value) / 255.0f;
    }
    out.tint = {channels[0], channels[1], channels[2], channels[3]};
  }
  return out;
}

// ---- Canvas ---------------------------------------------------------------------------------

float Canvas::scale_for(int screen_width, int screen_height) const {
  // Guards the divisions below and keeps the scale above zero, so callers may divide by it.
  if (screen_width <= 0 || screen_height <= 0 || reference_size.x <= 0 || reference_size.y <= 0) return 1.0f;
  // The smaller ratio lets the whole reference area fit on the screen; the other direction gets
  // extra room. A 1000 x 2000 reference on a 500 x 1500 screen gives min(0.5, 0.75) = 0.5.
  return std::min(static_cast<float>(screen_width) / reference_size.x,
                  static_cast<float>(screen_height) / reference_size.y);
}

// The screen measured in canvas units. In the example above that is 1000 x 3000, so the canvas
// covers the screen without bars.
glm::vec2 Canvas::size_for(int screen_width, int screen_height) const {
  if (screen_width <= 0 || screen_height <= 0) return reference_size;
  const float s = scale_for(screen_width, screen_height);
  return {static_cast<float>(screen_width) / s, static_cast<float>(screen_height) / s};
}

void Canvas::set_screen(int screen_width, int screen_height) {
  scale_ = scale_for(screen_width, screen_height);
  area_ = size_for(screen_width, screen_height);
}

void Canvas::awake() {
  // Until the first layout passes in a screen size, frames are computed from the reference size.
  area_ = reference_size;
  // The first canvas brings the event system; later ones share it.
  if (!engine().service<UiEventSystem>()) engine().add_service(std::make_unique<UiEventSystem>(engine()));
}

// ---- Rect frames ----------------------------------------------------------------------------

UiFrame ui_canvas_frame(const Canvas& canvas) {
  // The root of all frames: canvas units with the origin in the corner.
  UiFrame f;
  f.local_min = {0.0f, 0.0f};
  f.size = canvas.area();
  return f;
}

// Places a rect inside its parent's frame. The anchors are fractions of the parent, and `size` is
// added to the span between them. In a parent 1000 wide starting at 0, anchors 0 and 1 with size
// -100 give width 900, while both anchors at 0.5 with size 200 give a rect from 400 to 600 when
// the pivot is 0.5. Rotation plays no part.
UiFrame ui_child_frame(const UiFrame& parent, const UiRectTransform* rect, const Transform& transform) {
  if (!rect) return parent;  // an object without a rect shares its parent's
  UiFrame f;
  const glm::vec2 amin = parent.local_min + rect->anchor_min * parent.size;
  const glm::vec2 amax = parent.local_min + rect->anchor_max * parent.size;
  f.size = (amax - amin) + rect->size;
  // The local position is measured from this point, which lies between the anchors at the pivot's
  // fraction.
  const glm::vec2 reference = amin + (amax - amin) * rect->pivot;
  const glm::vec2 offset(transform.local_position().x, transform.local_position().y);
  const glm::vec2 pivot_at = reference + offset;
  const glm::vec2 scale(transform.local_scale().x, transform.local_scale().y);
  // The pivot is still in the parent's units, so the parent's mapping carries it to the canvas.
  f.to_canvas.offset = parent.to_canvas.apply(pivot_at);
  f.to_canvas.scale = parent.to_canvas.scale * scale;
  // The frame's own origin is its pivot, so scaling grows the rect around it.
  f.local_min = -rect->pivot * f.size;
  return f;
}

// A negative scale swaps the corners, hence the min and max.
UiBox UiFrame::box() const {
  const glm::vec2 a = to_canvas.apply(local_min);
  const glm::vec2 b = to_canvas.apply(local_min + size);
  return {glm::min(a, b), glm::max(a, b)};
}

// Returns false, with `out` untouched, when no canvas is found. The nearest canvas counts, and an
// object that carries one gets the canvas frame itself.
bool ui_frame_of(const GameObject& object, UiFrame& out, Canvas** canvas_out) {
  // The chain from the object up to its canvas, then the frames back down.
  std::vector<const Transform*> chain;
  const Transform* t = &object.transform();
  Canvas* canvas = nullptr;
  for (; t; t = t->parent()) {
    if ((canvas = t->game_object().get_component<Canvas>())) break;
    chain.push_back(t);
  }
  if (!canvas) return false;
  UiFrame f = ui_canvas_frame(*canvas);
  // The chain was gathered from the object upwards, so it is walked backwards to give each child
  // its parent's frame.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    f = ui_child_frame(f, (*it)->game_object().get_component<UiRectTransform>(), **it);
  out = f;
  if (canvas_out) *canvas_out = canvas;
  return true;
}

UiBox UiRectTransform::canvas_box() const {
  UiFrame f;
  if (!ui_frame_of(game_object(), f, nullptr)) return {};
  return f.box();
}

glm::vec2 UiRectTransform::rect_size() const {
  UiFrame f;
  // Without a canvas the anchors have nothing to stretch against, so the plain size is returned.
  if (!ui_frame_of(game_object(), f, nullptr)) return size;
  return f.size;
}

Canvas* UiRectTransform::canvas() const { return game_object().get_component_in_parent<Canvas>(); }

// ---- Scroll view ----------------------------------------------------------------------------

namespace {

// Boxes of the viewport and its content, both in canvas units so that they can be compared.
struct ScrollGeometry {
  UiBox viewport;
  UiBox content;
  glm::vec2 parent_scale{1.0f};  // canvas units per unit of the content's local position
  bool ok = false;
};

// `ok` stays false when there is no content or either object is not under a canvas; callers then
// leave the content alone.
ScrollGeometry scroll_geometry(const UiScrollView& view) {
  ScrollGeometry g;
  UiRectTransform* content = view.content.get();
  if (!content) return g;
  UiFrame vf, cf;
  if (!ui_frame_of(view.game_object(), vf, nullptr) || !ui_frame_of(content->game_object(), cf, nullptr)) return g;
  g.viewport = vf.box();
  g.content = cf.box();
  const Transform* parent = content->transform().parent();
  UiFrame pf;
  // Needed because the content moves in its parent's units: under a scale of 2, a shift of 10
  // canvas units is 5 in local position.
  if (parent && ui_frame_of(parent->game_object(), pf, nullptr)) g.parent_scale = pf.to_canvas.scale;
  g.ok = true;
  return g;
}

// 0 when the low edges of view and content meet, 1 when the high edges do. A view from 0 to 400
// over content 1000 wide starting at -300 gives 300 / 600 = 0.5.
float normalized_axis(float view_min, float view_size, float content_min, float content_size) {
  const float range = content_size - view_size;
  // Content that fits in the view has nothing to scroll and reads as 0.
  if (range <= 1e-4f) return 0.0f;
  return (view_min - content_min) / range;
}

}  // namespace

glm::vec2 UiScrollView::normalized_position() const {
  const ScrollGeometry g = scroll_geometry(*this);
  if (!g.ok) return {0.0f, 0.0f};
  return {normalized_axis(g.viewport.min.x, g.viewport.size().x, g.content.min.x, g.content.size().x),
          normalized_axis(g.viewport.min.y, g.viewport.size().y, g.content.min.y, g.content.size().y)};
}

// The inverse of normalized_position for each axis that is enabled and has room to scroll. Values
// outside 0 to 1 are not clamped here, unlike in drag_by.
void UiScrollView::set_normalized_position(glm::vec2 p) {
  const ScrollGeometry g = scroll_geometry(*this);
  if (!g.ok) return;
  Transform& ct = content->transform();
  glm::vec3 local = ct.local_position();
  const glm::vec2 range = g.content.size() - g.viewport.size();
  if (horizontal && range.x > 1e-4f && g.parent_scale.x != 0.0f) {
    // With a view starting at 0 and a range of 600, p = 0.5 puts the content's low edge at -300.
    // Only the difference from its present place is added to the local position.
    const float want_min = g.viewport.min.x - p.x * range.x;
    local.x += (want_min - g.content.min.x) / g.parent_scale.x;
  }
  if (vertical && range.y > 1e-4f && g.parent_scale.y != 0.0f) {
    const float want_min = g.viewport.min.y - p.y * range.y;
    local.y += (want_min - g.content.min.y) / g.parent_scale.y;
  }
  ct.set_local_position(local);
}

void UiScrollView::set_horizontal_normalized_position(float x) {
  // Passes the current vertical position back in, so that axis stays where it is.
  set_normalized_position({x, normalized_position().y});
}

void UiScrollView::begin_drag() {
  // Set before the event, so a handler that calls end_drag finds a drag to end.
  dragging_ = true;
  on_begin_drag.invoke(game_object());
}

// Moves the content by a distance in canvas units on each enabled axis. Content smaller than the
// viewport stays put.
void UiScrollView::drag_by(glm::vec2 delta_canvas) {
  const ScrollGeometry g = scroll_geometry(*this);
  if (!g.ok) return;
  Transform& ct = content->transform();
  glm::vec3 local = ct.local_position();
  const glm::vec2 range = g.content.size() - g.viewport.size();
  // The content follows the finger but never leaves the viewport's edges.
  if (horizontal && range.x > 1e-4f && g.parent_scale.x != 0.0f) {
    // With a view from 0 to 400 and content 1000 wide, the low edge stays between -600 and 0: from
    // -590, a drag of -30 stops at -600. The range test above also keeps clamp's lower bound below
    // its upper one.
    const float new_min = std::clamp(g.content.min.x + delta_canvas.x, g.viewport.min.x - range.x, g.viewport.min.x);
    local.x += (new_min - g.content.min.x) / g.parent_scale.x;
  }
  if (vertical && range.y > 1e-4f && g.parent_scale.y != 0.0f) {
    const float new_min = std::clamp(g.content.min.y + delta_canvas.y, g.viewport.min.y - range.y, g.viewport.min.y);
    local.y += (new_min - g.content.min.y) / g.parent_scale.y;
  }
  ct.set_local_position(local);
}

void UiScrollView::end_drag() {
  // Lets the event system call this on every release, also when the press never became a drag.
  if (!dragging_) return;
  dragging_ = false;
  on_end_drag.invoke(game_object());
}

// ---- Horizontal layout ----------------------------------------------------------------------

void UiHorizontalLayout::apply() {
  // Sets the children side by side from the left and centres them vertically. Positions are
  // computed afresh, not added to, so running it every frame changes nothing once they are right.
  if (!is_active_and_enabled()) return;
  UiFrame pf;
  if (!ui_frame_of(game_object(), pf, nullptr)) {
    // Not under a canvas yet: lay out in the rect's own size.
    const UiRectTransform* own = get_component<UiRectTransform>();
    pf.size = own ? own->size : glm::vec2(0.0f);
    pf.local_min = own ? -own->pivot * pf.size : glm::vec2(0.0f);
  }
  // The left edge of the next child. Starting at -200 with padding 20, children 100 wide and
  // spacing 10, the edges fall at -180 and -70.
  float x = pf.local_min.x + padding_left;
  for (Transform* child : transform().children()) {
    // Inactive children take no room, so the rest close up.
    if (!child->game_object().active_self()) continue;
    UiRectTransform* r = child->game_object().get_component<UiRectTransform>();
    if (!r) continue;
    // The same size and reference point as in ui_child_frame; the two must stay in step or
    // children land in the wrong place.
    const glm::vec2 amin = pf.local_min + r->anchor_min * pf.size;
    const glm::vec2 amax = pf.local_min + r->anchor_max * pf.size;
    const glm::vec2 csize = (amax - amin) + r->size;
    const glm::vec2 reference = amin + (amax - amin) * r->pivot;
    const float pivot_x = x + r->pivot.x * csize.x;
    // The pivot's share cancels out, which leaves the child's middle on the parent's middle
    // whatever its pivot is.
    const float pivot_y = pf.local_min.y + pf.size.y * 0.5f + (r->pivot.y - 0.5f) * csize.y;
    glm::vec3 local = child->local_position();
    // ui_child_frame adds the local position to the reference point, so that point is taken off
    // here.
    local.x = pivot_x - reference.x;
    local.y = pivot_y - reference.y;
    child->set_local_position(local);
    // Uses the width before the child's own scale, so a scaled child does not push its neighbours.
    x += csize.x + spacing;
  }
}

// ---- Canvases and hit testing ---------------------------------------------------------------

std::vector<Canvas*> ui_canvases_top_first(const Engine& engine) {
  std::vector<Canvas*> all;
  for (Canvas* c : const_cast<Engine&>(engine).world().find_all<Canvas>())
    if (c->enabled()) all.push_back(c);
  std::vector<std::pair<Canvas*, size_t>> ordered;
  for (size_t i = 0; i < all.size(); ++i) ordered.emplace_back(all[i], i);
  // Higher layer first, then higher order. The index settles ties, so no two canvases compare
  // equal.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
    if (a.first->sorting_layer != b.first->sorting_layer) return a.first->sorting_layer > b.first->sorting_layer;
    if (a.first->sorting_order != b.first->sorting_order) return a.first->sorting_order > b.first->sorting_order;
    return a.second > b.second;  // created later draws later, so it is on top
  });
  std::vector<Canvas*> out;
  for (auto& [c, i] : ordered) out.push_back(c);
  return out;
}

void ui_layout(Engine& engine, int screen_width, int screen_height) {
  // Every canvas needs its new area before the layouts run, because they read their parent frames
  // from it.
  for (Canvas* c : ui_canvases_top_first(engine)) c->set_screen(screen_width, screen_height);
  for (UiHorizontalLayout* l : engine.world().find_all<UiHorizontalLayout>()) l->apply();
}

glm::vec2 ui_pixel_to_canvas(const Canvas& canvas, glm::vec2 pixel, int screen_width, int screen_height) {
  const float s = canvas.scale_for(screen_width, screen_height);
  // Only the scale differs between the two: pixels and canvas units share one origin.
  return pixel / s;
}

namespace {

// Depth-first in hierarchy order; the last hit wins, because later elements draw over earlier ones.
void hit_walk(const Transform& t, const UiFrame& parent, glm::vec2 point, GameObject*& best) {
  const GameObject& o = t.game_object();
  // An inactive object hides its whole subtree from the pointer.
  if (!o.active_self()) return;
  const UiRectTransform* rect = o.get_component<UiRectTransform>();
  // A canvas object does not apply its own transform, as in ui_frame_of, where the canvas frame is
  // the starting point.
  const UiFrame f = o.get_component<Canvas>() ? parent : ui_child_frame(parent, rect, t);
  if (rect) {
    const UiImage* image = o.get_component<UiImage>();
    // Only enabled images that ask for it catch the pointer; texts and bare rects let it through.
    if (image && image->enabled() && image->raycast_target && f.box().contains(point))
      best = const_cast<GameObject*>(&o);
  }
  // Children are visited even when the point is outside this rect, since they may reach beyond it.
  for (const Transform* c : t.children()) hit_walk(*c, f, point, best);
}

}  // namespace

// The first canvas from the top with a hit wins, so an image on an upper canvas blocks those
// below.
UiHit ui_hit_test(Engine& engine, glm::vec2 pixel) {
  PointerInput* p = engine.pointer();
  // Without a pointer device there is no screen size to ask, so a fixed portrait size is used.
  const int w = p ? p->screen_width() : 1080;
  const int h = p ? p->screen_height() : 1920;
  for (Canvas* c : ui_canvases_top_first(engine)) {
    const glm::vec2 point = ui_pixel_to_canvas(*c, pixel, w, h);
    GameObject* best = nullptr;
    hit_walk(c->transform(), ui_canvas_frame(*c), point, best);
    if (best) return {best, c};
  }
  return {};
}

// ---- Event system ---------------------------------------------------------------------------

namespace {

// Usually the hit object is an image or label inside the button and not the button's own object,
// so descendants count as well.
bool is_within(const GameObject& object, const GameObject& ancestor) {
  return &object == &ancestor || object.transform().is_child_of(ancestor.transform());
}

}  // namespace

// One pointer per call: a press picks the button and scroll view under it, holding may turn the
// press into a drag, and releasing sends the click. The picks are kept between frames through
// handles that are asked again before each use, since handlers may destroy what they point to.
void UiEventSystem::poll() {
  PointerInput* p = engine_.pointer();
  if (!p) return;
  const int w = p->screen_width();
  const int h = p->screen_height();
  // Done before any hit test, so the pointer is compared with this frame's positions.
  ui_layout(engine_, w, h);
  const glm::vec2 pixel(p->position());
  auto canvas_point = [&] {
    Canvas* c = canvas_.get();
    // Falls back to raw pixels when the canvas has gone during the press.
    return c ? ui_pixel_to_canvas(*c, pixel, w, h) : pixel;
  };
  // True while the topmost object under the pointer belongs to the pressed button. Something drawn
  // over the button counts as having left it.
  auto over_pressed = [&] {
    UiButton* b = pressed_.get();
    if (!b) return false;
    const UiHit hit = ui_hit_test(engine_, pixel);
    return hit.object && is_within(*hit.object, b->game_object());
  };

  if (p->pressed_this_frame()) {
    pressed_ = nullptr;
    scroll_ = nullptr;
    canvas_ = nullptr;
    const UiHit hit = ui_hit_test(engine_, pixel);
    if (hit.object) {
      // Must come before canvas_point, which converts with this canvas.
      canvas_ = hit.canvas;
      press_point_ = last_point_ = canvas_point();
      // The button and the scroll view are looked for separately up the hierarchy, so a button
      // inside a scroll view arms both.
      UiButton* b = hit.object->get_component_in_parent<UiButton>();
      if (b && b->is_active_and_enabled() && b->interactable) {
        pressed_ = b;
        over_ = true;
        b->on_pointer_down.invoke(b->game_object());
      }
      UiScrollView* s = hit.object->get_component_in_parent<UiScrollView>();
      if (s && s->is_active_and_enabled()) scroll_ = s;
    }
  } else if (p->held()) {
    const glm::vec2 point = canvas_point();
    if (UiScrollView* s = scroll_.get()) {
      // The threshold is in canvas units, so it does not depend on the screen's resolution.
      if (!s->dragging() && glm::length(point - press_point_) > s->drag_threshold) {
        // A drag takes the press away from the button under it: no click follows.
        if (UiButton* b = pressed_.get()) {
          // The exit event is sent only if the pointer was still over the button; one that had
          // already left got it before.
          if (over_) b->on_pointer_exit.invoke(b->game_object());
          b->on_pointer_up.invoke(b->game_object());
          pressed_ = nullptr;
        }
        s->begin_drag();
        // The first step covers the whole way since the press. With a threshold of 10 and the
        // pointer 6, then 12 units away, the second frame moves the content by 12, so it does not
        // lag behind the finger.
        s->drag_by(point - press_point_);
      } else if (s->dragging()) {
        s->drag_by(point - last_point_);
      }
    }
    if (UiButton* b = pressed_.get()) {
      const bool now_over = over_pressed();
      // Only leaving raises an event. Coming back just sets over_ again, and a release there still
      // clicks.
      if (over_ && !now_over) b->on_pointer_exit.invoke(b->game_object());
      over_ = now_over;
    }
    last_point_ = point;
  }

  // Not an else branch: a press and release within one frame still gives down, up and click.
  if (p->released_this_frame()) {
    if (UiScrollView* s = scroll_.get()) s->end_drag();
    if (UiButton* b = pressed_.get()) {
      // Tested before the up event, whose handler may move or hide the button.
      const bool now_over = over_pressed();
      b->on_pointer_up.invoke(b->game_object());
      // The up handler may have destroyed or disabled the button.
      if (UiButton* still = pressed_.get(); still && now_over && still->interactable && still->is_active_and_enabled())
        still->on_click.invoke(still->game_object());
    }
    // Cleared after every release, so the next press starts from nothing.
    pressed_ = nullptr;
    scroll_ = nullptr;
    canvas_ = nullptr;
  }
}

// ---- Registration ---------------------------------------------------------------------------

void register_ui_components(Registry& r) {
  // Names given here are the ones data files use, and a binding's type is looked up in the same
  // registry. Changing one breaks the data written with it.
  r.add<Canvas>("Canvas")
      .field("reference_size", &Canvas::reference_size)
      .field("sorting_layer", &Canvas::sorting_layer)
      .field("sorting_order", &Canvas::sorting_order);
  // Registered as "UiRect", which differs from the class name; data has to use the short form.
  r.add<UiRectTransform>("UiRect")
      .field("anchor_min", &UiRectTransform::anchor_min)
      .field("anchor_max", &UiRectTransform::anchor_max)
      .field("pivot", &UiRectTransform::pivot)
      .field("size", &UiRectTransform::size);
  r.add<UiImage>("UiImage")
      .field("color", &UiImage::color)
      .field("sprite", &UiImage::sprite)
      .field("raycast_target", &UiImage::raycast_target);
  r.add<UiText>("UiText")
      .field("text", &UiText::text)
      .field("size", &UiText::size)
      .field("color", &UiText::color)
      .field("alignment", &UiText::alignment);
  r.add<UiButton>("UiButton")
      .field("interactable", &UiButton::interactable)
      .field("on_click", &UiButton::on_click)
      .field("on_pointer_down", &UiButton::on_pointer_down)
      .field("on_pointer_up", &UiButton::on_pointer_up)
      .field("on_pointer_exit", &UiButton::on_pointer_exit);
  r.add<UiScrollView>("UiScrollView")
      .field("content", &UiScrollView::content)
      .field("horizontal", &UiScrollView::horizontal)
      .field("vertical", &UiScrollView::vertical)
      .field("drag_threshold", &UiScrollView::drag_threshold)
      .field("on_begin_drag", &UiScrollView::on_begin_drag)
      .field("on_end_drag", &UiScrollView::on_end_drag);
  r.add<UiHorizontalLayout>("UiHorizontalLayout")
      .field("spacing", &UiHorizontalLayout::spacing)
      .field("padding_left", &UiHorizontalLayout::padding_left)
      .field("padding_right", &UiHorizontalLayout::padding_right);
}

}  // namespace engine
