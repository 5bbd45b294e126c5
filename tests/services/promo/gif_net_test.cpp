// The cross-promotion end to end: the real GifNet and facade against a fixture server.
#include <fstream>
#include <set>

#include "promo_fixture.h"

namespace qf_test {
namespace {

// Both entries carry the same version text "v1", and a.gif comes first: the second-launch test
// edits the first "v1" it finds, so swapping the entries would change the wrong image. The Md5
// values are compared and stored as plain text here and are not digests of the images.
const std::string kGoodAnswer = R"({
  "Googleurl": "https://store.example/quiverfall", "Moreurl": "https://more.example/games",
  "SplashNum": 2, "Splashgames": [],
  "Recomgames": [
    {"Img": "a.gif", "Md5": "v1", "Url": "https://store.example/a"},
    {"Img": "b.gif", "Md5": "v1", "Url": "https://store.example/b"}]})";

// Each test gets its own server and data folder, so hit counts start at zero and no cached image
// carries over from another test.
class CrossPromotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server's constructor reports a failed bind only through running(), so the test stops
    // here instead of timing out later.
    ASSERT_TRUE(server.running());
    // The frame counts differ, three against two, so that a test can tell from the number of
    // sprites which image a player took.
    gif_a = make_animated_gif(16, 12, 3, 10);
    gif_b = make_animated_gif(8, 8, 2, 0);
    server.set(kFeedPath, {200, kGoodAnswer});
    server.set(kImagePath + "a.gif", {200, as_text(gif_a)});
    server.set(kImagePath + "b.gif", {200, as_text(gif_b)});
  }
  FixtureHttpServer server;
  TempArea area;
  std::vector<std::uint8_t> gif_a, gif_b;
};

TEST_F(CrossPromotionTest, GoodAnswerFillsBothButtonsCachesTheImagesAndPlaysThem) {
  PromoLaunch launch(area.data, server.base());
  launch.start();
  // This is an assertion that ends the test because the lines below use GifNet::instance, which
  // may be null until the answer has been handled.
  ASSERT_TRUE(launch.run_until([&] { return launch.images_ready(); }));
  EXPECT_TRUE(launch.more->game_object().active_self());
  EXPECT_TRUE(launch.rate->game_object().active_self());
  // One request has to serve both buttons and both images.
  EXPECT_EQ(server.hits(kFeedPath), 1);
  // The cache must hold the served bytes exactly, not a re-encoded picture.
  EXPECT_EQ(read_file(area.data / "a.gif"), as_text(gif_a));
  EXPECT_EQ(read_file(area.data / "b.gif"), as_text(gif_b));
  // The version text is stored in the preferences under the image's own name; the next launch
  // compares it with the answer.
  EXPECT_EQ(launch.prefs->get_string("a.gif"), "v1");
  EXPECT_TRUE(launch.log.any_containing("下载存放路径："));
  // With two entries, index 7 gives the same entry as index 0 instead of reading past the list.
  EXPECT_EQ(GifNet::instance->GetGifInfo(7), GifNet::instance->GetGifInfo(0));  // out of range

  // The players set up after 0.1 s and step frames: b has zero delays, so one frame a step.
  launch.game.run_for(0.2);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(launch.players[i]->_ironGifInfo) << i;
    EXPECT_TRUE(launch.images[i]->enabled());
  }
  // Which player gets which image is not assumed, so the expected count follows the entry's name:
  // 3 for a.gif, 2 for the other.
  for (GifPlayer* player : launch.players)
    EXPECT_EQ(player->_sprites.size(), player->_ironGifInfo->Img == "a.gif" ? 3u : 2u);
  EXPECT_NE(launch.players[0]->_ironGifInfo, launch.players[1]->_ironGifInfo);
  // Over half a second each player shows every one of its frames.
  std::set<const engine::UiPicture*> seen[2];
  // Pictures are counted by address. A skipped frame would make the set too small, and a player
  // that built new pictures on every loop would make it too large.
  for (int f = 0; f < 30; ++f) {
    launch.game.frame();
    for (int i = 0; i < 2; ++i) seen[i].insert(launch.images[i]->picture.get());
  }
  for (int i = 0; i < 2; ++i) EXPECT_EQ(seen[i].size(), launch.players[i]->_sprites.size()) << i;

  // A tap opens the promoted page and is reported; the more-games button opens its page.
  launch.images[0]->get_component<engine::UiButton>()->click();
  launch.more->click();
  // The size is asserted first because the next lines index the list, in the order of the two
  // clicks.
  ASSERT_EQ(launch.opener->opened.size(), 2u);
  // Only the start of the address is checked, since the first player may show either a.gif or
  // b.gif.
  EXPECT_EQ(launch.opener->opened[0].rfind("https://store.example/", 0), 0u);
  EXPECT_EQ(launch.opener->opened[1], "https://more.example/games");
  EXPECT_EQ(launch.analytics->of_kind("custom").size() >= 2, true);
  EXPECT_TRUE(area.outside_data().empty());
}

TEST_F(CrossPromotionTest, SecondLaunchUsesTheCacheAndAChangedVersionReplacesTheFile) {
  {
    // The block ends this launch before the next one begins. Its destructor unsets the address
    // variable, so if it ran later it would take away the address the next launch had just set.
    PromoLaunch first(area.data, server.base());
    first.start();
    ASSERT_TRUE(first.run_until([&] { return first.images_ready(); }));
  }
  {
    PromoLaunch second(area.data, server.base());
    second.start();
    ASSERT_TRUE(second.run_until([&] { return second.images_ready(); }));
    EXPECT_EQ(server.hits(kFeedPath), 2);  // one request per launch
    // The feed is asked again, but the stored "v1" matches the answer, so both image counts stay
    // at 1 from the first launch.
    EXPECT_EQ(server.hits(kImagePath + "a.gif"), 1);
    EXPECT_EQ(server.hits(kImagePath + "b.gif"), 1);
    EXPECT_TRUE(second.log.any_containing("本地a.gif"));
  }
  // The server now has a new a.gif: it is fetched, replaces the cached file, and its version
  // text is stored.
  const auto new_a = make_animated_gif(10, 10, 4, 5, {0x000000, 0x8E44AD, 0x16A085, 0xD35400});
  std::string answer = kGoodAnswer;
  // find() stops at the first "v1", quotes included, which is 4 characters long and belongs to
  // a.gif. The entry of b.gif keeps "v1", so only one image counts as changed.
  answer.replace(answer.find("\"v1\""), 4, "\"v2\"");
  server.set(kFeedPath, {200, answer});
  server.set(kImagePath + "a.gif", {200, as_text(new_a)});
  PromoLaunch third(area.data, server.base());
  third.start();
  ASSERT_TRUE(third.run_until([&] { return third.images_ready(); }));
  // The count for a.gif goes from 1 to 2 while b.gif stays at 1: a changed version costs one
  // download, not a refresh of the whole cache.
  EXPECT_EQ(server.hits(kImagePath + "a.gif"), 2);
  EXPECT_EQ(server.hits(kImagePath + "b.gif"), 1);
  EXPECT_EQ(read_file(area.data / "a.gif"), as_text(new_a));
  EXPECT_EQ(third.prefs->get_string("a.gif"), "v2");
  EXPECT_TRUE(area.outside_data().empty());
}

// A cached copy cut short (a kill while the disk wrote it, a bad block) still has its version
// text: it is found out, deleted and fetched again, and the tile shows its picture.
TEST_F(CrossPromotionTest, ATornCachedImageIsFetchedAgain) {
  {
    // This launch leaves sound copies and their version texts behind, so in the loop below the
    // version alone would make each damaged file look current.
    PromoLaunch first(area.data, server.base());
    first.start();
    ASSERT_TRUE(first.run_until([&] { return first.images_ready(); }));
  }
  const std::string whole = read_file(area.data / "a.gif");
  // Three kinds of damage: half the file keeps a valid header but loses later data, 10 bytes end
  // inside the 13 bytes of signature and screen descriptor, and 400 times 'x' has no GIF signature
  // at all.
  const std::vector<std::string> damages = {whole.substr(0, whole.size() / 2), whole.substr(0, 10),
                                            std::string(400, 'x')};
  // Starts at 1 for the first launch's download. The increment comes before the comparison, so the
  // three rounds expect 2, 3 and 4.
  int fetched = 1;
  for (const std::string& torn : damages) {
    SCOPED_TRACE(torn.size());
    // The stream is a temporary, closed at the end of this statement, so the damaged bytes are in
    // the file before the launch reads it.
    std::ofstream(area.data / "a.gif", std::ios::binary | std::ios::trunc) << torn;
    PromoLaunch next(area.data, server.base());
    next.start();
    ASSERT_TRUE(next.run_until([&] { return next.images_ready(); }));
    EXPECT_EQ(server.hits(kImagePath + "a.gif"), ++fetched);
    EXPECT_EQ(server.hits(kImagePath + "b.gif"), 1) << "a sound copy is still used";
    EXPECT_TRUE(next.log.any_containing("is damaged"));
    // Each round must restore the whole file.
    EXPECT_EQ(read_file(area.data / "a.gif"), whole) << "the cache holds the whole file again";
    next.game.run_for(0.2);
    for (GifPlayer* player : next.players) {
      ASSERT_TRUE(player->_ironGifInfo);
      EXPECT_FALSE(player->_sprites.empty()) << player->_ironGifInfo->Img;
    }
  }
  EXPECT_TRUE(area.outside_data().empty());
}

TEST_F(CrossPromotionTest, ReviewTargetZeroShowsTheRateButtonAndAsksForTheReview) {
  server.set(kFeedPath, {200, R"({"Googleurl": "0"})"});
  PromoLaunch launch(area.data, server.base());
  launch.start();
  // An answer without images still has to end in the loaded state, otherwise anything waiting for
  // it would wait forever.
  ASSERT_TRUE(launch.run_until([&] { return launch.images_ready(); }));
  EXPECT_TRUE(launch.rate->game_object().active_self());
  EXPECT_FALSE(launch.more->game_object().active_self());
  launch.rate->click();
  // The review is requested first and launched on a later poll, so it needs a few frames after the
  // click.
  launch.game.frames(3);
  EXPECT_TRUE(launch.log.any_containing("OpenReview"));
  EXPECT_TRUE(launch.opener->opened.empty());
  EXPECT_TRUE(launch.analytics->of_kind("custom").empty());  // the review is not reported
  // Falling back to the first entry is impossible with an empty list, so the result is null and
  // callers have to check for it.
  EXPECT_EQ(GifNet::instance->GetGifInfo(0), nullptr);       // no entries at all
  // No images in the answer: the players remove themselves.
  launch.game.run_for(0.2);
  EXPECT_FALSE(launch.players[0]->game_object().active_self());
}

TEST_F(CrossPromotionTest, NoServerAddressFetchesNothingAndSaysWhy) {
  PromoLaunch launch(area.data, "");
  launch.start();
  // There is no event to wait for here, so a fixed stretch of game time gives a wrong request the
  // chance to happen.
  launch.game.run_for(0.3);
  EXPECT_EQ(server.total_hits(), 0);
  EXPECT_FALSE(launch.more->game_object().active_self());
  EXPECT_FALSE(launch.rate->game_object().active_self());
  EXPECT_TRUE(launch.log.any_containing("no server address is set"));
}

// Each bad input: the game keeps running, the buttons stay hidden (or as the good part of the
// answer says), no GIF is drawn from a bad file, nothing lands outside the data folder.
TEST_F(CrossPromotionTest, BadInputsLeaveTheGameRunningAndWriteNothingOutside) {
  // One row of the table. serve prepares the server, and expect_log is both the line that must
  // appear and the signal that the input has been handled.
  struct Case {
    const char* name;
    std::function<void(FixtureHttpServer&)> serve;
    const char* expect_log;
    // Only the more-games button needs a flag, as the rate button stays hidden in every case.
    bool more_shown = false;
    bool base_down = false;
  };
  const std::string gif = as_text(make_animated_gif(8, 8, 2, 5));
  auto answer_with = [](const std::string& img) {
    return R"({"Recomgames": [{"Img": )" + img + R"(, "Md5": "v1", "Url": "https://s.example/"}]})";
  };
  const Case cases[] = {
      {"server down", [](FixtureHttpServer&) {}, "访问失败", false, true},
      {"refused",
       [](FixtureHttpServer& s) {
         s.set(kFeedPath, {403, "no"});
       },
       "HTTP 403"},
      {"HTTP 500",
       [](FixtureHttpServer& s) {
         s.set(kFeedPath, {500, "oops"});
       },
       "HTTP 500"},
      {"slow",
       [](FixtureHttpServer& s) {
         // The server accepts the request and never answers, so the one-second total timeout set
         // below has to end it.
         s.set(kFeedPath, {200, "", FixtureHttpServer::Mode::Stall});
       },
       "访问失败"},
      {"endless body",
       [](FixtureHttpServer& s) {
         s.set(kFeedPath, {200, "", FixtureHttpServer::Mode::Endless});
       },
       "larger than"},
      {"302 loop",
       [](FixtureHttpServer& s) {
         // The path redirects to itself, so the client's redirect handling must give up. The
         // expected text lacks its first letter to match either capitalisation.
         s.set(kFeedPath, {302, "", FixtureHttpServer::Mode::Redirect, kFeedPath});
       },
       "edirect"},
      {"redirect to file:",
       [](FixtureHttpServer& s) {
         s.set(kFeedPath, {302, "", FixtureHttpServer::Mode::Redirect, "file:///etc/passwd"});
       },
       "访问失败"},
      {"empty body",
       [](FixtureHttpServer& s) {
         s.set(kFeedPath, {200, ""});
       },
       "返回值为空"},
      {"not JSON",
       [](FixtureHttpServer& s) {
         s.set(kFeedPath, {200, "<html>hi"});
       },
       "not JSON"},
      {"JSON not an object",
       [](FixtureHttpServer& s) {
         s.set(kFeedPath, {200, "[1, 2]"});
       },
       "not a JSON object"},
      {"wrong shape",
       [](FixtureHttpServer& s) {
         // Each of the three fields has a wrong type: a number, a list and a text.
         s.set(kFeedPath, {200, R"({"Googleurl": 5, "Moreurl": ["x"], "Recomgames": "no"})"});
       },
       "not a text"},
      {"huge numbers",
       [](FixtureHttpServer& s) {
         // The number does not fit in 64 bits, yet the good Moreurl beside it must still work,
         // which is why this case expects the more-games button to show.
         s.set(kFeedPath,
               {200, R"({"SplashNum": 99999999999999999999999, "Moreurl": "https://m.example/"})"});
       },
       "SplashNum", true},
      {"non-http link",
       [](FixtureHttpServer& s) {
         // The raw string needs the delimiter j because alert(1) followed by a quote would end a
         // plain R"( string early.
         s.set(kFeedPath,
               {200, R"j({"Moreurl": "javascript:alert(1)", "Googleurl": "intent:x"})j"});
       },
       "not an http(s) address"},
      {"image name with ../",
       [&](FixtureHttpServer& s) {
         // Two steps up from the image folder lead to /escape.gif, where a good GIF is served. The
         // name itself must therefore be the reason nothing is cached, not a failed download.
         s.set(kFeedPath, {200, answer_with(R"("../../escape.gif")")});
         s.set("/escape.gif", {200, gif});
       },
       "not cached"},
      {"absolute image name",
       [&](FixtureHttpServer& s) {
         // Joining a folder with an absolute path in std::filesystem yields the absolute path
         // alone, so this name would leave the data folder. The last line of the test looks for
         // that file.
         s.set(kFeedPath, {200, answer_with(R"("/tmp/qf_abs.gif")")});
         s.set(kImagePath + "/tmp/qf_abs.gif", {200, gif});
       },
       "not cached"},
      {"NUL in image name",
       [&](FixtureHttpServer& s) {
         s.set(kFeedPath, {200, answer_with(R"("a\u0000b.gif")")});
         s.set(kImagePath + "a%00b.gif", {200, gif});
       },
       "not cached"},
      {"name of the store",
       [&](FixtureHttpServer& s) {
         // The preference store lies in the same data folder, so caching an image under this name
         // would overwrite it.
         s.set(kFeedPath, {200, answer_with(R"("prefs.sqlite")")});
         s.set(kImagePath + "prefs.sqlite", {200, gif});
       },
       "program's own files"},
      {"name of the saved record",
       [&](FixtureHttpServer& s) {
         // Image names double as preference keys for the version text, so this name would replace
         // the player's record with "v1".
         s.set(kFeedPath, {200, answer_with(R"("KestrelMossvaleKestrelQuiverfall.PlayerData")")});
         s.set(kImagePath + "KestrelMossvaleKestrelQuiverfall.PlayerData", {200, gif});
       },
       "key of the saved record"},
      {"truncated GIF",
       [&](FixtureHttpServer& s) {
         s.set(kFeedPath, {200, answer_with(R"("cut.gif")")});
         s.set(kImagePath + "cut.gif", {200, gif.substr(0, gif.size() / 2)});
       },
       "is not shown"},
      {"GIF bomb",
       [&](FixtureHttpServer& s) {
         // The header alone claims 65535 x 65535, about 4.29 billion pixels, so the size has to be
         // refused before memory is reserved for it.
         s.set(kFeedPath, {200, answer_with(R"("bomb.gif")")});
         s.set(kImagePath + "bomb.gif", {200, as_text(gif_header_only(65535, 65535))});
       },
       "is not shown"},
      {"PNG served as GIF",
       [&](FixtureHttpServer& s) {
         s.set(kFeedPath, {200, answer_with(R"("png.gif")")});
         s.set(kImagePath + "png.gif", {200, as_text(png_bytes())});
       },
       "not a GIF file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case uses its own folder and server, so a file or reply left by one cannot influence
    // the next.
    TempArea here;
    FixtureHttpServer s;
    c.serve(s);
    std::string base = s.base();
    if (c.base_down) {
      base = s.base();
      s.stop();  // nothing listens on that port any more
    }
    // The settings are kept outside the launch, so the shorter timeout must be set before it is
    // built and is replaced again at the end of each round.
    PromoSettings quick = PromoSettings::get(std::string(QF_SOURCE_DIR) + "/content");
    quick.feed.total_timeout_seconds = 1.0;
    PromoSettings::set(std::string(QF_SOURCE_DIR) + "/content", quick);
    const std::string record_before = "untouched";
    {
      PromoLaunch launch(here.data, base);
      // Written before the start, so that an image stored under this key would show up as a
      // changed record.
      launch.prefs->set_string("KestrelMossvaleKestrelQuiverfall.PlayerData", record_before);
      launch.start();
      // A check that does not end the test, so that a missing log line still lets the other checks
      // and the settings reset below run.
      EXPECT_TRUE(launch.run_until([&] { return launch.log.any_containing(c.expect_log); }))
          << "no log line with " << c.expect_log;
      launch.game.run_for(0.3);  // the players get their chance to draw
      EXPECT_EQ(launch.more->game_object().active_self(), c.more_shown);
      EXPECT_FALSE(launch.rate->game_object().active_self());
      // Drawn only from a good GIF (the fixture's good one reached under a refused name). The
      // worker may still be fetching it on a loaded machine: frames go on until it is there.
      const bool each_shown_has_its_picture = launch.run_until([&] {
        // An image that is active and enabled but has no picture yet makes the loop go on; hidden
        // or disabled ones do not count.
        for (engine::UiImage* image : launch.images)
          if (image->game_object().active_self() && image->enabled() && !image->picture)
            return false;
        return true;
      });
      EXPECT_TRUE(each_shown_has_its_picture);
      EXPECT_EQ(launch.prefs->get_string("KestrelMossvaleKestrelQuiverfall.PlayerData"),
                record_before);
      EXPECT_GT(launch.game.eng->time().frame, 0);
    }
    EXPECT_TRUE(here.outside_data().empty());
    // Only names starting with prefs.sqlite may exist, which allows SQLite's own side files such
    // as a journal and rules out every cached image.
    for (const auto& e : fs::directory_iterator(here.data)) {
      const std::string n = e.path().filename().string();
      EXPECT_TRUE(n.rfind("prefs.sqlite", 0) == 0) << "unexpected file " << n;
    }
    PromoSettings::set(std::string(QF_SOURCE_DIR) + "/content", PromoSettings{});
  }
  // This path lies outside the temporary folder, so outside_data() could not have noticed it.
  EXPECT_FALSE(fs::exists("/tmp/qf_abs.gif"));
}

}  // namespace
}  // namespace qf_test
