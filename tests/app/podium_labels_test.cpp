// The podium's labels as a player sees them: map 0 autoplayed headless at the shapes of a phone,
// a tall phone, a tablet and a landscape window, its scene labels read back from the report
// (--ui-report, "scene_texts": each label's rectangle in window pixels and how opaque it draws).
// Seen from far off the rows of the upper steps crowd together on screen; the labels that show
// must never lie over one another, and the ones that matter must show.
//
// Filter: --gtest_filter='PodiumLabels.*' (ctest -R PodiumLabels).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

struct ShownLabel {
  std::string text;
  float alpha = 0.0f;
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  bool overlaps(const ShownLabel& o, float grow = 0.0f) const {
    return left - grow < o.right && o.left < right + grow && top - grow < o.bottom &&
           o.top < bottom + grow;
  }
  float height() const { return bottom - top; }
  std::string where() const {
    return text + " [" + std::to_string(static_cast<int>(left)) + ", " +
           std::to_string(static_cast<int>(top)) + ", " + std::to_string(static_cast<int>(right)) +
           ", " + std::to_string(static_cast<int>(bottom)) + "]";
  }
};

/// The staircase's labels in the report that lie at least partly in the window.
std::vector<ShownLabel> podium_labels(const nlohmann::json& report) {
  std::vector<ShownLabel> out;
  const float width = report["window"][0].get<float>();
  const float height = report["window"][1].get<float>();
  for (const nlohmann::json& t : report["scene_texts"]) {
    if (t["path"].get<std::string>().find("/Podiums/") == std::string::npos) continue;
    const nlohmann::json& r = t["rect"];
    ShownLabel l{t["text"].get<std::string>(),
                 t["alpha"].get<float>(),
                 r[0].get<float>(),
                 r[1].get<float>(),
                 r[2].get<float>(),
                 r[3].get<float>()};
    if (l.right > 0.0f && l.left < width && l.bottom > 0.0f && l.top < height) out.push_back(l);
  }
  return out;
}

std::vector<const ShownLabel*> labels_reading(const std::vector<ShownLabel>& labels,
                                              const std::string& text) {
  std::vector<const ShownLabel*> out;
  for (const ShownLabel& l : labels)
    if (l.text == text) out.push_back(&l);
  return out;
}

/// "X2.0" for a run_end line's "multiplier":2.0.
std::string reached_label(const ProgramRun& run) {
  for (const std::string& line : run.out_lines()) {
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object() && j.value("event", "") == "run_end") {
      char text[32];
      std::snprintf(text, sizeof text, "X%.1f", j["multiplier"].get<double>());
      return text;
    }
  }
  return {};
}

struct Moment {
  const char* what;
  long frame;
  bool finish;  // the run has been won and its step lit
};
// A headless run of map 0 from a first boot crosses the check line on frame 1555; the camera
// swings up over the staircase for the 2 s after, and the run is won on X2.0 before frame 1720.
const Moment kMoments[] = {{"on the road, the staircase far ahead", 1500, false},
                           {"the camera swinging up at the check line", 1600, false},
                           {"the finish", 1720, true}};
const char* const kFinishShapes[] = {"540x960", "1080x2400", "1536x2048", "1920x1080"};

TEST(PodiumLabels, ShownLabelsNeverOverlapAndTheOnesThatMatterShow) {
  const TempDir dir;
  for (const char* shape : kFinishShapes) {
    std::vector<std::unique_ptr<Process>> runs;
    for (const Moment& m : kMoments) {
      const fs::path run_dir = dir.path() / (std::string(shape) + "_" + std::to_string(m.frame));
      fs::create_directories(run_dir / "data");
      runs.push_back(std::make_unique<Process>(
          std::vector<std::string>{"--headless", "--autoplay", "--level", "0", "--data-dir",
                                   (run_dir / "data").string(), "--screen", shape, "--frames",
                                   std::to_string(m.frame), "--ui-report",
                                   (run_dir / "report.json").string()},
          run_dir));
    }
    for (std::size_t i = 0; i < std::size(kMoments); ++i) {
      const Moment& m = kMoments[i];
      SCOPED_TRACE(std::string(m.what) + " at " + shape);
      const ProgramRun run = runs[i]->wait(kProgramHangGuard);
      ASSERT_FALSE(run.timed_out) << run.err;
      ASSERT_EQ(run.exit_code, 0) << run.err;
      const fs::path file =
          dir.path() / (std::string(shape) + "_" + std::to_string(m.frame)) / "report.json";
      const nlohmann::json report = nlohmann::json::parse(read_file(file), nullptr, false);
      ASSERT_TRUE(report.is_object() && report.contains("scene_texts")) << file;
      const std::vector<ShownLabel> labels = podium_labels(report);
      ASSERT_GE(labels.size(), 20u) << "the staircase is in view";

      // The moment is one where the rows do crowd: counting every label, some lie over others.
      bool crowded = false;
      for (std::size_t a = 0; a < labels.size(); ++a)
        for (std::size_t b = a + 1; b < labels.size(); ++b)
          crowded = crowded || labels[a].overlaps(labels[b]);
      EXPECT_TRUE(crowded) << "nothing crowds here, so nothing is checked";

      std::vector<const ShownLabel*> shown;
      for (const ShownLabel& l : labels)
        if (l.alpha > 0.0f) shown.push_back(&l);
      for (std::size_t a = 0; a < shown.size(); ++a)
        for (std::size_t b = a + 1; b < shown.size(); ++b)
          EXPECT_FALSE(shown[a]->overlaps(*shown[b]))
              << shown[a]->where() << " and " << shown[b]->where() << " both show";
      // A label is hidden only where a shown one leaves it no room.
      for (const ShownLabel& l : labels) {
        if (l.alpha > 0.0f) continue;
        bool pressed = false;
        for (const ShownLabel* s : shown) pressed = pressed || l.overlaps(*s, l.height());
        EXPECT_TRUE(pressed) << l.where() << " is hidden with room around it";
      }
      // How high a run can go reads from anywhere.
      for (const ShownLabel* top : labels_reading(labels, "X5.0"))
        EXPECT_EQ(top->alpha, 1.0f) << "the top step's label " << top->where();
      if (!m.finish) continue;

      const std::string reached = reached_label(run);
      ASSERT_EQ(reached, "X2.0") << "the autoplayer wins map 0 on X2.0\n" << run.out;
      const std::vector<const ShownLabel*> lit = labels_reading(labels, reached);
      const std::vector<const ShownLabel*> below = labels_reading(labels, "X1.8");
      const std::vector<const ShownLabel*> ahead = labels_reading(labels, "X2.2");
      ASSERT_EQ(lit.size(), 2u);
      ASSERT_FALSE(below.empty());
      for (const ShownLabel* l : lit) {
        EXPECT_EQ(l->alpha, 1.0f) << "the step reached shows " << l->where();
        // Farther off than the step below, so only its growth makes it the taller.
        EXPECT_GT(l->height(), below.front()->height()) << "the step reached grew " << l->where();
      }
      for (const ShownLabel* l : ahead) EXPECT_EQ(l->alpha, 1.0f) << "the next step " << l->where();
    }
  }
}

}  // namespace
