// Every session can be played again: the recordings of tests/replays/ (made by
// tools/make_replays.py) must still end their runs where and as they did and leave the same
// record; a session recorded here replays to what it did itself, headless and in a window; and
// the recording file holds what a replay needs, within its size limit, flushed as it grows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/session_recording.h"
#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

// Both paths hang off the compile-time QF_SOURCE_DIR, so the tests read the recordings and the
// content of the source tree wherever the binary is started from.
const fs::path kReplays = fs::path(QF_SOURCE_DIR) / "tests" / "replays";
const std::string kContent = (fs::path(QF_SOURCE_DIR) / "content").string();

// Splits as std::getline does: the newline is dropped, a last newline adds no empty line, blank
// lines in between stay, and an empty text gives an empty list.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

/// What a replay printed, as NAME.expected writes it: "frame F {run_end...}" per run, then the
/// final record line.
std::vector<std::string> replay_outcome(const ProgramRun& run) {
  // The two halves of an outcome come on different streams: stderr tells the frame of each run's
  // end, stdout the event itself. They are paired by order, the nth frame with the nth run_end.
  // The prefix cut off is 27 characters long, so what is kept starts at the frame number.
  std::vector<std::string> frames, out;
  for (const std::string& line : lines_of(run.err))
    if (line.rfind("replay: run ended at frame ", 0) == 0) frames.push_back(line.substr(27));
  // Index of the next unused frame. When stderr named fewer frames than stdout has run ends, the
  // rest get "?", which shows up as a difference in the comparison instead of a read past the end.
  size_t next = 0;
  for (const std::string& line : run.out_lines()) {
    if (line.rfind("{\"event\":\"run_end\"", 0) == 0)
      out.push_back("frame " + (next < frames.size() ? frames[next++] : "?") + " " + line);
    else if (line.rfind("{\"event\":\"final_record\"", 0) == 0)
      out.push_back(line);
  }
  return out;
}

/// Empty when the outcomes match; else from which frame on the run ends differ.
std::string first_difference(const std::vector<std::string>& want,
                             const std::vector<std::string>& got) {
  // Takes the number between "frame " and the next space: "frame 812 {..." has that space at 9, so
  // 3 characters from 6 give "812". A final record line has no such prefix and gives an empty
  // string, which selects the other message below.
  auto frame_of = [](const std::string& line) {
    return line.rfind("frame ", 0) == 0 ? line.substr(6, line.find(' ', 6) - 6) : std::string();
  };
  // Runs to the longer of the two lists, so a missing or an extra line counts as a difference too
  // and is shown as "(nothing)" on the side that lacks it.
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "(nothing)";
    const std::string g = i < got.size() ? got[i] : "(nothing)";
    if (w == g) continue;
    // The expected side names the frame; the replayed side does so only once the expected lines
    // have run out.
    const std::string at = i < want.size() ? frame_of(w) : frame_of(g);
    const std::string what = at.empty() ? "the run ends match, the final record differs"
                                        : "the run ends differ first at frame " + at;
    return what + ":\n  expected " + w + "\n  replayed " + g;
  }
  return {};
}

// Neither seed, level nor data folder is passed: the recording itself has to supply what the
// session started from. The caller gets the whole ProgramRun, since replay_outcome() needs both of
// its streams.
ProgramRun replay(const fs::path& recording, bool headless = true) {
  std::vector<std::string> args = {"--content", kContent, "--replay", recording.string()};
  if (headless) args.insert(args.begin(), "--headless");
  return run_program(args, std::chrono::minutes(5));
}

TEST(Replays, EachRecordedSessionEndsItsRunsAndLeavesItsRecordAsBefore) {
  for (const char* name : {"won_video_claim", "lost_run", "shop_visit", "settings_change"}) {
    SCOPED_TRACE(name);
    const fs::path recording = kReplays / (std::string(name) + ".txt");
    ASSERT_TRUE(fs::is_regular_file(recording)) << "run python3 tools/make_replays.py";
    std::vector<std::string> want;
    // Blank lines and # comments in the .expected file are not part of the outcome and would shift
    // the line-by-line comparison.
    for (const std::string& line :
         lines_of(read_file(kReplays / (std::string(name) + ".expected"))))
      if (!line.empty() && line[0] != '#') want.push_back(line);
    // With nothing expected, a replay that printed nothing would count as a match.
    ASSERT_FALSE(want.empty());
    const ProgramRun run = replay(recording);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // ADD_FAILURE does not end the test, so one changed recording still lets the others be
    // checked; the ASSERTs above do end it.
    if (const std::string difference = first_difference(want, replay_outcome(run));
        !difference.empty())
      ADD_FAILURE() << difference
                    << "\n(after a change of levels or layout: python3 tools/make_replays.py)";
  }
}

// Reads only the .expected files and plays nothing; that a replay really gives these outcomes is
// the test above's part.
TEST(Replays, TheRecordedSessionsAreTheOnesTheyAreNamedFor) {
  // What each must show, so that a re-recording that no longer plays its part is noticed.
  struct Outcome {
    std::vector<nlohmann::json> ends;
    nlohmann::json record;
  };
  // A lambda that returns a value cannot use the ASSERT macros, so an unreadable outcome just
  // leaves `ends` empty, and the size checks below stop the test before ends[0] is touched.
  auto outcome = [](const char* name) {
    Outcome o;
    for (const std::string& line :
         lines_of(read_file(kReplays / (std::string(name) + ".expected")))) {
      // Parsing starts at the first brace, as "frame F " in front of it is not JSON.
      if (line.rfind("frame ", 0) == 0)
        o.ends.push_back(nlohmann::json::parse(line.substr(line.find('{'))));
      if (line.rfind("{\"event\":\"final_record\"", 0) == 0)
        o.record = nlohmann::json::parse(line)["record"];
    }
    return o;
  };
  const Outcome won = outcome("won_video_claim");
  ASSERT_EQ(won.ends.size(), 1u);
  EXPECT_EQ(won.ends[0]["result"], "won");
  // By video the claim pays three times the plain reward (the track's pay comes on top).
  EXPECT_GE(won.record["coin"].get<int>(), 3 * won.ends[0]["reward"].get<int>());
  const Outcome lost = outcome("lost_run");
  ASSERT_EQ(lost.ends.size(), 1u);
  EXPECT_EQ(lost.ends[0]["result"], "lost");
  const Outcome settings = outcome("settings_change");
  // Compared as JSON booleans: a missing setting or a 0 would not equal false.
  EXPECT_EQ(settings.record["sound_state"], false);
  EXPECT_EQ(settings.record["vibrate_state"], false);
  const Outcome shop = outcome("shop_visit");
  EXPECT_EQ(shop.record["skins"][1]["unlock"], true) << "skin 1 got by video";
  EXPECT_EQ(shop.record["choice_arrow"], 1);
}

/// Plays a session live with a recording, then its replay: the same ends, the same record.
TEST(Recording, AReplayEndsItsRunsAndLeavesItsRecordAsTheSessionDid) {
  // The data folder is new, so the first session starts without a record. Seed, screen and level
  // are given explicitly so that the header can be checked against them.
  TempDir dir;
  const std::string data = dir.str("data"), recording = dir.str("two_runs.txt");
  const ProgramRun live =
      run_program({"--headless", "--autoplay", "--runs", "2", "--seed", "5", "--screen", "720x1280",
                   "--level", "1", "--data-dir", data, "--record", recording},
                  std::chrono::minutes(5));
  ASSERT_EQ(live.exit_code, 0) << live.err;
  // Read before the second session below plays on the same data folder and may change the stored
  // record.
  const std::optional<std::string> saved = stored_text(data + "/prefs.sqlite", kRecordKey);
  ASSERT_TRUE(saved);
  KestrelQuiverfall::RecordingHeader header;
  std::string error;
  ASSERT_TRUE(KestrelQuiverfall::read_recording_header(recording, header, error)) << error;
  EXPECT_EQ(header.seed, 5u);
  EXPECT_EQ(header.width, 720);
  EXPECT_EQ(header.height, 1280);
  EXPECT_FALSE(header.has_record) << "a first-time player";
  EXPECT_EQ(header.level, 1);
  EXPECT_EQ(header.content.size(), 16u);

  const ProgramRun again = replay(recording);
  ASSERT_EQ(again.exit_code, 0) << again.err;
  std::vector<std::string> live_ends, replay_ends;
  for (const std::string& line : live.out_lines())
    if (line.rfind("{\"event\":\"run_end\"", 0) == 0) live_ends.push_back(line);
  std::string final_record;
  for (const std::string& line : again.out_lines()) {
    if (line.rfind("{\"event\":\"run_end\"", 0) == 0) replay_ends.push_back(line);
    if (line.rfind("{\"event\":\"final_record\"", 0) == 0) final_record = line;
  }
  ASSERT_EQ(live_ends.size(), 2u);
  // The comma belongs to the pattern: without it, map 10 would match as well.
  EXPECT_NE(live_ends[0].find("\"map\":1,"), std::string::npos) << live_ends[0];
  // Compares the lines as text, so count, order and every field must agree.
  EXPECT_EQ(replay_ends, live_ends);
  ASSERT_FALSE(final_record.empty());
  // Both sides are parsed first, so spacing and key order do not matter here, only the values.
  EXPECT_EQ(nlohmann::json::parse(final_record)["record"], nlohmann::json::parse(*saved));

  // The second session starts from the record the first left: its recording carries it.
  const std::string second = dir.str("one_more.txt");
  ASSERT_EQ(run_program(
                {"--headless", "--autoplay", "--runs", "1", "--data-dir", data, "--record", second},
                std::chrono::minutes(5))
                .exit_code,
            0);
  // The same header object is read into again; has_record was false after the first file, so true
  // must come from this one.
  ASSERT_TRUE(KestrelQuiverfall::read_recording_header(second, header, error)) << error;
  EXPECT_TRUE(header.has_record);
  // Here the text itself must match, not just its JSON meaning.
  EXPECT_EQ(header.record, *saved);
}

TEST(Recording, AReplayInAWindowLeavesTheRecordAHeadlessOneDoes) {
  const ProgramRun run = replay(kReplays / "settings_change.txt", false);
  // Its exit code is not looked at (as in the drawn-frame tests): under LeakSanitizer the software
  // GL driver's unloaded module leaves leaks that make it 1. The printed record is what counts.
  ASSERT_FALSE(run.timed_out);
  // A crash or a hang still fails the test, even though the exit code is ignored.
  ASSERT_EQ(run.signal, 0) << run.err;
  const std::vector<std::string> got = replay_outcome(run);
  std::string want;
  for (const std::string& line : lines_of(read_file(kReplays / "settings_change.expected")))
    if (line.rfind("{\"event\":\"final_record\"", 0) == 0) want = line;
  // back() on an empty list is undefined, so this has to stop the test first. The comparison then
  // relies on the final record being the last line of the outcome.
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), want);
}

TEST(Recording, EachSessionIsRecordedInTheDataFolderAndTheLastThreeAreKept) {
  TempDir dir;
  const std::string data = dir.str("data");
  // No --record is given: these are the recordings the program makes by itself.
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(run_program({"--headless", "--frames", "3", "--data-dir", data}).exit_code, 0);
  std::vector<std::string> sessions;
  // The folder holds other files as well, such as the record's store, so only names starting with
  // "session-" count. The iteration order is unspecified, which does no harm as each file gets the
  // same checks.
  for (const auto& entry : fs::directory_iterator(data))
    if (entry.path().filename().string().rfind("session-", 0) == 0)
      sessions.push_back(entry.path().string());
  ASSERT_EQ(sessions.size(), 3u);
  for (const std::string& s : sessions) {
    const std::string text = read_file(s);
    EXPECT_NE(text.find("# record: "), std::string::npos) << s;
    EXPECT_NE(text.find("# end: "), std::string::npos) << s;
  }
}

// Drives the recorder directly, without the program, so that times, coordinates and file size can
// be checked exactly.
TEST(Recording, TheFileHoldsEachFrameAsItEndsAndStopsAtItsLimit) {
  TempDir dir;
  const std::string path = dir.str("r.txt");
  KestrelQuiverfall::RecordingHeader header;
  header.version = "test";
  header.seed = 42;
  header.width = 540;
  header.height = 960;
  header.has_record = true;
  // Holds a # , an escaped \n and a real line break. The header is made of lines starting with #,
  // so the text must be escaped on writing and come back unchanged, with the two kinds of \n still
  // told apart.
  header.record = "{\"coin\":3, \"odd\":\"a # b\\n\"}\nsecond line";  // a damaged text
  KestrelQuiverfall::SessionRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(path, header, error)) << error;
  KestrelQuiverfall::RecordingHeader back;
  // The recorder is still open here: the header must be on disk as soon as open() returns.
  ASSERT_TRUE(KestrelQuiverfall::read_recording_header(path, back, error)) << error;
  EXPECT_EQ(back.record, header.record);
  EXPECT_EQ(back.seed, 42u);

  using Action = KestrelQuiverfall::PointerEvent::Action;
  // The event comes at 7/60 s and its frame ends at 8/60 s. 100.25 is exact in binary but 1e-3 is
  // not, so the equality checks below also demand enough digits in the file.
  recorder.add({1.0 / 60 * 7, Action::Down, 100.25f, 1e-3f, ""});
  recorder.frame_done(1.0 / 60 * 8);
  // On disk without a close: a kill now keeps it.
  std::vector<KestrelQuiverfall::PointerEvent> events;
  // The pointer script loader reads the same file, so it has to pass over the header's # lines.
  ASSERT_TRUE(KestrelQuiverfall::load_pointer_script(path, events, error)) << error;
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].x, 100.25f);
  EXPECT_EQ(events[0].y, 1e-3f);
  // The time may be rounded down but not up: a value just above 7/60 would reach the replay one
  // frame late. With the next check it must lie in (0.1, 0.11667], which keeps it in its own
  // frame.
  EXPECT_LE(events[0].time, 1.0 / 60 * 7) << "never later than the frame it came in";
  EXPECT_GT(events[0].time, 1.0 / 60 * 6);

  // A thousand seconds of play with a new position in each frame, enough to run into the size
  // limit.
  for (int i = 0; i < 60000; ++i) {
    recorder.add({8.0 + i / 60.0, Action::Move, 333.5f + i, 777.0f, ""});
    recorder.frame_done(8.0 + i / 60.0);
  }
  // Closing after the limit must not add the end line that an ordinary close writes.
  recorder.close(2000.0);
  // The limit covers the whole file, the notice that it was reached included.
  EXPECT_LE(fs::file_size(path), KestrelQuiverfall::SessionRecorder::kMaxBytes);
  const std::string text = read_file(path);
  EXPECT_NE(text.find("reached its size limit"), std::string::npos);
  EXPECT_EQ(text.find("# end: "), std::string::npos) << "its input stops before the end";
}

TEST(Recording, ABrokenRecordingOrOptionsBesideItAreRefused) {
  TempDir dir;
  const std::string good = dir.str("good.txt");
  {
    KestrelQuiverfall::RecordingHeader header;
    // The cases below edit this file's text, so they depend on what this header writes: seed 1, no
    // record and a 100x100 screen.
    header.width = header.height = 100;
    KestrelQuiverfall::SessionRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(good, header, error));
    recorder.close(1.0);
  }
  const std::string header = read_file(good);
  // Removes the line and its newline, hence the + 1. The line must be present, since erase()
  // throws when find() returns npos.
  auto without = [&](const std::string& line) {
    std::string text = header;
    text.erase(text.find(line), line.size() + 1);
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"a plain script", "1.0 down 10 10\n", "is not a Quiverfall session recording"},
      {"no seed", without("# seed: 1"), "seed"},
      {"no record", without("# record: none"), "record"},
      {"a bad screen", std::string(header).replace(header.find("100x100"), 7, "9x99999"), "screen"},
      {"a bad event", header + "2.0 jump 1 1\n", "unknown action"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir.path() / "bad.txt", c.text);
    const ProgramRun run = run_program({"--headless", "--replay", dir.str("bad.txt")});
    EXPECT_EQ(run.exit_code, 2);
    // Exit code 2 alone would also fit a refusal for another reason, so the message must name the
    // fault of this case.
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // The recording is valid in the first two, so only the option beside it can be the reason for
  // the refusal.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--replay", good, "--seed", "3"},
        std::vector<std::string>{"--replay", good, "--autoplay"},
        std::vector<std::string>{"--replay", dir.str("missing.txt")}}) {
    const ProgramRun run = run_program(args);
    EXPECT_EQ(run.exit_code, 2) << run.err;
  }
  // A replay never plays over a player's record.
  const std::string data = dir.str("data");
  // This short session leaves a record in the data folder, which the replay after it must then
  // refuse to use.
  ASSERT_EQ(run_program({"--headless", "--frames", "1", "--data-dir", data}).exit_code, 0);
  const ProgramRun run = run_program({"--headless", "--replay", good, "--data-dir", data});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("already holds a record"), std::string::npos) << run.err;
}

}  // namespace
