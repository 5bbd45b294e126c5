// The notice that progress cannot be saved: up from the first screen when the store can only be
// read, up as soon as a save is refused, down again once a save goes through.
#include <gtest/gtest.h>

#include "data/holder.h"
#include "platform/core/world.h"
#include "support/game_fixture.h"
#include "support/log_capture.h"

namespace {

using KestrelQuiverfall::Holder;

// A store that can be switched between refusing saves (a full disk) and taking them.
struct SwitchableStore : engine::MemoryPreferenceStore {
  // With refuse alone, saves fail while read_only still answers false, so the failure shows only
  // when a save is tried. A filled read_only_why fails saves too, but is known without trying one.
  bool refuse = false;
  std::string read_only_why;
  bool set_string(const std::string& key, const std::string& value) override {
    // Nothing is stored on refusal, so the last good save stays in values.
    if (refuse || !read_only_why.empty()) return false;
    return MemoryPreferenceStore::set_string(key, value);
  }
  bool read_only(std::string* why) const override {
    // The reason is optional for the caller, and is written as empty text when the store can be
    // written.
    if (why) *why = read_only_why;
    return !read_only_why.empty();
  }
};

struct SaveNotice : ::testing::Test {
  qf_test::GameFixture game;
  SwitchableStore* store = nullptr;
  qf_test::LogCapture log;
  SaveNotice() {
    auto s = std::make_unique<SwitchableStore>();
    store = s.get();
    // The engine takes ownership; the raw pointer stays for switching the store during a test.
    // This precedes the first scene load, so the record works with this store from the start.
    game.engine().set_prefs(std::move(s));
  }
  bool notice_shown() {
    engine::GameObject* notice = game.engine().world().find_object("SaveNotice");
    // A missing notice counts as not shown, and so does one under an inactive parent.
    return notice && notice->active_in_hierarchy();
  }
};

TEST_F(SaveNotice, AReadOnlyStoreShowsItOnTheFirstScreenAndTheLogNamesTheCause) {
  store->read_only_why = "the data folder /saves cannot be written (Read-only file system)";
  ASSERT_TRUE(game.engine().scenes().load_now("Start", nullptr));
  EXPECT_TRUE(Holder::instance->player_data.saving_fails());
  EXPECT_TRUE(notice_shown());
  EXPECT_TRUE(log.any_containing("/saves cannot be written (Read-only file system)"));
  ASSERT_TRUE(game.engine().scenes().load_now("QuiverfallGame", nullptr));
  game.frame();
  EXPECT_TRUE(notice_shown()) << "the main screen shows it too";
}

TEST_F(SaveNotice, ARefusedSaveShowsItAndTheNextGoodSaveTakesItDown) {
  ASSERT_TRUE(game.engine().scenes().load_now("Start", nullptr));
  ASSERT_NE(Holder::instance, nullptr);
  ASSERT_TRUE(game.engine().scenes().load_now("QuiverfallGame", nullptr));
  game.frame();
  KestrelQuiverfall::PlayerData& record = Holder::instance->player_data;
  EXPECT_FALSE(notice_shown());
  int announced = 0;
  engine::Connection c = record.saving_changed.connect([&](bool) { ++announced; });
  store->refuse = true;
  // Two refused saves leave 20 coins in memory only; the third payment makes 30 and its save
  // carries them all.
  record.get_coin(10);
  record.get_coin(10);
  EXPECT_TRUE(record.saving_fails());
  EXPECT_TRUE(notice_shown());
  EXPECT_EQ(announced, 1) << "announced once, not on every save";
  store->refuse = false;
  record.get_coin(10);
  EXPECT_FALSE(record.saving_fails());
  EXPECT_FALSE(notice_shown());
  // The second announcement is the recovery.
  EXPECT_EQ(announced, 2);
  EXPECT_EQ(nlohmann::json::parse(store->values.at(record.pref_key()))["coin"], 30)
      << "what was won while saving failed is saved with the next good save";
}

}  // namespace
