/*
 * Checks the UI from template to screen: layout, hit testing, buttons, scroll views, sprite names
 * and painting. The fixture joins an engine to a scripted pointer; tests build canvases from JSON,
 * run frames and then look at boxes, events or what the null renderer recorded. Pointer changes
 * take effect in the frame run after them, and painting is a separate call made after a frame. The
 * window is half the reference size of 1080 by 1920, so tests convert between canvas units and
 * pixels.
 */
#include <map>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/world.h"
#include "platform/input/pointer_input.h"
#include "platform/ui/ui.h"

namespace {

using engine::UiButton;

// A component whose handler content can bind to.
struct Probe : engine::Component {
  int calls = 0;
  void hit() { ++calls; }
};

class UiTest : public ::testing::Test {
 protected:
  UiTest() : pointer(540, 960) {  // half the reference size: every canvas unit is half a pixel
    // Types have to be registered before a template names them, so both registrations come before
    // any test can call build.
    engine::register_ui_components(eng.registry());
    eng.registry().add<Probe>("Probe").handler("hit", &Probe::hit);
    eng.set_pointer(&pointer);
  }
  engine::GameObject* build(const nlohmann::json& entry) {
    // The loader's message goes into the failure text, so a mistake in a test's JSON shows its
    // cause.
    std::string error;
    engine::GameObject* o = eng.templates().instantiate_entry(entry, "inline", nullptr, &error);
    EXPECT_NE(o, nullptr) << error;
    return o;
  }
  void frame() {
    pointer.begin_frame();
    eng.frame(1.0 / 60.0);
  }
  /// Canvas units (origin bottom-left) -> a press and release in window pixels (top-left).
  void tap(glm::vec2 canvas, bool release = true) {
    // Halves both axes and flips y: canvas (540, 960) becomes pixel (270, 480). Without a release
    // the press stays held after the call, and the test has to move the pointer and lift it
    // itself.
    pointer.down(canvas.x / 2.0f, 960.0f - canvas.y / 2.0f);
    frame();
    if (release) {
      pointer.up();
      frame();
    }
  }
  static nlohmann::json box(const std::string& name, glm::vec2 pos, glm::vec2 size,
                            nlohmann::json extra = nlohmann::json::array()) {
    // The order matters: the button is component 2, which the binding test reaches by index, and
    // extras follow from 3 on. With no anchors given, a box sits relative to its parent's centre,
    // so position (0, 0) on a canvas is (540, 960).
    nlohmann::json comps =
        nlohmann::json::array({{{"component", "UiRect"}, {"size", {size.x, size.y}}},
                               {{"component", "UiImage"}},
                               {{"component", "UiButton"}}});
    for (auto& e : extra) comps.push_back(e);
    return {
        {"name", name}, {"transform", {{"position", {pos.x, pos.y, 0}}}}, {"components", comps}};
  }
  // A list, not a json: braces around one child make a json array of it under GCC but a copy of
  // the child under clang.
  static nlohmann::json canvas(int layer, int order, std::vector<nlohmann::json> children) {
    return {{"name", "Canvas"},
            {"components",
             {{{"component", "Canvas"}, {"sorting_layer", layer}, {"sorting_order", order}}}},
            {"children", children}};
  }
  engine::Engine eng;
  engine::ScriptedPointer pointer;
};

TEST_F(UiTest, RectsFollowAnchorsPivotsOffsetsAndScale) {
  engine::GameObject* root =
      build(canvas(0, 0,
                   {{{"name", "Top"},
                     {"transform", {{"position", {10, -20, 0}}}},
                     {"components",
                      {{{"component", "UiRect"},
                        {"anchor_min", {0.5, 1}},
                        {"anchor_max", {0.5, 1}},
                        {"pivot", {0.5, 1}},
                        {"size", {200, 100}}}}},
                     {"children",
                      {{{"name", "Child"},
                        {"transform", {{"position", {0, 0, 0}}, {"scale", {2, 2, 1}}}},
                        {"components", {{{"component", "UiRect"}, {"size", {50, 10}}}}}}}}},
                    {{"name", "Stretch"},
                     {"components",
                      {{{"component", "UiRect"},
                        {"anchor_min", {0, 0}},
                        {"anchor_max", {1, 1}},
                        {"size", {-40, -40}}}}}}}));
  frame();
  const auto top = root->transform()
                       .find("Top")
                       ->game_object()
                       .get_component<engine::UiRectTransform>()
                       ->canvas_box();
  // The anchor is the middle of the top edge, (540, 1920), and the offset moves the pivot to (550,
  // 1900). The pivot is the box's own top middle, so it reaches 100 to each side and 100 down.
  EXPECT_EQ(top.min, glm::vec2(540 + 10 - 100, 1920 - 20 - 100));
  EXPECT_EQ(top.max, glm::vec2(540 + 10 + 100, 1920 - 20));
  const auto child = root->transform()
                         .find("Top/Child")
                         ->game_object()
                         .get_component<engine::UiRectTransform>()
                         ->canvas_box();
  EXPECT_EQ(child.size(), glm::vec2(100, 20)) << "scaled about its pivot, the parent's centre";
  EXPECT_EQ(child.center(), top.center());
  const auto stretch = root->transform()
                           .find("Stretch")
                           ->game_object()
                           .get_component<engine::UiRectTransform>()
                           ->canvas_box();
  // With the anchors apart, the size is added to the span between them: 1080 - 40 = 1040 wide and
  // 1920 - 40 = 1880 high, centred, which leaves 20 on every side.
  EXPECT_EQ(stretch.min, glm::vec2(20, 20));
  EXPECT_EQ(stretch.max, glm::vec2(1060, 1900));
}

TEST_F(UiTest, HitTestTakesTheTopCanvasThenTheLastDrawnElement) {
  build(canvas(0, 5, {box("LowA", {0, 0}, {400, 400})}));
  engine::GameObject* mid =
      build(canvas(1, 0, {box("Under", {0, 0}, {400, 400}), box("Over", {0, 0}, {200, 200})}));
  build(canvas(0, 9, {box("HighOrderLowLayer", {0, 0}, {600, 600})}));
  frame();
  const glm::vec2 centre_px(270, 480);  // bottom-left origin
  auto hit = engine::ui_hit_test(eng, centre_px);
  ASSERT_NE(hit.object, nullptr);
  // Layer is compared before order: this canvas has order 0 on layer 1 and still beats orders 5
  // and 9 on layer 0. Within it the later sibling lies on top.
  EXPECT_EQ(hit.object->name(), "Over");
  // Off the small box, the earlier sibling in the same canvas is hit.
  hit = engine::ui_hit_test(eng, centre_px + glm::vec2(75, 0));
  // 75 pixels are 150 canvas units, past the small box's half width of 100 but within the larger
  // one's 200.
  EXPECT_EQ(hit.object->name(), "Under");
  // Outside every box of layer 1, the higher order on layer 0 wins.
  hit = engine::ui_hit_test(eng, centre_px + glm::vec2(140, 0));
  EXPECT_EQ(hit.object->name(), "HighOrderLowLayer");
  // An inactive canvas is not there at all; a disabled image is not a target.
  mid->set_active(false);
  // Both boxes of layer 0 lie under the centre, so here the order decides, 9 over 5.
  EXPECT_EQ(engine::ui_hit_test(eng, centre_px).object->name(), "HighOrderLowLayer");
  mid->set_active(true);
  mid->transform().find("Over")->game_object().get_component<engine::UiImage>()->set_enabled(false);
  // The box still has its enabled button, but without the image the point falls through to the
  // sibling below.
  EXPECT_EQ(engine::ui_hit_test(eng, centre_px).object->name(), "Under");
}

TEST_F(UiTest, ButtonEventsAndBindings) {
  engine::GameObject* root =
      build(canvas(0, 0,
                   {
                       box("Button", {0, 0}, {200, 200}, {{{"component", "Probe"}}}),
                   }));
  auto& button = *root->transform().find("Button")->game_object().get_component<UiButton>();
  auto& probe = *root->transform().find("Button")->game_object().get_component<Probe>();
  std::vector<std::string> seen;
  button.on_pointer_down.add([&] { seen.push_back("down"); });
  button.on_pointer_up.add([&] { seen.push_back("up"); });
  button.on_pointer_exit.add([&] { seen.push_back("exit"); });
  button.add_on_click([&] { seen.push_back("click"); });
  // No target is given, and the call lands on the Probe that sits on the button's own object.
  button.on_click.bindings.push_back({nullptr, true, "Probe", "hit"});
  frame();

  tap({540, 960});
  // The click comes after the release, not in place of it.
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "click"}));
  EXPECT_EQ(probe.calls, 1) << "a binding by name reaches the component's handler";

  // Press, slide off, release: no click.
  seen.clear();
  tap({540, 960}, false);
  // These are window pixels: (10, 10) is canvas (20, 1900), far outside the 200-unit box around
  // the centre.
  pointer.move(10, 10);
  frame();
  pointer.up();
  frame();
  // The button that took the press still gets the release although the pointer has left it, so
  // code that pairs down with up stays balanced.
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "exit", "up"}));

  // Not interactable: nothing at all.
  seen.clear();
  button.interactable = false;
  tap({540, 960});
  EXPECT_TRUE(seen.empty());
  // Still 1 from the first tap: neither the slide-off nor the disabled button reached the bound
  // handler.
  EXPECT_EQ(probe.calls, 1);
}

TEST_F(UiTest, APressCallsTheListenersItBeganWith) {
  engine::GameObject& self = eng.world().create_object("Element");
  engine::UiEvent event;
  std::vector<int> calls;
  // More listeners than a press holds on the stack; the first one replaces them all, itself
  // included, while the press goes on.
  event.add([&] {
    calls.push_back(0);
    // This drops the listener that is running, which goes on to use its captured references on the
    // next line. The event therefore has to keep the called functions alive until the press is
    // over.
    event.clear();
    event.add([&] { calls.push_back(99); });
  });
  for (int i = 1; i < 12; ++i) event.add([&calls, i] { calls.push_back(i); });
  event.invoke(self);
  // All twelve run in the order they were added, although the list was emptied during the first
  // call.
  EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  calls.clear();
  event.invoke(self);
  EXPECT_EQ(calls, (std::vector<int>{99})) << "a listener added during a press waits for the next";
}

TEST_F(UiTest, BindingsAreCheckedWhenTheTemplateLoads) {
  std::string error;
  const nlohmann::json bad = canvas(0, 0,
                                    {
                                        box("B", {0, 0}, {10, 10}, {{{"component", "Probe"}}}),
                                    });
  nlohmann::json entry = bad;
  // Child 0 is the box and component 2 its button. The target exists and has a Probe, so the
  // missing handler is the only thing wrong.
  entry["children"][0]["components"][2]["on_click"] = {{"target", "B"}, {"call", "Probe.miss"}};
  EXPECT_EQ(eng.templates().instantiate_entry(entry, "inline", nullptr, &error), nullptr);
  EXPECT_NE(error.find("no handler 'miss'"), std::string::npos) << error;
  // Cleared between attempts, so that each check reads the message of its own load.
  error.clear();
  entry["children"][0]["components"][2]["on_click"] = "NoDot";
  EXPECT_EQ(eng.templates().instantiate_entry(entry, "inline", nullptr, &error), nullptr);
  EXPECT_NE(error.find("Type.handler"), std::string::npos) << error;
  error.clear();
  // The same shape as the first attempt with a handler that exists, which shows that the refusal
  // came from the name and not from the form of the binding.
  entry["children"][0]["components"][2]["on_click"] = {{"target", "B"}, {"call", "Probe.hit"}};
  EXPECT_NE(eng.templates().instantiate_entry(entry, "inline", nullptr, &error), nullptr) << error;
}

TEST_F(UiTest, ScrollViewNormalisedPositionAndDrag) {
  engine::GameObject* root =
      build(canvas(0, 0,
                   {{{"name", "View"},
                     {"components",
                      {{{"component", "UiRect"}, {"size", {500, 300}}},
                       {{"component", "UiImage"}},
                       {{"component", "UiScrollView"}, {"content", "View/Content"}}}},
                     {"children",
                      {{{"name", "Content"},
                        {"components",
                         {{{"component", "UiRect"},
                           {"anchor_min", {0, 0.5}},
                           {"anchor_max", {0, 0.5}},
                           {"pivot", {0, 0.5}},
                           {"size", {1500, 300}}}}}}}}}}));
  auto& view = *root->transform().find("View")->game_object().get_component<engine::UiScrollView>();
  int begins = 0, ends = 0;
  view.on_begin_drag.add([&] { ++begins; });
  view.on_end_drag.add([&] { ++ends; });
  frame();
  EXPECT_FLOAT_EQ(view.horizontal_normalized_position(), 0.0f);
  view.set_horizontal_normalized_position(0.5f);
  EXPECT_FLOAT_EQ(view.horizontal_normalized_position(), 0.5f);
  // The content is 1500 wide in a view of 500, which leaves 1000 units of travel: a position p
  // puts it at x = -1000 · p, so 0.5 gives -500.
  EXPECT_FLOAT_EQ(root->transform().find("View/Content")->local_position().x, -500.0f);
  view.set_horizontal_normalized_position(1.0f);
  EXPECT_FLOAT_EQ(view.horizontal_normalized_position(), 1.0f);

  // Drag 200 canvas units to the right: the content follows, never past the left edge.
  view.set_horizontal_normalized_position(0.5f);
  // Pressed and held, so that the moves below drag the content.
  tap({540, 960}, false);
  pointer.move((540 + 200) / 2.0f, 480);
  frame();
  EXPECT_EQ(begins, 1);
  // From -500, 200 units to the right make -300, which is 0.3 of the travel. The whole movement
  // counts, with nothing lost at the start of the drag.
  EXPECT_NEAR(view.horizontal_normalized_position(), 0.3f, 1e-4);
  pointer.move((540 + 2000) / 2.0f, 480);
  frame();
  // The drag is measured at 2000 units from the press, which would put the content at +1500; it
  // stops at 0, the left edge.
  EXPECT_FLOAT_EQ(view.horizontal_normalized_position(), 0.0f);
  pointer.up();
  frame();
  // Two moves and one release make a single drag, with one begin and one end.
  EXPECT_EQ(ends, 1);
}

TEST(UiSprite, NamesAndTints) {
  bool ok = false;
  // The digits after the hash are red, green, blue and alpha in hexadecimal; the last pair, 80, is
  // 128 of 255.
  auto s = engine::parse_ui_sprite("shape:round#FF000080", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(s.shape, engine::UiSprite::Shape::Round);
  EXPECT_FLOAT_EQ(s.tint.r, 1.0f);
  EXPECT_NEAR(s.tint.a, 128.0f / 255.0f, 1e-6);
  s = engine::parse_ui_sprite("Quiverfall/Image/Arrow/3", &ok);
  EXPECT_TRUE(ok);
  // Without the "shape:" prefix the whole text is kept as the texture's name, slashes included.
  EXPECT_EQ(s.texture, "Quiverfall/Image/Arrow/3");
  // Among these are a shape that is not known, a colour with too few digits and one with letters
  // that are not hexadecimal. The result is told through the flag.
  for (const char* bad : {"shape:star", "shape:rect#12", "shape:rect#GG0000", ""}) {
    engine::parse_ui_sprite(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

}  // namespace

#include "platform/render/null_renderer.h"
#include "platform/ui/ui_draw.h"

namespace {

TEST_F(UiTest, PainterDrawsVisibleElementsInTheRenderersUnits) {
  build(canvas(
      0, 0,
      {
          box("Shown", {0, 0}, {200, 100}),
          {{"name", "Label"},
           {"components",
            {{{"component", "UiRect"}, {"size", {300, 60}}},
             {{"component", "UiText"}, {"text", "LEVEL"}, {"size", 40}}}}},
          {{"name", "Hidden"},
           {"active", false},
           {"components", {{{"component", "UiRect"}}, {{"component", "UiImage"}}}}},
          {{"name", "Clear"},
           {"components",
            {{{"component", "UiRect"}}, {{"component", "UiImage"}, {"color", {0, 0, 0, 0}}}}}},
      }));
  // Lays the elements out first; the painter then draws the boxes as this frame left them.
  frame();
  engine::NullRenderer renderer;
  engine::CameraView view;
  view.viewport = {1080, 1920};
  renderer.begin_frame(view);
  engine::UiPainter painter(renderer);
  // The size drawn for is the renderer's viewport and need not be the window's: here it is 1080 by
  // 1920 while the pointer's window is 540 by 960.
  painter.draw(eng, 1080, 1920);
  renderer.end_frame();
  EXPECT_EQ(painter.last_rects(), 1) << "inactive and fully transparent images draw nothing";
  EXPECT_EQ(painter.last_texts(), 1);
  // The renderer's own counts must agree with the painter's, so nothing was counted without being
  // sent.
  EXPECT_EQ(renderer.stats().ui_rects, 1);
  EXPECT_EQ(renderer.stats().texts, 1);
}

}  // namespace

#include "platform/ui/ui_safe_area.h"

namespace {

// A scroll view's viewport cuts its content: what lies outside is neither drawn nor tapped, what
// straddles the edge is drawn under a clip and tapped only on its inside part.
TEST_F(UiTest, AScrollViewClipsWhatItDrawsAndWhereItTakesTaps) {
  // The viewport spans canvas x 290..790; the content starts at its left edge.
  engine::GameObject* root = build(
      canvas(0, 0,
             {{{"name", "View"},
               {"components",
                {{{"component", "UiRect"}, {"size", {500, 300}}},
                 {{"component", "UiImage"}},
                 {{"component", "UiScrollView"}, {"content", "View/Content"}}}},
               {"children",
                {{{"name", "Content"},
                  {"components",
                   {{{"component", "UiRect"},
                     {"anchor_min", {0, 0.5}},
                     {"anchor_max", {0, 0.5}},
                     {"pivot", {0, 0.5}},
                     {"size", {1500, 300}}}}},
                  {"children",
                   {box("Inside", {-500, 0}, {200, 200}), box("Straddling", {-250, 0}, {200, 200}),
                    box("Outside", {250, 0}, {200, 200})}}}}}}}));
  std::map<std::string, int> clicks;
  // The content spans x 290 to 1790 with its centre at 1040. The tiles therefore lie at 440 to
  // 640, 690 to 890 and 1190 to 1390, against a viewport that ends at 790.
  for (const char* name : {"Inside", "Straddling", "Outside"})
    root->transform()
        .find(std::string("View/Content/") + name)
        ->game_object()
        .get_component<engine::UiButton>()
        ->add_on_click([&clicks, name] { ++clicks[name]; });
  frame();
  tap({540, 960});
  tap({740, 960});   // the straddling tile's inside part
  tap({840, 960});   // its outside part
  tap({1290, 960});  // the tile wholly outside
  EXPECT_EQ(clicks["Inside"], 1);
  // Tapped twice but counted once: x = 740 is inside the viewport, and x = 840 is on the tile but
  // past the edge at 790.
  EXPECT_EQ(clicks["Straddling"], 1);
  EXPECT_EQ(clicks["Outside"], 0);

  engine::NullRenderer renderer;
  engine::CameraView view;
  view.viewport = {1080, 1920};
  renderer.begin_frame(view);
  engine::UiPainter painter(renderer);
  painter.draw(eng, 1080, 1920);
  renderer.end_frame();
  EXPECT_EQ(painter.last_rects(), 3) << "the viewport and two tiles; the third is not drawn";
  const engine::FrameList& f = renderer.last_frame();
  // Both tiles share one clip entry; the entries of the draw order refer to it by index, and -1
  // stands for no clip.
  ASSERT_EQ(f.ui_clips.size(), 1u);
  // Left, bottom, right and top in canvas units: 500 by 300 around the centre (540, 960).
  EXPECT_EQ(f.ui_clips[0], glm::vec4(290, 810, 790, 1110));
  ASSERT_EQ(f.ui_order.size(), 3u);
  EXPECT_EQ(f.ui_order[0].clip, -1) << "the viewport itself is not cut";
  EXPECT_EQ(f.ui_order[1].clip, 0);
  EXPECT_EQ(f.ui_order[2].clip, 0);
}

// Insets shrink the area the reference layout must fit; an element marked safe_area keeps out of
// them, and a window wider than 3:4 keeps a centred portrait column. A label too long for its
// box is drawn smaller.
TEST_F(UiTest, SafeAreaColumnAndTextThatShrinksToItsBox) {
  engine::GameObject* root =
      build(canvas(0, 0,
                   {{{"name", "Corner"},
                     {"components",
                      {{{"component", "UiRect"},
                        {"anchor_min", {1, 1}},
                        {"anchor_max", {1, 1}},
                        {"pivot", {1, 1}},
                        {"size", {100, 100}},
                        {"safe_area", true}}}}},
                    {{"name", "Label"},
                     {"components",
                      {{{"component", "UiRect"}, {"size", {100, 60}}},
                       {{"component", "UiText"}, {"text", "FAR TOO LONG"}, {"size", 40}}}}}}));
  // Looks the box up afresh at each call, since the insets and the new window size below both move
  // it.
  auto corner = [&] {
    return root->transform()
        .find("Corner")
        ->game_object()
        .get_component<engine::UiRectTransform>()
        ->canvas_box();
  };
  const auto& c = *root->get_component<engine::Canvas>();
  engine::ui_set_insets(eng, {120, 0, 0, 0});
  frame();
  // 540x960 less 120 px at the top: the reference height fits 840 px.
  EXPECT_FLOAT_EQ(c.scale(), 840.0f / 1920.0f);
  // The area still covers the whole window, about 2194 units high at this scale. The inset is
  // given in pixels, so it is divided by the scale, about 274 units, before it is taken off the
  // top.
  EXPECT_NEAR(corner().max.y, c.area().y - 120.0f / c.scale(), 1e-3);
  EXPECT_NEAR(corner().max.x, c.area().x, 1e-3);

  engine::ui_set_insets(eng, {});
  pointer.resize(1920, 1080);
  frame();
  // At 1920 by 1080 the scale is 1080 / 1920 = 0.5625 and the area about 3413 by 1920 units; three
  // quarters of that height is 1440.
  EXPECT_NEAR(c.safe_box().size().x, 1440.0f, 1e-3);
  // The column is centred, so its right edge is half the area plus half the column, about 2427.
  EXPECT_NEAR(corner().max.x, (c.area().x + 1440.0f) * 0.5f, 1e-3) << "the column's corner";

  engine::NullRenderer renderer;
  engine::CameraView view;
  view.viewport = {1920, 1080};
  renderer.begin_frame(view);
  engine::UiPainter painter(renderer);
  painter.draw(eng, 1920, 1080);
  renderer.end_frame();
  ASSERT_EQ(renderer.last_frame().ui_texts.size(), 1u);
  // Turns the recorded text height from the renderer's units back into canvas units, so that it
  // can be compared with the size of 40 and the box width of 100 from the template.
  const float drawn =
      renderer.last_frame().ui_texts[0].style.height / c.scale() * renderer.ui_canvas_scale();
  EXPECT_LT(drawn, 40.0f);
  // The text is shrunk just enough to fill the width of the box, not to some fixed smaller size.
  EXPECT_NEAR(renderer.measure_text("FAR TOO LONG", drawn), 100.0f, 0.5f);
}

}  // namespace
