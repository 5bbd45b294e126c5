/*
 * Drives the main screen frame by frame and checks what a player would see and hear: the start
 * gate, the coin label, the sliding buttons, the settings switches and coins flying to the
 * counter. The tests act through taps or direct calls, let simulated time pass, then compare
 * widgets, the player record and the recorded sounds and saves. The flag can_start_game links most
 * of the flows: hiding the interface or opening the settings drops it, and it comes back only when
 * the return slide or the closing panel has finished. Sounds, saves and animator clips pile up
 * during a test, so checks on them work from a baseline or a cleared list.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/anim/animator.h"
#include "platform/scene/mesh_renderer.h"
#include "screens/coin_animation.h"
#include "screens/set_layer_helper.h"
#include "screens_fixture.h"

namespace qf_test {
namespace {

using KestrelQuiverfall::GameUIController;

// The history keeps growing, so the result is a running total; callers subtract a count taken
// before the action they measure.
int pulses(engine::Animator& a) {
  int n = 0;
  for (const auto& s : a.history()) n += s == "ShowCoinClip";
  return n;
}

TEST_F(ScreensTest, FreshRecordShowsLevelOneAndItsCoins) {
  EXPECT_EQ(get<engine::UiText>("LevelLabel/LevelText").text, "1");
  EXPECT_EQ(get<engine::UiText>("CoinCounter/CoinText").text, std::to_string(record().coin));
  EXPECT_TRUE(ui->can_start_game);
}

TEST_F(ScreensTest, StartIsRefusedInEveryStateButReady) {
  struct Case {
    const char* state;
    std::function<void()> enter;
  };
  // The cases run in turn on one screen, so each starts from what the one before left behind, with
  // only the ready flag put back by hand.
  const std::vector<Case> cases = {
      {"running", [&] { ui->hide_ui(); }},
      {"settings open",
       [&] {
         ui->on_click_set();
         game.run_for(0.5);
       }},
      {"result",
       [&] {
         ui->hide_ui();
         ui->show_mission_failed();
         game.run_for(0.5);
       }},
      {"returning",
       [&] {
         ui->hide_ui();
         // The wait lets the slide out finish. Ten frames after show_ui the buttons are about a
         // third of the way through a return of some 30 frames, so the screen is visible but not
         // ready.
         game.run_for(0.6);
         ui->show_ui();
         game.frames(10);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    c.enter();
    ASSERT_FALSE(ui->can_start_game);
    // Both offers are closed first, so a refused start that wrongly reopened them would show.
    ui->coin_video_time = ui->arrow_video_time = false;
    // Whatever the case did to the button, it is active from here, which gives the check that it
    // stays active a known starting point.
    at("BtnStart").set_active(false);
    at("BtnStart").set_active(true);
    const int before = clicks();
    ui->on_click_start();
    EXPECT_EQ(clicks(), before + 1) << "the refused start still clicks";
    EXPECT_FALSE(ui->coin_video_time);
    EXPECT_FALSE(ui->arrow_video_time);
    EXPECT_TRUE(at("BtnStart").active_self());
    // Back to Ready for the next case.
    ui->can_start_game = true;
  }
}

TEST_F(ScreensTest, ReadyStartReopensVideoOffersAndHidesThePrompt) {
  ui->coin_video_time = ui->arrow_video_time = false;
  tap("TouchArea");
  EXPECT_EQ(clicks(), 1);
  EXPECT_TRUE(ui->coin_video_time);
  EXPECT_TRUE(ui->arrow_video_time);
  EXPECT_FALSE(at("BtnStart").active_self());
}

TEST_F(ScreensTest, SoundOffSilencesTheInterfaceOnly) {
  record().sound_state = false;
  // With no sound to go by, the offer turning true again is the proof that the start went through.
  ui->coin_video_time = false;
  ui->on_click_start();
  EXPECT_TRUE(game.audio->played.empty());
  EXPECT_TRUE(ui->coin_video_time);
}

TEST_F(ScreensTest, CoinLabelRefreshForms) {
  auto& counter = get<engine::Animator>("CoinCounter");
  // Pulses seen after n frames of 1/60 s: marks at 0, 0.21, 0.42, 0.63 and 0.84 s of real time.
  struct Case {
    bool show;
    int count;
    std::vector<std::pair<int, int>> seen;  // frames, pulses
  };
  // At 60 frames a second the mark at 0.21 s falls at frame 12.6, so frame 12 still shows one
  // pulse and frame 13 shows two. In the same way 0.42 s is frame 25.2, seen at 26. The entry at
  // frame 120 proves that no sixth pulse follows.
  const std::vector<std::pair<int, int>> burst = {{0, 1},  {12, 1}, {13, 2}, {25, 2}, {26, 3},
                                                  {37, 3}, {38, 4}, {50, 4}, {51, 5}, {120, 5}};
  // Counts of 2 and 5 expect the same five pulses: the count chooses between a single pulse and
  // the burst, it does not set the burst's length. Without show the text still changes but nothing
  // pulses.
  const std::vector<Case> cases = {{false, 1, {{0, 0}, {120, 0}}},
                                   {true, 1, {{0, 1}, {120, 1}}},
                                   {true, 2, burst},
                                   {true, 5, burst}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.show << "," << c.count);
    // The last mark of a burst is at 0.84 s, so a full second keeps its pulses out of the next
    // case's baseline.
    game.run_for(1.0);
    const int base = pulses(counter);
    record().coin += 7;
    ui->update_coin(c.show, c.count);
    EXPECT_EQ(get<engine::UiText>("CoinCounter/CoinText").text, std::to_string(record().coin));
    int frame = 0;
    for (const auto& [at_frame, expected] : c.seen) {
      // The table holds frames since the call, so only the difference is stepped. The first entry
      // steps none and checks the pulse made inside update_coin itself.
      game.frames(at_frame - frame);
      frame = at_frame;
      EXPECT_EQ(pulses(counter) - base, expected) << "after " << at_frame << " frames";
    }
  }
}

TEST_F(ScreensTest, ButtonsSlideOutAndBackAndReadyOnlyAfterTheSlide) {
  struct Slide {
    const char* path;
    glm::vec2 out;
  };
  // Offsets are relative to each button's home, and the order matters: home[3] below is BtnCoin.
  const std::vector<Slide> slides = {
      {"BtnSet", {0, 400}}, {"BtnShop", {400, 0}}, {"BtnArrow", {-600, 0}}, {"BtnCoin", {600, 0}}};
  std::vector<glm::vec3> home;
  for (const auto& s : slides) home.push_back(at(s.path).transform().local_position());

  ui->hide_ui();
  EXPECT_FALSE(ui->can_start_game);
  EXPECT_FALSE(at("ItemTips").active_self());
  EXPECT_FALSE(at("ItemHand").active_self());
  // Fifteen frames are half of a 30-frame slide, so BtnCoin should have covered 300 of its 600
  // units. It moves 20 units a frame, so the tolerance of 12 rejects a slide that is a whole frame
  // off.
  game.frames(15);
  const glm::vec3 half = at("BtnCoin").transform().local_position();
  EXPECT_NEAR(half.x, home[3].x + 300.0f, 12.0f) << "linear: half way at half time";
  // This makes 31 frames, one past the end, so the buttons must stop exactly at their offsets and
  // not overshoot.
  game.frames(16);
  for (size_t i = 0; i < slides.size(); ++i) {
    const glm::vec3 p = at(slides[i].path).transform().local_position();
    EXPECT_NEAR(p.x, home[i].x + slides[i].out.x, 1e-3) << slides[i].path;
    EXPECT_NEAR(p.y, home[i].y + slides[i].out.y, 1e-3) << slides[i].path;
  }

  ui->show_ui();
  EXPECT_TRUE(at("BtnStart").active_self());
  EXPECT_TRUE(at("ItemTips").active_self());
  // One frame short of the slide's end; the two frames after the check carry it past.
  game.frames(29);
  EXPECT_FALSE(ui->can_start_game) << "still sliding in";
  game.frames(2);
  EXPECT_TRUE(ui->can_start_game);
  for (size_t i = 0; i < slides.size(); ++i) {
    const glm::vec3 p = at(slides[i].path).transform().local_position();
    EXPECT_NEAR(p.x, home[i].x, 1e-3) << slides[i].path;
    EXPECT_NEAR(p.y, home[i].y, 1e-3) << slides[i].path;
  }
}

// The music loops from the start while the music setting is on. The music switch flips, saves
// and shows that setting, and the music follows at once; the sound switch leaves the music alone.
TEST_F(ScreensTest, TheMusicSwitchGovernsTheMusicAndTheSoundSwitchTheEffects) {
  // The taps below flip the settings, so both must start on for the expected directions to hold.
  ASSERT_TRUE(record().music_state && record().sound_state);
  // The piece is rendered over the first frames, then loops.
  game.run_for(1.5);
  const std::string piece = game.audio->looping;
  EXPECT_FALSE(piece.empty()) << "no music at the start";
  ui->on_click_set();
  game.run_for(0.5);
  auto& panel = get<KestrelQuiverfall::SetLayerHelper>("SetLayer");
  const auto& face = get<engine::UiImage>("SetLayer/Panel/MusicRow/Switch");
  const auto word = [&] { return get<engine::UiText>("SetLayer/Panel/MusicRow/Switch/Word").text; };
  EXPECT_EQ(word(), "ON") << "the panel shows the record's music setting when it opens";
  // A restarted piece would carry the same name, so only the number of loops started can reveal a
  // restart.
  const std::size_t starts = game.audio->loops_started;

  tap("SetLayer/Panel/SoundRow/Switch");
  EXPECT_EQ(game.audio->looping, piece) << "sound off silences the effects only";
  EXPECT_EQ(game.audio->loops_started, starts) << "nor restarts the music";
  // Sound goes back on because the click expected from the music switch depends on it.
  tap("SetLayer/Panel/SoundRow/Switch");

  // Read after the sound taps, since those save as well.
  int writes = game.prefs->writes;
  const int clicked = clicks();
  tap("SetLayer/Panel/MusicRow/Switch");
  EXPECT_FALSE(record().music_state);
  EXPECT_EQ(game.prefs->writes, writes + 1) << "saved at once";
  EXPECT_EQ(game.audio->looping, "");
  EXPECT_EQ(face.sprite, panel.state_fram[1]);
  EXPECT_EQ(word(), "OFF");
  EXPECT_EQ(clicks(), clicked + 1) << "the music switch clicks while sound is on";

  writes = game.prefs->writes;
  tap("SetLayer/Panel/MusicRow/Switch");
  EXPECT_TRUE(record().music_state);
  EXPECT_EQ(game.prefs->writes, writes + 1);
  EXPECT_EQ(game.audio->looping, piece);
  EXPECT_EQ(face.sprite, panel.state_fram[0]);
  EXPECT_EQ(word(), "ON");

  // A record saved with music off keeps it off.
  record().music_state = false;
  // Writing the field directly does not go through the switch, so the music is told to follow the
  // record here.
  KestrelQuiverfall::Holder::instance->update_music();
  EXPECT_EQ(game.audio->looping, "");
}

TEST_F(ScreensTest, SettingsSwitchesClickBeforeTheyFlip) {
  auto& panel = get<KestrelQuiverfall::SetLayerHelper>("SetLayer");
  ui->on_click_set();
  game.run_for(0.5);
  EXPECT_FALSE(ui->can_start_game) << "the panel blocks the start while it is in";
  const auto& sound_face = get<engine::UiImage>("SetLayer/Panel/SoundRow/Switch");
  const int writes = game.prefs->writes;
  // Emptying the list drops the sounds made while opening the panel, so the click counts below are
  // absolute.
  game.audio->played.clear();

  tap("SetLayer/Panel/SoundRow/Switch");
  EXPECT_EQ(clicks(), 1) << "switching sound off still clicks";
  EXPECT_FALSE(record().sound_state);
  EXPECT_EQ(sound_face.sprite, panel.state_fram[1]);
  EXPECT_EQ(game.prefs->writes, writes + 1);
  // Off is told by the knob's side and a word too, not by colour alone.
  const auto knob_x = [&] {
    // The position is local to the switch, so its sign tells the side: negative for off, positive
    // for on.
    return at("SetLayer/Panel/SoundRow/Switch/Knob").transform().local_position().x;
  };
  const auto word = [&] { return get<engine::UiText>("SetLayer/Panel/SoundRow/Switch/Word").text; };
  EXPECT_LT(knob_x(), 0.0f);
  EXPECT_EQ(word(), "OFF");

  tap("SetLayer/Panel/SoundRow/Switch");
  EXPECT_EQ(clicks(), 1) << "switching sound on is silent";
  EXPECT_TRUE(record().sound_state);
  EXPECT_EQ(sound_face.sprite, panel.state_fram[0]);
  EXPECT_GT(knob_x(), 0.0f);
  EXPECT_EQ(word(), "ON");

  const bool music = record().music_state;
  // Kept to show that the vibrate and music switches leave the sound setting alone.
  const bool sound = record().sound_state;
  tap("SetLayer/Panel/VibrateRow/Switch");
  EXPECT_FALSE(record().vibrate_state);
  EXPECT_EQ(record().sound_state, sound);
  EXPECT_EQ(get<engine::UiImage>("SetLayer/Panel/VibrateRow/Switch").sprite, panel.state_fram[1]);
  const int before_music = game.prefs->writes;
  tap("SetLayer/Panel/MusicRow/Switch");
  EXPECT_EQ(record().music_state, !music);
  EXPECT_EQ(record().sound_state, sound);
  EXPECT_EQ(game.prefs->writes, before_music + 1);

  tap("SetLayer/Panel/Close");
  game.run_for(0.5);
  EXPECT_TRUE(ui->can_start_game);
}

}  // namespace
}  // namespace qf_test

namespace qf_test {
namespace {

// A squad felled on the track pays at once, and its coins are seen to fly from where the game
// camera shows the squad to the counter at the top, which climbs as they land.
TEST_F(ScreensTest, ATrackSquadsCoinsBurstFromTheSquadTowardTheCounter) {
  engine::GameObject& eye = game.engine().world().create_object("GameCamera");
  // The squad ends up 3 units to the left, 6 below and 22 ahead of this camera, hence in the lower
  // left of the view.
  eye.transform().set_position({0.0f, 6.0f, -10.0f});
  auto& camera = eye.add_component<engine::Camera>();
  camera.depth = 100;
  const glm::vec3 squad(-3.0f, 0.0f, 12.0f);
  const glm::vec2 area =
      at("CoinCounter").transform().parent()->game_object().get_component<engine::Canvas>()->area();
  const std::optional<glm::vec2> seen = camera.screen_point(squad, area.x / area.y);
  ASSERT_TRUE(seen);
  // The camera answers in fractions of the screen; scaling by the canvas area gives units
  // comparable with the coins' boxes.
  const glm::vec2 squad_on_canvas = *seen * area;
  ASSERT_LT(squad_on_canvas.x, area.x * 0.45f) << "left of the middle, below it";
  ASSERT_LT(squad_on_canvas.y, area.y * 0.45f);

  record().coin = 100;
  ui->update_coin(false, 1);
  // What the run's squad_paid brings the main screen, just before the squad's coins are paid.
  ui->burst_squad_coins(squad);
  record().get_coin(20);
  EXPECT_EQ(record().coin, 120);
  auto& flight = get<KestrelQuiverfall::CoinAnimation>("CoinFlight");
  EXPECT_EQ(flight.flights(), 1);
  EXPECT_NE(get<engine::UiText>("CoinCounter/CoinText").text, "120") << "not before they land";

  const glm::vec2 counter = get<engine::UiRectTransform>("CoinCounter").canvas_box().center();
  // If no coin ever appeared, these would stay huge and both distance checks would fail.
  float nearest_start = 1e9f, nearest_counter = 1e9f;
  for (int frame = 0; frame < 120; ++frame) {
    game.frames(1);
    // Landed coins stay under the flight for reuse, so they are measured too.
    for (engine::Transform* coin : flight.transform().children()) {
      const glm::vec2 c =
          coin->game_object().get_component<engine::UiRectTransform>()->canvas_box().center();
      // Only the first frame counts here, as later the coins have left the squad.
      if (frame == 0) nearest_start = std::min(nearest_start, glm::distance(c, squad_on_canvas));
      nearest_counter = std::min(nearest_counter, glm::distance(c, counter));
    }
  }
  // The first wave is scattered about its start by a few tens of canvas units.
  EXPECT_LT(nearest_start, 90.0f) << "the first coins leave from the squad";
  // The last frames of a flight cover about a twentieth of it each (some 90 canvas units here).
  EXPECT_LT(nearest_counter, 120.0f) << "the coins reach the counter";
  game.run_for(2.0);
  EXPECT_EQ(get<engine::UiText>("CoinCounter/CoinText").text, "120");
}

}  // namespace
}  // namespace qf_test
