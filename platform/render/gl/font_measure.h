#pragma once
// Widths of text in the font the window draws with, without a GL context: a headless run that
// checks the layout measures its labels as a drawn one would.
#include <functional>
#include <string>
#include <string_view>

namespace engine::gl {

/// Width of `utf8` (widest line) at capital height `height`, in the units of `height`; empty
/// with `error` set when the font cannot be opened. `font_path` empty: the window's default font.
std::function<float(std::string_view, float)> open_font_measure(const std::string& font_path,
                                                                int pixels, std::string& error);

}  // namespace engine::gl
