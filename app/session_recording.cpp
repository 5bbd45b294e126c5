/*
 * Writes a session's pointer input to a text file as it is played, and reads back what a replay
 * needs to start and to know its end. SessionRecorder gathers lines in pending_; frame_done()
 * writes and flushes them, and close() adds the end mark. Everything but the events is a '#'
 * comment, so the file stays a valid pointer script. The reading functions look for the same marks
 * and keys the writing ones print, so both sides have to change together.
 */
#include "app/session_recording.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace KestrelQuiverfall {
namespace {

namespace fs = std::filesystem;

// read_recording_header() compares this line whole, so changing one character makes recordings
// already on disk unreadable.
constexpr const char* kFirstLine =
    "# Quiverfall session recording (play it again: quiverfall --replay FILE)";
constexpr const char* kTimeMark = "# time: ";
constexpr const char* kEndMark = "# end: ";
constexpr const char* kSessionPrefix = "session-";
constexpr double kMaxSeconds = 86400.0;

/// Game seconds as a script line gives them, never later than `t`: the replay feeds an event
/// in the first frame whose time has reached it, which is then the very frame it came in.
std::string time_text(double t) {
  // Floored to whole microseconds before printing, because %.6f rounds: 1.2345678 becomes 1.234567
  // here, not 1.234568.
  char text[40];
  std::snprintf(text, sizeof text, "%.6f", std::floor(t * 1e6) / 1e6);
  return text;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::string recording_header_text(const RecordingHeader& h) {
  std::ostringstream out;
  out << kFirstLine << "\n";
  out << "# version: " << h.version << "\n";
  out << "# seed: " << h.seed << "\n";
  out << "# screen: " << h.width << "x" << h.height << "\n";
  out << "# content: " << h.content << "\n";
  out << "# window: " << (h.player_present ? "yes" : "no") << "\n";
  if (h.level) out << "# level: " << *h.level << "\n";
  // As a JSON string: whatever the store held (even a damaged text) stays on one line.
  out << "# record: " << (h.has_record ? nlohmann::json(h.record).dump() : "none") << "\n";
  return out.str();
}

bool read_recording_header(const std::string& path, RecordingHeader& out, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return error = "replay: " + path + " is not a file", false;
  std::ifstream in(path);
  if (!in) return error = "replay: cannot read " + path, false;
  std::string line;
  if (!std::getline(in, line) || line != kFirstLine)
    return error = "replay: " + path + " is not a Quiverfall session recording", false;
  out = {};
  bool seed = false, screen = false, record = false;
  int number = 1;
  // The header has no closing mark: it runs until the first line that does not begin with "# ",
  // normally the first event. Time marks and notes written before that event pass through here
  // too, and keys not known below are ignored.
  while (std::getline(in, line) && starts_with(line, "# ")) {
    ++number;
    // For "# seed: 42" the colon is at 6, so the key is the 4 characters from 2 and the value
    // starts at 8.
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(2, colon - 2);
    const std::string value = line.substr(colon + 2);
    auto bad = [&](const std::string& what) {
      error = "replay: " + path + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    if (key == "version") {
      out.version = value;
    } else if (key == "content") {
      out.content = value;
    } else if (key == "window") {
      if (value != "yes" && value != "no") return bad("window must be yes or no");
      out.player_present = value == "yes";
    } else if (key == "seed") {
      // from_chars skips no spaces and takes no sign for an unsigned type, so "-1" fails. `end`
      // has to be the end of the value, or "12x" would pass as 12.
      auto [end, ec2] = std::from_chars(value.data(), value.data() + value.size(), out.seed);
      if (ec2 != std::errc() || end != value.data() + value.size())
        return bad("the seed must be a whole number");
      seed = true;
    } else if (key == "screen") {
      const size_t x = value.find('x');
      int w = 0, h = 0;
      const char* b = value.data();
      const char* e = b + value.size();
      // "1280x720" splits at 4 into 1280 and 720. A number too large for an int leaves w or h at
      // 0, which the lower bound then refuses.
      if (x == std::string::npos || std::from_chars(b, b + x, w).ptr != b + x ||
          std::from_chars(b + x + 1, e, h).ptr != e || w < 16 || h < 16 || w > 16384 || h > 16384)
        return bad("the screen must be WIDTHxHEIGHT in pixels (16..16384)");
      out.width = w;
      out.height = h;
      screen = true;
    } else if (key == "level") {
      int level = 0;
      auto [end, ec2] = std::from_chars(value.data(), value.data() + value.size(), level);
      if (ec2 != std::errc() || end != value.data() + value.size() || level < 0)
        return bad("the level must be a map index of 0 or more");
      out.level = level;
    } else if (key == "record") {
      if (value != "none") {
        // With exceptions off, broken JSON comes back as a discarded value; that is no string
        // either, so one test covers both cases.
        const nlohmann::json text = nlohmann::json::parse(value, nullptr, false);
        if (!text.is_string()) return bad("the record must be none or a JSON string");
        out.record = text.get<std::string>();
        out.has_record = true;
      }
      record = true;
    }
  }
  // Only the first lacking line is named. Version, content, window and level may be absent and
  // keep the defaults of RecordingHeader.
  if (!seed || !screen || !record)
    return error = "replay: " + path + ": the header lacks its " +
                   (!seed     ? "seed"
                    : !screen ? "screen"
                              : "record") +
                   " line",
           false;
  return true;
}

double recording_end_time(const std::string& path) {
  std::ifstream in(path);
  // The largest time wins, not the last line. A file that cannot be opened yields no lines and so
  // gives 0.
  double last = 0.0;
  std::string line;
  while (std::getline(in, line)) {
    const char* at = nullptr;
    if (starts_with(line, kEndMark))
      at = line.c_str() + std::strlen(kEndMark);
    else if (starts_with(line, kTimeMark))
      at = line.c_str() + std::strlen(kTimeMark);
    else if (!line.empty() && line[0] != '#')
      at = line.c_str();
    if (!at) continue;
    char* end = nullptr;
    // strtod stops at the space after the time, so an event line needs no further splitting; `end`
    // equal to `at` means there was no number.
    const double t = std::strtod(at, &end);
    // A day at most, as a script's times: a damaged mark must not keep a replay going for ever.
    if (end != at && t >= 0.0 && t <= kMaxSeconds) last = std::max(last, t);
  }
  return last;
}

std::string final_record_line(const std::optional<std::string>& saved) {
  nlohmann::ordered_json line;
  line["event"] = "final_record";
  line["record"] = saved ? nlohmann::ordered_json::parse(*saved, nullptr, false) : nullptr;
  // Only the parse above can give a discarded value, so `saved` is known to hold a text here.
  if (line["record"].is_discarded()) line["record"] = *saved;
  return line.dump();
}

namespace {

// One event's line into `out`, formatted on the stack: the recorder runs every frame of a session
// and must not allocate once its buffer has grown.
std::size_t format_event_line(const PointerEvent& e, char* out, std::size_t size) {
  const double t = std::floor(e.time * 1e6) / 1e6;
  if (e.action == PointerEvent::Action::Back)
    return static_cast<std::size_t>(std::max(0, std::snprintf(out, size, "%.6f back\n", t)));
  // Anything but a down or a move is written as "up", and `target` is not written at all: events
  // given here must be plain presses, moves and releases in pixels, or back.
  const char* action = e.action == PointerEvent::Action::Down   ? "down"
                       : e.action == PointerEvent::Action::Move ? "move"
                                                                : "up";
  // Nine significant digits are enough to bring any finite float back to the same bits.
  const int n = std::snprintf(out, size, "%.6f %s %.9g %.9g\n", t, action, static_cast<double>(e.x),
                              static_cast<double>(e.y));
  // snprintf returns the length it wanted, or a negative number on failure. Clamping keeps the
  // callers from reading past the text: at most 127 characters for their 128-byte buffers.
  return static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(size) - 1));
}

}  // namespace

std::string recorded_event_line(const PointerEvent& e) {
  char line[128];
  return std::string(line, format_event_line(e, line, sizeof line));
}

// Closes without an end mark and drops lines still pending; recording_end_time() then falls back
// on the last event or time mark.
SessionRecorder::~SessionRecorder() {
  if (file_) std::fclose(file_);
}

bool SessionRecorder::open(const std::string& path, const RecordingHeader& header,
                           std::string& error) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return error = "cannot write the recording " + path, false;
  path_ = path;
  write(recording_header_text(header));
  // Flushed at once, so a session killed before its first frame still leaves a complete header.
  std::fflush(file_);
  pending_.reserve(4096);  // a frame's lines: no growth while the session plays
  return true;
}

void SessionRecorder::add(const PointerEvent& event) {
  if (!file_ || full_) return;
  char line[128];
  pending_.append(line, format_event_line(event, line, sizeof line));
}

void SessionRecorder::note(const std::string& text) {
  if (file_ && !full_) pending_ += "# " + text + "\n";
}

void SessionRecorder::frame_done(double game_time) {
  if (!file_ || full_) return;
  // With no input since a write at 10.0, nothing more is written until game time reaches 11.0.
  if (pending_.empty() && game_time - last_mark_ < 1.0) return;
  // An event line says how far the session went as well as a mark would.
  if (pending_.empty()) {
    char mark[64];
    const int n =
        std::snprintf(mark, sizeof mark, "%s%.6f\n", kTimeMark, std::floor(game_time * 1e6) / 1e6);
    pending_.append(mark, static_cast<std::size_t>(std::clamp(n, 0, 63)));
  }
  last_mark_ = game_time;
  // The 64 bytes held back leave room for either the 54-byte notice or the end line. The notice
  // replaces this frame's lines as a whole, so no event is cut in the middle.
  if (written_ + pending_.size() > kMaxBytes - 64) {
    // No end line after this: a replay stops where the recorded input stops.
    full_ = true;
    pending_ = "# the recording stops here: it reached its size limit\n";
  }
  write(pending_);
  pending_.clear();
  // Every frame that wrote: a kill loses nothing that reached this point.
  std::fflush(file_);
}

void SessionRecorder::close(double game_time) {
  if (!file_) return;
  // Goes first so that pending events stand before the end mark. It may also set full_, which is
  // why that is tested only afterwards.
  frame_done(game_time);
  if (!full_) write(kEndMark + time_text(game_time) + "\n");
  std::fclose(file_);
  file_ = nullptr;
}

void SessionRecorder::write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), file_);
  written_ += text.size();
}

std::string next_session_recording(const std::string& data_dir, int keep) {
  std::vector<fs::path> old;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(data_dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (starts_with(name, kSessionPrefix) && entry.path().extension() == ".txt")
      old.push_back(entry.path());
  }
  // The names carry their time: the name order is the age order.
  std::sort(old.begin(), old.end());
  // Leaves room for the new file: with keep 3 and 5 old ones, three are removed and 2 stay. A keep
  // below 1 counts as 1. The entry leaves the list even when its file cannot be removed, so the
  // loop still ends.
  while (!old.empty() && old.size() + 1 > static_cast<size_t>(std::max(keep, 1))) {
    fs::remove(old.front(), ec);
    old.erase(old.begin());
  }
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[40];
  const size_t used = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  // Padded to three digits, since the name order has to match the age order: "-007" sorts before
  // "-070", while "-7" would not.
  std::snprintf(stamp + used, sizeof stamp - used, "-%03lld", ms);
  std::string name = std::string(kSessionPrefix) + stamp;
  // Two starts in one second (a test, a quick restart) each keep their own file.
  fs::path path = fs::path(data_dir) / (name + ".txt");
  // Only a path is chosen here; SessionRecorder::open() creates the file. Until then a second call
  // could return the same name.
  for (int n = 2; fs::exists(path, ec); ++n)
    path = fs::path(data_dir) / (name + "." + std::to_string(n) + ".txt");
  return path.string();
}

}  // namespace KestrelQuiverfall
