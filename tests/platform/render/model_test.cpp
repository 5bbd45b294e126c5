// Model files: what a broken file reports, how parts compile, and that the shipped models keep
// the sizes and placements the game counts on.
#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/render/model.h"

namespace engine {
namespace {

// Feeds JSON to parse_model and load_model_file and checks the ModelResult that comes back: ok,
// error, and the near, middle and far meshes in mesh, mid and low. The ModelFile tests mostly pass
// small models as inline text, so their expected sizes and counts can be worked out by hand. The
// ShippedModels tests read the real files under content/models through model_path and hold them to
// ranges, so a model can be restyled as long as it keeps its dimensions. Triangle counts and
// bounds stand in for looking at the picture.
struct BadModel {
  const char* label;
  const char* json;
  const char* expect;  // must appear in the error
};

TEST(ModelFile, BadInputGivesAClearErrorNamingTheFileAndPart) {
  // Parts are counted from 0, so a bad second part is reported as "part 1". Parts in the other
  // lists carry a "far" or "mid" prefix, and a part with a name has it added in brackets. Each
  // expected text is only a fragment, so the rest of the message may be reworded freely.
  const BadModel cases[] = {
      {"not json", "{ parts: ", "not valid JSON"},
      {"no parts", "{\"name\": \"x\"}", "needs a \"parts\" list"},
      {"empty parts", "{\"parts\": []}", "is empty"},
      {"unknown shape", "{\"parts\": [{\"shape\": \"box\"}, {\"shape\": \"blob\"}]}",
       "part 1: unknown shape 'blob'"},
      {"typo in a field", "{\"parts\": [{\"shape\": \"box\", \"colour\": [1, 0, 0]}]}",
       "unknown field 'colour'"},
      {"colour out of range", "{\"parts\": [{\"shape\": \"box\", \"color\": [2, 0, 0]}]}",
       "within 0..1"},
      {"bad hex colour", "{\"parts\": [{\"shape\": \"box\", \"color\": \"#12345z\"}]}", "#ff8800"},
      {"size not a vector", "{\"parts\": [{\"shape\": \"box\", \"size\": [1, 2]}]}",
       "'size' must be [x, y, z]"},
      {"missing radius", "{\"parts\": [{\"shape\": \"cylinder\", \"height\": 1}]}",
       "needs 'radius'"},
      {"negative height", "{\"parts\": [{\"shape\": \"cone\", \"radius\": 1, \"height\": -1}]}",
       "'height' is -1"},
      {"too many copies", "{\"parts\": [{\"shape\": \"box\", \"repeat\": {\"count\": 100000}}]}",
       "'count'"},
      {"bad mirror", "{\"parts\": [{\"shape\": \"box\", \"mirror\": \"y\"}]}", "'mirror'"},
      {"named part", "{\"parts\": [{\"name\": \"tip\", \"shape\": \"cone\"}]}",
       "part 0 (tip): needs 'radius'"},
      {"not an object", "{\"parts\": [3]}", "must be an object"},
      {"far not a list", "{\"parts\": [{\"shape\": \"box\"}], \"far\": 3}",
       "\"far\" must be a list of parts"},
      {"bad far part", "{\"parts\": [{\"shape\": \"box\"}], \"far\": [{\"shape\": \"blob\"}]}",
       "far part 0: unknown shape 'blob'"},
      {"mid empty", "{\"parts\": [{\"shape\": \"box\"}], \"mid\": []}",
       "\"mid\" must be a list of parts"},
      {"bad mid part", "{\"parts\": [{\"shape\": \"box\"}], \"mid\": [{\"shape\": \"cone\"}]}",
       "mid part 0: needs 'radius'"},
  };
  for (const BadModel& c : cases) {
    SCOPED_TRACE(c.label);
    const ModelResult r = parse_model(c.json, "models/Broken.json");
    EXPECT_FALSE(r.ok);
    // Nothing half built may come back, even where good parts stand before the bad one, as in
    // "unknown shape", or where only the far or mid list is at fault.
    EXPECT_TRUE(r.mesh.vertices.empty());
    // The name passed to parse_model serves to label the message; the JSON itself comes in as
    // text.
    EXPECT_NE(r.error.find("render: models/Broken.json: "), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.expect), std::string::npos) << r.error;
  }
}

TEST(ModelFile, MissingFileIsNamed) {
  const ModelResult r = load_model_file("/nonexistent/models/Nothing.json");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("/nonexistent/models/Nothing.json"), std::string::npos) << r.error;
}

TEST(ModelFile, PartsArePlacedColouredAndMirrored) {
  const ModelResult r = parse_model(R"({"parts": [
      {"shape": "box", "size": [0.2, 0.2, 0.2], "position": [1, 0, 0], "color": "#ff0000", "mirror": "x"},
      {"shape": "box", "size": [1, 1, 1], "position": [0, 5, 0], "color": [0, 0, 1, 0.5], "emissive": 1}]})",
                                    "test");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.mesh.vertices.size(), 3u * 24u);  // two mirrored boxes and one more
  // The 0.2 wide box at x = 1 reaches from 0.9 to 1.1, and its mirror image from -1.1 to -0.9. The
  // unit box in the middle stays within 0.5 either way.
  EXPECT_NEAR(r.mesh.bounds.min.x, -1.1f, 1e-5f);
  EXPECT_NEAR(r.mesh.bounds.max.x, 1.1f, 1e-5f);
  // The second box is centred on its position, so its top is at 5 + 0.5.
  EXPECT_NEAR(r.mesh.bounds.max.y, 5.5f, 1e-5f);
  // The see-through box's 12 triangles come last, after the opaque ones.
  EXPECT_EQ(r.mesh.opaque_index_count, 2u * 36u);
  // A box has 6 faces of 4 corners and 2 triangles, which makes 24 vertices and 36 indices. The
  // two opaque boxes fill indices 0 to 71 and the see-through one 72 to 107, the range the loop
  // below walks.
  EXPECT_EQ(r.mesh.indices.size(), 3u * 36u);
  for (std::size_t i = r.mesh.opaque_index_count; i < r.mesh.indices.size(); ++i) {
    const Vertex& v = r.mesh.vertices[r.mesh.indices[i]];
    EXPECT_FLOAT_EQ(v.color.a, 0.5f);
    EXPECT_FLOAT_EQ(v.emissive, 1.0f);
  }
}

TEST(ModelFile, RepeatOrbitSwingsCopiesRoundTheOrigin) {
  // Four copies of a small box at +y, swung 90 degrees about z each: one on every side.
  const ModelResult r = parse_model(R"({"parts": [
      {"shape": "box", "size": [0.1, 0.1, 0.1], "position": [0, 1, 0], "repeat": {"count": 4, "orbit": [0, 0, 90]}}]})",
                                    "test");
  ASSERT_TRUE(r.ok) << r.error;
  // The box's outer face is at 1 + 0.05 from the origin. Copies at 0, 90, 180 and 270 degrees
  // carry it to all four sides; if the 90 degrees were shared out among the copies, none would
  // reach the far sides.
  EXPECT_NEAR(r.mesh.bounds.min.x, -1.05f, 1e-4f);
  EXPECT_NEAR(r.mesh.bounds.max.x, 1.05f, 1e-4f);
  EXPECT_NEAR(r.mesh.bounds.min.y, -1.05f, 1e-4f);
  EXPECT_NEAR(r.mesh.bounds.max.y, 1.05f, 1e-4f);
}

// ---- the shipped models -------------------------------------------------------------------

std::string model_path(const std::string& name) {
  // QF_SOURCE_DIR has to be defined by the build as a string. The models are read from the source
  // tree, not from an installed copy.
  return std::string(QF_SOURCE_DIR) + "/content/models/" + name + ".json";
}

Bounds load_bounds(const std::string& name) {
  // The checks here are EXPECT because gtest's ASSERT macros return without a value and so cannot
  // be used in a function that returns one. After a failed load the caller still gets bounds, and
  // its own checks may fail as well.
  const ModelResult r = load_model_file(model_path(name));
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_GT(r.mesh.triangle_count(), 10u) << name;
  return r.mesh.bounds;
}

TEST(ShippedModels, EveryFileCompiles) {
  int count = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(QF_SOURCE_DIR) + "/content/models")) {
    // Other kinds of file may lie in the folder. Subfolders are not searched, as
    // directory_iterator does not go down into them.
    if (entry.path().extension() != ".json") continue;
    const ModelResult r = load_model_file(entry.path().string());
    EXPECT_TRUE(r.ok) << r.error;
    ++count;
  }
  // The twelve arrows, three figures and four gates named in the tests below make 19. Without this
  // floor an empty folder would pass, since the loop would check nothing.
  EXPECT_GE(count, 12 + 3 + 4);
}

TEST(ShippedModels, ArrowsPointAlongZAndFitTheSwarmSize) {
  for (const char* name : {"FishboneArrow", "StickArrow", "ElemenlArrow", "RedArrow",
                           "OrangeBlueArrow", "SpatulaArrow", "BlackArrow", "CentipedeArrow",
                           "GreenArrow", "MagicWandArrow", "BarbecueArrow", "BaguetteArrow"}) {
    SCOPED_TRACE(name);
    const ModelResult r = load_model_file(model_path(name));
    ASSERT_TRUE(r.ok) << r.error;
    const Bounds& b = r.mesh.bounds;
    // Arrows are modelled one unit long and centred on the origin, so a change to either shows up
    // wherever the arrow is placed or scaled.
    EXPECT_NEAR(b.size().z, 1.0f, 0.08f);
    EXPECT_LE(b.size().x, 0.3f);
    EXPECT_LE(b.size().y, 0.3f);
    EXPECT_NEAR(b.center().z, 0.0f, 0.05f);
    EXPECT_NEAR(b.center().x, 0.0f, 0.05f);
    // The far version is a real saving and keeps the arrow's length, so the swarm does not
    // shrink where it switches.
    ASSERT_FALSE(r.low.vertices.empty());
    // Whole numbers express "more than a tenth fewer": for a near version of 100 triangles, 89
    // pass and 90 do not.
    EXPECT_LT(r.low.triangle_count() * 10, r.mesh.triangle_count() * 9);
    EXPECT_NEAR(r.low.bounds.size().z, b.size().z, 0.08f);
    // Far arrows are most of a big swarm: a handful of triangles each.
    EXPECT_GE(r.low.triangle_count(), 6u);
    // This is the tighter limit for any arrow with more than about 22 triangles; the one above
    // matters for simpler ones.
    EXPECT_LE(r.low.triangle_count(), 20u);
  }
}

TEST(ModelFile, AFarListIsTheFarVersion) {
  const ModelResult r = parse_model(R"({"parts": [
      {"shape": "cylinder", "radius": 0.1, "height": 2, "segments": 16},
      {"shape": "sphere", "radius": 0.3, "position": [0, 1, 0]}],
    "far": [{"shape": "box", "size": [0.2, 2.6, 0.2], "position": [0, 0.2, 0], "color": "#ff0000"}]})",
                                    "models/Pole.json");
  ASSERT_TRUE(r.ok) << r.error;
  // Twelve triangles are exactly the one box in "far", so nothing from "parts" was added to it.
  EXPECT_EQ(r.low.triangle_count(), 12u);
  EXPECT_NEAR(r.low.bounds.size().y, 2.6f, 1e-4f);
  EXPECT_NEAR(r.low.vertices[0].color.r, 1.0f, 1e-4f);
  // A closed 16-sided cylinder alone has 32 side and 28 cap triangles, 60 in all, which is already
  // over the 48 asked for here.
  EXPECT_GT(r.mesh.triangle_count(), 12u * 4) << "the near version is still the parts";
}

TEST(ModelFile, TheMiddleVersionKeepsEveryPartWithFewerSides) {
  const ModelResult r = parse_model(R"({"parts": [
      {"shape": "cylinder", "radius": 0.1, "height": 2, "segments": 16},
      {"shape": "sphere", "radius": 0.3, "position": [0, 1, 0], "segments": 12},
      {"shape": "sphere", "radius": 0.02, "position": [0, -1, 0], "color": "#ff0000"}]})",
                                    "models/Pole.json");
  ASSERT_TRUE(r.ok) << r.error;
  // Stops here if there is no middle version, because an empty mesh would meet the "fewer
  // triangles" check that follows.
  ASSERT_FALSE(r.mid.vertices.empty());
  EXPECT_LT(r.mid.triangle_count() * 10, r.mesh.triangle_count() * 9) << "a real saving";
  EXPECT_GT(r.mid.triangle_count(), r.low.triangle_count()) << "more than the far version";
  // Fewer sides must not change the height, or the model would jump where the versions switch.
  EXPECT_NEAR(r.mid.bounds.size().y, r.mesh.bounds.size().y, 1e-3f);
  // Counts vertices, not triangles. The green limit is needed because white also has a full red
  // channel.
  auto red = [](const MeshData& m) {
    return std::count_if(m.vertices.begin(), m.vertices.end(),
                         [](const Vertex& v) { return v.color.r > 0.9f && v.color.g < 0.1f; });
  };
  EXPECT_GT(red(r.mid), 0) << "the small part is still there";
  // The red ball has a radius of only 0.02 beside a pole 2 high, so the far version made from the
  // parts drops it while the middle one keeps it.
  EXPECT_EQ(red(r.low), 0) << "the far version leaves it out";

  // A "mid" list is the middle version as given, beside the far version made from the parts.
  const ModelResult given = parse_model(R"({"parts": [
      {"shape": "cylinder", "radius": 0.1, "height": 2, "segments": 16},
      {"shape": "sphere", "radius": 0.3, "position": [0, 1, 0], "segments": 12}],
    "mid": [{"shape": "box", "size": [0.2, 2.6, 0.2], "color": "#ff0000"}]})",
                                        "models/Pole.json");
  ASSERT_TRUE(given.ok) << given.error;
  EXPECT_EQ(given.mid.triangle_count(), 12u);
  // All 24 corners of the one box are red, so the given list was used as it stands and not mixed
  // with the parts.
  EXPECT_EQ(red(given.mid), 24);
  // Giving "mid" must not switch off the far version, which is still made from "parts".
  EXPECT_FALSE(given.low.vertices.empty());

  // Nothing round, nothing to save: no middle version.
  EXPECT_TRUE(parse_model(R"({"parts": [{"shape": "box"}]})", "Box.json").mid.vertices.empty());
}

TEST(ShippedModels, FiguresStandOnTheGroundAboutOnePointSixTall) {
  for (const char* name : {"EnemySoldier", "EnemySergeant", "EnemyLieutenants"}) {
    SCOPED_TRACE(name);
    const Bounds b = load_bounds(name);
    // The lowest point is at y = 0, so a figure placed at road height neither floats nor sinks.
    EXPECT_NEAR(b.min.y, 0.0f, 0.01f);
    // The tolerance is wide on purpose of range: anything from 1.4 to 1.9 passes, hats and raised
    // gear included.
    EXPECT_NEAR(b.max.y, 1.65f, 0.25f);
  }
}

TEST(ShippedModels, GatesAndStepsHaveTheirTrackSizes) {
  for (const char* name : {"GatePlus", "GateMinus", "GateMultiply", "GateDivide"}) {
    SCOPED_TRACE(name);
    const ModelResult r = load_model_file(model_path(name));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(r.mesh.bounds.size().x, 3.4f, 0.3f);
    // The top bar stays below the camera's eye (3.2 above the road) so the view passes under it.
    EXPECT_LT(r.mesh.bounds.max.y, 3.1f);
    // Together with the limit above, the top of a gate has to lie between 2.4 and 3.1.
    EXPECT_GT(r.mesh.bounds.max.y, 2.4f);
    EXPECT_NEAR(r.mesh.bounds.min.y, 0.0f, 0.01f);
    EXPECT_TRUE(r.mesh.has_translucent()) << "the panel is see-through";
  }
  const Bounds step = load_bounds("PodiumStep");
  // Unlike the gates, the step has its depth checked as well as its width and height, and its base
  // has to sit at y = 0.
  EXPECT_NEAR(step.size().x, 10.0f, 0.1f);
  EXPECT_NEAR(step.size().y, 0.63f, 0.05f);
  EXPECT_NEAR(step.size().z, 3.0f, 0.1f);
  EXPECT_NEAR(step.min.y, 0.0f, 0.01f);
}

}  // namespace
}  // namespace engine
