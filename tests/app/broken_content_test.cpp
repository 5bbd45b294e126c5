// Broken content gets a clear error naming the file and the object, never an abort: numbers a
// double cannot hold, nesting thousands deep, and values outside what the game can play.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/program_runner.h"
#include "platform/core/json_read.h"
#include "platform/core/templates.h"
#include "platform/render/model.h"
#include "support/game_fixture.h"
#include "support/log_capture.h"

namespace {

TEST(BrokenContent, NumbersPastADoubleAndDeepNestingAreErrorsNotAborts) {
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  struct Case {
    std::string text, says;
  } cases[] = {
      {R"({"name":"Gate","transform":{"position":[1e400,0,0]}})", "number overflow"},
      {R"({"name":"Gate","children":)" + deep + "}", "nested deeper than"},
      {"{\"name\":", "parse error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    nlohmann::json out;
    std::string error;
    EXPECT_FALSE(engine::parse_json_bounded(c.text, out, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    const engine::ModelResult model = engine::parse_model(c.text, "models/Broken.json");
    EXPECT_FALSE(model.ok);
    EXPECT_NE(model.error.find("models/Broken.json"), std::string::npos) << model.error;
  }
}

TEST(BrokenContent, AHolderThatCountsNoMapsIsRefusedWithItsFile) {
  qf_test::GameFixture game;
  qf_test::LogCapture log;
  for (const char* all : {"0", "-2", "101"}) {  // the game has maps 0..99
    SCOPED_TRACE(all);
    const auto entry = nlohmann::json::parse(
        std::string(R"({"name":"Holder","components":[{"component":"Holder","all_":)") + all +
        "}]}");
    std::string error;
    EXPECT_EQ(
        game.engine().templates().instantiate_entry(entry, "Prefabs/Holder.json", nullptr, &error),
        nullptr);
    EXPECT_NE(error.find("Prefabs/Holder.json"), std::string::npos) << error;
    EXPECT_NE(error.find("all_"), std::string::npos) << error;
  }
}

// Every number a template gives has a range the game can play with; one outside it fails the
// build like any broken template, naming the file, the object and the field.
TEST(BrokenContent, NumbersOutsideWhatTheGameCanPlayAreErrorsNamingTheField) {
  qf_test::GameFixture game;
  qf_test::LogCapture log;
  struct Case {
    const char* prefab;     // under Quiverfall/Prefabs/
    const char* component;  // the component the value goes to ("" for the transform)
    const char* field;
    const char* value;
  } cases[] = {
      {"enemy/EnemySoldier", "EnemySoldier", "hp", "-5"},
      {"enemy/EnemySoldier", "EnemySoldier", "hp", "0"},
      {"enemy/EnemySergeant", "EnemySergeant", "hp", "2147483647"},
      {"enemy/EnemyLieutenants", "EnemyLieutenants", "default_coin", "-1000"},
      {"enemy/EnemySoldier", "EnemySoldier", "increase_zoom", "-1"},
      {"gate/IncreasePortalStatic", "IncreasePortalStatic", "magnification", "-3"},
      {"gate/MultiplyPortalStatic", "MultiplyPortalStatic", "magnification", "2000000000"},
      {"gate/ReducePortalDynamic", "ReducePortalDynamic", "time", "0"},
      {"gate/ReducePortalDynamic", "ReducePortalDynamic", "time", "-2"},
      {"gate/DivisionPortalDynamic", "DivisionPortalDynamic", "full_offset", "1e308"},
      {"gate/IncreasePortalStatic", "", "position", "[0,0,1e308]"},
      {"gate/IncreasePortalStatic", "", "position", "[0,0,1e30]"},
      {"swarm/Swarm", "ArrowPapaController", "sprint_time", "0"},
      {"swarm/Swarm", "ArrowPapaController", "arrow_spacing", "-1000000000"},
      {"swarm/Swarm", "ArrowPapaController", "arrow_spacing", "0"},
      {"swarm/Swarm", "ArrowPapaController", "full_count", "0"},
      {"podium/Podium", "Podium", "magnification", "0"},
  };
  const auto probe = [](const char* prefab) {
    nlohmann::json entry = {{"name", "Probe"},
                            {"template", std::string("Quiverfall/Prefabs/") + prefab}};
    return entry;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefab) + " " + c.field + " = " + c.value);
    nlohmann::json entry = probe(c.prefab);
    const nlohmann::json value = nlohmann::json::parse(c.value);
    if (*c.component)
      entry["components"] = {{{"component", c.component}, {c.field, value}}};
    else
      entry["transform"] = {{c.field, value}};
    std::string error;
    EXPECT_EQ(
        game.engine().templates().instantiate_entry(entry, "levels/Probe.json", nullptr, &error),
        nullptr);
    EXPECT_NE(error.find("levels/Probe.json"), std::string::npos) << error;
    EXPECT_NE(error.find("Probe"), std::string::npos) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
  // The same templates as they are build: the ranges take what a map gives.
  for (const char* prefab : {"enemy/EnemySoldier", "gate/ReducePortalDynamic", "swarm/Swarm"}) {
    std::string error;
    EXPECT_NE(game.engine().templates().instantiate_entry(probe(prefab), "levels/Probe.json",
                                                          nullptr, &error),
              nullptr)
        << error;
  }
}

// A game scene that cannot be built: an autoplayed headless session stops with an error and a
// non-zero exit instead of waiting for ever on the start screen.
TEST(BrokenContent, AHeadlessSessionWhoseSceneCannotStartExitsNonZero) {
  using namespace qf_app_test;
  TempDir dir;
  const fs::path real = fs::path(QF_SOURCE_DIR) / "content";
  const fs::path root = dir.path() / "content";
  fs::create_directories(root / "scenes");
  for (const auto& entry : fs::directory_iterator(real))
    if (entry.path().filename() != "scenes")
      fs::create_symlink(entry.path(), root / entry.path().filename());
  fs::create_symlink(real / "scenes" / "Start.json", root / "scenes" / "Start.json");
  write_file(root / "scenes" / "QuiverfallGame.json",
             R"({"objects":[{"name":"X","transform":{"position":[1e400,0,0]}}]})");
  const ProgramRun run = run_program(
      {"--headless", "--autoplay", "--content", root.string(), "--data-dir", dir.str("d")});
  EXPECT_FALSE(run.timed_out) << "the session never ended";
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.err.find("QuiverfallGame.json"), std::string::npos) << run.err;
}

}  // namespace
