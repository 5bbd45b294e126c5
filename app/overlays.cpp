/*
 * Draws the rewarded break and the notice band over the game, routes taps to the break, describes
 * it in the interface report and closes an open panel. The break's functions keep no state: each
 * asks the LocalAdNetwork service afresh and does nothing unless a break is showing. They share
 * close_center, countdown_line and the size constants, so what is drawn, tapped and reported stays
 * in step. Layout is in canvas units with y upwards, while taps and reported rectangles are window
 * pixels with y downwards.
 */
#include "app/overlays.h"

#include <cmath>
#include <string>

#include "platform/ads/local_ad_network.h"
#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui_report.h"
#include "platform/ui/ui_safe_area.h"
#include "screens/game_ui_controller.h"
#include "screens/set_layer_helper.h"
#include "screens/shop_layer_helper.h"

namespace KestrelQuiverfall {
namespace {

// The close button sits in the top-right corner of the safe area (canvas units).
constexpr float kCloseSize = 150.0f;
constexpr float kCloseMargin = 60.0f;
constexpr float kTitleHeight = 56.0f;
constexpr float kCountHeight = 38.0f;
constexpr float kCloseTextHeight = 64.0f;

// The insets are pixels, so they are divided by the canvas scale first. On a 1080x1920 canvas at
// scale 0.5, a 40 pixel top inset is 80 units: the corner is (1080, 1840) and the centre, 60 + 75
// units in from both edges, (945, 1705). A scale of 0 ignores the insets rather than dividing by
// it.
glm::vec2 close_center(const engine::Engine& engine, const engine::Renderer& renderer) {
  const glm::vec2 canvas = renderer.ui_canvas_size();
  const float scale = renderer.ui_canvas_scale();
  const engine::UiInsets in = engine::ui_insets(engine);
  const glm::vec2 corner =
      canvas - (scale > 0.0f ? glm::vec2(in.right, in.top) / scale : glm::vec2(0.0f));
  return corner - glm::vec2(kCloseMargin + kCloseSize * 0.5f);
}

// Rounded up, so 4.2 shows 5 and 0.2 still shows 1: the line does not reach "0 s" before the
// reward is earned.
std::string countdown_line(float left) {
  return left > 0.0f ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s"
                     : "Reward earned - tap X";
}

}  // namespace

// Closes at most one panel a call, the settings before the shop. A panel counts as open only while
// its animator is in the named clip state, so renaming that state means changing the text here.
bool close_open_panel(engine::Engine& engine) {
  (void)engine;
  GameUIController* ui = GameUIController::instance;
  if (!ui) return false;
  if (ui->set_layer && ui->set_layer->current_state() == "SetLayerInClip") {
    if (auto* helper = ui->set_layer->game_object().get_component<SetLayerHelper>()) {
      helper->on_click_close();
      return true;
    }
  }
  if (ui->shop_layer && ui->shop_layer->current_state() == "ShopLayerInClip") {
    if (auto* helper = ui->shop_layer->game_object().get_component<ShopLayerHelper>()) {
      helper->on_click_close();
      return true;
    }
  }
  return false;
}

void draw_ad_break(engine::Engine& engine, engine::Renderer& renderer) {
  auto* ads = engine.service<engine::LocalAdNetwork>();
  if (!ads || !ads->showing()) return;
  const glm::vec2 canvas = renderer.ui_canvas_size();
  // Rectangles are placed by their centre. The order is back to front: shade, card, texts, then
  // the close button.
  engine::UiRect shade;
  shade.position = canvas * 0.5f;
  shade.size = canvas;
  shade.color = {0.05f, 0.06f, 0.10f, 0.94f};
  renderer.draw_ui_rect(shade);

  engine::UiRect card;
  card.position = {canvas.x * 0.5f, canvas.y * 0.55f};
  card.size = {canvas.x * 0.8f, 520.0f};
  card.color = {0.98f, 0.78f, 0.22f, 1.0f};
  card.corner_radius = 40.0f;
  renderer.draw_ui_rect(card);

  engine::TextStyle title;
  title.height = kTitleHeight;
  title.color = {0.15f, 0.10f, 0.05f, 1.0f};
  title.outline = false;
  renderer.draw_ui_text("Rewarded break", {canvas.x * 0.5f, canvas.y * 0.55f + 120.0f}, title);
  const float left = ads->seconds_left();
  engine::TextStyle count = title;
  count.height = kCountHeight;
  renderer.draw_ui_text(countdown_line(left), {canvas.x * 0.5f, canvas.y * 0.55f - 40.0f}, count);

  engine::UiRect close;
  close.position = close_center(engine, renderer);
  close.size = {kCloseSize, kCloseSize};
  // Grey while the countdown runs, near white once it is over; the same `left` chose the
  // countdown's words, so the two agree.
  close.color =
      left > 0.0f ? glm::vec4(0.55f, 0.55f, 0.6f, 1.0f) : glm::vec4(0.95f, 0.95f, 0.98f, 1.0f);
  close.corner_radius = kCloseSize * 0.5f;
  renderer.draw_ui_rect(close);
  engine::TextStyle x = title;
  x.height = kCloseTextHeight;
  renderer.draw_ui_text("X", close.position, x);
}

void draw_notice(engine::Renderer& renderer, const std::string& text) {
  const glm::vec2 canvas = renderer.ui_canvas_size();
  // Only the first line break splits. Without one, substr(0, npos) below yields the whole text.
  const size_t split = text.find('\n');
  const int lines = split == std::string::npos ? 1 : 2;
  constexpr float kLine = 46.0f;
  engine::UiRect band;
  band.position = {canvas.x * 0.5f, canvas.y - 160.0f};
  band.size = {canvas.x * 0.94f, 44.0f + kLine * static_cast<float>(lines)};
  band.color = {0.12f, 0.10f, 0.14f, 0.88f};
  band.corner_radius = 24.0f;
  renderer.draw_ui_rect(band);
  engine::TextStyle style;
  style.height = 21.0f;
  style.color = {1.0f, 0.86f, 0.55f, 1.0f};
  style.outline = false;
  // Centres the lines in the band: one line sits at its middle, two sit 23 units above and below
  // it.
  const float top = band.position.y + kLine * 0.5f * static_cast<float>(lines - 1);
  renderer.draw_ui_text(text.substr(0, split), {band.position.x, top}, style);
  if (lines == 2)
    renderer.draw_ui_text(text.substr(split + 1), {band.position.x, top - kLine}, style);
}

bool ad_break_takes_tap(engine::Engine& engine, engine::Renderer& renderer, glm::vec2 pixel,
                        glm::ivec2 viewport) {
  auto* ads = engine.service<engine::LocalAdNetwork>();
  if (!ads || !ads->showing()) return false;
  const float scale = renderer.ui_canvas_scale();
  // The tap cannot be placed without a scale, but it is still taken, so it does not reach the game
  // beneath the break.
  if (scale <= 0.0f) return true;
  // Canvas units from the bottom-left corner, the canvas centred in the window.
  const glm::vec2 canvas = renderer.ui_canvas_size();
  // The margin left when the window's shape differs from the canvas: a 1200 pixel wide window with
  // a 1080 unit canvas at scale 1 has 60 pixels on either side, so pixel x 60 is canvas x 0.
  const glm::vec2 offset = (glm::vec2(viewport) - canvas * scale) * 0.5f;
  const glm::vec2 p((pixel.x - offset.x) / scale,
                    (static_cast<float>(viewport.y) - pixel.y - offset.y) / scale);
  // Reaches 90 units from the centre although the drawn circle has a radius of 75, to forgive a
  // near miss. The press is passed on whether or not time is left.
  if (glm::distance(p, close_center(engine, renderer)) <= kCloseSize * 0.6f) ads->close_pressed();
  return true;
}

void add_ad_break_to_report(engine::Engine& engine, const engine::Renderer& renderer,
                            nlohmann::json& report) {
  auto* ads = engine.service<engine::LocalAdNetwork>();
  if (!ads || !ads->showing()) return;
  const float theirs = renderer.ui_canvas_scale();
  // The report may have been made at another canvas scale than the renderer's; without a "scale"
  // entry the two are taken as equal.
  const float ours = report.value("scale", theirs);
  if (theirs <= 0.0f || ours <= 0.0f) return;
  const float height = static_cast<float>(report["window"][1].get<int>());
  const glm::vec2 canvas = renderer.ui_canvas_size();
  // Their canvas units -> window pixels from the top-left, and sizes in the report's units.
  auto rect = [&](glm::vec2 centre, glm::vec2 size) {
    // Gives left, top, right, bottom. With a height of 1920 and scale 1, a 150 unit square centred
    // on (945, 1785) spans y 1710 to 1860 upwards, which becomes 60 to 210 downwards.
    const glm::vec2 lo = (centre - size * 0.5f) * theirs, hi = (centre + size * 0.5f) * theirs;
    return nlohmann::json{lo.x, height - hi.y, hi.x, height - lo.y};
  };
  // Sizes keep their pixel extent: with theirs 1 and ours 0.5, 150 units become 300.
  const float to_ours = theirs / ours;
  const glm::vec2 close = close_center(engine, renderer);
  const float left = ads->seconds_left();
  // These colours repeat draw_ad_break's; change both together or the reported contrast no longer
  // describes the screen.
  const glm::vec3 card(0.98f, 0.78f, 0.22f);
  const glm::vec3 ink(0.15f, 0.10f, 0.05f);
  const glm::vec3 knob = left > 0.0f ? glm::vec3(0.55f, 0.55f, 0.6f) : glm::vec3(0.95f);
  report["controls"].push_back({{"path", "AdBreak/Close"},
                                {"rect", rect(close, glm::vec2(kCloseSize))},
                                {"size", {kCloseSize * to_ours, kCloseSize * to_ours}},
                                {"reached", 9}});
  auto text = [&](const std::string& path, const std::string& words, glm::vec2 at, float h,
                  glm::vec2 box, glm::vec3 back) {
    const float width = renderer.measure_text(words, h);
    report["texts"].push_back({{"path", path},
                               {"text", words},
                               {"rect", rect(at, box)},
                               {"box", {box.x * to_ours, box.y * to_ours}},
                               {"size", h * to_ours},
                               {"width", width * to_ours},
                               {"clipped", false},
                               {"contrast", engine::ui_contrast(ink, back)}});
  };
  const glm::vec2 card_size(canvas.x * 0.8f, 520.0f);
  const glm::vec2 card_at(canvas.x * 0.5f, canvas.y * 0.55f);
  // The words and the offsets of 120 and 40 units are also written out in draw_ad_break and must
  // follow it.
  text("AdBreak/Title", "Rewarded break", card_at + glm::vec2(0.0f, 120.0f), kTitleHeight,
       {card_size.x, kTitleHeight * 1.5f}, card);
  text("AdBreak/Countdown", countdown_line(left), card_at - glm::vec2(0.0f, 40.0f), kCountHeight,
       {card_size.x, kCountHeight * 1.5f}, card);
  text("AdBreak/CloseText", "X", close, kCloseTextHeight, glm::vec2(kCloseSize), knob);
}

}  // namespace KestrelQuiverfall
