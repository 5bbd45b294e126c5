// The deployment settings: the shipped file, environment overrides, refused forms, and that no
// value ever reaches the log.
#include <gtest/gtest.h>

#include <cstdlib>

#include "data/const_app.h"
#include "platform/core/log.h"

namespace {

// Loads settings through ConstApp, from the shipped content folder or from inline text, then
// checks the result, the getters and the captured log lines. The getters and the environment are
// shared by the whole process, so an override must be set before the load it should affect, and
// the fixture clears both afterwards.
const std::string kContent = std::string(QF_SOURCE_DIR) + "/content";

struct SettingsTest : ::testing::Test {
  std::vector<std::string> lines;
  engine::LogSink previous;
  void SetUp() override {
    // The sink captures this fixture, so it must be replaced before the fixture is destroyed.
    previous = engine::set_log_sink(
        [this](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override {
    // The overrides go first; otherwise the reload below would pick them up and pass them on to
    // later tests.
    for (const char* v :
         {"QUIVERFALL_APP_ID", "QUIVERFALL_TD_APP_ID", "QUIVERFALL_IRON_ANDROID_APP_KEY",
          "QUIVERFALL_ANALYTICS_CHANNEL", "QUIVERFALL_CROSS_PROMOTION_BASE_URL"})
      unsetenv(v);
    engine::set_log_sink(previous);
    ConstApp::load(kContent);  // leave the shipped settings for the other tests
  }
  bool logged(const std::string& text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SettingsTest, ShippedFileHoldsEverySettingInItsForm) {
  ASSERT_TRUE(ConstApp::load(kContent));
  EXPECT_EQ(ConstApp::APP_ID(), "mushanpolan");
  EXPECT_EQ(ConstApp::Td_appId().size(), 32u);
  EXPECT_EQ(ConstApp::Iron_Android_appKey().size(), 9u);
  EXPECT_FALSE(ConstApp::analytics_channel().empty());
  // Shipped without a cross-promotion server: nothing is fetched until one is set.
  EXPECT_EQ(ConstApp::cross_promotion_base_url(), "");
  EXPECT_TRUE(lines.empty());
}

TEST_F(SettingsTest, EnvironmentOverridesTheFile) {
  setenv("QUIVERFALL_TD_APP_ID", "0123456789ABCDEF0123456789ABCDEF", 1);
  setenv("QUIVERFALL_IRON_ANDROID_APP_KEY", "abcdef012", 1);
  setenv("QUIVERFALL_CROSS_PROMOTION_BASE_URL", "http://127.0.0.1:8080", 1);
  ASSERT_TRUE(ConstApp::load(kContent));
  EXPECT_EQ(ConstApp::Td_appId(), "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(ConstApp::Iron_Android_appKey(), "abcdef012");
  // The address was set without a final slash and reads back with one, so load completes it.
  EXPECT_EQ(ConstApp::cross_promotion_base_url(), "http://127.0.0.1:8080/");
  // No override was set for this one, so it still comes from the file.
  EXPECT_EQ(ConstApp::APP_ID(), "mushanpolan");
}

TEST_F(SettingsTest, WrongFormsAreRefusedByNameWithoutTheirValue) {
  struct Case {
    const char* env;
    const char* value;
    const std::string& (*get)();
  } cases[] = {
      {"QUIVERFALL_TD_APP_ID", "0123456789abcdef0123456789abcdef",
       &ConstApp::Td_appId},  // lower case
      {"QUIVERFALL_TD_APP_ID", "0123456789ABCDEF0123456789ABCDE", &ConstApp::Td_appId},   // 31
      {"QUIVERFALL_TD_APP_ID", "0123456789ABCDEF0123456789ABCDEG", &ConstApp::Td_appId},  // not hex
      {"QUIVERFALL_IRON_ANDROID_APP_KEY", "ABCDEF012", &ConstApp::Iron_Android_appKey},
      {"QUIVERFALL_IRON_ANDROID_APP_KEY", "abcdef0123", &ConstApp::Iron_Android_appKey},
      {"QUIVERFALL_APP_ID", "Mushan Polan", &ConstApp::APP_ID},
      {"QUIVERFALL_ANALYTICS_CHANNEL", "two words", &ConstApp::analytics_channel},
      {"QUIVERFALL_CROSS_PROMOTION_BASE_URL", "ftp://games.example/",
       &ConstApp::cross_promotion_base_url},
      {"QUIVERFALL_CROSS_PROMOTION_BASE_URL", "https:///no-host",
       &ConstApp::cross_promotion_base_url},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env) + "=" + c.value);
    // Lines from an earlier case naming the same variable would otherwise satisfy the check below.
    lines.clear();
    setenv(c.env, c.value, 1);
    EXPECT_FALSE(ConstApp::load(kContent));
    // A refused override leaves the setting empty, though the shipped file holds a good value for
    // some of these; there is no fallback.
    EXPECT_EQ(c.get(), "");
    EXPECT_TRUE(logged(c.env));
    EXPECT_FALSE(logged(c.value));
    // Without this, a later case could fail because of this bad value rather than its own.
    unsetenv(c.env);
  }
}

TEST_F(SettingsTest, BrokenSettingsTextKeepsWhatTheEnvironmentGives) {
  setenv("QUIVERFALL_TD_APP_ID", "FEDCBA9876543210FEDCBA9876543210", 1);
  // The text stops before its first value, so it cannot parse, yet the environment is still
  // applied.
  EXPECT_FALSE(ConstApp::load_text("{\"app_id\": ", "test settings"));
  EXPECT_EQ(ConstApp::Td_appId(), "FEDCBA9876543210FEDCBA9876543210");
  EXPECT_EQ(ConstApp::APP_ID(), "");
  EXPECT_FALSE(logged("FEDCBA9876543210FEDCBA9876543210"));

  // Refusal is per setting: the number given for app_id empties that one, while the nine-digit key
  // beside it is kept.
  EXPECT_FALSE(ConstApp::load_text(R"({"app_id": 5, "iron_android_app_key": "0a0a0a0a0"})",
                                   "test settings"));
  EXPECT_EQ(ConstApp::APP_ID(), "");
  EXPECT_EQ(ConstApp::Iron_Android_appKey(), "0a0a0a0a0");
  EXPECT_FALSE(logged("0a0a0a0a0"));
}

}  // namespace
