#pragma once
// The command line.
#include <optional>
#include <string>

namespace KestrelQuiverfall {

struct Options {
  bool headless = false;
  bool help = false;
  bool version = false;
  bool verbose = false;
  std::string data_dir;             // empty: the per-user data folder
  std::optional<long long> frames;  // stop after this many frames
  std::optional<int> level;         // map index made current before the game scene loads
  bool autoplay = false;
  bool all_levels = false;    // --levels all
  std::optional<int> runs;    // autoplay: runs to play
  bool worst_player = false;  // autoplay: take the worse side of every pair
  bool player_given = false;
  bool still_player = false;        // autoplay: never steer after the start tap
  std::optional<float> held_place;  // autoplay: drag once to this place (-2..2) and hold it
  bool buy_upgrades = true;         // autoplay: spend coins between runs
  bool validate_levels = false;     // fly every map with the best and the worst player
  bool endurance = false;           // autoplay: print what the process holds after runs 10, last
  bool startup_report = false;      // print how long start-up and the first seconds' frames took
  std::string script;               // timed pointer events
  bool claim_video = false;         // autoplay: claim a won run's reward by video, not plainly
  std::string record;         // write the session's input here (else a file in the data folder)
  std::string replay;         // a recording to play again, with its seed, screen and record
  std::string screenshot;     // PNG of the last frame
  std::string record_frames;  // luminance film of every frame
  std::optional<long long> screenshot_frame;
  unsigned long long seed = 1;
  bool seed_given = false;
  int screen_width = 1080;  // headless screen, pixels
  int screen_height = 1920;
  bool screen_given = false;
  /// Smooth edges in a window: "auto" (off where GL draws in software), "on" or "off".
  std::string antialias = "auto";
  std::string content_dir;  // empty: found next to the program or in the source tree
  std::string safe_area;    // "T,R,B,L" pixels the system covers; empty: the platform's
  std::string ui_report;    // JSON of the interface's controls and texts at the last frame
};

/// Parses argv; on a bad option returns nullopt with `error` set (the caller exits with 2).
std::optional<Options> parse_options(int argc, char** argv, std::string& error);
/// The text of --help.
std::string usage_text();

}  // namespace KestrelQuiverfall
