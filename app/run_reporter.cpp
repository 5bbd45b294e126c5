/*
 * Reports each run once by polling the game controller. The first observe() that sees is_gaming
 * true opens a run, later ones follow the arrow count, and the first that sees it false fills in
 * the result and hands it out through last(), the printed line and on_end. Only a change between
 * two calls is noticed, so observe() has to run after every frame.
 */
#include "app/run_reporter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>

#include <nlohmann/json.hpp>

#include "data/holder.h"
#include "platform/core/engine.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"
#include "screens/missioin_success_helper.h"

namespace KestrelQuiverfall {

int RunReporter::reward_paid(bool won, float multiplier, int pot) {
  // The same rule the success screen pays by, so the line never reports what was not paid.
  return won ? MissioinSuccessHelper::reward_for(multiplier, pot) : 0;
}

int RunReporter::level_shown(std::int32_t levels_won) {
  // Adding 1 to INT32_MAX would overflow a signed int, so that value is returned as it is; 0
  // levels won shows as 1.
  return levels_won >= std::numeric_limits<std::int32_t>::max() ? levels_won : levels_won + 1;
}

std::string run_end_line(const RunEnd& run) {
  nlohmann::ordered_json line;
  line["event"] = "run_end";
  line["map"] = run.map;
  line["level"] = run.level;
  line["result"] = run.won ? "won" : "lost";
  line["arrows"] = run.arrows;
  // The multiplier is a float: print its shortest decimal form (1.4, not 1.399999976).
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(run.multiplier));
  line["multiplier"] = std::stod(text);
  line["pot"] = run.pot;
  line["reward"] = run.reward;
  return line.dump();
}

GameController* RunReporter::game() const {
  if (!game_) game_ = GameController::instance;
  return game_.get();
}

bool RunReporter::run_under_way() const {
  const GameController* game = this->game();
  return under_way_ || (game && game->run_starting());
}

void RunReporter::observe() {
  GameController* game = this->game();
  if (!game) return;
  if (!under_way_ && game->is_gaming) {
    under_way_ = true;
    current_ = {};
    past_check_ = false;
    started_at_ = game->engine().time().time;
    // Map and level are read at the start, so the report names the run that was played even if the
    // record has moved on by its end.
    if (Holder* holder = Holder::instance) {
      current_.map = holder->player_data.realy_level;
      current_.level = level_shown(holder->player_data.default_model_level);
    }
    if (ArrowPapaController* papa = game->arrow_papa.get())
      current_.peak = papa->we_have_arrow_number();
    return;
  }
  if (under_way_ && game->is_gaming) {
    if (ArrowPapaController* papa = game->arrow_papa.get()) {
      current_.peak = std::max(current_.peak, papa->we_have_arrow_number());
      if (!past_check_ && papa->ready_to_check_podium) {
        // Latched on the first frame past the check, so a count that changes afterwards leaves
        // `arrived` alone.
        past_check_ = true;
        current_.arrived = papa->we_have_arrow_number();
      }
    }
    return;
  }
  if (under_way_ && !game->is_gaming) {
    under_way_ = false;
    // Without an ArrowPapaController the run counts as lost with 0 arrows, and so its reward is 0.
    ArrowPapaController* papa = game->arrow_papa.get();
    // Every end on the podium area is a win; a run ends as lost only on the track.
    current_.won = papa && papa->ready_to_check_podium;
    current_.arrows = papa ? papa->we_have_arrow_number() : 0;
    current_.seconds = game->engine().time().time - started_at_;
    if (papa && papa->ready_to_check_podium && !past_check_)
      current_.arrived = current_.arrows;  // the check line and the end in one frame
    current_.multiplier = game->Magnification();
    current_.pot = game->Residual();
    current_.reward = reward_paid(current_.won, current_.multiplier, current_.pot);
    // Stored and counted before on_end runs, so the callback already finds this run in last() and
    // runs_ended().
    last_ = current_;
    ++runs_ended_;
    if (print) std::cout << run_end_line(current_) << std::endl;
    if (on_end) on_end(current_);
  }
}

}  // namespace KestrelQuiverfall
