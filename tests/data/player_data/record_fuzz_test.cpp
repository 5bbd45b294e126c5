// Standing fuzz cases for the record reader: seeded mutations of real saved records. Whatever
// the text, reading never crashes; a text that is read leaves a record the game can play with,
// and its saved form reads back as it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/player_data.h"
#include "support/log_capture.h"
#include "support/mutator.h"

namespace {

using KestrelQuiverfall::PlayerData;

const std::vector<std::string> kSeeds = {
    R"({"music_state":true,"sound_state":false,"vibrate_state":true,"default_model_level":12,"realy_level":1,"arrow_increase":4,"coin_increase":3,"coin":5210,"choice_arrow":2,"skins":[{"unlock_type":"","unlock":true,"unlock_need":0},{"unlock_type":"video","unlock":true,"unlock_need":2},{"unlock_type":"video","unlock":true,"unlock_need":4},{"unlock_type":"video","unlock":false,"unlock_need":6}]})",
    R"({"coin":7,"skins":[]})",
    R"({"arrow_increase":2147483647,"coin_increase":1,"choice_arrow":0})",
    "{}",
};

TEST(RecordFuzz, MutatedRecordsNeverCrashAndReadAsPlayableRecords) {
  constexpr int kInputs = 4000;
  qf_test::LogCapture quiet;  // thousands of repair lines are the point, not news
  qf_test::Mutator mutator(20261224);
  int read = 0;
  for (int i = 0; i < kInputs; ++i) {
    const std::string& seed = kSeeds[static_cast<size_t>(i) % kSeeds.size()];
    const std::string text = mutator.mutate(seed);
    PlayerData record;
    record.set_first_time_values();
    std::string error;
    if (!record.overwrite_from_text(text, error)) continue;
    ++read;
    ASSERT_GE(record.arrow_increase, 1) << text;
    ASSERT_GE(record.coin_increase, 1) << text;
    ASSERT_GE(record.coin, 0) << text;
    ASSERT_GE(record.default_model_level, 0) << text;
    ASSERT_LE(record.skins.size(), 1024u) << text;
    if (!record.skins.empty()) {
      ASSERT_LT(record.choice_arrow, static_cast<int>(record.skins.size())) << text;
    }
    const std::string saved = record.to_text();
    ASSERT_FALSE(nlohmann::json::parse(saved, nullptr, false).is_discarded()) << text;
    PlayerData again;
    ASSERT_TRUE(again.overwrite_from_text(saved, error)) << error;
    ASSERT_EQ(again.to_text(), saved) << text;
    quiet.lines.clear();
  }
  std::printf("[ fuzz     ] record reader: %d inputs, %d read, 0 crashed\n", kInputs, read);
}

}  // namespace
