/*
 * Builds the swarm at a level's start, keeps its count and its visible arrows in step through
 * gains and losses, and moves it first along the track and then through the podium area.
 * init_arrow_papa lays out the rings, active_arrow starts the path tween, rearrange_arrow(int)
 * swaps that tween for a straight sprint and the rings for a wall, and arrow_exhausted closes the
 * run. Child order under the core ties this together: the child index is the ring place, new
 * arrows join at the end and losses leave from it. run_over_ lets one ending through until
 * init_arrow_papa or active_arrow clears it.
 */
#include "run/arrow_papa_controller.h"

// Sections: creation; formation (rings); walls; count changes; end of a run; motion; sound.

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/holder.h"
#include "level/arrows/base_arrow.h"
#include "level/game_pool_controller.h"
#include "level/map_helper.h"
#include "level/path_defind.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "run/arrow_number_helper.h"
#include "run/camera_follow_helper.h"
#include "run/game_controller.h"
#include "services/analytics/td_scenes.h"

namespace KestrelQuiverfall {
namespace {
constexpr float kTrackSpeed = 8.0f;  // world units per second along the track
constexpr float kLookAhead = 0.05f;  // of the whole path
constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();

// The sum is made in 64 bits and then clamped, so neither end wraps: 2147483640 plus 100 stays at
// 2147483647, and 5 plus -9 gives 0.
std::int32_t add_saturated(std::int32_t n, long long m) {
  return static_cast<std::int32_t>(
      std::clamp<long long>(static_cast<long long>(n) + m, 0, kMaxCount));
}

int non_negative(int value, const char* what) {
  if (value >= 0) return value;
  engine::log_warning(std::string("swarm: ") + what + " of " + std::to_string(value) +
                      " arrows taken as 0");
  return 0;
}

}  // namespace

GameController* ArrowPapaController::game() {
  if (!game_) game_ = GameController::Instance();
  return game_.get();
}

CameraFollowHelper* ArrowPapaController::camera() {
  if (!camera_) camera_ = CameraFollowHelper::instance;
  return camera_.get();
}

// ---- Creation ----------------------------------------------------------------------------

void ArrowPapaController::awake() {
  audio_player = get_component<engine::AudioSource>();
  full_count /= 2.0f;
  // Written as a negated comparison so that NaN is caught along with zero and negative values.
  if (!(full_count > 0.0f)) {
    engine::log_error("swarm: full_count must be above 0 (the squeeze divides by it); using 1");
    full_count = 1.0f;
  }
  if (show_arrow_full_number < 1 || show_arrow_full_number > kRingCapacity) {
    const std::int32_t fixed = std::clamp<std::int32_t>(show_arrow_full_number, 1, kRingCapacity);
    engine::log_error("swarm: show_arrow_full_number " + std::to_string(show_arrow_full_number) +
                      " is outside 1.." + std::to_string(kRingCapacity) + "; using " +
                      std::to_string(fixed));
    show_arrow_full_number = fixed;
  }
  // Ring sizes run 1, 5, 11, 17 and so on, each ring from the third holding six more than the one
  // inside it. The sizes are appended, so the ring lookups count on the table being empty before
  // this.
  for (int i = 0; i < kRings; ++i) sturn_array.push_back(i == 0 ? 1 : i == 1 ? 5 : 6 * i - 1);
  // The shown arrows are the core's children: room for all of them before the first run.
  if (engine::Transform* core = arrow_core.get())
    core->reserve_children(static_cast<size_t>(show_arrow_full_number));
}

std::string ArrowPapaController::check_layout() const {
  if (!arrow_core.get()) return "ArrowPapaController needs its arrow_core";
  if (!arrow_core->game_object().get_component<engine::BoxCollider>())
    return "the arrow core needs a BoxCollider";
  return {};
}

engine::BoxCollider* ArrowPapaController::core_collider() const {
  engine::Transform* core = arrow_core.get();
  return core ? core->game_object().get_component<engine::BoxCollider>() : nullptr;
}

int ArrowPapaController::shown_arrow_count() const {
  const engine::Transform* core = arrow_core.get();
  return core ? core->child_count() : 0;
}

void ArrowPapaController::refresh_label() {
  if (ArrowNumberHelper* label = number_helper.get()) label->update_number();
}

// ---- Formation: rings ----------------------------------------------------------------------

void ArrowPapaController::init_arrow_papa() {
  arrow_number = 0;
  run_over_ = false;
  ready_to_check_podium = false;
  if (ArrowNumberHelper* label = number_helper.get()) label->game_object().set_active(true);

  GameController* game = this->game();
  MapHelper* map = game ? game->map_helper.get() : nullptr;
  PathDefind* track = map ? map->path.get() : nullptr;
  if (track && !track->path.empty()) {
    transform().set_position(track->path.front());
  } else {
    engine::log_warning("swarm: no track to stand on; staying where it is");
  }
  transform().set_local_euler_angles({0.0f, 0.0f, 0.0f});

  if (CameraFollowHelper* camera = this->camera()) camera->set_default_offset();

  // The old arrows must go before new ones are dealt: a leftover child would shift the child
  // indices away from the ring places the loop below hands out.
  clean_arrow_core();
  if (engine::BoxCollider* sensor = core_collider()) {
    sensor->center = {0.0f, 0.0f, 0.0f};
    sensor->teleported();  // standing on the new track's start is a placement, not a flight
  }
  if (engine::Transform* core = arrow_core.get()) {
    core->set_local_scale({1.0f, 1.0f, arrow_core_scale_z_axis});
    core->set_local_position({0.0f, kCoreHeight, 0.0f});
  }

  const PlayerData* record = Holder::record();
  const std::int32_t start = record ? record->arrow_increase : 1;
  // Positions past the cap only count, so a huge starting level does not loop for each arrow.
  const std::int32_t shown = std::clamp<std::int32_t>(start, 0, show_arrow_full_number);
  for (int index = 0; index < shown; ++index) create_new_arrow(index);
  // With 500 starting arrows and a cap of 300, the loop counts and shows 300 and this adds the
  // other 200 in one step. A negative start leaves the count at 0.
  if (start > shown) {
    arrow_number = add_saturated(arrow_number, static_cast<long long>(start) - shown);
    refresh_label();
  }
}

// Both callers raise the count before asking, so a null return only means one arrow fewer on
// screen.
engine::Transform* ArrowPapaController::take_arrow() {
  GamePoolController* pool = GamePoolController::Instance();
  engine::Transform* core = arrow_core.get();
  if (!pool || !core) {
    engine::log_error("swarm: no pool front or no arrow core; the arrow is counted but not shown");
    return nullptr;
  }
  const PlayerData* record = Holder::record();
  const std::int32_t skin = record ? record->choice_arrow : 0;
  engine::Transform* arrow = pool->get_item(pool->item_for_skin(skin));
  if (arrow) arrow->set_parent(core, false);
  return arrow;
}

void ArrowPapaController::create_new_arrow(int index) {
  arrow_number = add_saturated(arrow_number, 1);
  refresh_label();
  if (index >= show_arrow_full_number) return;
  if (engine::Transform* arrow = take_arrow()) init_arrow_position(index, *arrow);
}

void ArrowPapaController::create_new_arrow() {
  arrow_number = add_saturated(arrow_number, 1);
  refresh_label();
  if (shown_arrow_count() >= show_arrow_full_number) return;
  // Arrows always leave from the end, so the last child index is the first free ring place.
  if (engine::Transform* arrow = take_arrow()) init_arrow_position(shown_arrow_count() - 1, *arrow);
}

void ArrowPapaController::clean_arrow_core() {
  engine::Transform* core = arrow_core.get();
  if (!core) return;
  while (core->child_count() > 0) {
    engine::Transform* child = core->child(0);
    if (BaseArrow* arrow = child->game_object().get_component<BaseArrow>()) arrow->destroy_self();
    if (child->parent() ==
        core) {  // not an arrow, or it would not leave: it must not stall the loop
      child->set_parent(nullptr, true);
      world().destroy(child->game_object());
    }
  }
}

void ArrowPapaController::remove_last_arrow() {
  engine::Transform* core = arrow_core.get();
  if (!core || core->child_count() == 0) return;
  engine::Transform* child = core->child(core->child_count() - 1);
  if (BaseArrow* arrow = child->game_object().get_component<BaseArrow>()) arrow->destroy_self();
  if (child->parent() == core) {
    child->set_parent(nullptr, true);
    world().destroy(child->game_object());
  }
}

void ArrowPapaController::create_hundred_arrow() {
  clean_arrow_core();
  if (ArrowNumberHelper* label = number_helper.get()) label->game_object().set_active(true);
  if (engine::BoxCollider* sensor = core_collider()) sensor->center = {0.0f, 0.0f, 0.0f};
  if (engine::Transform* core = arrow_core.get())
    core->set_local_scale({1.0f, 1.0f, arrow_core_scale_z_axis});
  for (int index = 0; index < 300; ++index) create_new_arrow(index);
}

// The running total a covers the rings up to i, and the search stops at the first ring whose total
// reaches index + 1. Index 6 passes ring 2 (total 6) and lands in ring 3 (total 17); index 17 goes
// to ring 4. An index beyond the table gives the last ring, so init_arrow_position checks the
// range first.
int ArrowPapaController::get_turns(int index) const {
  if (index < 6) return index == 0 ? 1 : 2;
  long long a = 1;
  int i = 1;
  const int rings = static_cast<int>(sturn_array.size());
  while (i < rings) {
    a += sturn_array[static_cast<size_t>(i)];
    i += 1;
    if (a >= static_cast<long long>(index) + 1) break;
  }
  return i;
}

int ArrowPapaController::get_numbers(int turns) const {
  if (turns < 1 || turns > static_cast<int>(sturn_array.size())) return 0;
  return sturn_array[static_cast<size_t>(turns - 1)];
}

// Summing stops at the table's end, so asking for one ring past the last gives the whole capacity,
// which init_arrow_position uses as its upper bound. For ring 3 the result is 1 + 5 = 6.
int ArrowPapaController::get_last(int turns) const {
  int sum = 0;
  for (int i = 0; i < turns - 1 && i < static_cast<int>(sturn_array.size()); ++i)
    sum += sturn_array[static_cast<size_t>(i)];
  return sum;
}

// Index 16 in ring 3 gives (16 - 6) % 11 = 10, the last slot. A ring outside the table gives 0
// instead of a division by zero.
int ArrowPapaController::get_number_with_turns(int index, int turns) const {
  if (turns == 1) return 0;
  if (turns == 2) return index - 1;
  const int n = get_numbers(turns);
  return n > 0 ? (index - get_last(turns)) % n : 0;
}

void ArrowPapaController::init_arrow_position(int index, engine::Transform& arrow) {
  const int ring_capacity = get_last(static_cast<int>(sturn_array.size()) + 1);
  if (index < 0 || index >= ring_capacity) {
    engine::log_error("swarm: ring position " + std::to_string(index) +
                      " lies beyond the last ring");
    return;
  }
  const int r = get_turns(index);
  if (engine::BoxCollider* sensor = core_collider()) {
    // The sensor becomes a square spanning the ring of the arrow placed last, so it grows because
    // places are filled in rising order. For ring 3 at the default spacing the side is 0.25 * 5 =
    // 1.25, around a ring of radius 0.5.
    const float side = arrow_spacing * static_cast<float>(2 * r - 1);
    sensor->size = {side, side, sensor->size.z};
  }
  // Index 7 is slot 1 of ring 3: 360 / 11 gives about 32.7 degrees at radius 0.5, so the arrow
  // lands near (0.42, 0.27).
  const int k = get_number_with_turns(index, r);
  const float n = static_cast<float>(get_numbers(r));
  // 3.14 rather than pi: the rings have always been laid out this way.
  const float theta = (360.0f / n) * static_cast<float>(k) * 3.14f / 180.0f;
  const float rho = arrow_spacing * static_cast<float>(r - 1);
  arrow.set_local_scale({1.0f, 1.0f, 1.0f});
  arrow.set_local_position({rho * std::cos(theta), rho * std::sin(theta), 0.0f});
  arrow.set_local_euler_angles({0.0f, 0.0f, 0.0f});
}

// ---- Formation: walls ----------------------------------------------------------------------

void ArrowPapaController::lay_out_wall(int row_width) {
  engine::Transform* core = arrow_core.get();
  if (!core) return;
  const int shown = core->child_count();
  const int rows = std::min(shown / row_width, 5);
  const int n = std::min({arrow_number, show_arrow_full_number, shown});
  const auto column_x = [this](int i) {
    if (i == 0) return 0.0f;
    const int c = i + 1;
    const float x = arrow_spacing * static_cast<float>(c / 2);
    return c % 2 == 0 ? x : -x;
  };
  const auto row_y = [this](int b) {
    if (b == 0) return 0.0f;
    const float y = arrow_spacing * static_cast<float>(b / 2);
    return b % 2 == 1 ? y : -y;
  };
  int k = n - 1;
  int b = 0;
  while (k >= 0) {
    for (int i = 0; i <= row_width && k >= 0; ++i, --k)
      core->child(k)->set_local_position({column_x(i), row_y(b), 0.0f});
    // Past the last row the rows start again at 0: big swarms stack, as they always have.
    b = b + 1 <= rows ? b + 1 : 0;
  }
}

void ArrowPapaController::rearrange_arrow(int chap) {
  if (chap < 0) {
    engine::log_warning("swarm: podium stage " + std::to_string(chap) + " taken as 0");
    chap = 0;
  }
  // Only the first call after a reset does the entry; later ones just set the stage and lay the
  // wall again. ArrowPapaMoveHelper also reads this flag and stops steering once it is set.
  if (!ready_to_check_podium) {
    if (ArrowNumberHelper* label = number_helper.get()) label->game_object().set_active(false);
    if (engine::Transform* core = arrow_core.get()) {
      core->set_local_position({0.0f, kCoreHeight, 0.0f});
      core->set_local_scale({1.0f, 1.0f, arrow_core_scale_z_axis});
    }
    // The path tween and the sprint drive the same transform, so the path has to end before the
    // swarm is put on the podium line.
    m_path.kill();
    if (CameraFollowHelper* camera = this->camera()) camera->set_check_offset();
    ready_to_check_podium = true;

    GameController* game = this->game();
    MapHelper* map = game ? game->map_helper.get() : nullptr;
    engine::Transform* destination = map ? map->destination.get() : nullptr;
    engine::Transform* end_target = map ? map->end_target.get() : nullptr;
    if (destination && end_target) {
      const glm::vec3 here = transform().position();
      transform().set_position({destination->position().x, end_target->position().y, here.z});
      transform().set_local_euler_angles({0.0f, 0.0f, 0.0f});
      m_sprint = engine()
                     .tweens()
                     .move_axis(transform(), engine::Axis::Z, destination->position().z,
                                sprint_time, false)
                     .ease(engine::Ease::Linear);
    } else {
      engine::log_error("swarm: the level has no end_target or destination; no podium sprint");
    }
  }
  pasd = chap;
  static constexpr int kEntryRows[] = {21, 61, 101};
  lay_out_wall(kEntryRows[std::min(chap, 2)]);
}

void ArrowPapaController::rearrange_arrow() {
  // After an entry at stage 0, the first cleared podium gives a row width of 41 and later ones 81.
  // The stage keeps counting but stops at its maximum instead of overflowing.
  if (pasd < std::numeric_limits<std::int32_t>::max()) pasd += 1;
  static constexpr int kClearedRows[] = {21, 41, 81};
  lay_out_wall(kClearedRows[std::clamp(pasd, 0, 2)]);
}

// ---- Count changes -------------------------------------------------------------------------

void ArrowPapaController::increase_arrow(int m) {
  m = non_negative(m, "an increase");
  if (shown_arrow_count() < show_arrow_full_number) {
    for (int i = 0; i < m; ++i) {
      // With 290 shown, a cap of 300 and m = 50, ten arrows are created one by one and the
      // remaining 40 are then added to the count together.
      if (shown_arrow_count() >= show_arrow_full_number) {
        arrow_number = add_saturated(arrow_number, m - i);
        break;
      }
      create_new_arrow();
    }
  } else {
    arrow_number = add_saturated(arrow_number, m);
  }
  refresh_label();
}

bool ArrowPapaController::consume_arrows(int count) {
  count = non_negative(count, "a removal");
  const std::int32_t cap = show_arrow_full_number;
  // A request above the count takes everything and fails, while one equal to it succeeds and
  // leaves 0; reduce_arrow ends the run only in the first case.
  if (arrow_number < count) {
    clean_arrow_core();
    arrow_number = 0;
    refresh_label();
    return false;
  }
  if (arrow_number <= cap) {
    for (int i = 0; i < count; ++i) {
      remove_last_arrow();
      arrow_number -= 1;
    }
  } else if (arrow_number - count > cap) {
    arrow_number -= count;
  } else {
    // Only the steps below the cap take shown arrows; the ones above it are plain counting.
    const int above_cap = arrow_number - cap;
    // Take 100 from 350 with a cap of 300: the first 50 were never shown, so the count goes
    // straight to 300, and the loop from 50 to 100 removes 50 shown arrows, leaving 250.
    arrow_number = cap;
    for (int i = above_cap; i < count; ++i) {
      remove_last_arrow();
      arrow_number -= 1;
    }
  }
  refresh_label();
  return true;
}

bool ArrowPapaController::consume_arrows() {
  if (arrow_number <= 0) {
    refresh_label();
    return false;
  }
  // A shown arrow leaves only when no unseen ones remain: from 301 counted and 300 shown, the
  // first call lowers just the count and the second takes an arrow away.
  if (shown_arrow_count() >= arrow_number) remove_last_arrow();
  arrow_number -= 1;
  refresh_label();
  return true;
}

void ArrowPapaController::reduce_arrow(int m) {
  if (!consume_arrows(m)) arrow_exhausted(false);
}

// The quotient is what is taken away, not what is left: 100 with m = 4 loses 25 and keeps 75. By
// that rule 1 would take everything, so it is made to take nothing, as is 0. A negative m gives a
// negative quotient or 0, which consume_arrows treats as 0.
void ArrowPapaController::division_arrow(int m) {
  if (m == 1) {
    reduce_arrow(0);
    return;
  }
  reduce_arrow(m == 0 ? 0 : arrow_number / m);
}

// ---- End of a run --------------------------------------------------------------------------

void ArrowPapaController::arrow_exhausted(bool on_podium) {
  if (run_over_) return;
  // Set before end_run is called, so a second ending that arrives from inside that call returns at
  // once.
  run_over_ = true;
  // The motion stops before the screens hear of the end.
  if (on_podium)
    engine().tweens().kill_all();
  else
    m_path.pause();
  if (GameController* game = this->game()) game->end_run(on_podium);
}

void ArrowPapaController::trigger_destination() {
  if (run_over_) return;
  arrow_exhausted(true);
  engine().tweens().kill_all();
}

// ---- Motion --------------------------------------------------------------------------------

void ArrowPapaController::active_arrow(const std::vector<glm::vec3>& list) {
  const PlayerData* record = Holder::record();
  const long long level = record ? record->default_model_level : 0;
  TdScenes::Instance(world()).event_lv(TdScenes::LV_BEGIN, std::to_string(level + 1), "");

  if (list.empty())
    engine::log_warning("swarm: the track has no points; the swarm stays where it is");
  run_over_ = false;
  // A lost run leaves its tween paused; the new run's tween replaces it for good.
  m_path.kill();
  engine::PathOptions options;
  // This makes kTrackSpeed a speed and not a duration: 80 units of track take 10 seconds, and a
  // longer track takes longer at the same pace.
  options.speed_based = true;
  options.look_ahead = kLookAhead;
  m_path =
      engine().tweens().path(transform(), list, kTrackSpeed, options).ease(engine::Ease::Linear);

  // ArrowPapaMoveHelper ignores the pointer until this flag is set, so steering opens only after
  // the path tween exists.
  if (GameController* game = this->game()) game->is_gaming = true;
}

glm::vec3 ArrowPapaController::squeeze_scale(float x) const {
  const float a = std::abs(std::clamp(x, -full_count, full_count));
  const float X = arrow_group_scale_zoom_with_x_aixs;
  const float Y = arrow_group_scale_zoom_with_y_aixs;
  // a / full_count tells how far out the core is. Halfway, with the default factors, the width is
  // 0.7 + 0.5 * 0.3 = 0.85 and the height 1 + 0.5 * 0.4 = 1.2.
  return {X + (full_count - a) / full_count * (1.0f - X), a / full_count * Y + 1.0f,
          arrow_core_scale_z_axis};
}

void ArrowPapaController::update_arrow_location(const glm::vec3& location) {
  engine::Transform* core = arrow_core.get();
  if (!core) return;
  const float x = std::clamp(location.x, -full_count, full_count);
  core->set_local_position({x, kCoreHeight, 0.0f});
  core->set_local_scale(squeeze_scale(x));
}

// ---- Sound ---------------------------------------------------------------------------------

void ArrowPapaController::play_sound(const std::string& name) {
  Holder::play_by_name(audio_player.get(), name);
}

}  // namespace KestrelQuiverfall
