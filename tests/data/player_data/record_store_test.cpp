// The player record in the preference store: first start, partial and broken saved texts,
// imports, the holder's clip registry and the sound-by-name rule.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "data/holder.h"
#include "data/skin_data.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "support/game_fixture.h"
#include "support/record_key.h"
#include "support/skin_table.h"

namespace {

using qf_test::skins_text_from_table;

using KestrelQuiverfall::Holder;
using KestrelQuiverfall::PlayerData;

using qf_test::kRecordKey;

// Takes over the log for its lifetime, keeps errors and warnings apart and drops other levels. The
// sink holds a pointer to this object, so it must stay where it was made. Tests declare it before
// the game fixture, so it is destroyed last and still catches what the fixture logs while it is
// taken down.
struct LogCapture {
  LogCapture() {
    previous = engine::set_log_sink([this](engine::LogLevel level, std::string_view line) {
      // The line is only a view, so emplace_back makes a string of its own that outlives the call.
      if (level == engine::LogLevel::Error) errors.emplace_back(line);
      if (level == engine::LogLevel::Warning) warnings.emplace_back(line);
    });
  }
  // Puts back the sink that was there before. Captures must therefore end in the reverse order of
  // their making.
  ~LogCapture() { engine::set_log_sink(previous); }
  engine::LogSink previous;
  std::vector<std::string> errors, warnings;
};

// The saved form of the skin table, built from the content file field by field.

std::string first_start_text() {
  // Compared with the stored text character by character, so the order of the keys and the lack of
  // spaces count as much as the values. A new field in the record has to be added here at its own
  // place.
  return "{\"music_state\":true,\"sound_state\":true,\"vibrate_state\":true,\"default_model_"
         "level\":0,"
         "\"realy_level\":0,\"arrow_increase\":1,\"coin_increase\":1,\"coin\":0,\"choice_arrow\":0,"
         "\"skins\":" +
         skins_text_from_table() + "}";
}

// The record of whichever holder is current.
PlayerData& current_record() { return Holder::instance->player_data; }

// Nothing is loaded until a test calls start(), so a test can first put a text in the store and
// see how the holder reads it. record() looks the holder up at each call and so follows whichever
// one is current.
struct RecordTest : ::testing::Test {
  qf_test::GameFixture game;
  Holder& start() {
    std::string error;
    // EXPECT and not ASSERT, because gtest's ASSERT macros work only in functions that return
    // void.
    EXPECT_TRUE(game.engine().scenes().load_now("Start", &error)) << error;
    Holder* holder = Holder::instance;
    EXPECT_NE(holder, nullptr);
    return *holder;
  }
  PlayerData& record() { return current_record(); }
};

TEST_F(RecordTest, FirstStartWritesExactlyTheFirstTimeRecord) {
  Holder& holder = start();
  // The record is the only key a first start may leave in the store.
  ASSERT_EQ(game.prefs->values.size(), 1u);
  EXPECT_EQ(game.prefs->values.at(kRecordKey), first_start_text());
  EXPECT_EQ(holder.player_data.skins.size(), 12u);
  EXPECT_TRUE(holder.player_data.skins[0].unlock);
  // The holder's object must outlive scene changes, since the record lives inside it.
  EXPECT_TRUE(game.engine().world().survives_load(holder.game_object()));
}

TEST_F(RecordTest, EmptyStoredTextIsAFirstStart) {
  game.prefs->values[kRecordKey] = "";
  start();
  EXPECT_EQ(game.prefs->values.at(kRecordKey), first_start_text());
}

TEST_F(RecordTest, SavedRecordComesBackInFull) {
  start();
  record().coin = 420;
  record().arrow_increase = 7;
  record().default_model_level = 9;
  // A value within the range of maps. One outside it would be set to 0 on loading and the
  // comparison below would fail.
  record().realy_level = 2;
  record().choice_arrow = 3;
  record().sound_state = false;
  record().skins[3].unlock = true;
  ASSERT_TRUE(record().save());
  const std::string saved = game.prefs->values.at(kRecordKey);

  // A second game with a store of its own stands in for the next start of the program. The text is
  // copied over by hand, so only what was really saved can come back.
  qf_test::GameFixture next;
  next.prefs->values[kRecordKey] = saved;
  // start() would load the scene into the first game, so the second one is loaded directly.
  // Holder::instance then names the new holder, which current_record() reads.
  ASSERT_TRUE(next.engine().scenes().load_now("Start", nullptr));
  const PlayerData& back = current_record();
  EXPECT_EQ(back.coin, 420);
  EXPECT_EQ(back.arrow_increase, 7);
  EXPECT_EQ(back.default_model_level, 9);
  EXPECT_EQ(back.realy_level, 2);
  EXPECT_EQ(back.choice_arrow, 3);
  EXPECT_FALSE(back.sound_state);
  EXPECT_TRUE(back.skins[3].unlock);
  EXPECT_EQ(next.prefs->writes, 0) << "a good record is read, never written back";
}

TEST_F(RecordTest, PartialTextsOverwriteOnlyTheKeysTheyHold) {
  // No "coin": it keeps the initial value. An extra key is ignored. A short skins list stays short.
  game.prefs->values[kRecordKey] =
      R"({"arrow_increase":4,"future_field":{"x":1},"skins":[{"unlock_type":"video","unlock":true,"unlock_need":2}]})";
  start();
  EXPECT_EQ(record().coin, 0);
  EXPECT_EQ(record().arrow_increase, 4);
  // The saved list replaces the table's twelve entries and isn't merged with them.
  ASSERT_EQ(record().skins.size(), 1u);
  EXPECT_EQ(record().skins[0], (KestrelQuiverfall::skinMessage{"video", true, 2}));
  EXPECT_EQ(game.prefs->writes, 0);
}

TEST(RecordUnreadable, IsReportedKeptAsACopyAndLeftUntilTheNextChange) {
  // Only a text that is not a JSON object at all: a bad value inside one is repaired field by
  // field (RecordRepair below).
  const std::string cases[] = {
      "{\"coin\":12",  // cut short
      "not json at all",
      "[1,2,3]",  // not an object
      "null",
      "\"a text\"",
      "12",
  };
  // Each text gets a new game and log, so the counts of errors and writes below start from zero.
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    LogCapture log;
    qf_test::GameFixture game;
    game.prefs->values[kRecordKey] = text;
    ASSERT_TRUE(game.engine().scenes().load_now("Start", nullptr));
    PlayerData& record = current_record();
    EXPECT_TRUE(record.load_failed());
    // One error for the whole text, and it has to name the key so that the record can be found in
    // the store.
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find(kRecordKey), std::string::npos);
    EXPECT_EQ(game.prefs->values.at(kRecordKey), text) << "left as it is";
    EXPECT_EQ(game.prefs->values.at(kRecordKey + ".unreadable"), text) << "a copy kept";
    EXPECT_EQ(game.prefs->writes, 1) << "only the copy is written";
    // The player goes on with a whole record, not an empty one.
    EXPECT_EQ(record.coin, 0);
    EXPECT_EQ(record.skins.size(), 12u);

    // The first change after a failed load saves the whole new record over the broken text. From
    // then on the copy is the only place where the old text remains.
    record.get_coin(5);
    const auto now = nlohmann::json::parse(game.prefs->values.at(kRecordKey));
    EXPECT_EQ(now["coin"], 5);
    EXPECT_EQ(game.prefs->values.at(kRecordKey + ".unreadable"), text)
        << "the copy outlives the next save";
  }
}

TEST(RecordRepair, ABadValueIsRepairedAloneAndNamedTheRestIsKept) {
  // The fields after named are the values expected once loaded. Those missing from the text keep
  // their first-time values: level 1, sound on, twelve skins. A number is saved where possible:
  // "12" becomes 12, 1.5 becomes 1, 4294967296 stops at 2147483647 and -1e400 ends at 0. In the
  // list with a bad second entry that entry keeps its place, so two skins remain.
  struct Case {
    const char* text;
    const char* named;  // the field the log line names
    int coin, arrow;
    bool sound;
    size_t skins;
  } cases[] = {
      {R"({"coin":"12","arrow_increase":3})", "\"coin\"", 12, 3, true, 12},  // a number as text
      {R"({"coin":"many","arrow_increase":3})", "\"coin\"", 0, 3, true, 12},
      {R"({"coin":1.5,"arrow_increase":3})", "\"coin\"", 1, 3, true, 12},
      {R"({"coin":4294967296,"arrow_increase":3})", "\"coin\"", 2147483647, 3, true, 12},
      {R"({"coin":1e400,"arrow_increase":3})", "\"coin\"", 2147483647, 3, true, 12},
      {R"({"coin":-1e400,"arrow_increase":3})", "\"coin\"", 0, 3, true, 12},
      {R"({"sound_state":1,"coin":50})", "\"sound_state\"", 50, 1, true, 12},
      {R"({"sound_state":"yes","coin":50,"arrow_increase":-5})", "\"arrow_increase\"", 50, 1, true,
       12},
      {R"({"skins":{"0":true},"coin":50})", "\"skins\"", 50, 1, true, 12},
      {R"({"skins":[{"unlock":"yes"}],"coin":50,"sound_state":false})", "\"skins[0].unlock\"", 50,
       1, false, 1},
      {R"({"coin":50,"skins":[7]})", "\"skins\"", 50, 1, true, 12},  // no skin entry in it
      {R"({"coin":50,"skins":[{"unlock":true},7]})", "\"skins[1]\"", 50, 1, true, 2},
      {R"({"coin":NaN,"sound_state":false})", "\"coin\"", 0, 1, false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture log;
    qf_test::GameFixture game;
    game.prefs->values[kRecordKey] = c.text;
    ASSERT_TRUE(game.engine().scenes().load_now("Start", nullptr));
    const PlayerData& r = current_record();
    EXPECT_FALSE(r.load_failed());
    EXPECT_EQ(r.coin, c.coin);
    EXPECT_EQ(r.arrow_increase, c.arrow);
    EXPECT_EQ(r.sound_state, c.sound);
    EXPECT_EQ(r.skins.size(), c.skins);
    bool named = false;
    // One matching line is enough, as a text may have several bad fields, each with a warning of
    // its own: the row with "yes" and -5 has two.
    for (const std::string& line : log.warnings)
      named = named || line.find(c.named) != std::string::npos;
    EXPECT_TRUE(named) << ::testing::PrintToString(log.warnings);
    // The copy is for texts that can't be read at all. A repaired record must not leave one.
    EXPECT_EQ(game.prefs->values.count(kRecordKey + ".unreadable"), 0u) << "nothing was unreadable";
  }
}

TEST(RecordUnreadable, AnOlderCopyIsNeverOverwritten) {
  qf_test::GameFixture game;
  game.prefs->values[kRecordKey] = "first broken text";
  // The plain copy name is already taken, so the new broken text must go under the next one, which
  // ends in ".2".
  game.prefs->values[kRecordKey + ".unreadable"] = "an older broken text";
  ASSERT_TRUE(game.engine().scenes().load_now("Start", nullptr));
  EXPECT_EQ(game.prefs->values.at(kRecordKey + ".unreadable"), "an older broken text");
  EXPECT_EQ(game.prefs->values.at(kRecordKey + ".unreadable.2"), "first broken text");
}

// A store that knows the key but cannot hand the text over (a disk error).
struct FailingReadStore : engine::MemoryPreferenceStore {
  // Together with has_key() this is what tells a failed read from a first start: the key is there,
  // but no text comes back. Treating it as a first start would write a new record over the
  // player's progress.
  std::optional<std::string> get_string(const std::string&) override { return std::nullopt; }
  bool has_key(const std::string& key) override { return key == kRecordKey; }
};

TEST(RecordUnreadable, AStoreThatCannotReadIsNeverOverwrittenWithANewRecord) {
  LogCapture log;
  qf_test::GameFixture game;
  auto store = std::make_unique<FailingReadStore>();
  // Taken before the move, since the engine owns the store afterwards. It is good only as long as
  // the engine keeps that store.
  FailingReadStore* raw = store.get();
  // Has to come before the scene is loaded, because the holder reads the record during that load.
  game.engine().set_prefs(std::move(store));
  ASSERT_TRUE(game.engine().scenes().load_now("Start", nullptr));
  EXPECT_TRUE(current_record().load_failed());
  // Not even a copy is written, as there is no text to copy.
  EXPECT_EQ(raw->writes, 0);
  EXPECT_EQ(log.errors.size(), 1u);
}

TEST(RecordValues, ValuesTheGameCannotPlayWithAreSetStraightInMemoryOnly) {
  // The numbers are the values expected in memory. An upgrade level below 1 becomes 1 and negative
  // coins become 0. An index past the end goes back to 0 and not to the last valid one: map 100
  // gives 0, not 99. With twelve skins, choice 12 is reset while 11 is kept.
  struct Case {
    const char* text;
    int arrow, coin_level, coin, realy, choice;
  } cases[] = {
      {R"({"arrow_increase":0,"coin_increase":-3})", 1, 1, 0, 0, 0},
      {R"({"coin":-40})", 1, 1, 0, 0, 0},
      {R"({"realy_level":100})", 1, 1, 0, 0, 0},  // a hundred maps: 0..99
      {R"({"realy_level":2,"choice_arrow":12})", 1, 1, 0, 2, 0},
      {R"({"choice_arrow":11})", 1, 1, 0, 0, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture log;
    qf_test::GameFixture game;
    game.prefs->values[kRecordKey] = c.text;
    ASSERT_TRUE(game.engine().scenes().load_now("Start", nullptr));
    const PlayerData& r = current_record();
    EXPECT_FALSE(r.load_failed());
    EXPECT_EQ(r.arrow_increase, c.arrow);
    EXPECT_EQ(r.coin_increase, c.coin_level);
    EXPECT_EQ(r.coin, c.coin);
    EXPECT_EQ(r.realy_level, c.realy);
    EXPECT_EQ(r.choice_arrow, c.choice);
    // The stored text stays as it was, character for character. The corrected values reach the
    // store only with the next save.
    EXPECT_EQ(game.prefs->values.at(kRecordKey), c.text);
  }
}

TEST_F(RecordTest, ImportsByKeyAndKeyPath) {
  start();
  const int writes = game.prefs->writes;
  // A single string names one key at the top level, and the object under it is read as the record.
  // A successful import saves once.
  EXPECT_TRUE(record().load_from_json(R"({"player":{"coin":77,"arrow_increase":3}})",
                                      std::string("player")));
  EXPECT_EQ(record().coin, 77);
  EXPECT_EQ(record().arrow_increase, 3);
  EXPECT_EQ(game.prefs->writes, writes + 1);

  // A list of keys is followed step by step from the outside in: first "a", then "b".
  EXPECT_TRUE(
      record().load_from_json(R"({"a":{"b":{"coin":5}}})", std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(record().coin, 5);
  EXPECT_EQ(nlohmann::json::parse(game.prefs->values.at(kRecordKey))["coin"], 5);

  // Refused imports change and save nothing.
  const std::string before = game.prefs->values.at(kRecordKey);
  const int writes_before = game.prefs->writes;
  // Four ways to fail: a key that isn't there, an empty path, a path that goes on through a
  // number, and a text cut short. The import must find its object before it touches the record, or
  // the old values would be lost.
  EXPECT_FALSE(record().load_from_json(R"({"a":{"coin":9}})", std::string("b")));
  EXPECT_FALSE(record().load_from_json(R"({"a":{"coin":9}})", std::vector<std::string>{}));
  EXPECT_FALSE(
      record().load_from_json(R"({"a":{"coin":9}})", std::vector<std::string>{"a", "coin", "x"}));
  EXPECT_FALSE(record().load_from_json("{\"coin\":"));
  EXPECT_EQ(record().coin, 5);
  EXPECT_EQ(game.prefs->values.at(kRecordKey), before);
  EXPECT_EQ(game.prefs->writes, writes_before);
}

TEST_F(RecordTest, CleanGoesBackToFirstTimeValuesAndSaves) {
  start();
  // get_coin saves, so 900 is in the store as well as in memory and clean() has to replace both.
  record().get_coin(900);
  record().clean();
  EXPECT_EQ(record().coin, 0);
  EXPECT_EQ(game.prefs->values.at(kRecordKey), first_start_text());
}

TEST_F(RecordTest, SecondStartSceneKeepsTheOneHolderAndItsRecord) {
  Holder& holder = start();
  // Set in memory without a save, so the store still says 0. If the second load read the record
  // again, the 31 would be gone.
  holder.player_data.coin = 31;
  ASSERT_TRUE(game.engine().scenes().load_now("Start", nullptr));
  // Runs a frame before the holders are counted, so the check also covers what the world does
  // after the load.
  game.frame();
  EXPECT_EQ(Holder::instance, &holder);
  EXPECT_EQ(record().coin, 31);
  EXPECT_EQ(game.engine().world().find_all<Holder>().size(), 1u);
}

TEST_F(RecordTest, ClipsAreRegisteredByNameAndPlayedByTheRule) {
  Holder& holder = start();
  for (const char* name : {"click", "obtainCoin", "upgrade", "collision", "increase", "consume"})
    EXPECT_NE(holder.get_audio_clip(name), nullptr) << name;
  EXPECT_EQ(holder.get_audio_clip("nothing"), nullptr);

  auto& source =
      game.engine().world().create_object("Speaker").add_component<engine::AudioSource>();
  Holder::play_by_name(&source, "click");
  // Neither an unknown name nor a missing source may play anything or fail, so the list below
  // holds just the first click.
  Holder::play_by_name(&source, "nothing");
  Holder::play_by_name(nullptr, "click");
  EXPECT_EQ(game.audio->played, std::vector<std::string>{"click"});

  holder.player_data.sound_state = false;
  holder.m_clip.clear();  // with the sound off the registry is not even asked
  Holder::play_by_name(&source, "click");
  EXPECT_EQ(game.audio->played.size(), 1u);
}

TEST(SkinTable, BrokenTablesAreRefusedWithTheirReason) {
  // Starts with one entry so that a refused table which had cleared or partly filled the list
  // would show.
  std::vector<KestrelQuiverfall::skinMessage> skins{{"video", false, 1}};
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"{", "not valid JSON"},
      {"[]", "\"skins\" array"},
      {R"({"skins":[{"unlock_type":"video","unlock":false}]})", "unlock_need"},
      {R"({"skins":[{"unlock_type":"video","unlock":false,"unlock_need":-1}]})", "unlock_need"},
      {R"({"skins":[{"unlock_type":3,"unlock":false,"unlock_need":1}]})", "unlock_type"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(KestrelQuiverfall::SkinData::parse_table(c.text, skins, error)) << c.text;
    // Only a part of the message is looked for: enough to tell which field is at fault, while the
    // rest of the wording can change.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    EXPECT_EQ(skins.size(), 1u) << "left as it was";
  }
}

TEST(SkinTable, TheGameTableHasTwelveSkinsEveryOneReachable) {
  // Reads the table the game itself uses, so an edit to that file is checked here too.
  std::ifstream in(std::string(QF_SOURCE_DIR) + "/content/data/skins.json");
  std::stringstream s;
  s << in.rdbuf();
  std::vector<KestrelQuiverfall::skinMessage> skins;
  std::string error;
  ASSERT_TRUE(KestrelQuiverfall::SkinData::parse_table(s.str(), skins, error)) << error;
  ASSERT_EQ(skins.size(), 12u);
  EXPECT_TRUE(skins[0].unlock) << "the skin equipped at first start is owned";
  // Starting from 0, the first video skin must need at least one level, and each later one more
  // than the video skin before it. Two with the same need would fail.
  int last_need = 0;
  for (size_t i = 1; i < skins.size(); ++i) {
    // A locked skin can be earned only when its type is exactly "video". With another type it has
    // to be unlocked from the start.
    EXPECT_TRUE(skins[i].unlock || skins[i].unlock_type == "video")
        << "skin " << i << " could never be had";
    if (skins[i].unlock_type == "video") {
      EXPECT_GT(skins[i].unlock_need, last_need) << "skin " << i;
      last_need = skins[i].unlock_need;
    }
  }
}

}  // namespace

namespace {

// A run holds its saves back: the coins of its squads reach the store at its end, or at once when
// the application is paused (a phone may end it then), and nothing is written twice.
TEST_F(RecordTest, HeldSavesAreWrittenOnceAtReleaseOrPause) {
  start();
  // Taken after start(), which writes the first record, so the counts below cover only the saves
  // made by this test.
  const std::string before = game.prefs->values.at(kRecordKey);
  const int writes = game.prefs->writes;
  // From here on the record changes in memory while its saves are kept back. The two get_coin
  // calls make 12 coins that the store doesn't yet know of.
  record().hold_saves();
  record().get_coin(5);
  record().get_coin(7);
  EXPECT_EQ(game.prefs->writes, writes) << "held back while the run is under way";
  EXPECT_EQ(game.prefs->values.at(kRecordKey), before);
  record().write_held();  // paused
  EXPECT_EQ(game.prefs->writes, writes + 1);
  EXPECT_NE(game.prefs->values.at(kRecordKey).find("\"coin\":12"), std::string::npos);
  // Nothing has changed since the write above, so this one has nothing to do. The coin added next
  // brings the total to 13, which waits for the release.
  record().write_held();
  record().get_coin(1);
  EXPECT_EQ(game.prefs->writes, writes + 1) << "still held after the pause, nothing new written";
  // Ends the hold and writes the change still waiting, once. Without that write the coin earned
  // after the pause would stay out of the store until some later save.
  record().release_saves();
  EXPECT_EQ(game.prefs->writes, writes + 2);
  EXPECT_NE(game.prefs->values.at(kRecordKey).find("\"coin\":13"), std::string::npos);
  record().release_saves();
  EXPECT_EQ(game.prefs->writes, writes + 2) << "nothing held: nothing to write";
  record().get_coin(1);
  EXPECT_EQ(game.prefs->writes, writes + 3) << "saved at once again";
}

}  // namespace
