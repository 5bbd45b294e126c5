/*
 * Builds the promotion limits by laying checked JSON values over built-in defaults, and keeps one
 * result per content folder for the life of the process. get() hands the file's text to
 * from_text(), which checks each value on its own, so a rejected one leaves the others in force.
 * set() writes to the same map that get() searches first, so settings placed there beforehand keep
 * the file from being read.
 */
#include "services/promo/promo_settings.h"

#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"

PromoSettings::PromoSettings() { image.max_body_bytes = 4 * 1024 * 1024; }

namespace {

// Leaves out untouched when the key is absent or its value is refused; low and high themselves are
// accepted. The range test must come before the cast, which is undefined for a value T cannot
// hold. The cast drops a fraction, so 3.7 for max_promoted_games is stored as 3.
template <class T>
void read_number(const nlohmann::json& group, const char* key, T& out, double low, double high,
                 const std::string& where) {
  auto it = group.find(key);
  if (it == group.end()) return;
  if (!it->is_number() || it->get<double>() < low || it->get<double>() > high) {
    engine::log_error("promo: " + where + "." + key + " must be a number from " +
                      std::to_string(low) + " to " + std::to_string(high) + "; the default stays");
    return;
  }
  out = static_cast<T>(it->get<double>());
}

// A group that is absent or not an object is skipped without a log line.
void read_http(const nlohmann::json& doc, const char* name, engine::HttpLimits& limits,
               const std::string& source) {
  auto it = doc.find(name);
  if (it == doc.end() || !it->is_object()) return;
  const std::string where = source + ": " + name;
  read_number(*it, "connect_timeout_seconds", limits.connect_timeout_seconds, 0.1, 60, where);
  read_number(*it, "total_timeout_seconds", limits.total_timeout_seconds, 0.1, 300, where);
  read_number(*it, "max_bytes", limits.max_body_bytes, 1, 64.0 * 1024 * 1024, where);
  read_number(*it, "max_redirects", limits.max_redirects, 0, 10, where);
}

}  // namespace

PromoSettings PromoSettings::from_text(const std::string& text, const std::string& source) {
  PromoSettings s;
  // The false turns exceptions off, so malformed text comes back as a discarded value.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    engine::log_error("promo: " + source + " is not a JSON object; the built-in limits stay");
    return s;
  }
  read_http(doc, "feed", s.feed, source);
  read_http(doc, "image", s.image, source);
  if (auto it = doc.find("gif"); it != doc.end() && it->is_object()) {
    const std::string where = source + ": gif";
    read_number(*it, "max_width", s.gif.max_width, 1, 4096, where);
    read_number(*it, "max_height", s.gif.max_height, 1, 4096, where);
    read_number(*it, "max_frames", s.gif.max_frames, 1, 10000, where);
    read_number(*it, "max_total_pixels", s.gif.max_total_pixels, 1, 256.0 * 1024 * 1024, where);
  }
  read_number(doc, "max_promoted_games", s.max_promoted_games, 0, 64, source);
  return s;
}

namespace {
std::map<std::string, PromoSettings>& by_root() {
  static std::map<std::string, PromoSettings> settings;
  return settings;
}
}  // namespace

// Assigns into the existing map entry, if there is one, so references already given out by get()
// see the new values.
void PromoSettings::set(const std::string& content_root, const PromoSettings& settings) {
  by_root()[content_root] = settings;
}

const PromoSettings& PromoSettings::get(const std::string& content_root) {
  // The leading :: is needed because the new local variable hides the function of the same name.
  auto& by_root = ::by_root();
  auto it = by_root.find(content_root);
  if (it != by_root.end()) return it->second;
  const std::string path = content_root + "/promo.json";
  std::ifstream in(path, std::ios::binary);
  PromoSettings s;
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    s = from_text(text.str(), path);
  }
  // Defaults are stored even when the file could not be opened, so a file added later is not
  // noticed. Map entries do not move, so the returned reference survives later insertions.
  return by_root.emplace(content_root, s).first->second;
}
