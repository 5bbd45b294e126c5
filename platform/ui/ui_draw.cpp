/*
 * Turns the interface into renderer calls: each canvas is walked depth first, and an object issues
 * its image, then its text, then its children's. Frames and clips pass down the walk as arguments,
 * while one shared record holds the renderer, the current unit factor and the running counts.
 * Textures come from caches that outlast the frame. Layout runs once, before the first canvas is
 * walked.
 */
#include "platform/ui/ui_draw.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/late_content.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_frame.h"
#include "platform/ui/ui_text_fit.h"

namespace engine {

namespace {

struct Walk {
  Engine& engine;
  Renderer& renderer;
  UiPainter& painter;
  float to_renderer;  // our canvas units -> the renderer's (they may scale the window differently)
  // A callable, because UiPainter::texture is private and the walk is a free function.
  std::function<TextureId(std::string_view)> texture;
  int rects = 0;
  int texts = 0;
};

// Clips in canvas units; `none` while nothing above cuts.
struct Clip {
  UiBox box;
  bool on = false;
};

// Boxes that only share an edge do not overlap: 0..10 and 10..20 fail at 10 < 10.
bool overlaps(const UiBox& a, const UiBox& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

void use_clip(Walk& w, const Clip& clip) {
  if (!clip.on) {
    w.renderer.clear_ui_clip();
    return;
  }
  const glm::vec2 lo = clip.box.min * w.to_renderer, hi = clip.box.max * w.to_renderer;
  w.renderer.set_ui_clip({lo.x, lo.y, hi.x, hi.y});
}

void draw_tree(Walk& w, const Transform& t, const UiFrame& parent, Clip clip) {
  const GameObject& o = t.game_object();
  // Returning here drops the whole subtree, not just this object.
  if (!o.active_self()) return;
  const UiRectTransform* rect = o.get_component<UiRectTransform>();
  const UiFrame f = o.get_component<Canvas>() ? parent : ui_child_frame(parent, rect, t);
  if (rect) {
    const UiBox box = f.box();
    // Governs this object's own image and text only; children are still visited, as they may reach
    // outside this box.
    const bool shown = !clip.on || overlaps(box, clip.box);
    const glm::vec2 size = box.size() * w.to_renderer;
    if (const UiImage* image = o.get_component<UiImage>(); shown && image && image->enabled()) {
      const UiSprite sprite = parse_ui_sprite(image->sprite);
      engine::UiRect item;
      item.pivot = {0.5f, 0.5f};
      item.position = box.center() * w.to_renderer;
      item.size = size;
      item.rotation_degrees = t.local_euler_angles().z;
      item.color = image->color * sprite.tint;
      // The shorter side sets the corners: at 200x100 a Circle gets radius 50, which makes a
      // capsule, and a Round gets 22.
      const float small = std::min(size.x, size.y);
      switch (sprite.shape) {
        case UiSprite::Shape::Circle:
          item.corner_radius = small * 0.5f;
          break;
        case UiSprite::Shape::Round:
          item.corner_radius = small * 0.22f;
          break;
        case UiSprite::Shape::Texture:
          item.texture = w.texture(sprite.texture);
          break;
        case UiSprite::Shape::Rect:
          break;
      }
      // A run-time picture replaces the texture the sprite chose, but keeps its tint and corners.
      if (image->picture) item.texture = w.painter.picture(*image->picture);
      if (item.color.a > 0.0f) {
        w.renderer.draw_ui_rect(item);
        ++w.rects;
      }
    }
    if (const UiText* text = o.get_component<UiText>();
        shown && text && text->enabled() && !text->text.empty()) {
      TextStyle style;
      style.color = text->color;
      style.height =
          ui_text_height(*text, box, std::abs(f.to_canvas.scale.y), &w.renderer) * w.to_renderer;
      // Text stays centred vertically; Left and Right move only x, to the matching edge.
      glm::vec2 anchor = box.center();
      switch (text->alignment) {
        case UiTextAlign::Left:
          style.align = TextAlign::Left;
          anchor.x = box.min.x;
          break;
        case UiTextAlign::Right:
          style.align = TextAlign::Right;
          anchor.x = box.max.x;
          break;
        case UiTextAlign::Center:
          style.align = TextAlign::Center;
          break;
      }
      w.renderer.draw_ui_text(text->text, anchor * w.to_renderer, style);
      ++w.texts;
    }
    if (ui_clips(o)) {
      // Nothing of the subtree shows outside this rect: cut what is drawn, skip what cannot show.
      const UiBox cut =
          clip.on ? UiBox{glm::max(clip.box.min, box.min), glm::min(clip.box.max, box.max)} : box;
      // An empty cut leaves before the renderer's clip is touched, so there is nothing to restore.
      if (cut.min.x >= cut.max.x || cut.min.y >= cut.max.y) return;
      const Clip inner{cut, true};
      use_clip(w, inner);
      for (const Transform* c : t.children()) draw_tree(w, *c, f, inner);
      // Puts the outer clip back, or clears it when there was none, so that later siblings are not
      // cut by this rect.
      use_clip(w, clip);
      return;
    }
  }
  for (const Transform* c : t.children()) draw_tree(w, *c, f, clip);
}

}  // namespace

// A picture still arriving returns 0 without being cached, so the next draw asks again; a failed
// load is cached as 0 and not retried.
TextureId UiPainter::texture(Engine& engine, std::string_view resource) {
  auto it = textures_.find(resource);
  if (it != textures_.end()) return it->second;
  const std::string name(resource);
  const std::string path = engine.content_path(name + ".png");
  // Not yet downloaded: drawn in its colour until it comes, and asked for first.
  if (content_arriving(engine, path, Want::First)) return 0;
  const TextureId id = renderer_.load_texture(path);
  if (!id) log_warning("ui: no picture '" + name + "'; drawing its colour only");
  textures_.emplace(name, id);  // a missing picture is reported once
  return id;
}

// Keyed by id alone: different pixels under an id already seen still give the first texture.
TextureId UiPainter::picture(const UiPicture& picture) {
  auto it = pictures_.find(picture.id);
  if (it != pictures_.end()) return it->second;
  const TextureId id = renderer_.create_texture(picture.rgba, picture.size);
  pictures_[picture.id] = id;  // a refused picture is reported once
  return id;
}

void UiPainter::draw(Engine& engine, int screen_width, int screen_height) {
  ui_layout(engine, screen_width, screen_height);
  std::vector<Canvas*>& canvases = canvases_;
  ui_canvases_top_first(engine, canvases);
  std::reverse(canvases.begin(), canvases.end());
  Walk w{engine, renderer_, *this, 1.0f, [&](std::string_view r) { return texture(engine, r); }};
  const float theirs = renderer_.ui_canvas_scale();
  for (Canvas* c : canvases) {
    // Set anew for each canvas, whose scale depends on its own reference size. With 0.5 pixels per
    // canvas unit and 0.25 per renderer unit, the factor is 2.
    w.to_renderer = theirs > 0.0f ? c->scale_for(screen_width, screen_height) / theirs : 1.0f;
    draw_tree(w, c->transform(), ui_canvas_frame(*c), Clip{});
  }
  rects_ = w.rects;
  texts_ = w.texts;
}

}  // namespace engine
