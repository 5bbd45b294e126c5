#pragma once
// A piece of music kept as its score: instruments (timbre and envelope) and notes on a beat
// grid. A minute of music is a few kilobytes this way; the game renders it to samples with the
// synthesiser when the piece is first wanted. The piece loops: tails that ring past its end are
// folded onto its start, so the last bar flows into the first.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/synth.h"

namespace engine {

struct ScoreInstrument {
  std::string name;
  /// Weights of harmonics 1, 2, ...; empty for a noise instrument.
  std::vector<double> harmonics;
  /// Low-pass cutoff of a noise instrument, Hz; 0 for a tonal one.
  double noise_cutoff = 0.0;
  double attack = 0.004;  // seconds
  double decay = 0.2;     // seconds (time constant)
  double length = 1.0;    // seconds each note rings
};

struct ScoreNote {
  double beat = 0.0;      // from the piece's start
  int instrument = 0;     // index into the instruments
  int pitch = 60;         // MIDI note number (69 = A4 = 440 Hz); ignored by noise
  double velocity = 1.0;  // 0..1
};

struct Score {
  int rate = 22050;            // Hz of the rendered samples
  double beat_seconds = 0.5;   // seconds per beat
  double length_beats = 16.0;  // the loop's length
  double peak = 0.5;           // fraction of full scale the rendered piece is scaled to
  std::vector<ScoreInstrument> instruments;
  std::vector<ScoreNote> notes;

  double seconds() const { return beat_seconds * length_beats; }
};

/// Reads a score's JSON text; false with `error` saying what is wrong (the score is then left as
/// it was). Limits keep a broken or hostile file from asking for hours of samples.
bool parse_score(const std::string& text, Score& out, std::string& error);
/// The score's JSON text, which parse_score reads back to the same score.
std::string score_text(const Score& score);
/// A score rendered a little at a time, so that a minute of music is made over many frames, or
/// in slices on a thread beside them (engine::BackgroundJob), instead of stalling one. Work is
/// counted in samples: a note costs its length in samples times its harmonics (a noise note two),
/// and after the last note the pass that finds the piece's peak costs one a sample, the one that
/// scales it and turns it into 16-bit samples four.
class ScoreRendering {
 public:
  explicit ScoreRendering(Score score);
  /// Does about `work` samples' worth more (at least one note or one sample); true once the
  /// piece is whole.
  bool advance(std::size_t work);
  bool done() const { return stage_ == Stage::Done; }
  /// The whole piece (empty before it is done): one loop at `rate()` Hz, scaled to its peak.
  const synth::Buffer& samples() const { return done() ? buffer_ : empty_; }
  /// The whole piece as 16-bit samples, moved out (empty before it is done, and after).
  std::vector<std::int16_t> take_pcm16() { return done() ? std::move(pcm_) : decltype(pcm_)(); }
  int rate() const { return score_.rate; }

 private:
  enum class Stage { Start, Notes, Peak, Scale, Done };
  void fold_tails();

  Score score_;
  synth::Buffer buffer_;
  synth::Buffer empty_;
  std::vector<std::int16_t> pcm_;
  Stage stage_ = Stage::Start;
  std::size_t next_ = 0;  // the next note, then the next sample of the pass
  double max_abs_ = 0.0;
};

/// Reads a score's JSON file; nullopt with an "audio:" log line naming `name` when it cannot be
/// read or is not a score.
std::optional<Score> read_score_file(const std::string& name, const std::string& path);

class AudioBackend;
struct AudioClip;

/// Reads the score file at `path`, renders it and hands the samples to `audio` as clip `name`;
/// nullptr with an "audio:" log line when the file cannot be read or is not a score.
std::shared_ptr<AudioClip> load_score(AudioBackend& audio, const std::string& name,
                                      const std::string& path);

/// The piece's samples: exactly one loop, `score.rate` Hz, scaled to `score.peak`.
synth::Buffer render_score(const Score& score);

}  // namespace engine
