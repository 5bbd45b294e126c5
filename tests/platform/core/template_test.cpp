// Templates and scenes from JSON: nested templates with patches, references by path inside a
// template and by "/Root/..." across a scene, scenes replaced at the end of a frame with the
// objects that survive loads kept, and broken files refused with the file and the object named
// and nothing left in the world.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/core/engine_harness.h"
#include "platform/core/registry.h"
#include "platform/core/templates.h"
#include "support/tree_description.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Transform;

// Has a field for each kind of value the tests set from JSON: whole number, float, text, flag,
// vector, a reference to an object, references to components and a list of references. The
// defaults matter, since a field that no template sets keeps them.
class Holder : public engine::Component {
 public:
  int count = 0;
  float speed = 1.0f;
  std::string text;
  bool flag = false;
  glm::vec3 offset{0.0f};
  Ref<GameObject> target;
  Ref<Transform> anchor;
  Ref<Holder> peer;
  std::vector<Ref<Transform>> list;
};

// Ties the JSON keys to the members. It has to run on every engine that builds a template naming
// "Holder", so the tests that make an engine of their own call it again. The error cases also
// expect these names in messages, such as "Holder.count".
void register_holder(engine::Engine& e) {
  e.registry()
      .add<Holder>("Holder")
      .field("count", &Holder::count)
      .field("speed", &Holder::speed)
      .field("text", &Holder::text)
      .field("flag", &Holder::flag)
      .field("offset", &Holder::offset)
      .field("target", &Holder::target)
      .field("anchor", &Holder::anchor)
      .field("peer", &Holder::peer)
      .field("list", &Holder::list);
}

class Templates : public testing::Test {
 protected:
  void SetUp() override {
    register_holder(*eng);
    engine_test::register_probe(*eng, journal);
  }
  // Clears the last message first, so that an error read after the call can only come from this
  // build. A null result means the build was refused and `error` says why.
  GameObject* instantiate(const std::string& resource, Transform* parent = nullptr) {
    error.clear();
    return eng->templates().instantiate(resource, parent, &error);
  }
  engine_test::Journal journal;  // before the engine: components write to it while the engine goes
  std::unique_ptr<engine::Engine> eng = engine_test::make_engine();
  std::string error;
};

// Both gates are instances of one template and only Gate A is patched, so Gate B serves as the
// control: whatever it shows is the template's own value, and a patch that leaked into the shared
// template would show up there.
TEST_F(Templates, NestedTemplatesTakePatchesAndResolveReferencesPerInstance) {
  GameObject* track = instantiate("nested_track");
  ASSERT_NE(track, nullptr) << error;
  Transform& t = track->transform();
  Transform* gate_a = t.find("Gate A");
  Transform* gate_b = t.find("Gate B");
  ASSERT_TRUE(gate_a && gate_b);

  // The outer entry's values sit on top of the template's.
  EXPECT_EQ(gate_a->game_object().tag(), "Portal");
  EXPECT_FLOAT_EQ(gate_a->local_position().z, 10.0f);
  // A position is replaced as a whole, not axis by axis. The template has x = 1, as Gate B shows,
  // yet Gate A ends with x = 0 once its entry gives a position with z = 10.
  EXPECT_FLOAT_EQ(gate_a->local_position().x, 0.0f) << "a given position replaces the template's";
  EXPECT_FLOAT_EQ(gate_a->local_euler_angles().y, 90.0f)
      << "rotation not given: the template's stays";
  EXPECT_FLOAT_EQ(gate_b->local_position().x, 1.0f);

  // Patches reach inside the instance; the other instance is untouched.
  Holder* ban_a = gate_a->find("Son/ban1")->game_object().get_component<Holder>();
  Holder* ban_b = gate_b->find("Son/ban1")->game_object().get_component<Holder>();
  EXPECT_EQ(ban_a->game_object().tag(), "Bonus");
  EXPECT_EQ(ban_a->count, 5);
  EXPECT_FLOAT_EQ(ban_a->speed, 2.5f);
  EXPECT_EQ(ban_b->game_object().tag(), "Untagged");
  EXPECT_EQ(ban_b->count, 2);
  EXPECT_FALSE(gate_a->find("Label")->game_object().active_self());
  EXPECT_TRUE(gate_b->find("Label")->game_object().active_self());
  EXPECT_EQ(gate_a->game_object().components().size(), 1u)
      << "an entry for a type the template has changes it";

  // References inside the template resolve within each instance.
  Holder* ha = gate_a->game_object().get_component<Holder>();
  Holder* hb = gate_b->game_object().get_component<Holder>();
  // The same path gives a different object in each instance, because a reference written in the
  // template is resolved from the root of the instance that holds it and not from the outer tree.
  EXPECT_EQ(ha->anchor.get(), gate_a->find("Son/ban1"));
  EXPECT_EQ(hb->anchor.get(), gate_b->find("Son/ban1"));
  EXPECT_EQ(ha->text, "gate");
  // A reference list set again by the outer entry is the outer one (its paths start at the outer
  // root).
  ASSERT_EQ(ha->list.size(), 4u);
  EXPECT_EQ(ha->list[0].get(), gate_a->find("Son"));
  EXPECT_EQ(ha->list[1].get(), gate_a->find("Label"));
  EXPECT_EQ(ha->list[2].get(), gate_a->find("Son/ban1"));
  EXPECT_EQ(ha->list[3].get(), gate_a);
  ASSERT_EQ(hb->list.size(), 2u);
  EXPECT_EQ(hb->list[1].get(), gate_b->find("Label"));
  EXPECT_EQ(hb->peer.get(), ha) << "the outer entry's reference resolves from the outer root";

  // References from the outer root.
  Holder* root = track->get_component<Holder>();
  EXPECT_EQ(root->target.get(), &gate_b->find("Son/ban1")->game_object());
  EXPECT_EQ(root->anchor.get(), &t);
  EXPECT_EQ(root->peer.get(), ha);
  ASSERT_EQ(root->list.size(), 2u);
  EXPECT_EQ(root->list[1].get(), gate_b->find("Label"));

  // References go null with their objects.
  eng->world().destroy_immediate(gate_b->game_object());
  EXPECT_FALSE(root->target);
  EXPECT_FALSE(root->list[1]);
  EXPECT_TRUE(root->list[0]);
}

TEST_F(Templates, TwoComponentsOfOneTypeOnAnObjectStayTwo) {
  GameObject* tree = instantiate("lifecycle_tree");
  ASSERT_NE(tree, nullptr) << error;
  // An outer entry for a type the template already has changes that component, but two entries of
  // one type on the same object must give two components. The labels "a" and "b" show that neither
  // was written over the other.
  const auto probes = tree->get_components<engine_test::Probe>();
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0]->label, "a");
  EXPECT_EQ(probes[1]->label, "b");
}

TEST_F(Templates, AnInstanceUnderAParentKeepsItsOwnPlacement) {
  GameObject& holder = eng->world().create_object("Holder");
  // The parent stands at z = 100 and the gate's own place has x = 1, so the world position reads x
  // = 1 and z = 100. Had the build overwritten the instance's local placement, x would be 0.
  holder.transform().set_local_position({0, 0, 100});
  GameObject* gate = instantiate("gate", &holder.transform());
  ASSERT_NE(gate, nullptr) << error;
  EXPECT_EQ(gate->transform().parent(), &holder.transform());
  EXPECT_FLOAT_EQ(gate->transform().position().x, 1.0f);
  EXPECT_FLOAT_EQ(gate->transform().position().z, 100.0f);
  EXPECT_TRUE(gate->active_in_hierarchy());
}

// Runs without the fixture, because there Holder would also be registered under its usual name.
// Here "Thing" is its only name, so taking that name away leaves the type with no description at
// all.
TEST(Registry, ANameRegisteredAgainMakesTheNewTypeWhileOldComponentsKeepTheirs) {
  auto eng = engine_test::make_engine();
  eng->registry().add<Holder>("Thing").field("count", &Holder::count);
  GameObject& o = eng->world().create_object("O");
  Holder& old = o.add_component<Holder>();
  ASSERT_NE(old.type(), nullptr);
  eng->registry().add<engine_test::Probe>("Thing").field("label", &engine_test::Probe::label);
  EXPECT_EQ(old.type()->name, "Thing") << "the old description stays readable";
  EXPECT_TRUE(old.type()->fields.count("count"));
  // The lookup by C++ type must lose Holder along with the name. A Holder added from now on
  // therefore has no description, while the one added earlier still points to its old one.
  EXPECT_EQ(eng->registry().find(typeid(Holder)), nullptr);
  EXPECT_EQ(o.add_component<Holder>().type(), nullptr);
  std::string error;
  // Building from JSON goes by name, so "Thing" now makes a Probe, and its "label" field is
  // accepted because the fields were replaced together with the type.
  GameObject* made = eng->templates().instantiate_entry(
      nlohmann::json::parse(R"({"name":"N","components":[{"component":"Thing","label":"x"}]})"),
      "inline", nullptr, &error);
  ASSERT_NE(made, nullptr) << error;
  EXPECT_NE(made->get_component<engine_test::Probe>(), nullptr);
}

// ---- Scenes -------------------------------------------------------------------------------

TEST_F(Templates, ScenesReferenceAcrossRootsAndReplaceEachOtherAtTheEndOfAFrame) {
  GameObject& keeper = eng->world().create_object("Keeper");
  GameObject& keeper_child = eng->world().create_object("Child", &keeper.transform());
  eng->world().dont_destroy_on_load(keeper_child);  // marks its root
  GameObject& loose = eng->world().create_object("Loose");
  // Handles are used because these objects may be destroyed by a load: a handle can still be asked
  // whether its object is alive, where a plain reference would dangle.
  const engine::ObjectHandle h_keeper = engine::handle_of(keeper),
                             h_child = engine::handle_of(keeper_child),
                             h_loose = engine::handle_of(loose);

  // An immediate load swaps the scenes within the call. Loose is already gone on the next lines
  // without a frame having run, unlike with the deferred load further down.
  ASSERT_TRUE(eng->scenes().load_now("refs_scene", &error)) << error;
  EXPECT_EQ(eng->scenes().active(), "refs_scene");
  EXPECT_FALSE(h_loose.alive()) << "scene objects go with the scene";
  EXPECT_TRUE(h_keeper.alive() && h_child.alive());
  GameObject* player = eng->world().find_object("Player");
  ASSERT_NE(player, nullptr);
  Holder* h = player->get_component<Holder>();
  EXPECT_EQ(h->target.get(),
            &eng->world().find_object("Level")->transform().find("Finish")->game_object())
      << "a root later in the file";
  EXPECT_EQ(h->anchor.get(), &keeper.transform()) << "an object that survived the last load";
  ASSERT_NE(eng->world().find_object("Gate"), nullptr);
  EXPECT_EQ(eng->world().find_object("Gate")->tag(), "Portal");

  // A deferred load replaces the scene at the end of the frame that asked for it.
  const engine::ObjectHandle h_player = engine::handle_of(*player);
  // Only asks for the scene. The old one stays whole until the frame ends, so code still running
  // in that frame can go on using its objects; the player's handle is checked on both sides of the
  // frame.
  eng->scenes().load("second_scene");
  EXPECT_TRUE(h_player.alive());
  eng->frame(0.02);
  EXPECT_FALSE(h_player.alive());
  EXPECT_EQ(eng->scenes().active(), "second_scene");
  ASSERT_NE(eng->world().find_object("Second"), nullptr);
  EXPECT_TRUE(h_keeper.alive() && h_child.alive()) << "survives every load, not only the first";
  // The three are Keeper, its Child and Second. A higher count would mean that something of the
  // first scene was left behind.
  EXPECT_EQ(eng->world().object_count(), 3u);
}

TEST_F(Templates, ABrokenSceneFileIsReportedAndLeavesNothingOfItself) {
  engine_test::LogCapture log;
  EXPECT_FALSE(eng->scenes().load_now("no_such_scene", &error));
  EXPECT_NE(error.find("no_such_scene"), std::string::npos) << error;
  EXPECT_FALSE(eng->scenes().load_now("broken_scene", &error));
  EXPECT_NE(error.find("broken_scene.json"), std::string::npos) << error;
  EXPECT_NE(error.find("Broken"), std::string::npos) << error;
  EXPECT_NE(error.find("/Nobody"), std::string::npos) << error;
  // The fixture creates no objects, so zero means that the roots built before the bad reference
  // was found were taken out again.
  EXPECT_EQ(eng->world().object_count(), 0u) << "the good root of the broken file is undone too";
  EXPECT_TRUE(log.any_containing("templates:"));
}

// ---- Errors -------------------------------------------------------------------------------

struct BrokenCase {
  const char* what;
  const char* entry;                  // JSON of the template
  std::vector<std::string> mentions;  // the error names these (file and object among them)
};

class BrokenTemplates : public Templates {
 protected:
  // The base SetUp fills an engine that reads the normal test content. That engine is then
  // replaced by one that reads `dir`, and registrations belong to an engine, so both types must be
  // registered again on the new one. The process id in the folder's name keeps test programs
  // running side by side apart.
  void SetUp() override {
    Templates::SetUp();
    dir = std::filesystem::temp_directory_path() / ("qf_templates_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Templates in the test content can still be included by the broken files.
    std::filesystem::copy_file(engine_test::test_content_root() + "/gate.json", dir / "gate.json",
                               std::filesystem::copy_options::overwrite_existing);
    eng = engine_test::make_engine(dir.string());
    register_holder(*eng);
    engine_test::register_probe(*eng, journal);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Adds the ".json" ending, so callers pass the name a template is asked for by. A name with a
  // folder in it, such as "scenes/next", needs that folder to exist already, since the stream does
  // not create it.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / (name + ".json")) << text;
  }
  std::filesystem::path dir;
};

TEST_F(BrokenTemplates, EveryErrorNamesFileAndObjectAndUndoesTheBuild) {
  write("bad_syntax", R"({ "name": "Oops", "children": [ { "name": "A" }, )");
  // "/Root'" with its closing quote matches only a path that ends at the root, while "Root/Kid"
  // wants the child named. In the last case the template includes itself until a depth limit stops
  // it, and the path reads Root below Root, not Again: the nested root still bears its template's
  // name at that point.
  const BrokenCase cases[] = {
      {"unknown type",
       R"({"name":"Root","children":[{"name":"Kid","components":[{"component":"NoSuchThing"}]}]})",
       {"Root/Kid", "NoSuchThing"}},
      {"unknown field",
       R"({"name":"Root","children":[{"name":"Kid","components":[{"component":"Holder","cuont":3}]}]})",
       {"Root/Kid", "cuont"}},
      {"wrong value type",
       R"({"name":"Root","components":[{"component":"Holder","count":"three"}]})",
       {"/Root'", "Holder.count", "whole number"}},
      {"wrong vector",
       R"({"name":"Root","children":[{"name":"Kid","components":[{"component":"Holder","offset":[1,2]}]}]})",
       {"Root/Kid", "Holder.offset"}},
      {"broken path",
       R"({"name":"Root","components":[{"component":"Probe"}],"children":[{"name":"Kid","components":[{"component":"Probe"},{"component":"Holder","target":"Nowhere/Else"}]}]})",
       {"Root/Kid", "Nowhere/Else"}},
      {"reference to a missing component",
       R"({"name":"Root","components":[{"component":"Holder","peer":"Kid"}],"children":[{"name":"Kid"}]})",
       {"/Root'", "Kid"}},
      {"unknown key",
       R"({"name":"Root","components":[{"component":"Probe"}],"children":[{"name":"Kid","compnents":[]}]})",
       {"Root/Kid", "compnents"}},
      {"name not a text", R"({"name":"Root","children":[{"name":5}]})", {"Root", "name"}},
      {"bad transform",
       R"({"name":"Root","children":[{"name":"Kid","transform":{"position":"up"}}]})",
       {"Root/Kid", "position"}},
      {"unknown transform key",
       R"({"name":"Root","transform":{"spin":[0,0,0]}})",
       {"/Root'", "spin"}},
      {"patch path",
       R"({"name":"Root","children":[{"template":"gate","name":"G","patches":[{"path":"Son/ban9","tag":"X"}]}]})",
       {"Root/G", "Son/ban9"}},
      {"unknown key in a patch",
       R"({"name":"Root","children":[{"template":"gate","name":"G","patches":[{"path":"Son","tga":"X"}]}]})",
       {"Root/G", "tga"}},
      {"missing template",
       R"({"name":"Root","children":[{"name":"Needs","template":"no_such_template"}]})",
       {"Root/Needs", "no_such_template"}},
      {"template that is not JSON",
       R"({"name":"Root","children":[{"name":"Needs","template":"bad_syntax"}]})",
       {"Root/Needs", "bad_syntax.json"}},
      {"not an object", R"({"name":"Root","children":[42]})", {"Root", "JSON object"}},
      {"template includes itself",
       R"({"name":"Root","children":[{"name":"Again","template":"case"}]})",
       {"Parent/Root/Root", "deep"}},
  };
  // Gives the builds a parent that outlives them. It is the one object still counted after each
  // failure, and its child count shows whether a failed tree was left attached.
  GameObject& parent = eng->world().create_object("Parent");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case writes the same file name. Without this, the second case would build from the
    // first one's text still held in memory.
    eng->templates().clear_cache();
    write("case", c.entry);
    engine_test::LogCapture log;
    GameObject* made = instantiate("case", &parent.transform());
    EXPECT_EQ(made, nullptr);
    EXPECT_NE(error.find("case.json"), std::string::npos) << error;
    for (const auto& m : c.mentions)
      EXPECT_NE(error.find(m), std::string::npos) << "'" << m << "' in: " << error;
    // The prefix must stand at the very start and nowhere later. A failure inside a nested
    // template is passed up through several builds, and each of them could add the prefix again.
    EXPECT_EQ(error.rfind("templates: ", 0), 0u) << error;
    EXPECT_EQ(error.find("templates:", 1), std::string::npos) << "said once: " << error;
    EXPECT_TRUE(log.any_containing(error)) << "logged";
    EXPECT_EQ(eng->world().object_count(), 1u) << "nothing of the build is left";
    EXPECT_EQ(parent.transform().child_count(), 0);
    // A frame gives leftover objects the chance to wake or update. Several cases put a Probe on a
    // part that is built before the fault, so a line in the journal would show that a piece of a
    // refused tree had run.
    eng->frame(0.02);
    EXPECT_TRUE(eng->world().find_all<Holder>().empty());
    EXPECT_TRUE(journal.lines.empty());
  }
}

TEST_F(BrokenTemplates, MissingOrUnreadableFilesAreNamed) {
  write("bad_syntax", R"({ "name": "Oops", )");
  EXPECT_EQ(instantiate("no_such_template"), nullptr);
  EXPECT_NE(error.find((dir / "no_such_template.json").string()), std::string::npos) << error;
  EXPECT_EQ(instantiate("bad_syntax"), nullptr);
  EXPECT_NE(error.find("bad_syntax.json"), std::string::npos) << error;
  // The search is case-sensitive, so the ".json" of the file name does not satisfy it: the message
  // itself has to say that the JSON is at fault.
  EXPECT_NE(error.find("JSON"), std::string::npos) << error;
  EXPECT_EQ(eng->world().object_count(), 0u);
}

// The tests' rigs live outside the content folder: a mounted prefix reads its templates from
// another folder, names that folder's file in errors, and leaves every other name alone.
TEST_F(BrokenTemplates, AMountedPrefixReadsFromItsOwnFolder) {
  auto rigs = engine_test::make_engine();  // the engine test content, with `dir` mounted
  register_holder(*rigs);
  rigs->templates().mount("rigs", dir.string());
  write("mounted_only", R"({"name":"FromTheMount"})");
  write("broken", R"({"name":"Root","components":[{"component":"NoSuchThing"}]})");
  GameObject* made = rigs->templates().instantiate("rigs/mounted_only", nullptr, &error);
  ASSERT_NE(made, nullptr) << error;
  EXPECT_EQ(made->name(), "FromTheMount");
  EXPECT_NE(rigs->templates().instantiate("gate", nullptr, &error), nullptr) << error;
  // The mounted folder is reached through its prefix only. The bare name is looked up in the
  // engine's own content, where there is no such file, and "rigsmounted_only" shows that the
  // prefix must be followed by a slash.
  EXPECT_EQ(rigs->templates().instantiate("mounted_only", nullptr, &error), nullptr);
  EXPECT_EQ(rigs->templates().instantiate("rigsmounted_only", nullptr, &error), nullptr);
  EXPECT_EQ(rigs->templates().instantiate("rigs/broken", nullptr, &error), nullptr);
  // The error gives the real path in the mounted folder, not the name "rigs/broken", so that the
  // file can be found from the message.
  EXPECT_NE(error.find((dir / "broken.json").string()), std::string::npos) << error;
}

// A still screen reads the next scene's texts ahead, one file a frame, nested templates too and
// each file once: the load that follows builds from them even once the files are gone. A
// template that cannot be read is left to the load, which reports it.
TEST_F(BrokenTemplates, APreloadReadsTheSceneAndEveryTemplateItNamesOneFileAFrame) {
  std::filesystem::create_directories(dir / "scenes");
  write("scenes/next",
        R"({"objects":[{"template":"outer","name":"A"},{"template":"outer","name":"B"}]})");
  write("outer", R"({"name":"Outer","children":[{"template":"inner"}]})");
  write("inner", R"({"name":"Inner"})");
  write("scenes/gap", R"({"objects":[{"template":"absent"}]})");

  eng->scenes().preload("next");
  // The scene is read in the first frame and names "outer", which is read in the second and names
  // "inner", read in the third. After two frames the preload must still be busy, and after the
  // third it must be done.
  for (int frame = 1; frame <= 2; ++frame) {
    eng->frame(0.02);
    EXPECT_TRUE(eng->scenes().preloading()) << "after frame " << frame;
  }
  eng->frame(0.02);
  EXPECT_FALSE(eng->scenes().preloading()) << "three files, though one is named twice";
  // With the files gone, the load below can succeed only from the texts the preload has kept.
  for (const char* file : {"scenes/next", "outer", "inner"})
    std::filesystem::remove(dir / (std::string(file) + ".json"));
  ASSERT_TRUE(eng->scenes().load_now("next", &error)) << error;
  for (const char* root : {"A", "B"}) {
    GameObject* made = eng->world().find_object(root);
    ASSERT_NE(made, nullptr) << root;
    EXPECT_NE(made->transform().find("Inner"), nullptr) << root;
  }

  // The scene's own text takes one frame and the absent template another, so three frames are
  // enough. The failed read must not keep the preload going forever.
  eng->scenes().preload("gap");
  engine_test::frames(*eng, 3);
  EXPECT_FALSE(eng->scenes().preloading());
  engine_test::LogCapture log;
  EXPECT_FALSE(eng->scenes().load_now("gap", &error));
  EXPECT_NE(error.find((dir / "absent.json").string()), std::string::npos) << error;
}

// ---- Built a step at a time -----------------------------------------------------------------

/// A Holder's values, references as paths below the tree's root.
std::string holder_values(const GameObject& root, const engine::Component& c) {
  const auto* h = dynamic_cast<const Holder*>(&c);
  if (!h) return "";
  auto path = [&](const GameObject* o) { return qf_test::path_below(root, o); };
  std::string text = std::to_string(h->count) + " " + std::to_string(h->speed) + " " + h->text +
                     (h->flag ? " flag " : " - ") + qf_test::vec_text(h->offset) + " target " +
                     path(h->target.get()) + " anchor " +
                     path(h->anchor ? &h->anchor->game_object() : nullptr) + " peer " +
                     path(h->peer ? &h->peer->game_object() : nullptr) + " list";
  for (const Ref<Transform>& t : h->list) text += " " + path(t ? &t->game_object() : nullptr);
  return text;
}

// Gives a snapshot of the tree as text, which stays valid after the tree is destroyed. The step
// count test relies on it having one line for each object.
std::vector<std::string> described(const GameObject& root) {
  return qf_test::describe_tree(root,
                                [&](const engine::Component& c) { return holder_values(root, c); });
}

// However the work is split, a build makes the objects, values and references a build in one go
// makes: nested templates, the values set on top of them, patches and references included.
TEST_F(Templates, ABuildInStepsMakesWhatABuildInOneGoMakes) {
  GameObject& stage = eng->world().create_object("Stage");
  stage.set_active(false);  // neither build wakes: awakes would not change what is compared
  for (const char* resource : {"nested_track", "lifecycle_tree", "gate"}) {
    GameObject* whole = instantiate(resource, &stage.transform());
    ASSERT_NE(whole, nullptr) << error;
    // The snapshot is taken before the tree is destroyed. The stage is then empty again, and the
    // stepped build starts from the same state as the whole one did.
    const std::vector<std::string> expected = described(*whole);
    eng->world().destroy_immediate(*whole);
    for (std::size_t per_step : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{50}}) {
      SCOPED_TRACE(std::string(resource) + ", " + std::to_string(per_step) + " a step");
      std::unique_ptr<engine::TemplateBuild> build =
          eng->templates().start_build(resource, &stage.transform());
      std::size_t unfinished = 0;
      while (build->step(per_step) == engine::TemplateBuild::State::Building) {
        ++unfinished;
        eng->frame(0.02);
      }
      ASSERT_EQ(build->state(), engine::TemplateBuild::State::Done) << build->error();
      // A step that has made its full share reports Building even when nothing is left to make.
      // Six objects at two a step give 6 / 2 = 3 unfinished steps and a fourth that only finishes;
      // seven at three a step give 2, and the third makes the last object. At fifty a step a small
      // tree finishes in the first.
      EXPECT_EQ(unfinished, expected.size() / per_step) << "steps that had made their share";
      ASSERT_NE(build->root(), nullptr);
      EXPECT_EQ(build->root()->transform().parent(), &stage.transform());
      EXPECT_EQ(described(*build->root()), expected);
      eng->world().destroy_immediate(*build->root());
    }
  }
}

// Adds a template with a Probe on four objects at different depths. Door gets its Probe from the
// outer entry around the nested gate, so components set on top of a template are covered as well.
// Each label differs, so a journal line tells which object ran.
class SteppedBuilds : public BrokenTemplates {
 protected:
  void SetUp() override {
    BrokenTemplates::SetUp();
    write("probed", R"({"name":"Probed","components":[{"component":"Probe","label":"root"}],
      "children":[{"name":"Left","components":[{"component":"Probe","label":"left"}],
                   "children":[{"template":"gate","name":"Door",
                                "components":[{"component":"Probe","label":"door"}]}]},
                  {"name":"Right","components":[{"component":"Probe","label":"right"}]}]})");
  }
  /// Every object below (and with) `o`.
  static void gather(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.transform().children()) gather(c->game_object(), out);
  }
};

// What a build has made before its last step is in the world but asleep: no awake, no update,
// found by no search, not active (so neither drawn nor touched by physics), even at the root.
// Objects that others make between two steps wake as usual.
TEST_F(SteppedBuilds, AHalfBuiltTreeSleepsUnseenWhileOthersWake) {
  std::unique_ptr<engine::TemplateBuild> build = eng->templates().start_build("probed", nullptr);
  bool other_made = false;
  int steps = 0;
  // One object a step, with a whole frame after each, gives every partial state of the tree the
  // chance to wake by mistake.
  while (build->step(1) == engine::TemplateBuild::State::Building) {
    ++steps;
    if (!other_made) {
      GameObject& other = eng->world().create_object("Other");
      other.add_component<engine_test::Probe>();
      other_made = true;
    }
    eng->frame(0.02);
    // The list of roots does include the half-built tree, though the searches below must not find
    // it. Walking down from the roots is therefore how the test gets at the sleeping objects.
    for (GameObject* root : eng->world().roots()) {
      if (root->name() == "Other") continue;
      std::vector<GameObject*> tree;
      gather(*root, tree);
      for (GameObject* o : tree) EXPECT_FALSE(o->active_in_hierarchy()) << o->name();
    }
    EXPECT_EQ(eng->world().find_object("Probed"), nullptr);
    EXPECT_EQ(eng->world().find_object("Left"), nullptr);
    EXPECT_EQ(eng->world().find_all<engine_test::Probe>().size(), 1u) << "only Other's";
    for (const std::string& line : journal.lines)
      EXPECT_EQ(line.rfind("Other.", 0), 0u) << "a half-built object ran: " << line;
  }
  ASSERT_EQ(build->state(), engine::TemplateBuild::State::Done) << build->error();
  EXPECT_GE(steps, 5) << "one object a step";
  EXPECT_EQ(journal.count("Other.probe:awake"), 1u);
  EXPECT_GE(journal.count("Other.probe:update"), 1u) << "made between two steps, it runs";

  // Exactly one frame follows the finished build, so each Probe must have one awake and one
  // update. A second awake would mean that a part had already been woken while the tree was
  // unfinished.
  eng->frame(0.02);
  for (const char* name : {"Probed.root", "Left.left", "Door.door", "Right.right"}) {
    EXPECT_EQ(journal.count(std::string(name) + ":awake"), 1u) << name;
    EXPECT_EQ(journal.count(std::string(name) + ":update"), 1u) << name;
  }
  EXPECT_TRUE(build->root()->active_in_hierarchy());
  EXPECT_EQ(eng->world().find_object("Door"),
            &build->root()->transform().find("Left/Door")->game_object());
}

// One way of breaking a build between two steps. `act` takes the owning pointer by reference so
// that it can drop the build itself, not only change the world around it.
struct Disruption {
  const char* what;
  const char* mentions;  // in the error; "" when the build is dropped and has none
  std::function<void(engine::Engine&, GameObject& stage, std::unique_ptr<engine::TemplateBuild>&)>
      act;
};

// A build dropped before its end, or one whose objects, parent or text went away between two
// steps, leaves nothing of itself, and none of its objects ever ran.
TEST_F(SteppedBuilds, ABuildThatCannotGoOnLeavesNothing) {
  const std::vector<Disruption> cases = {
      {"dropped unfinished", "",
       [](engine::Engine&, GameObject&, std::unique_ptr<engine::TemplateBuild>& b) { b.reset(); }},
      {"its parent destroyed", "the object it was built under was destroyed",
       [](engine::Engine& e, GameObject& stage, std::unique_ptr<engine::TemplateBuild>&) {
         e.world().destroy_immediate(stage);
       }},
      {"one of its objects destroyed", "objects of it were destroyed",
       [](engine::Engine& e, GameObject& stage, std::unique_ptr<engine::TemplateBuild>&) {
         // The stage was made for this case and has no other children, so its first child is the
         // root of the half-built tree.
         e.world().destroy_immediate(stage.transform().children().front()->game_object());
       }},
      {"its text dropped", "its text 'probed' was dropped",
       [](engine::Engine& e, GameObject&, std::unique_ptr<engine::TemplateBuild>&) {
         // A build keeps depending on the loaded text between its steps. Unloading it must fail
         // the build, even though the file is still on the disk and could be read again.
         e.templates().unload("probed");
       }},
      {"a nested text dropped", "its text 'gate' was dropped",
       [](engine::Engine& e, GameObject&, std::unique_ptr<engine::TemplateBuild>&) {
         e.templates().unload("gate");
       }},
  };
  for (const Disruption& c : cases) {
    SCOPED_TRACE(c.what);
    journal.clear();
    GameObject& stage = eng->world().create_object("Stage");
    const engine::ObjectHandle stage_handle = engine::handle_of(stage);
    // Counted with the stage already in the world but before the build has made anything, so this
    // is the number to return to.
    const std::size_t before = eng->world().object_count();
    std::unique_ptr<engine::TemplateBuild> build =
        eng->templates().start_build("probed", &stage.transform());
    // The tree has more than four objects, so this step stops partway. The frame after it would
    // let any object that is wrongly awake write to the journal.
    ASSERT_EQ(build->step(4), engine::TemplateBuild::State::Building);
    eng->frame(0.02);
    engine_test::LogCapture log;
    c.act(*eng, stage, build);
    if (build) {
      // Asks for all the rest in one step. The build must notice the damage and refuse, not carry
      // on with objects or texts that are gone.
      EXPECT_EQ(build->step(engine::TemplateBuild::kAll), engine::TemplateBuild::State::Failed);
      EXPECT_NE(build->error().find(c.mentions), std::string::npos) << build->error();
      EXPECT_NE(build->error().find((dir / "probed.json").string()), std::string::npos)
          << build->error();
      EXPECT_TRUE(log.any_containing(c.mentions));
      EXPECT_EQ(build->root(), nullptr);
    }
    eng->frame(0.02);
    const std::size_t stage_left = stage_handle.alive() ? 0 : 1;
    // `stage_left` is 1 when the case destroyed the stage itself. With one object before, that
    // case must end at 1 - 1 = 0 and the others at 1 - 0 = 1.
    EXPECT_EQ(eng->world().object_count(), before - stage_left) << "nothing of the build is left";
    // The message after the check is evaluated only when the check fails, so `front()` is not
    // called on an empty list.
    EXPECT_TRUE(journal.of("awake").empty()) << journal.of("awake").front();
    // Clears the stage away for the next case. The handle gives null when the case has already
    // destroyed it, which avoids destroying it twice.
    if (GameObject* s = stage_handle.get()) eng->world().destroy_immediate(*s);
  }
}

}  // namespace
