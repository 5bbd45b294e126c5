#pragma once
// Reads the cross-promotion server's answer into a DaruVozeInfo, field by name, treating it as
// untrusted: a field of the wrong type is ignored, a number that does not fit is ignored, a
// link that is not http(s) is dropped (its button then hides), long lists are cut.
#include <string>

#include "services/ads/daru_voze_info.h"

/// False with `error` set when the text is not a JSON object; `out` is then untouched.
/// Problems with single fields are logged ("promo:") and do not fail the answer.
bool read_daru_voze_info(const std::string& text, int max_promoted_games, DaruVozeInfo& out,
                         std::string& error);

/// A name or link from the server made safe for a log line (control bytes shown as '?', cut at
/// 80 bytes).
std::string printable(const std::string& text);
