#include "platform/core/json_read.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace engine {
namespace {

using nlohmann::json;

// Builds the document from the parser's events. The depth of a value is the number of arrays
// and objects around it; one deeper than the bound either stops the parse (`drop` false) or is
// skipped with everything inside it.
class BoundedBuilder {
 public:
  BoundedBuilder(json& root, int max_depth, bool drop)
      : root_(root), max_depth_(max_depth), drop_(drop) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(std::int64_t v) { return put(v); }
  bool number_unsigned(std::uint64_t v) { return put(v); }
  bool number_float(double v, const std::string&) { return put(v); }
  bool string(std::string& v) { return put(std::move(v)); }
  bool binary(json::binary_t& v) { return put(json::binary(std::move(v))); }

  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& k) {
    if (skipping_ == 0) key_ = std::move(k);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

  bool too_deep() const { return too_deep_; }
  const std::string& error() const { return error_; }

 private:
  // False when the value at the current depth is out of bounds (and the parse should stop).
  bool within_bound(bool& skip) {
    skip = skipping_ > 0;
    if (skip) return true;
    if (static_cast<int>(open_.size()) <= max_depth_) return true;
    skip = true;
    if (drop_) return true;
    too_deep_ = true;
    error_ = "nested deeper than " + std::to_string(max_depth_) + " levels";
    return false;
  }

  json* place(json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.get_ref<json::array_t&>().push_back(std::move(value));
      return &parent.get_ref<json::array_t&>().back();
    }
    json& slot = parent[key_];
    slot = std::move(value);
    return &slot;
  }

  template <class V>
  bool put(V&& v) {
    bool skip = false;
    if (!within_bound(skip)) return false;
    if (!skip) place(json(std::forward<V>(v)));
    return true;
  }

  bool open(json&& container) {
    bool skip = false;
    if (!within_bound(skip)) return false;
    if (skip)
      ++skipping_;
    else
      open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    if (skipping_ > 0)
      --skipping_;
    else if (!open_.empty())
      open_.pop_back();
    return true;
  }

  json& root_;
  int max_depth_;
  bool drop_;
  std::vector<json*> open_;  // containers being filled, outermost first
  int skipping_ = 0;         // containers being skipped, from the outermost one skipped
  std::string key_;
  bool too_deep_ = false;
  std::string error_;
};

bool run_parse(std::string_view text, json& out, int max_depth, bool drop, std::string& error) {
  BoundedBuilder builder(out, max_depth, drop);
  bool ok = false;
  try {
    ok = json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const json::exception& e) {
    // parse_error for syntax, out_of_range for a number such as 1e400: both are the text's fault.
    error = e.what();
    return false;
  }
  if (!ok) error = builder.error().empty() ? "not JSON" : builder.error();
  return ok;
}

}  // namespace

bool parse_json_bounded(std::string_view text, nlohmann::json& out, std::string& error,
                        int max_depth) {
  nlohmann::json parsed;
  if (!run_parse(text, parsed, max_depth, /*drop=*/false, error)) return false;
  out = std::move(parsed);
  return true;
}

nlohmann::json parse_json_dropping_deep(std::string_view text, int max_depth) {
  nlohmann::json parsed;
  std::string error;
  if (!run_parse(text, parsed, max_depth, /*drop=*/true, error))
    return nlohmann::json(nlohmann::json::value_t::discarded);
  return parsed;
}

}  // namespace engine
