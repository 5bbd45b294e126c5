#pragma once
// A session's input as it happens, written as a pointer script (app/script_input.h) that can be
// played again: comment lines at the top say what the replay needs (version, seed, screen,
// content, the saved record at the start, whether a person was at a window), then one line per
// press, move and release, stamped with the game time of the frame it went into.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/script_input.h"

namespace KestrelQuiverfall {

struct RecordingHeader {
  std::string version;
  unsigned long long seed = 1;
  int width = 0, height = 0;
  std::string content;          // the content folder's identity (content_identity.h)
  bool has_record = false;      // false: the session began as a first-time player
  std::string record;           // the saved record's text at the start
  bool player_present = false;  // a window: ad breaks wait for their close button
  std::optional<int> level;     // the map made current at the start (--level)
};

/// The comment lines that open a recording.
std::string recording_header_text(const RecordingHeader& header);
/// Reads the header of a recording; false with `error` naming the file and what is missing.
bool read_recording_header(const std::string& path, RecordingHeader& out, std::string& error);
/// The last game time a recording reaches: its end line, else its last event or time mark
/// (a session that was killed), at most a day. 0 when it holds none.
double recording_end_time(const std::string& path);

/// What a replay prints at its end: {"event":"final_record","record":{...}} with the saved
/// record (null when there is none; a text that is not JSON, as a string).
std::string final_record_line(const std::optional<std::string>& saved);

/// One line of a recording's event, as a script reads it back to the same bits.
std::string recorded_event_line(const PointerEvent& event);

class SessionRecorder {
 public:
  ~SessionRecorder();
  /// Creates `path` (replacing it) and writes the header; false with `error`.
  bool open(const std::string& path, const RecordingHeader& header, std::string& error);
  bool is_open() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }
  /// Keeps an event for the next flush.
  void add(const PointerEvent& event);
  /// A comment line for a developer reading the file (a resized window).
  void note(const std::string& text);
  /// After every frame: writes what came in, and at least once a second of game time a time
  /// mark, so that a killed session loses at most its last second.
  void frame_done(double game_time);
  /// Writes the end line (the game time the session stopped at) and closes the file.
  void close(double game_time);

  /// A recording stops growing at this size; the end line still fits.
  static constexpr std::size_t kMaxBytes = 1024 * 1024;

 private:
  void write(const std::string& text);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string pending_;
  std::size_t written_ = 0;
  bool full_ = false;
  double last_mark_ = 0.0;
};

/// A new recording's path in the data folder (session-YYYYMMDD-HHMMSS-mmm.txt, UTC), after removing
/// the oldest ones so that with it at most `keep` remain.
std::string next_session_recording(const std::string& data_dir, int keep);

}  // namespace KestrelQuiverfall
