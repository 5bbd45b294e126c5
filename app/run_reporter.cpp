#include "app/run_reporter.h"

#include <cmath>
#include <cstdio>
#include <iostream>

#include <nlohmann/json.hpp>

#include "data/holder.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"

namespace KestrelQuiverfall {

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
    if (Holder* holder = Holder::instance) {
      current_.map = holder->player_data.realy_level;
      current_.level = holder->player_data.default_model_level + 1;
    }
    return;
  }
  if (under_way_ && !game->is_gaming) {
    under_way_ = false;
    ArrowPapaController* papa = game->arrow_papa.get();
    // Every end on the podium area is a win; a run ends as lost only on the track.
    current_.won = papa && papa->ready_to_check_podium;
    current_.arrows = papa ? papa->we_have_arrow_number() : 0;
    current_.multiplier = game->Magnification();
    current_.pot = game->Residual();
    const float product = current_.multiplier * static_cast<float>(current_.pot);
    current_.reward = current_.won ? static_cast<int>(std::trunc(product)) : 0;
    last_ = current_;
    ++runs_ended_;
    std::cout << run_end_line(current_) << std::endl;
    if (on_end) on_end(current_);
  }
}

}  // namespace KestrelQuiverfall
