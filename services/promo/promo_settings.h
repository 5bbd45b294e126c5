#pragma once
// What the cross-promotion may cost: limits on the feed request, on each image download and on
// the decoded GIFs. Defaults are built in; content/promo.json may change them.
#include <string>

#include "platform/gif/gif_decoder.h"
#include "platform/net/http_client.h"

struct PromoSettings {
  /// The feed answer (connect 5 s, whole request 15 s, 256 KiB, 3 redirects).
  engine::HttpLimits feed;
  /// Each promoted image (the same, but up to 4 MiB).
  engine::HttpLimits image;
  engine::GifLimits gif;
  /// Promoted games taken from one answer; the rest are dropped with a warning.
  int max_promoted_games = 8;

  PromoSettings();
  /// Reads <content_root>/promo.json once; a missing file keeps the defaults, a bad value is
  /// logged and keeps its default.
  static const PromoSettings& get(const std::string& content_root);
  /// Replaces what get() gives for that content folder (a test that needs short timeouts).
  static void set(const std::string& content_root, const PromoSettings& settings);
  /// The same from a text (tests); `source` names it in log lines.
  static PromoSettings from_text(const std::string& text, const std::string& source);
};
