// Colour elements into symbolic colour values: scheme names stay names, tint
// and shade become two hex digits, the other transforms fractions.
#include <cmath>
#include <utility>

#include "pptx/content/readers.hpp"

namespace velmora::pptx::content {

namespace {

using Entry = std::pair<std::string_view, std::string_view>;

constexpr Entry kPresetColors[] = {
    {"black", "000000"}, {"white", "FFFFFF"},  {"red", "FF0000"},  {"green", "008000"},
    {"blue", "0000FF"},  {"yellow", "FFFF00"}, {"cyan", "00FFFF"}, {"magenta", "FF00FF"},
};

constexpr Entry kSystemColors[] = {
    {"window", "FFFFFF"},        {"windowText", "000000"},  {"menu", "FFFFFF"},         {"menuText", "000000"},
    {"btnFace", "FFFFFF"},       {"btnText", "000000"},     {"btnHighlight", "FFFFFF"}, {"highlight", "0078D7"},
    {"highlightText", "FFFFFF"}, {"captionText", "000000"}, {"grayText", "808080"},
};

constexpr Entry kSchemeAliases[] = {
    {"tx1", "text1"},
    {"tx2", "text2"},
    {"bg1", "background1"},
    {"bg2", "background2"},
};

// Whether read_color reads an element of this local name.
bool is_color_element(std::string_view local) {
  return local_is(local, "srgbClr") || local_is(local, "schemeClr") || local_is(local, "prstClr") ||
         local_is(local, "sysClr");
}

// The value of `key` in the table, or none; a view of the table's text.
template <std::size_t N>
std::optional<std::string_view> look_up(const Entry (&table)[N], std::string_view key) {
  for (const Entry& e : table)
    if (local_is(key, e.first)) return e.second;
  return std::nullopt;
}

// A tint or shade percentage (0..100000) as two upper-case hex digits of the
// 0..255 scale, rounded half away from zero, written into a member that holds
// none yet; an unreadable value leaves it absent.
void read_tint_hex(const xml::XmlElement& element, std::optional<std::string>& out) {
  const xml::XmlName* val = xml::attribute(element, "val");
  if (!val) return;
  auto v = parse_finite(*val);
  if (!v || *v < 0 || *v > 100000) return;
  const long n = std::lround(*v / 100000.0 * 255.0);
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char digits[2] = {kHex[(n >> 4) & 0xF], kHex[n & 0xF]};
  out.emplace(digits, 2);
}

// Reads the transforms among a colour element's children, the first of each
// name, found in one pass, into a colour that holds none yet. Most colour
// elements have no children, and leave the colour as it is.
void read_color_transforms(const xml::XmlElement& element, model::ColorValue& color) {
  if (element.children.empty()) return;
  const xml::XmlElement* tint = nullptr;
  const xml::XmlElement* shade = nullptr;
  const xml::XmlElement* lum_mod = nullptr;
  const xml::XmlElement* lum_off = nullptr;
  const xml::XmlElement* sat_mod = nullptr;
  const xml::XmlElement* alpha = nullptr;
  find_first_children(element, {{"tint", &tint},
                                {"shade", &shade},
                                {"lumMod", &lum_mod},
                                {"lumOff", &lum_off},
                                {"satMod", &sat_mod},
                                {"alpha", &alpha}});
  if (tint) read_tint_hex(*tint, color.themeTint);
  if (shade) read_tint_hex(*shade, color.themeShade);
  if (lum_mod) color.luminanceModulation = read_transform_fraction(*lum_mod);
  if (lum_off) color.luminanceOffset = read_transform_fraction(*lum_off);
  if (sat_mod) color.saturationModulation = read_transform_fraction(*sat_mod);
  if (alpha) color.alpha = read_transform_fraction(*alpha);
}

}  // namespace

std::optional<model::ColorValue> read_color(const xml::XmlElement& element) {
  // Built in place: a colour value is several strings long, and every move
  // on its way out would copy them.
  std::optional<model::ColorValue> out;
  if (is_color_element(xml::local_name(element.name))) read_color_into(element, out.emplace());
  return out;
}

void read_color_into(const xml::XmlElement& element, model::ColorValue& color) {
  const std::string_view local = xml::local_name(element.name);
  const xml::XmlName* val = xml::attribute(element, "val");
  // The colour holds nothing yet: each text is built in place.
  if (local_is(local, "srgbClr")) {
    put_value(color.rgb, val);
  } else if (local_is(local, "schemeClr")) {
    if (val) put_value(color.themeColor, look_up(kSchemeAliases, *val).value_or(val->view()));
  } else if (local_is(local, "prstClr")) {
    if (val) put_value(color.rgb, look_up(kPresetColors, *val));
  } else if (const xml::XmlName* last = xml::attribute(element, "lastClr")) {  // sysClr
    put_value(color.rgb, last);
  } else if (val) {
    put_value(color.rgb, look_up(kSystemColors, *val));
  }
  read_color_transforms(element, color);
}

const xml::XmlElement* first_color_child(const xml::XmlElement& element) {
  for (const xml::XmlNode& node : element.children) {
    const xml::XmlElement* e = node.element();
    if (e && is_color_element(xml::local_name(e->name))) return e;
  }
  return nullptr;
}

std::optional<model::ColorValue> first_child_color(const xml::XmlElement& element) {
  if (const xml::XmlElement* e = first_color_child(element)) return read_color(*e);
  return std::nullopt;
}

std::optional<double> read_transform_fraction(const xml::XmlElement& element) {
  const xml::XmlName* val = xml::attribute(element, "val");
  if (!val) return std::nullopt;
  std::string_view text = trim_white_space(*val);
  std::optional<double> v;
  if (!text.empty() && text.back() == '%') {
    text.remove_suffix(1);
    v = parse_number(text);
    if (v) *v *= 1000.0;
  } else {
    v = parse_number(text);
  }
  if (!v || !std::isfinite(*v) || *v < 0 || *v > 1000000) return std::nullopt;
  return *v / 100000.0;
}

}  // namespace velmora::pptx::content
