#pragma once
// The deployment's fixed settings: content/settings.json, each overridable from the environment
// (QUIVERFALL_APP_ID, QUIVERFALL_TD_APP_ID, QUIVERFALL_IRON_ANDROID_APP_KEY,
// QUIVERFALL_ANALYTICS_CHANNEL, QUIVERFALL_CROSS_PROMOTION_BASE_URL). A value of the wrong form
// is refused and stays empty, so the service that needs it does not start. Values are never
// written to the log: some of them are keys.
#include <string>

class ConstApp {
 public:
  /// The game's short name, "mushanpolan": lower-case letters, digits, '_' or '-'.
  static const std::string& APP_ID();
  /// Analytics application id: 32 upper-case hexadecimal characters.
  static const std::string& Td_appId();
  /// Ad-network application key: 9 lower-case hexadecimal characters.
  static const std::string& Iron_Android_appKey();
  /// The app store's channel id the analytics start with: letters, digits, '_', '-' or '.'.
  static const std::string& analytics_channel();
  /// Scheme and host of the cross-promotion server, ending in '/' (http, https or file); empty
  /// when none is set, and then nothing is fetched.
  static const std::string& cross_promotion_base_url();
  /// Gentler motion (smaller fireworks, no shaking) for players whom motion troubles: the
  /// optional "reduced_motion" of settings.json, or the platform's own preference.
  static bool reduced_motion();
  /// The platform says its user prefers reduced motion (the browser's prefers-reduced-motion).
  static void prefer_reduced_motion();

  /// Reads <content_root>/settings.json and the environment. False when any setting is missing
  /// or refused (each is logged by name); the good ones are kept.
  static bool load(const std::string& content_root);
  /// The same from a settings text; `source` names it in log lines.
  static bool load_text(const std::string& json_text, const std::string& source);
  /// load() unless a load already happened.
  static void ensure_loaded(const std::string& content_root);
  static bool loaded();
};
