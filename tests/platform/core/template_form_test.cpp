// Templates kept in a compact form: read from their own folder and built by the expander the
// registry holds, with the expander's refusal naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a temp folder of its own, named from the run's seed and the test's name, so tests
// don't read each other's files. The engine takes that folder as its content root and holds one
// form, which maps the names under "Things/row" to files in "rows".
struct TemplateForm : ::testing::Test {
  fs::path root =
      fs::temp_directory_path() /
      ("qf-template-form-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::unique_ptr<engine::Engine> eng;
  qf_test::LogCapture log;

  void SetUp() override {
    fs::create_directories(root / "rows");
    engine::EngineConfig config;
    config.content_root = root.string();
    eng = std::make_unique<engine::Engine>(config);
    // "{"count": n}" stands for an object with n children.
    eng->registry().add_template_form(
        "Things/row", "rows",
        [](const nlohmann::json& compact, nlohmann::json& full, std::string& error) {
          // The test for the key comes first because reading a missing key of a const JSON object
          // is not allowed. The comma expression stores the message, then returns false as the
          // refusal.
          if (!compact.contains("count") || !compact["count"].is_number_integer())
            return error = "needs a \"count\"", false;
          full = {{"name", "Row"}, {"children", nlohmann::json::array()}};
          // A count of 3 gives "Item (0)", "Item (1)" and "Item (2)". Zero or a negative count
          // leaves the array empty.
          for (int i = 0; i < compact["count"].get<int>(); ++i)
            full["children"].push_back({{"name", "Item (" + std::to_string(i) + ")"}});
          return true;
        });
  }
  // The engine goes before its content folder. With the error code passed in, a failed removal
  // does not throw out of the teardown.
  void TearDown() override {
    eng.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // test reads it. It creates no folders, which is why SetUp makes "rows".
  void write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
};

TEST_F(TemplateForm, ACompactTemplateIsReadFromItsFolderAndBuilt) {
  write("rows/Row_2.json", R"({"count": 3})");
  EXPECT_EQ(eng->templates().file_of("Things/row/Row_2"), (root / "rows/Row_2.json").string());
  EXPECT_TRUE(eng->templates().exists("Things/row/Row_2"));
  EXPECT_FALSE(eng->templates().exists("Things/row/Row_9"));
  std::string error;
  engine::GameObject* row = eng->templates().instantiate("Things/row/Row_2", nullptr, &error);
  ASSERT_TRUE(row) << error;
  EXPECT_EQ(row->name(), "Row");
  EXPECT_EQ(row->transform().child_count(), 3);
  // A name that only starts like the form's prefix is a plain template file.
  EXPECT_EQ(eng->templates().file_of("Things/rowdy"), (root / "Things/rowdy.json").string());
}

// The key is misspelt "cont", so the expander finds no count and refuses. Its bare message must
// come back with the file's path in front.
TEST_F(TemplateForm, AnExpanderThatRefusesNamesTheFile) {
  write("rows/Row_1.json", R"({"cont": 3})");
  std::string error;
  EXPECT_FALSE(eng->templates().instantiate("Things/row/Row_1", nullptr, &error));
  EXPECT_NE(error.find("rows/Row_1.json: needs a \"count\""), std::string::npos) << error;
}

}  // namespace
