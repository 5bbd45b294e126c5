/*
 * Turns the command line into an Options value, or into one error text that says what is wrong.
 * parse_options walks argv once, left to right, checking each value's form as it meets it. Rules
 * between options wait until the walk is over, so the order on the command line does not matter to
 * them. Numbers go through parse_number, except the place in --player at:X. usage_text is
 * separate, fixed text that nothing here derives from the parser.
 */
#include "app/options.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ui/ui_safe_area.h"

namespace KestrelQuiverfall {
namespace {

// Succeeds only when the whole text is one number that fits T: "12x" stops at the x, so ptr falls
// short of end, while an empty text or an overflow sets ec. from_chars skips no spaces and takes
// no leading plus sign, so " 5" and "+5" fail too. For an unsigned T a minus sign is refused.
template <class T>
bool parse_number(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

// Kept by hand: a new branch in parse_options needs its entry here, and the defaults quoted
// (1080x1920, seed 1, auto) repeat the initializers in Options. Being a raw string it needs no
// escapes, but a closing parenthesis directly followed by a double quote would end it.
std::string usage_text() {
  return R"(Usage: quiverfall [options]

Plays Quiverfall in a window, or headless for tests, simulations and benchmarks.

Options:
  --headless            no window, no GPU, no sound card; fixed 1/60 s frames
  --data-dir DIR        folder of the saved record and the analytics log
                        (default: $XDG_DATA_HOME/quiverfall or ~/.local/share/quiverfall)
  --frames N            stop after N frames (each frame then steps 1/60 s of game time,
                        also in a window, so that the same input gives the same frames)
  --level K             make map K the current map before the game scene loads
  --autoplay            play by itself through the same input path as a finger
  --levels all          with --autoplay: play every map once
  --runs N              with --autoplay: play N runs
  --player best|worst   with --autoplay: take the better (default) or the worse side of
                        every gate pair, by the count it would leave; "still" never steers,
                        "at:X" drags once to X (-2 left .. 2 right of the road) and holds it
  --claim plain|video   with --autoplay: claim a won run's reward plainly (default) or by
                        video (the higher multiple)
  --validate-levels     headless: fly every map from a first-time record with the best and
                        the worst player on the same seed (--seed), print one row per map and
                        check the difficulty rules; exit code 1 names what broke
  --endurance           with --autoplay: after run 1, every tenth run and the last, print on
                        standard error what the process holds (resident memory, heap in use, meshes,
                        textures, open files) as one "endurance:" JSON line each
  --startup-report      on exit print on standard error one "startup:" JSON line: ms from
                        launch to the first presented frame, each set-up step, the longest
                        frame of the first 5 s and the frames that loaded a scene (with
                        --autoplay, the game scene after PLAY)
  --script FILE         feed timed pointer events: one "T ACTION X Y" per line
                        (T game seconds since start, ACTION down|move|up, X Y pixels
                        from the top-left corner; '#' starts a comment; "T back" is the
                        back key, "T tap ROOT/PATH" taps that interface element, waiting
                        for it to show)
  --record FILE         write the session's input to FILE as it happens, a script headed by
                        what a replay needs (without it the session goes to
                        session-TIME.txt in the data folder; the last 3 are kept)
  --replay FILE         play a recording again: its seed, screen and starting record (in a
                        fresh data folder unless --data-dir is given), its input, up to the
                        moment it ended; headless or in a window
  --screenshot FILE     write a PNG of the last frame (of frame N with --frames N)
  --record-frames FILE  write every drawn frame's luminance, shrunk to a grid of cells
                        (for checking that nothing flashes)
  --screen WxH          headless screen size in pixels (default 1080x1920)
  --seed N              seed of the random source (default 1)
  --antialias MODE      smooth edges in a window: auto (off where GL draws in software,
                        on elsewhere), on or off (default auto)
  --content DIR         content folder (default: found beside the program)
  --safe-area T,R,B,L   pixels at the top, right, bottom and left edges that the system
                        covers (a notch, a status bar); the interface keeps out of them
                        (default: what the platform tells, else none)
  --ui-report FILE      at the last frame write FILE: every visible control and text of the
                        interface with its rectangle in window pixels, and where the
                        scene's labels show ("scene_texts"), as JSON
  --verbose             print debug log lines
  --help                this text
  --version             print the version and the commit the program was built from

Whenever a run ends one JSON line is printed on standard output, e.g.
  {"event":"run_end","map":0,"level":1,"result":"won","arrows":12,"multiplier":1.4,"pot":37,"reward":51}
(reward: what the success screen pays plainly, the multiplier times the pot, truncated).
Exit codes: 0 done, 1 failed to start, 2 bad command line.
)";
}

// Stops at the first bad option and drops what was parsed until then. On success `error` is left
// untouched, so test the returned optional and not the text.
std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
  Options o;
  // Needed because "--claim plain" leaves claim_video at its default, so the check after the loop
  // could not otherwise tell that the option was given.
  bool claim_given = false;
  // Takes the next argument as the value and moves the loop's index past it, hence `i` by
  // reference. A leading dash does not matter, which is how "--level -1" gets as far as the range
  // check and its clearer message. The pointer points into argv and nothing is copied.
  auto need_value = [&](int& i, std::string_view flag) -> const char* {
    if (i + 1 >= argc) {
      error = std::string(flag) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    // Keeps naming the flag after need_value has moved `i` on, so later error texts can still use
    // it.
    const std::string_view a = argv[i];
    const char* v = nullptr;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      // Only sets a flag; parsing goes on, so a bad option after --help still gives an error.
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--endurance") {
      o.endurance = true;
    } else if (a == "--startup-report") {
      o.startup_report = true;
    } else if (a == "--data-dir") {
      // need_value has already filled in `error` when it returns null.
      if (!(v = need_value(i, a))) return std::nullopt;
      // An empty folder name would silently fall back to the real default folder.
      if (std::string_view(v).empty())
        return error = "--data-dir needs a folder name", std::nullopt;
      o.data_dir = v;
    } else if (a == "--content") {
      if (!(v = need_value(i, a))) return std::nullopt;
      o.content_dir = v;
    } else if (a == "--safe-area") {
      if (!(v = need_value(i, a))) return std::nullopt;
      // Parsed here only to refuse bad text early, with the parser's reason; the numbers are
      // dropped and the text itself is stored.
      engine::UiInsets insets;
      std::string why;
      if (!engine::parse_ui_insets(v, insets, why))
        return error = "--safe-area: " + why, std::nullopt;
      o.safe_area = v;
    } else if (a == "--ui-report") {
      if (!(v = need_value(i, a))) return std::nullopt;
      // An empty string in Options means the report was not asked for, so an empty name is refused
      // instead of being silently ignored. The comma sets `error` first, then yields nullopt as
      // the returned value.
      if (std::string_view(v).empty()) return error = "--ui-report needs a file name", std::nullopt;
      o.ui_report = v;
    } else if (a == "--frames") {
      if (!(v = need_value(i, a))) return std::nullopt;
      long long n = 0;
      // 0 is accepted and stored, which differs from leaving the option out: the optional is then
      // set.
      if (!parse_number(v, n) || n < 0)
        return error = "--frames needs a whole number of 0 or more, not '" + std::string(v) + "'",
               std::nullopt;
      o.frames = n;
    } else if (a == "--level") {
      if (!(v = need_value(i, a))) return std::nullopt;
      int n = 0;
      if (!parse_number(v, n) || n < 0)
        return error = "--level needs a map index of 0 or more, not '" + std::string(v) + "'",
               std::nullopt;
      o.level = n;
    } else if (a == "--levels") {
      if (!(v = need_value(i, a))) return std::nullopt;
      if (std::string_view(v) != "all") return error = "--levels takes only 'all'", std::nullopt;
      o.all_levels = true;
    } else if (a == "--runs") {
      if (!(v = need_value(i, a))) return std::nullopt;
      int n = 0;
      if (!parse_number(v, n) || n < 1)
        return error = "--runs needs a whole number of 1 or more, not '" + std::string(v) + "'",
               std::nullopt;
      o.runs = n;
    } else if (a == "--player") {
      if (!(v = need_value(i, a))) return std::nullopt;
      const std::string_view p = v;
      float place = 0.0f;
      if (p.rfind("at:", 0) == 0) {
        const std::string x(p.substr(3));
        char* stop = nullptr;
        place = std::strtof(x.c_str(), &stop);
        // strtof reads a leading number and leaves `stop` at the rest, so "1.5" passes and "1.5m"
        // does not. An empty text would read as 0, the middle of the road, and needs its own test.
        // The range is written as a negated "inside" test because NaN fails every comparison:
        // "at:nan" is refused here but would slip through "place < -2 || place > 2".
        if (x.empty() || *stop != '\0' || !(place >= -2.0f && place <= 2.0f))
          return error = "--player at:X needs X from -2 to 2, not '" + x + "'", std::nullopt;
        o.held_place = place;
      } else if (p != "best" && p != "worst" && p != "still") {
        return error = "--player takes best, worst, still or at:X, not '" + std::string(p) + "'",
               std::nullopt;
      }
      // "best" has no flag of its own: it is both of these being false. player_given records that
      // the option was there at all, for the --autoplay check below.
      o.worst_player = p == "worst";
      o.still_player = p == "still";
      o.player_given = true;
    } else if (a == "--claim") {
      if (!(v = need_value(i, a))) return std::nullopt;
      const std::string_view c = v;
      if (c != "plain" && c != "video")
        return error = "--claim takes plain or video, not '" + std::string(c) + "'", std::nullopt;
      o.claim_video = c == "video";
      claim_given = true;
    } else if (a == "--validate-levels") {
      o.validate_levels = true;
      // Implied, so the user need not add --headless.
      o.headless = true;
    } else if (a == "--script") {
      if (!(v = need_value(i, a))) return std::nullopt;
      o.script = v;
    } else if (a == "--record" || a == "--replay") {
      if (!(v = need_value(i, a))) return std::nullopt;
      // The checks below read an empty `replay` or `record` as "not given", so an empty name must
      // not get that far.
      if (std::string_view(v).empty())
        return error = std::string(a) + " needs a file name", std::nullopt;
      (a == "--record" ? o.record : o.replay) = v;
    } else if (a == "--screenshot") {
      if (!(v = need_value(i, a))) return std::nullopt;
      o.screenshot = v;
    } else if (a == "--record-frames") {
      if (!(v = need_value(i, a))) return std::nullopt;
      o.record_frames = v;
    } else if (a == "--antialias") {
      if (!(v = need_value(i, a))) return std::nullopt;
      const std::string_view mode = v;
      if (mode != "auto" && mode != "on" && mode != "off")
        return error = "--antialias takes auto, on or off, not '" + std::string(v) + "'",
               std::nullopt;
      o.antialias = v;
    } else if (a == "--seed") {
      if (!(v = need_value(i, a))) return std::nullopt;
      // The seed is unsigned, so "-1" is refused rather than wrapped to a huge number.
      if (!parse_number(v, o.seed))
        return error = "--seed needs a whole number, not '" + std::string(v) + "'", std::nullopt;
      o.seed_given = true;
    } else if (a == "--screen") {
      if (!(v = need_value(i, a))) return std::nullopt;
      const std::string_view s = v;
      const size_t x = s.find('x');
      int w = 0, h = 0;
      // The search for 'x' must be tested first: with npos, x + 1 wraps to 0 and the height would
      // be read from the whole text. "1080x1920" splits at index 4 into 1080 and 1920;
      // "1080x1920x2" fails because "1920x2" is not wholly a number.
      if (x == std::string_view::npos || !parse_number(s.substr(0, x), w) ||
          !parse_number(s.substr(x + 1), h) || w < 16 || h < 16 || w > 16384 || h > 16384)
        return error = "--screen needs WIDTHxHEIGHT in pixels (16..16384), not '" + std::string(v) +
                       "'",
               std::nullopt;
      o.screen_width = w;
      o.screen_height = h;
      o.screen_given = true;
    } else {
      // Names are matched whole, so "--frames=10" and stray words without a dash end here too.
      error = "unknown option '" + std::string(a) + "' (see --help)";
      return std::nullopt;
    }
  }
  // Runs after the loop so that "--runs 3 --autoplay" is as good as the reverse. `o.runs` tests
  // whether the option was given.
  if ((o.all_levels || o.runs || o.player_given || o.endurance || claim_given) && !o.autoplay)
    return error = "--levels, --runs, --player, --claim and --endurance go with --autoplay",
           std::nullopt;
  // The options that need --autoplay are not listed: without it the check above has refused them,
  // and with it this one does. `o.level` and `o.frames` test presence, so "--level 0" and
  // "--frames 0" are refused as well.
  if (o.validate_levels &&
      (o.autoplay || o.level || !o.script.empty() || o.frames || !o.screenshot.empty()))
    return error =
               "--validate-levels plays by itself: only --seed, --content and --verbose go with it",
           std::nullopt;
  if (o.all_levels && o.level)
    return error = "--levels all and --level K exclude each other", std::nullopt;
  if (o.autoplay && !o.script.empty())
    return error = "--autoplay and --script exclude each other", std::nullopt;
  // seed_given and screen_given are needed because a user may type the default values: "--seed 1"
  // leaves `seed` as it was, yet must still be refused beside a recording that brings its own.
  if (!o.replay.empty() && (o.autoplay || !o.script.empty() || !o.record.empty() || o.seed_given ||
                            o.screen_given || o.level || o.validate_levels))
    return error =
               "--replay takes its input, seed, screen and record from the recording: "
               "--autoplay, --script, --record, --seed, --screen, --level and --validate-levels "
               "do not go with it",
           std::nullopt;
  return o;
}

}  // namespace KestrelQuiverfall
