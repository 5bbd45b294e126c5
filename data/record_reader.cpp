/*
 * Reads saved JSON into fields that already hold usable values, repairing what doesn't fit instead
 * of rejecting the record. A missing key leaves its field untouched; a bad value is brought into
 * range or dropped in favour of the current one, and repaired() counts and logs it. The key
 * readers find the value and pass it to bool_value() or int_value(), which read_skins() also uses
 * for the members of an entry. Checks that depend on another field go through check_after() once
 * that field is read.
 */
#include "data/record_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/core/log.h"

namespace KestrelQuiverfall {
namespace {

// What a value is, for a log line: never the value itself (it may be 50 MB).
std::string kind_of(const nlohmann::json& value) {
  if (value.is_string())
    return "a text of " + std::to_string(value.get_ref<const std::string&>().size()) + " bytes";
  if (value.is_array()) return "an array of " + std::to_string(value.size());
  if (value.is_object()) return "an object";
  if (value.is_null()) return "null";
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  // For parsed JSON only numbers get this far, so the dumped text stays short.
  return value.dump();
}

}  // namespace

// Only counts and logs; settling the field's value is the caller's part.
void RecordReader::repaired(const std::string& field, const std::string& what) {
  ++repairs_;
  engine::log_warning("data: repaired " + record_key_ + " field \"" + field + "\": " + what);
}

// Strict about the type: 1 or "true" counts as a repair and leaves `out` as it was.
bool RecordReader::bool_value(const nlohmann::json& value, const std::string& field, bool& out) {
  if (value.is_boolean()) {
    out = value.get<bool>();
    return true;
  }
  repaired(field, kind_of(value) + " is not true or false; keeping " + (out ? "true" : "false"));
  return false;
}

// True means the value was taken unchanged; false means a repair was logged and `out` holds a
// clamped, converted or kept value. A kept value is not tested against the range, so it should fit
// beforehand.
bool RecordReader::int_value(const nlohmann::json& value, const std::string& field,
                             std::int32_t& out, std::int32_t low, std::int32_t high) {
  const std::string range = " (" + std::to_string(low) + ".." + std::to_string(high) + ")";
  // Tested first because is_number_integer() is true for unsigned numbers as well, and reading
  // 18446744073709551615 as signed 64-bit would give -1. `high` must not be negative, or its cast
  // to unsigned would let huge values pass.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(high)) {
      out = high;
      repaired(field,
               value.dump() + " is above its range" + range + "; using " + std::to_string(high));
      return false;
    }
    // The cast can't overflow, since `v` is at most `high` here. A saved coin_increase of 0, with
    // a low of 1, becomes 1.
    if (static_cast<std::int64_t>(v) < low) {
      out = low;
      repaired(field,
               value.dump() + " is below its range" + range + "; using " + std::to_string(low));
      return false;
    }
    out = static_cast<std::int32_t>(v);
    return true;
  }
  // The parser stores non-negative whole numbers as unsigned, so parsed text brings negative ones
  // here: -5 coins become 0.
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v < low || v > high) {
      out = v < low ? low : high;
      repaired(field, value.dump() + " is " + (v < low ? "below" : "above") + " its range" + range +
                          "; using " + std::to_string(out));
      return false;
    }
    out = static_cast<std::int32_t>(v);
    return true;
  }
  // Counted as a repair even when nothing is lost, as with 120.0. NaN is sorted out first because
  // clamping doesn't remove it, and the clamp precedes the cast because converting an out-of-range
  // double to an integer is undefined. 12.9 gives 12, and 1e300 gives `high`.
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (std::isnan(d)) {
      repaired(field, "not a number; keeping " + std::to_string(out));
      return false;
    }
    const double whole =
        std::trunc(std::clamp(d, static_cast<double>(low), static_cast<double>(high)));
    out = static_cast<std::int32_t>(whole);
    repaired(field, value.dump() + " is not a whole number in its range" + range + "; using " +
                        std::to_string(out));
    return false;
  }
  if (value.is_string()) {
    // A number saved as text ("120") still says how far the player got.
    const std::string& text = value.get_ref<const std::string&>();
    long long parsed = 0;
    // The whole text has to be a number: "120" is taken, while "12 coins", " 120" and digits too
    // long for 64 bits fall through to the last repair, which keeps the field.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
      out = static_cast<std::int32_t>(std::clamp<long long>(parsed, low, high));
      repaired(field, "a number written as text; using " + std::to_string(out));
      return false;
    }
  }
  repaired(field, kind_of(value) + " is not a whole number; keeping " + std::to_string(out));
  return false;
}

void RecordReader::read_bool(const char* key, bool& field) {
  auto it = object_.find(key);
  if (it != object_.end()) bool_value(*it, key, field);
}

void RecordReader::read_int(const char* key, std::int32_t& field, std::int32_t low,
                            std::int32_t high) {
  auto it = object_.find(key);
  if (it != object_.end()) int_value(*it, key, field, low, high);
}

// Uses `fallback`, not the nearest bound, because an index past the end says nothing about its
// neighbours. The fallback itself isn't checked, so the caller must pass one that fits.
void RecordReader::check_after(const char* name, std::int32_t& field, std::int32_t low,
                               std::int32_t high, std::int32_t fallback) {
  if (field >= low && field <= high) return;
  const std::int32_t was = field;
  field = fallback;
  repaired(name, std::to_string(was) + " is outside " + std::to_string(low) + ".." +
                     std::to_string(high) + "; using " + std::to_string(field));
}

// Builds the new list aside and moves it in at the end, so the old skins stay readable as
// fallbacks and an early return leaves them whole.
void RecordReader::read_skins(std::vector<skinMessage>& skins,
                              const std::vector<skinMessage>& table, size_t max_count) {
  auto it = object_.find("skins");
  if (it == object_.end()) return;
  if (!it->is_array()) {
    repaired("skins", kind_of(*it) + " is not a list of skins; keeping the " +
                          std::to_string(skins.size()) + " skins it had");
    return;
  }
  // An empty array is accepted and empties the list, while something like [1, 2] is refused. One
  // object among the elements is enough to go on.
  const bool any_entry =
      std::any_of(it->begin(), it->end(), [](const nlohmann::json& e) { return e.is_object(); });
  if (!it->empty() && !any_entry) {
    // Not one skin entry in it: this is not the player's list gone odd, it is something else.
    repaired("skins", kind_of(*it) + " without a single skin entry; keeping the " +
                          std::to_string(skins.size()) + " skins it had");
    return;
  }
  size_t count = it->size();
  // Cut before `next` is allocated, so an oversized saved list can't dictate its size.
  if (count > max_count) {
    repaired("skins", "an array of " + std::to_string(count) + " is longer than the " +
                          std::to_string(max_count) + " skins there are; keeping the first " +
                          std::to_string(max_count));
    count = max_count;
  }
  std::vector<skinMessage> next(count);
  for (size_t i = 0; i < count; ++i) {
    // The record's own skin comes first, then the table's, then a locked blank. With 3 skins held,
    // 5 in the table and 4 saved, entry 3 falls back to table[3].
    const skinMessage fallback = i < skins.size()   ? skins[i]
                                 : i < table.size() ? table[i]
                                                    : skinMessage{};
    skinMessage& entry = next[i];
    entry = fallback;
    const nlohmann::json& value = (*it)[i];
    const std::string where = "skins[" + std::to_string(i) + "]";
    // The slot stays, filled with the fallback: dropping it would shift later skins to other
    // indexes, and choice_arrow refers to skins by index.
    if (!value.is_object()) {
      repaired(where, kind_of(value) + " is not a skin entry; using the skin's first-time entry");
      continue;
    }
    // Any short readable word is accepted, even one the game has no rule for; skin_can_unlock()
    // compares with "video" alone. The log shows the kept word, not the rejected one.
    if (auto t = value.find("unlock_type"); t != value.end()) {
      // U+FFFD stands where the saved bytes were not text at all: not a word the game wrote.
      if (t->is_string() && t->get_ref<const std::string&>().size() <= kMaxUnlockTypeBytes &&
          t->get_ref<const std::string&>().find("\xEF\xBF\xBD") == std::string::npos)
        entry.unlock_type = t->get<std::string>();
      else
        repaired(where + ".unlock_type",
                 kind_of(*t) + " is not a short text; keeping \"" + entry.unlock_type + "\"");
    }
    // Members are repaired singly, so a bad `unlock` doesn't cost the entry its other saved
    // values.
    if (auto u = value.find("unlock"); u != value.end())
      bool_value(*u, where + ".unlock", entry.unlock);
    if (auto n = value.find("unlock_need"); n != value.end())
      int_value(*n, where + ".unlock_need", entry.unlock_need, 0,
                std::numeric_limits<std::int32_t>::max());
  }
  skins = std::move(next);
}

}  // namespace KestrelQuiverfall
