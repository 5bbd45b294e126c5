/*
 * Measures the interface as laid out for a given screen and returns it as JSON: which controls a
 * tap can reach, and how large, cut off and readable the texts are. Canvases are walked from the
 * bottom up and elements in hierarchy order, so the list of painted boxes holds what lies behind a
 * text when the walk gets to it. Reachability comes from the same hit test that real presses use.
 */
#include "platform/ui/ui_report.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_frame.h"
#include "platform/ui/ui_text_fit.h"

namespace engine {

namespace {

// Turns an sRGB channel in 0..1 into linear light, with a straight piece near black; 0.5 becomes
// about 0.21.
float channel_light(float c) {
  return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
// The weights add up to 1, so black gives 0 and white gives 1.
float luminance(glm::vec3 c) {
  return 0.2126f * channel_light(c.r) + 0.7152f * channel_light(c.g) + 0.0722f * channel_light(c.b);
}
glm::vec3 over(glm::vec4 top, glm::vec3 under) {
  const float a = std::clamp(top.a, 0.0f, 1.0f);
  return glm::vec3(top) * a + under * (1.0f - a);
}

struct Painted {
  UiBox box;
  glm::vec4 color;
};

// What one report gathers. The scale and column must be set for a canvas before it is walked; the
// lists keep growing from canvas to canvas.
struct Report {
  Engine& engine;
  const Renderer* renderer;
  glm::vec2 screen;
  float scale = 1.0f;
  UiBox column;                  // the canvas's safe column
  std::vector<Painted> painted;  // plain images drawn so far, painter's order
  nlohmann::json controls = nlohmann::json::array();
  nlohmann::json texts = nlohmann::json::array();

  // Left, top, right, bottom in pixels from the top-left. The y axis flips, so the box's max gives
  // the top: at scale 2 on a screen 1920 high, y from 20 to 70 becomes 1780 to 1880.
  nlohmann::json pixels(const UiBox& b) const {
    return {b.min.x * scale, screen.y - b.max.y * scale, b.max.x * scale,
            screen.y - b.min.y * scale};
  }
  // What lies behind `point` when the 3D scene there is `scene`.
  glm::vec3 behind(glm::vec2 point, glm::vec3 scene) const {
    glm::vec3 c = scene;
    // Blends in painting order; an opaque box hides whatever came before it.
    for (const Painted& p : painted)
      if (p.box.contains(point)) c = over(p.color, c);
    return c;
  }
};

std::string path_of(const GameObject& o) {
  std::string path = o.name();
  for (const Transform* p = o.transform().parent(); p; p = p->parent())
    path = p->game_object().name() + "/" + path;
  return path;
}

bool within(const GameObject& object, const GameObject& ancestor) {
  return &object == &ancestor || object.transform().is_child_of(ancestor.transform());
}

// Whether `hit` belongs to a layer spanning the whole safe column that `control` is not part of:
// a panel open over it.
bool under_panel(const GameObject& hit, const GameObject& control, const UiBox& column) {
  // Climbs from the hit element and stops below the canvas, whose own rect would otherwise pass
  // for a panel.
  for (const Transform* t = &hit.transform(); t && !t->game_object().get_component<Canvas>();
       t = t->parent()) {
    UiFrame f;
    if (!ui_frame_of(t->game_object(), f, nullptr)) return false;
    const UiBox b = f.box();
    // Half a unit of slack absorbs rounding. The first ancestor that spans the column decides: a
    // control inside it is not under it.
    if (b.min.x <= column.min.x + 0.5f && b.min.y <= column.min.y + 0.5f &&
        b.max.x >= column.max.x - 0.5f && b.max.y >= column.max.y - 0.5f)
      return !within(control, t->game_object());
  }
  return false;
}

// Visits an element before its children. `clip` is the intersection of the clipping rects above
// and means something only when `clipped` is true.
void walk(Report& r, const Transform& t, const UiFrame& parent, UiBox clip, bool clipped) {
  const GameObject& o = t.game_object();
  if (!o.active_self()) return;
  const UiRectTransform* rect = o.get_component<UiRectTransform>();
  // For the canvas's own object, `parent` is already its frame.
  const UiFrame f = o.get_component<Canvas>() ? parent : ui_child_frame(parent, rect, t);
  if (rect) {
    const UiBox full = f.box();
    UiBox box = full;
    if (clipped) box = {glm::max(box.min, clip.min), glm::min(box.max, clip.max)};
    const UiBox window{{0.0f, 0.0f}, r.screen / r.scale};
    const bool shown = box.min.x < box.max.x && box.min.y < box.max.y && box.min.x < window.max.x &&
                       box.max.x > 0.0f && box.min.y < window.max.y && box.max.y > 0.0f;
    const UiImage* image = o.get_component<UiImage>();
    // Only shapes have one known colour to blend; textures and pictures are left out. Added before
    // the text below, so an image on the same object counts as that text's background.
    if (shown && image && image->enabled() && !image->picture) {
      const UiSprite sprite = parse_ui_sprite(image->sprite);
      if (sprite.shape != UiSprite::Shape::Texture)
        r.painted.push_back({box, image->color * sprite.tint});
    }
    const UiButton* button = o.get_component<UiButton>();
    if (shown && button && button->enabled() && button->interactable) {
      // A tap at nine points over the control: how many reach it (or what it holds). One under
      // a panel that covers the whole screen at every point is not in play while it is open.
      int reached = 0, covered = 0;
      for (float fy : {0.2f, 0.5f, 0.8f})
        for (float fx : {0.2f, 0.5f, 0.8f}) {
          // Points lie at 20, 50 and 80 percent of the visible part, so a cut-off area is not
          // tapped. The hit test wants pixels, hence the scale.
          const glm::vec2 p = box.min + box.size() * glm::vec2(fx, fy);
          const UiHit hit = ui_hit_test(r.engine, p * r.scale);
          if (hit.object && within(*hit.object, o))
            ++reached;
          else if (hit.object && under_panel(*hit.object, o, r.column))
            ++covered;
        }
      // A control with even one point not under a panel is listed, also when none of its points is
      // reached.
      if (covered < 9) {
        nlohmann::json c;
        c["path"] = path_of(o);
        c["rect"] = r.pixels(box);
        c["size"] = {box.size().x, box.size().y};
        c["reached"] = reached;
        r.controls.push_back(std::move(c));
      }
    }
    const UiText* text = o.get_component<UiText>();
    if (shown && text && text->enabled() && !text->text.empty()) {
      // Uses the uncut box, so scrolling a text half out of view does not change its measured
      // size.
      const float height = ui_text_height(*text, full, std::abs(f.to_canvas.scale.y), r.renderer);
      const float width = r.renderer ? r.renderer->measure_text(text->text, height) : 0.0f;
      // Worst of a dark and a light scene behind: a label over the 3D view must read on both.
      float contrast = 21.0f;
      const TextStyle style;  // the painter's outline
      for (const glm::vec3 scene : {glm::vec3(0.0f), glm::vec3(1.0f)}) {
        // The background is sampled at one point, the centre of the uncut box.
        const glm::vec3 back = r.behind(full.center(), scene);
        const float plain = ui_contrast(over(text->color, back), back);
        const glm::vec3 rim = over(style.outline_color, back);
        const float outlined = style.outline ? ui_contrast(over(text->color, rim), rim) : 0.0f;
        // Either the fill against the background or the fill against its outline is enough to
        // read, so the better one counts, and the worse scene is kept. White text over nothing
        // scores 21 on black but 1 on white, so only an outline can lift it.
        contrast = std::min(contrast, std::max(plain, outlined));
      }
      nlohmann::json x;
      x["path"] = path_of(o);
      x["text"] = text->text;
      x["rect"] = r.pixels(box);
      x["box"] = {full.size().x, full.size().y};
      x["size"] = height;
      x["width"] = width;
      x["clipped"] = box.min != full.min || box.max != full.max;
      x["contrast"] = contrast;
      r.texts.push_back(std::move(x));
    }
    if (ui_clips(o)) {
      // Nested clips intersect, so an inner viewport cannot show more than the outer one.
      const UiBox cut =
          clipped ? UiBox{glm::max(clip.min, full.min), glm::min(clip.max, full.max)} : full;
      // Nothing is left to show, so the children are skipped.
      if (cut.min.x >= cut.max.x || cut.min.y >= cut.max.y) return;
      for (const Transform* c : t.children()) walk(r, *c, f, cut, true);
      return;
    }
  }
  for (const Transform* c : t.children()) walk(r, *c, f, clip, clipped);
}

}  // namespace

// Contrast ratio, the same in either order: 1 for equal colours, 1.05 / 0.05 = 21 for black and
// white. The added 0.05 keeps the divisor above zero.
float ui_contrast(glm::vec3 a, glm::vec3 b) {
  const float la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

nlohmann::json ui_report(Engine& engine, const Renderer* renderer, int screen_width,
                         int screen_height) {
  ui_layout(engine, screen_width, screen_height);
  Report r{engine, renderer, glm::vec2(screen_width, screen_height)};
  std::vector<Canvas*> canvases = ui_canvases_top_first(engine);
  // Bottom first, the order of painting, which the list of painted boxes depends on.
  std::reverse(canvases.begin(), canvases.end());
  const UiInsets in = ui_insets(engine);
  nlohmann::json out;
  out["window"] = {screen_width, screen_height};
  out["insets"] = {in.top, in.right, in.bottom, in.left};
  if (!canvases.empty()) {
    // After the reversal the last canvas is the top-most, and the overall scale and safe column
    // are taken from it. The scale is set first because the pixel conversion reads it.
    r.scale = canvases.back()->scale();
    out["scale"] = r.scale;
    out["safe_column"] = r.pixels(canvases.back()->safe_box());
  }
  for (Canvas* c : canvases) {
    r.scale = c->scale();
    r.column = c->safe_box();
    // The empty box is never read, as clipping starts switched off.
    walk(r, c->transform(), ui_canvas_frame(*c), UiBox{}, false);
  }
  out["controls"] = std::move(r.controls);
  out["texts"] = std::move(r.texts);
  return out;
}

}  // namespace engine
