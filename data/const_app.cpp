/*
 * Takes each text setting from the environment or else from a JSON text, checks it against its
 * form, and keeps the results in one process-wide record that the getters return by reference. A
 * load fills a fresh record and moves it over the old one at the end, so nothing carries over from
 * an earlier load. A missing or refused setting stays empty and makes the load return false, while
 * the others are kept. The getters do not load anything themselves, so a load has to come first.
 */
#include "data/const_app.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/json_read.h"
#include "platform/core/log.h"

namespace {

struct Settings {
  std::string app_id, td_app_id, iron_key, channel, base_url;
  bool reduced_motion = false;
  bool loaded = false;
};

// Asked for by the platform (the browser's prefers-reduced-motion); outlives a reload of the file.
bool g_platform_prefers_reduced_motion = false;

// A later load assigns into this same object, so the text behind a reference handed out earlier
// changes with it.
Settings& settings() {
  static Settings s;
  return s;
}

// True for an empty text, so the checks that need a value test the length themselves.
bool all_of(const std::string& v, const std::function<bool(char)>& ok) {
  for (char c : v)
    if (!ok(c)) return false;
  return true;
}
// Plain ranges do not depend on the locale, and a negative char simply fails them, where
// std::isdigit would be undefined.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

struct Setting {
  const char* key;
  const char* env;
  // Completes the log line "must be ..."; nothing ties it to `check`, so change both together.
  const char* form;
  std::string Settings::*field;
  std::function<bool(std::string&)> check;  // may normalise the value
};

const Setting kSettings[] = {
    {"app_id", "QUIVERFALL_APP_ID", "1 to 64 lower-case letters, digits, '_' or '-'",
     &Settings::app_id,
     [](std::string& v) {
       return !v.empty() && v.size() <= 64 &&
              all_of(v, [](char c) { return is_lower(c) || is_digit(c) || c == '_' || c == '-'; });
     }},
    {"td_app_id", "QUIVERFALL_TD_APP_ID", "32 upper-case hexadecimal characters",
     &Settings::td_app_id,
     [](std::string& v) {
       return v.size() == 32 &&
              all_of(v, [](char c) { return is_digit(c) || (c >= 'A' && c <= 'F'); });
     }},
    {"iron_android_app_key", "QUIVERFALL_IRON_ANDROID_APP_KEY",
     "9 lower-case hexadecimal characters", &Settings::iron_key,
     [](std::string& v) {
       return v.size() == 9 &&
              all_of(v, [](char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); });
     }},
    {"analytics_channel", "QUIVERFALL_ANALYTICS_CHANNEL",
     "1 to 64 letters, digits, '_', '-' or '.'", &Settings::channel,
     [](std::string& v) {
       return !v.empty() && v.size() <= 64 && all_of(v, [](char c) {
         return is_lower(c) || is_upper(c) || is_digit(c) || c == '_' || c == '-' || c == '.';
       });
     }},
    {"cross_promotion_base_url", "QUIVERFALL_CROSS_PROMOTION_BASE_URL",
     "empty, or an http://, https:// or file:// address", &Settings::base_url,
     [](std::string& v) {
       if (v.empty()) return true;  // no server: the cross-promotion stays off
       std::string rest;
       bool file = false;
       for (const char* scheme : {"http://", "https://", "file://"})
         if (v.rfind(scheme, 0) == 0)
           rest = v.substr(std::string(scheme).size()), file = scheme[0] == 'f';
       if (rest.empty() || v.size() > 512) return false;
       if (!file && rest[0] == '/') return false;  // a web address needs its host
       if (!all_of(v, [](char c) { return c > ' ' && c < 127 && c != '"' && c != '\\'; }))
         return false;
       if (v.back() != '/') v += '/';  // paths are appended to it
       return true;
     }},
};

}  // namespace

bool ConstApp::load_text(const std::string& json_text, const std::string& source) {
  Settings next;
  // Set even if everything below fails, so ensure_loaded() does not try again.
  next.loaded = true;
  bool ok = true;
  nlohmann::json doc;
  std::string why;
  if (!engine::parse_json_bounded(json_text, doc, why) || !doc.is_object()) {
    engine::log_error("settings: " + source + " is not a JSON object" +
                      (why.empty() ? std::string() : " (" + why + ")") +
                      "; only the environment is used");
    // An empty object lets the loop below still take what the environment offers.
    doc = nlohmann::json::object();
    ok = false;
  }
  for (const Setting& s : kSettings) {
    std::string value;
    std::string from;
    // The environment wins over the file, but a variable set to empty counts as unset. One of the
    // wrong form leaves the setting empty; the file's value is not tried in its place.
    if (const char* env = std::getenv(s.env); env && *env) {
      value = env;
      from = std::string("environment variable ") + s.env;
    } else if (auto it = doc.find(s.key); it != doc.end()) {
      if (!it->is_string()) {
        engine::log_error(std::string("settings: \"") + s.key + "\" in " + source +
                          " must be a text; it stays empty");
        ok = false;
        continue;
      }
      value = it->get<std::string>();
      from = source;
    } else {
      engine::log_error(std::string("settings: no \"") + s.key + "\" in " + source + " nor " +
                        s.env + "; it stays empty");
      ok = false;
      continue;
    }
    if (!s.check(value)) {
      engine::log_error(std::string("settings: ") + s.key + " from " + from + " must be " + s.form +
                        "; it stays empty");
      ok = false;
      continue;
    }
    next.*(s.field) = std::move(value);
  }
  // Optional: a deployment that says nothing gets the full motion.
  if (auto it = doc.find("reduced_motion"); it != doc.end()) {
    if (it->is_boolean()) {
      next.reduced_motion = it->get<bool>();
    } else {
      engine::log_error("settings: \"reduced_motion\" in " + source +
                        " must be true or false; the motion stays full");
      ok = false;
    }
  }
  settings() = std::move(next);
  return ok;
}

bool ConstApp::load(const std::string& content_root) {
  const std::string path = content_root + "/settings.json";
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  if (in) {
    text << in.rdbuf();
  } else {
    engine::log_error("settings: cannot open " + path);
  }
  // load_text runs first, so the environment is applied even without a file; the result is then
  // false however many settings it supplied.
  return load_text(in ? text.str() : std::string("{}"), path) && static_cast<bool>(in);
}

void ConstApp::ensure_loaded(const std::string& content_root) {
  if (!settings().loaded) load(content_root);
}

bool ConstApp::loaded() { return settings().loaded; }

// The flag is shared by all the getters that come through here, so the error is logged once per
// process, not once per setting.
static const std::string& setting_or_warn(std::string Settings::*field) {
  if (!settings().loaded) {
    static bool warned = false;
    if (!warned)
      engine::log_error(
          "settings: asked for before the settings were loaded; every setting is empty");
    warned = true;
  }
  return settings().*field;
}

const std::string& ConstApp::APP_ID() { return setting_or_warn(&Settings::app_id); }
const std::string& ConstApp::Td_appId() { return setting_or_warn(&Settings::td_app_id); }
const std::string& ConstApp::Iron_Android_appKey() { return setting_or_warn(&Settings::iron_key); }
const std::string& ConstApp::analytics_channel() { return setting_or_warn(&Settings::channel); }
// Does not go through setting_or_warn: before a load it answers from the platform's preference
// alone and logs nothing.
bool ConstApp::reduced_motion() {
  return settings().reduced_motion || g_platform_prefers_reduced_motion;
}
void ConstApp::prefer_reduced_motion() { g_platform_prefers_reduced_motion = true; }

const std::string& ConstApp::cross_promotion_base_url() {
  return setting_or_warn(&Settings::base_url);
}
