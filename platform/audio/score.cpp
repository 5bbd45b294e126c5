/*
 * Checks a JSON score and renders it to one loop of samples, or writes a score back as JSON.
 * parse_score enforces the ranges and indexes that the rendering then uses without testing them
 * again. A rendering moves through its stages in order, with next_ keeping the place between
 * calls: clear a buffer, add the notes, fold the overhang back, find the peak, then scale and
 * convert. render_score drives those stages to the end in one go, and load_score passes the result
 * to the audio backend.
 */
#include "platform/audio/score.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/audio/audio.h"
#include "platform/core/json_read.h"
#include "platform/core/log.h"

namespace engine {
namespace {
// A sample scaled and rounded to 16 bits costs about this many samples of a note's harmonics.
constexpr std::size_t kScaleCost = 4;
// At 48000 Hz this allows 28.8 million samples, about 230 MB of doubles before the tail is added.
// Error texts below repeat 600, 32 and 16 as literals, so they must change with these constants.
constexpr double kMaxSeconds = 600.0;
constexpr std::size_t kMaxNotes = 200000;
constexpr std::size_t kMaxInstruments = 32;
constexpr std::size_t kMaxHarmonics = 16;

// An absent key succeeds and leaves `out` alone, so callers pass a variable that already holds its
// default.
bool number_in(const nlohmann::json& j, const char* key, double lo, double hi, double& out,
               std::string& error, const std::string& where) {
  if (!j.contains(key)) return true;  // the default stands
  const nlohmann::json& v = j[key];
  // The type is tested first because get<double>() throws on a string; the negated range test also
  // refuses NaN.
  if (!v.is_number() || !(v.get<double>() >= lo && v.get<double>() <= hi)) {
    error = where + " \"" + key + "\" must be a number from " + std::to_string(lo) + " to " +
            std::to_string(hi);
    return false;
  }
  out = v.get<double>();
  return true;
}

bool read_instrument(const nlohmann::json& j, ScoreInstrument& ins, std::string& error,
                     const std::string& where) {
  if (!j.is_object()) return error = where + " must be an object", false;
  if (j.contains("name") && j["name"].is_string()) ins.name = j["name"].get<std::string>();
  if (j.contains("harmonics")) {
    const nlohmann::json& h = j["harmonics"];
    if (!h.is_array() || h.size() > kMaxHarmonics)
      return error = where + " \"harmonics\" must be a list of at most 16 numbers", false;
    for (const nlohmann::json& w : h) {
      if (!w.is_number() || !std::isfinite(w.get<double>()) || std::fabs(w.get<double>()) > 4.0)
        return error = where + " \"harmonics\" holds a weight that is not a number in -4..4", false;
      ins.harmonics.push_back(w.get<double>());
    }
  }
  if (!number_in(j, "noise", 0.0, 20000.0, ins.noise_cutoff, error, where) ||
      !number_in(j, "attack", 0.0, 5.0, ins.attack, error, where) ||
      !number_in(j, "decay", 0.001, 60.0, ins.decay, error, where) ||
      !number_in(j, "length", 0.001, 20.0, ins.length, error, where))
    return false;
  // Tested once both keys are read, since either may be absent. A list of zero weights passes and
  // gives a silent instrument.
  if (ins.harmonics.empty() && ins.noise_cutoff <= 0.0)
    return error = where + " needs \"harmonics\" (a tone) or \"noise\" (a cutoff in Hz)", false;
  return true;
}
}  // namespace

bool parse_score(const std::string& text, Score& out, std::string& error) {
  nlohmann::json j;
  if (!parse_json_bounded(text, j, error)) return false;
  if (!j.is_object()) return error = "a score must be a JSON object", false;
  Score s;
  // number_in writes a double but the field is an int, so the rate goes through a local and loses
  // any fraction: 22050.7 becomes 22050.
  double rate = s.rate;
  if (!number_in(j, "rate", 8000, 48000, rate, error, "score") ||
      !number_in(j, "beat_seconds", 0.05, 4.0, s.beat_seconds, error, "score") ||
      !number_in(j, "length_beats", 1.0, 100000.0, s.length_beats, error, "score") ||
      !number_in(j, "peak", 0.01, 1.0, s.peak, error, "score"))
    return false;
  s.rate = static_cast<int>(rate);
  // Both factors can be in range while their product is not: 4 s a beat for 100000 beats would
  // last 400000 s.
  if (s.seconds() > kMaxSeconds)
    return error = "score lasts " + std::to_string(s.seconds()) + " s, more than 600", false;
  if (!j.contains("instruments") || !j["instruments"].is_array() || j["instruments"].empty() ||
      j["instruments"].size() > kMaxInstruments)
    return error = "score needs \"instruments\": a list of 1 to 32", false;
  // Instruments are read before notes because a note's index is checked against the finished list.
  for (std::size_t i = 0; i < j["instruments"].size(); ++i) {
    ScoreInstrument ins;
    if (!read_instrument(j["instruments"][i], ins, error, "score instrument " + std::to_string(i)))
      return false;
    s.instruments.push_back(std::move(ins));
  }
  if (!j.contains("notes") || !j["notes"].is_array() || j["notes"].size() > kMaxNotes)
    return error = "score needs \"notes\": a list of [beat, instrument, pitch, velocity]", false;
  for (std::size_t i = 0; i < j["notes"].size(); ++i) {
    const nlohmann::json& n = j["notes"][i];
    const std::string where = "score note " + std::to_string(i);
    if (!n.is_array() || n.size() != 4 || !n[0].is_number() || !n[1].is_number_integer() ||
        !n[2].is_number_integer() || !n[3].is_number())
      return error = where + " must be [beat, instrument, pitch, velocity]", false;
    ScoreNote note{n[0].get<double>(), n[1].get<int>(), n[2].get<int>(), n[3].get<double>()};
    // The end is excluded: in a 16-beat piece beat 15.5 is accepted, but 16 is refused, being beat
    // 0 of the next round.
    if (!(note.beat >= 0.0 && note.beat < s.length_beats))
      return error = where + " starts outside the piece", false;
    if (note.instrument < 0 || note.instrument >= static_cast<int>(s.instruments.size()))
      return error = where + " names no instrument", false;
    if (note.pitch < 0 || note.pitch > 127) return error = where + " pitch is not 0..127", false;
    if (!(note.velocity >= 0.0 && note.velocity <= 1.0))
      return error = where + " velocity is not 0..1", false;
    s.notes.push_back(note);
  }
  out = std::move(s);
  return true;
}

std::string score_text(const Score& s) {
  nlohmann::json j;
  j["rate"] = s.rate;
  j["beat_seconds"] = s.beat_seconds;
  j["length_beats"] = s.length_beats;
  j["peak"] = s.peak;
  j["instruments"] = nlohmann::json::array();
  for (const ScoreInstrument& ins : s.instruments) {
    nlohmann::json i = {
        {"name", ins.name}, {"attack", ins.attack}, {"decay", ins.decay}, {"length", ins.length}};
    if (ins.noise_cutoff > 0.0)
      i["noise"] = ins.noise_cutoff;
    else
      i["harmonics"] = ins.harmonics;
    j["instruments"].push_back(i);
  }
  // One note a line keeps the file readable and its diffs small.
  std::string text = j.dump(1);
  // Drops the object's closing brace and the whitespace before it, so the notes can be appended by
  // hand as one more member.
  text.erase(text.rfind('}'));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  text += ",\n \"notes\": [\n";
  for (std::size_t i = 0; i < s.notes.size(); ++i) {
    const ScoreNote& n = s.notes[i];
    text += "  " + nlohmann::json::array({n.beat, n.instrument, n.pitch, n.velocity}).dump() +
            (i + 1 < s.notes.size() ? ",\n" : "\n");
  }
  text += " ]\n}\n";
  return text;
}

ScoreRendering::ScoreRendering(Score score) : score_(std::move(score)) {}

bool ScoreRendering::advance(std::size_t work) {
  const Score& s = score_;
  std::size_t done_work = 0;
  switch (stage_) {
    case Stage::Start: {
      // Made here rather than in the constructor, and as a step of its own: clearing megabytes
      // is about a step's work, and belongs to the work, which may run on another thread.
      double longest = 0.0;
      for (const ScoreInstrument& ins : s.instruments) longest = std::max(longest, ins.length);
      const int loop = synth::samples_for(s.seconds(), s.rate);
      // The room past the loop holds the longest instrument's ring; without it the synthesiser
      // would cut the tails that fold_tails needs. With the default score and a 1 s instrument
      // this is 176400 + 22050 + 1 = 198451 samples.
      buffer_.assign(static_cast<std::size_t>(loop + synth::samples_for(longest, s.rate) + 1), 0.0);
      stage_ = Stage::Notes;
      return false;
    }
    case Stage::Notes:
      // The budget is checked before a note, not within it, so the last one may overshoot. The
      // zero test lets one note through even when `work` is 0, so repeated calls always get
      // further.
      for (; next_ < s.notes.size() && (done_work == 0 || done_work < work); ++next_) {
        const ScoreNote& n = s.notes[next_];
        const ScoreInstrument& ins = s.instruments[static_cast<std::size_t>(n.instrument)];
        const double at = n.beat * s.beat_seconds;
        const auto length = static_cast<std::size_t>(synth::samples_for(ins.length, s.rate));
        if (ins.noise_cutoff > 0.0) {
          // Seeding from the note's index gives different notes different noise, and the same
          // noise however the work is sliced.
          synth::add_noise(buffer_, at, ins.length, n.velocity, ins.noise_cutoff, ins.decay,
                           static_cast<std::uint32_t>(1000 + next_), s.rate);
          done_work += 2 * length;
        } else {
          // Equal temperament, twelve steps to a doubling: pitch 69 gives 440 Hz, 81 gives 880 and
          // 60 about 261.6. Equal f0 and f1 select add_voice's cheaper held path.
          const double f = 440.0 * std::pow(2.0, (n.pitch - 69) / 12.0);
          synth::add_voice(buffer_,
                           {.start = at,
                            .length = ins.length,
                            .f0 = f,
                            .f1 = f,
                            .amp = n.velocity,
                            .attack = ins.attack,
                            .decay = ins.decay,
                            .harmonics = ins.harmonics},
                           s.rate);
          // Counting at least one harmonic keeps the budget moving for a tonal instrument with an
          // empty list.
          done_work += length * std::max<std::size_t>(1, ins.harmonics.size());
        }
      }
      if (next_ < s.notes.size()) return false;
      // Folding must precede the peak search, because a tail added onto the opening notes can make
      // them louder than anything measured before. next_ then restarts at 0, as it now counts
      // samples instead of notes.
      fold_tails();
      stage_ = Stage::Peak;
      next_ = 0;
      return false;
    case Stage::Peak: {
      // The step is limited to what remains before it is added, because render_score passes the
      // largest size_t and next_ + work could wrap round to a small number.
      const std::size_t end =
          next_ + std::min(std::max<std::size_t>(work, 1), buffer_.size() - next_);
      for (; next_ < end; ++next_) max_abs_ = std::max(max_abs_, std::fabs(buffer_[next_]));
      if (next_ < buffer_.size()) return false;
      stage_ = Stage::Scale;
      next_ = 0;
      return false;
    }
    case Stage::Scale: {
      // The same scaling as synth::finish with no fades, and the same rounding as to_pcm16.
      const double gain = max_abs_ > 0.0 ? s.peak / max_abs_ : 1.0;
      const std::size_t samples = std::max<std::size_t>(work / kScaleCost, 1);
      const std::size_t end = next_ + std::min(samples, buffer_.size() - next_);
      pcm_.reserve(buffer_.size());
      for (; next_ < end; ++next_) {
        if (max_abs_ > 0.0) buffer_[next_] *= gain;
        pcm_.push_back(synth::to_pcm16(buffer_[next_]));
      }
      if (next_ < buffer_.size()) return false;
      stage_ = Stage::Done;
      return true;
    }
    case Stage::Done:
      return true;
  }
  return true;
}

void ScoreRendering::fold_tails() {
  const auto period = static_cast<std::size_t>(synth::samples_for(score_.seconds(), score_.rate));
  // The remainder lets a tail longer than the piece wrap more than once: with a period of 400,
  // sample 900 lands on 100. The period must not be 0; parse_score's lower limits give at least
  // 400 samples (0.05 s at 8000 Hz).
  for (std::size_t i = period; i < buffer_.size(); ++i) buffer_[i % period] += buffer_[i];
  buffer_.resize(period);
}

synth::Buffer render_score(const Score& s) {
  ScoreRendering rendering(s);
  // With an unlimited budget each stage finishes in one call, so the fourth call returns true.
  while (!rendering.advance(std::numeric_limits<std::size_t>::max())) {
  }
  return rendering.samples();
}

std::optional<Score> read_score_file(const std::string& name, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log_warning("audio: cannot open the score of '" + name + "': " + path);
    return std::nullopt;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Score score;
  std::string error;
  if (!parse_score(text, score, error)) {
    log_warning("audio: " + path + ": " + error);
    return std::nullopt;
  }
  return score;
}

std::shared_ptr<AudioClip> load_score(AudioBackend& audio, const std::string& name,
                                      const std::string& path) {
  std::optional<Score> score = read_score_file(name, path);
  if (!score) return nullptr;
  // Converts the finished buffer again instead of taking the rendering's own 16-bit samples; both
  // use the same rounding, so the values match.
  return audio.load_samples(name, synth::to_pcm16(render_score(*score)), score->rate);
}

}  // namespace engine
