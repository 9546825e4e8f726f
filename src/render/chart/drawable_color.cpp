#include "render/chart/drawable_color.hpp"

#include <algorithm>
#include <cctype>

#include "json/hex.hpp"

namespace velmora::render {

bool is_drawable_color(std::string_view color) {
  static constexpr std::string_view kTransparent = "transparent";
  if (color.size() == kTransparent.size() &&
      std::equal(color.begin(), color.end(), kTransparent.begin(),
                 [](char c, char lower) { return std::tolower(static_cast<unsigned char>(c)) == lower; }))
    return true;
  return color.starts_with('#') &&
         json::read_hex_color(color.substr(1), {.leading_hash = false, .alpha = true, .short_digits = true});
}

}  // namespace velmora::render
