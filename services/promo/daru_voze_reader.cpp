/*
 * Turns the promotion server's JSON text into a DaruVozeInfo, tolerating bad fields but not a bad
 * document. read_daru_voze_info parses the text, reads the top-level fields and has read_entries
 * build the two game lists; both go through read_text for type and length and keep_web_link for
 * addresses. The result is built in a local and moved to the caller at the end, so a failed parse
 * leaves the caller's data as it was.
 */
#include "services/promo/daru_voze_reader.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/net/http_client.h"

namespace {

constexpr std::size_t kMaxText = 2048;

/// The text under `key`, if it is one and not too long.
bool read_text(const nlohmann::json& object, const char* key, std::string& out,
               const std::string& where) {
  // A missing or null field is normal and passes without a log line. Whenever this returns false,
  // `out` keeps the value it had.
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return false;
  if (!it->is_string()) {
    engine::log_warning("promo: " + where + key + " is not a text; ignored");
    return false;
  }
  const auto& text = it->get_ref<const std::string&>();
  if (text.size() > kMaxText) {
    engine::log_warning("promo: " + where + key + " is longer than 2048 bytes; ignored");
    return false;
  }
  out = text;
  return true;
}

/// Keeps a link only when it leads to a web page.
void keep_web_link(std::string& link, const std::string& what) {
  // An empty link is simply absent, so it gets no warning.
  if (link.empty() || engine::is_web_url(link)) return;
  engine::log_warning("promo: " + what + " \"" + printable(link) +
                      "\" is not an http(s) address; dropped");
  link.clear();
}

std::vector<IronGifInfo> read_entries(const nlohmann::json& doc, const char* key, int max,
                                      bool warn_on_cut) {
  std::vector<IronGifInfo> out;
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return out;
  if (!it->is_array()) {
    engine::log_warning(std::string("promo: ") + key + " is not a list; ignored");
    return out;
  }
  for (const auto& entry : *it) {
    // Only kept entries count towards `max`; skipped ones use up no place. The test comes before
    // the entry is read, so a list of exactly `max` entries ends without a warning.
    if (static_cast<int>(out.size()) >= max) {
      if (warn_on_cut)
        engine::log_warning(std::string("promo: ") + key + " lists more than " +
                            std::to_string(max) + " games; the rest are dropped");
      break;
    }
    // The index is the place the entry would take in the result, not its position in the server's
    // list: after a skipped first entry, the second is also logged as [0].
    const std::string where = std::string(key) + "[" + std::to_string(out.size()) + "].";
    if (!entry.is_object()) {
      engine::log_warning("promo: an entry of " + std::string(key) + " is not an object; skipped");
      continue;
    }
    IronGifInfo info;
    read_text(entry, "Img", info.Img, where);
    read_text(entry, "Md5", info.Md5, where);
    read_text(entry, "Url", info.Url, where);
    // An image name is the one required field; a dropped link below still leaves the entry in the
    // list.
    if (info.Img.empty()) {
      engine::log_warning("promo: " + where + "Img is missing; the entry is skipped");
      continue;
    }
    keep_web_link(info.Url, where + "Url");
    out.push_back(std::move(info));
  }
  return out;
}

}  // namespace

std::string printable(const std::string& text) {
  std::string out;
  // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be negative
  // and turn into '?'.
  for (char c : text.substr(0, 80))
    out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (text.size() > 80) out += "...";
  return out;
}

bool read_daru_voze_info(const std::string& text, int max_promoted_games, DaruVozeInfo& out,
                         std::string& error) {
  // With exceptions switched off, a syntax error comes back as a discarded value, which has to be
  // tested before anything else.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return error = "the answer is not JSON", false;
  if (!doc.is_object()) return error = "the answer is not a JSON object", false;
  DaruVozeInfo info;
  read_text(doc, "Googleurl", info.Googleurl, "");
  read_text(doc, "Moreurl", info.Moreurl, "");
  // The text "0" is let through as it is; the link check would clear it.
  if (info.Googleurl != "0") keep_web_link(info.Googleurl, "Googleurl");
  keep_web_link(info.Moreurl, "Moreurl");
  if (auto it = doc.find("SplashNum"); it != doc.end() && !it->is_null()) {
    // Unsigned values are compared as unsigned, because 18446744073709551615 read as a signed
    // 64-bit number would be -1 and seem to fit. 3000000000 is too large for a 32-bit int, and 5.0
    // is not stored as an integer, so both are ignored.
    const bool fits =
        it->is_number_integer() &&
        (it->is_number_unsigned() ? it->get<std::uint64_t>() <= std::numeric_limits<int>::max()
                                  : it->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                        it->get<std::int64_t>() <= std::numeric_limits<int>::max());
    if (fits)
      info.SplashNum = static_cast<int>(it->get<std::int64_t>());
    else
      engine::log_warning("promo: SplashNum is not a whole number that fits; ignored");
  }
  info.Splashgames = read_entries(doc, "Splashgames", max_promoted_games, false);
  // Both lists share the same limit, but only a cut in this one is logged.
  info.Recomgames = read_entries(doc, "Recomgames", max_promoted_games, true);
  out = std::move(info);
  return true;
}
