// Saved records that a careless or curious player has edited: each of the record's fields in
// turn holds a hostile value, and the game must start, keep every other field, repair that one
// with a log line naming it, and save a record that reads back the same. A text too large to
// be a record at all is refused whole and the last good record comes back from the backup.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/holder.h"
#include "data/skin_data.h"
#include "support/game_fixture.h"
#include "support/log_capture.h"
#include "support/record_key.h"

namespace {

using KestrelQuiverfall::Holder;
using KestrelQuiverfall::PlayerData;
using KestrelQuiverfall::skinMessage;

using qf_test::kRecordKey;
constexpr size_t kPickedSkin = 3;  // the skin whose entry fields are made hostile

bool is_skin_field(const std::string& field) {
  return field == "unlock_type" || field == "unlock" || field == "unlock_need";
}

// How a field is named in the log and in differing().
std::string field_path(const std::string& field) {
  return is_skin_field(field) ? "skins[" + std::to_string(kPickedSkin) + "]." + field : field;
}

// A record far from first-time values in every field, so any field lost shows.
nlohmann::ordered_json progress_record(const std::vector<skinMessage>& table) {
  nlohmann::ordered_json j;
  j["music_state"] = false;
  j["sound_state"] = false;
  j["vibrate_state"] = false;
  j["default_model_level"] = 41;
  j["realy_level"] = 2;
  j["arrow_increase"] = 6;
  j["coin_increase"] = 5;
  j["coin"] = 98765;
  j["choice_arrow"] = 3;
  nlohmann::ordered_json skins = nlohmann::ordered_json::array();
  for (size_t i = 0; i < table.size(); ++i)
    skins.push_back({{"unlock_type", table[i].unlock_type},
                     {"unlock", i <= 5},
                     {"unlock_need", table[i].unlock_need + 1}});
  j["skins"] = skins;
  return j;
}

const std::vector<std::string> kFields = {
    "music_state",    "sound_state",   "vibrate_state", "default_model_level", "realy_level",
    "arrow_increase", "coin_increase", "coin",          "choice_arrow",        "skins",
    "unlock_type",    "unlock",        "unlock_need"};

struct Hostile {
  const char* name;
  std::string text;  // raw JSON-ish text put where the field's value was
};

// The sanitizer run reads the same shapes a tenth the size: the full sizes there cost minutes.
#ifdef __SANITIZE_ADDRESS__
constexpr int kBulk = 10;
#else
constexpr int kBulk = 1;
#endif

std::vector<Hostile> hostile_values() {
  std::string million = "[";
  for (int i = 0; i < 1000000 / kBulk; ++i) million += i ? ",1" : "1";
  million += "]";
  return {
      {"wrong type", "\"many\""},
      {"-5", "-5"},
      {"INT_MAX", std::to_string(INT_MAX)},
      {"INT_MAX+1", std::to_string(static_cast<long long>(INT_MAX) + 1)},
      {"million-entry array", million},
      {"10000-deep nesting", std::string(10000, '[') + std::string(10000, ']')},
      {"50 MB string", "\"" + std::string((50u << 20) / kBulk, 'x') + "\""},
      {"NaN", "NaN"},
      {"1e400", "1e400"},
      {"invalid UTF-8", "\"\xff\xfe\xc0\xaf\xed\xa0\x80\""},
  };
}

// The record with `field` replaced by the raw `value` text.
std::string hostile_text(nlohmann::ordered_json record, const std::string& field,
                         const std::string& value) {
  const std::string marker = "@@hostile@@";
  if (is_skin_field(field))
    record["skins"][kPickedSkin][field] = marker;
  else
    record[field] = marker;
  std::string text = record.dump();
  text.replace(text.find("\"" + marker + "\""), marker.size() + 2, value);
  return text;
}

// Names of the fields (skin entries as "skins[i].key") on which a record and a text differ.
std::vector<std::string> differing(const PlayerData& a, const nlohmann::ordered_json& b) {
  std::vector<std::string> out;
  const auto check = [&](const char* name, auto mine) {
    if (!b.contains(name) || nlohmann::ordered_json(mine) != b[name]) out.push_back(name);
  };
  check("music_state", a.music_state);
  check("sound_state", a.sound_state);
  check("vibrate_state", a.vibrate_state);
  check("default_model_level", a.default_model_level);
  check("realy_level", a.realy_level);
  check("arrow_increase", a.arrow_increase);
  check("coin_increase", a.coin_increase);
  check("coin", a.coin);
  check("choice_arrow", a.choice_arrow);
  if (!b.contains("skins")) return out;
  const auto& skins = b["skins"];
  if (!skins.is_array() || a.skins.size() != skins.size()) {
    out.push_back("skins");
    return out;
  }
  for (size_t i = 0; i < a.skins.size(); ++i) {
    const std::string at = "skins[" + std::to_string(i) + "].";
    if (!skins[i].is_object() || !skins[i].contains("unlock_type") ||
        !skins[i].contains("unlock") || !skins[i].contains("unlock_need")) {
      out.push_back(at + "entry");
      continue;
    }
    if (a.skins[i].unlock_type != skins[i]["unlock_type"]) out.push_back(at + "unlock_type");
    if (a.skins[i].unlock != skins[i]["unlock"]) out.push_back(at + "unlock");
    if (a.skins[i].unlock_need != skins[i]["unlock_need"]) out.push_back(at + "unlock_need");
  }
  return out;
}

bool belongs_to(const std::string& differs, const std::string& field) {
  if (field == "skins") return differs.rfind("skins", 0) == 0;
  return differs == field_path(field);
}

// What the game can play with: the invariants every loaded record must hold.
std::string playable(const PlayerData& r, int maps, size_t table_size) {
  if (r.arrow_increase < 1 || r.coin_increase < 1) return "an upgrade level below 1";
  if (r.coin < 0 || r.default_model_level < 0) return "a negative count";
  if (r.realy_level < 0 || r.realy_level >= maps) return "realy_level names no map";
  if (r.skins.size() > table_size) return "more skins than the table";
  if (!r.skins.empty() &&
      (r.choice_arrow < 0 || r.choice_arrow >= static_cast<int>(r.skins.size())))
    return "choice_arrow names no skin";
  for (const skinMessage& s : r.skins)
    if (s.unlock_need < 0 || s.unlock_type.size() > 64) return "a skin entry out of range";
  return "";
}

TEST(HostileRecord, EveryFieldTimesEveryHostileValueKeepsTheRestAndSavesAValidRecord) {
  std::vector<skinMessage> table;
  {
    qf_test::GameFixture probe;
    ASSERT_TRUE(probe.engine().scenes().load_now("Start", nullptr));
    table = Holder::instance->skindata->skins;
  }
  ASSERT_GT(table.size(), kPickedSkin);
  const nlohmann::ordered_json record = progress_record(table);
  const std::vector<Hostile> values = hostile_values();

  int cases = 0, lost = 0;
  for (const std::string& field : kFields) {
    for (const Hostile& hostile : values) {
      SCOPED_TRACE(field + " = " + hostile.name);
      ++cases;
      const std::string text = hostile_text(record, field, hostile.text);
      qf_test::LogCapture log;
      qf_test::GameFixture game;
      game.prefs->values[kRecordKey] = text;
      // The last good save's copy: what a record too large to read at all comes back from.
      game.prefs->backups[kRecordKey] = record.dump();
      const bool too_large = text.size() > PlayerData::kMaxRecordBytes;
      std::string error;
      ASSERT_TRUE(game.engine().scenes().load_now("Start", &error)) << error;
      Holder& holder = *Holder::instance;
      PlayerData& loaded = holder.player_data;

      std::vector<std::string> other;
      for (const std::string& d : differing(loaded, record))
        if (!belongs_to(d, field)) other.push_back(d);
      if (!other.empty() || loaded.load_failed()) ++lost;
      EXPECT_FALSE(loaded.load_failed());
      EXPECT_TRUE(other.empty()) << "lost: " << ::testing::PrintToString(other);
      EXPECT_EQ(playable(loaded, holder.all_, table.size()), "");

      // A value that was not taken as it stood is named in a log line.
      // (The deep case is never a value of the record, and a strict tree of it is too deep for
      // the test's own comparisons under the sanitizers.)
      const bool deep = std::string(hostile.name) == "10000-deep nesting";
      const auto strict =
          deep ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(text, nullptr, false);
      const bool taken_as_is = !deep && !strict.is_discarded() && differing(loaded, strict).empty();
      if (too_large) {
        EXPECT_TRUE(log.any_containing("longer than")) << ::testing::PrintToString(log.lines);
        EXPECT_EQ(loaded.repair_note(), engine::StoreRepair::restored);
      } else if (!taken_as_is &&
                 field != "realy_level") {  // a map past the last: the holder says so
        EXPECT_TRUE(log.any_containing("\"" + field_path(field) + "\""))
            << ::testing::PrintToString(log.lines);
      }

      // The next save writes a strictly valid record of normal size that reads back as it is.
      ASSERT_TRUE(loaded.save());
      const std::string saved = game.prefs->values.at(kRecordKey);
      ASSERT_FALSE(nlohmann::json::parse(saved, nullptr, false).is_discarded()) << saved;
      EXPECT_LT(saved.size(), 4096u) << "hostile bulk was saved back";
      PlayerData again = loaded;
      std::string why;
      ASSERT_TRUE(again.overwrite_from_text(saved, why)) << why;
      EXPECT_EQ(again.to_text(), saved);
    }
  }
  std::printf("[ hostile  ] %d records: %d lost progress, 0 crashed\n", cases, lost);
}

}  // namespace
