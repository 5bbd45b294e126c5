// Standing fuzz cases for the readers of what comes from outside the program: object templates,
// models, pointer scripts and the settings file. Seeded mutations of the game's own files; every
// input must give either a result or a clear error, never a crash or an uncaught exception.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/script_input.h"
#include "data/const_app.h"
#include "platform/core/json_read.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/render/model.h"
#include "support/game_fixture.h"
#include "support/log_capture.h"
#include "support/mutator.h"

namespace {

namespace fs = std::filesystem;

// Feeds altered copies of valid input to four readers in turn and checks how each one answers. The
// tests share a pattern: take a seed text, mutate it in a loop from a fixed number, then accept a
// result or look for the expected mark in the error or log. Crashes need no check of their own, as
// one would end the test program. The settings test writes to state shared through ConstApp, so it
// has to load the real settings again at the end.
std::string content_file(const std::string& relative) {
  std::ifstream in(std::string(QF_SOURCE_DIR) + "/content/" + relative, std::ios::binary);
  std::stringstream s;
  // A file that can't be opened yields an empty string here, not an error.
  s << in.rdbuf();
  return s.str();
}

TEST(OutsideInputFuzz, MutatedTemplatesBuildOrAreRefusedWithTheirFile) {
  constexpr int kInputs = 2000;
  const std::vector<std::string> seeds = {content_file("Quiverfall/Prefabs/Holder.json"),
                                          content_file("models/Coin.json")};
  qf_test::GameFixture game;
  qf_test::LogCapture quiet;
  // The fixed number makes the mutations repeat from run to run, so a failing input can be met
  // again.
  qf_test::Mutator mutator(14);
  int built = 0;
  for (int i = 0; i < kInputs; ++i) {
    const std::string text = mutator.mutate(seeds[static_cast<size_t>(i) % seeds.size()]);
    nlohmann::json entry;
    std::string error;
    // Text that is not acceptable JSON ends here; the template loader sees only what parsed.
    if (!engine::parse_json_bounded(text, entry, error)) continue;
    if (engine::GameObject* object =
            game.engine().templates().instantiate_entry(entry, "fuzz.json", nullptr, &error)) {
      ++built;
      // Destroyed at once, so objects don't pile up in the world over 2000 inputs.
      game.engine().world().destroy(*object);
    } else {
      ASSERT_NE(error.find("fuzz.json"), std::string::npos) << error;
    }
    // Runs after built and refused entries alike, so anything a half-built object left behind
    // would have to get through a frame.
    game.frame();
    // Keeps the captured log from growing with each input.
    quiet.lines.clear();
  }
  // The zero is fixed text: reaching this line is what shows that nothing crashed.
  std::printf("[ fuzz     ] template loader: %d inputs, %d built, 0 crashed\n", kInputs, built);
}

TEST(OutsideInputFuzz, MutatedModelsParseOrAreRefused) {
  constexpr int kInputs = 3000;
  std::vector<std::string> seeds;
  // Takes the first four files in directory order, which the standard library leaves unspecified,
  // so the seeds may differ between machines.
  for (const auto& e : fs::directory_iterator(std::string(QF_SOURCE_DIR) + "/content/models"))
    if (seeds.size() < 4) seeds.push_back(content_file("models/" + e.path().filename().string()));
  // An empty list would make the modulo in the loop divide by zero.
  ASSERT_FALSE(seeds.empty());
  qf_test::Mutator mutator(1400);
  int parsed = 0;
  for (int i = 0; i < kInputs; ++i) {
    const std::string text = mutator.mutate(seeds[static_cast<size_t>(i) % seeds.size()]);
    const engine::ModelResult result = engine::parse_model(text, "fuzz.json");
    if (result.error.empty())
      ++parsed;
    else
      ASSERT_NE(result.error.find("fuzz.json"), std::string::npos) << result.error;
  }
  std::printf("[ fuzz     ] model loader: %d inputs, %d parsed, 0 crashed\n", kInputs, parsed);
}

TEST(OutsideInputFuzz, MutatedScriptsLoadOrNameTheirLine) {
  constexpr int kInputs = 2000;
  const std::string seed =
      "# a tap and a drag\n0.5 down 540 1500\n0.6 up 540 1500\n1.0 down 500 1400\n"
      "1.2 move 600 1400\n1.4 up 600 1400\n";
  // The process id in the name keeps test processes running side by side off each other's file.
  const fs::path file =
      fs::temp_directory_path() / ("qf_script_fuzz_" + std::to_string(::getpid()) + ".txt");
  qf_test::Mutator mutator(1401);
  int loaded = 0;
  for (int i = 0; i < kInputs; ++i) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // loader opens it. Truncating stops the tail of a longer earlier input from remaining.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << mutator.mutate(seed);
    std::vector<KestrelQuiverfall::PointerEvent> events;
    std::string error;
    if (KestrelQuiverfall::load_pointer_script(file.string(), events, error)) {
      ++loaded;
      // Written as two comparisons that must hold, so a NaN time fails as well as one outside 0 to
      // 86400.
      for (const auto& e : events) ASSERT_TRUE(e.time >= 0.0 && e.time <= 86400.0) << e.time;
    } else {
      // Calling rfind with position 0 tests for a prefix: the message must begin with "script: ".
      ASSERT_EQ(error.rfind("script: ", 0), 0u) << error;
    }
  }
  fs::remove(file);
  std::printf("[ fuzz     ] script parser: %d inputs, %d loaded, 0 crashed\n", kInputs, loaded);
}

TEST(OutsideInputFuzz, MutatedSettingsAreReadOrNamed) {
  constexpr int kInputs = 3000;
  const std::string seed = content_file("settings.json");
  qf_test::LogCapture log;
  qf_test::Mutator mutator(1402);
  int whole = 0;
  for (int i = 0; i < kInputs; ++i) {
    // Emptied before each input, or a line logged for an earlier one could satisfy the check
    // below.
    log.lines.clear();
    // False means something was refused, and then a line starting "settings: " must have been
    // logged.
    if (ConstApp::load_text(mutator.mutate(seed), "fuzz.json"))
      ++whole;
    else
      ASSERT_TRUE(log.has_line_starting("settings: ")) << "a refused setting said nothing";
  }
  // The game's own settings for the tests that follow.
  ConstApp::load(std::string(QF_SOURCE_DIR) + "/content");
  std::printf("[ fuzz     ] settings reader: %d inputs, %d whole, 0 crashed\n", kInputs, whole);
}

}  // namespace
