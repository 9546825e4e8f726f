#include "pptx/writer/run_properties.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "json/hex.hpp"
#include "json/number.hpp"
#include "pptx/content/readers.hpp"
#include "pptx/package/queries.hpp"
#include "pptx/style/color_resolution.hpp"
#include "pptx/writer/helpers.hpp"

namespace velmora::pptx::writer {

using xml::XmlElement;
using xml::XmlNode;

std::int64_t scaled_integer(double value, double factor) {
  const double product = value * factor;
  if (std::isnan(product)) return 0;
  // The largest double below one half: adding exactly 0.5 would carry values
  // just under a half across to the next integer.
  const double rounded = std::trunc(product + std::copysign(0.49999999999999994, value));
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (rounded >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (rounded < -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

std::string format_signed_integer(std::int64_t value) {
  std::string text;
  json::append_i64(text, value);
  return text;
}

std::string format_scaled(double value, double factor) { return format_signed_integer(scaled_integer(value, factor)); }

namespace {

XmlElement value_element(std::string_view prefix, std::string_view local, std::string value) {
  XmlElement e(qualified_name(prefix, local));
  xml::set_attribute_owned(e, "val", std::move(value));
  return e;
}

std::string_view scheme_color_name(std::string_view name) {
  if (name == "background1") return "bg1";
  if (name == "background2") return "bg2";
  if (name == "text1") return "tx1";
  if (name == "text2") return "tx2";
  return name;
}

XmlElement solid_fill(XmlElement color, std::string_view prefix) {
  XmlElement fill(qualified_name(prefix, "solidFill"));
  fill.children.emplace_back(std::move(color));
  return fill;
}

XmlElement latin(const std::string& typeface, std::string_view prefix) {
  return xml::with_attribute(XmlElement(qualified_name(prefix, "latin")), "typeface", typeface);
}

// Sets or removes the attributes that both modes write from the model.
void write_run_attributes(const model::RunProperties& p, XmlElement& e) {
  auto put = [&](std::string_view name, std::optional<std::string> value) {
    if (value)
      xml::set_attribute_owned(e, name, std::move(*value));
    else
      xml::remove_attribute(e, name);
  };
  auto scaled = [](const std::optional<double>& v, double factor) {
    return v ? std::optional(format_scaled(*v, factor)) : std::nullopt;
  };
  auto flag = [](const std::optional<bool>& v) {
    return v ? std::optional<std::string>(*v ? "1" : "0") : std::nullopt;
  };
  put("sz", scaled(p.fontSizePt, 100));
  put("spc", scaled(p.spacingPt, 100));
  put("baseline", scaled(p.baselinePct, 1000));
  put("b", flag(p.bold));
  put("i", flag(p.italic));
  put("u", p.underline);
  std::optional<std::string> cap;
  if (p.caps) cap = *p.caps == model::TextCaps::none ? "none" : *p.caps == model::TextCaps::small ? "small" : "all";
  put("cap", std::move(cap));
}

std::optional<XmlElement> rebuild_run_properties(const model::RunProperties& p, std::string_view prefix) {
  XmlElement rpr(qualified_name(prefix, "rPr"));
  if (p.language) xml::set_attribute(rpr, "lang", *p.language);
  write_run_attributes(p, rpr);
  if (p.color)
    if (auto color = write_color(*p.color, prefix)) rpr.children.emplace_back(solid_fill(std::move(*color), prefix));
  if (p.fontFamily) rpr.children.emplace_back(latin(*p.fontFamily, prefix));
  if (rpr.attributes.empty() && rpr.children.empty()) return std::nullopt;
  return rpr;
}

// The gradient text fill already paints in `color`: its first stop is that
// colour, or resolves to the same value.
bool gradient_starts_with(const XmlElement& rpr, const model::ColorValue& color, const ColorContext& colors) {
  const XmlElement* grad = xml::child_by_local_name(rpr, "gradFill");
  if (!grad) return false;
  auto first = content::first_gradient_stop_color(grad->children);
  if (!first) return false;
  if (*first == color) return true;
  auto a = style::resolve_color_hex(*first, colors.theme());
  return a && a == style::resolve_color_hex(color, colors.theme());
}

XmlElement patch_run_properties(const model::RunProperties& p, const XmlElement& existing, const ColorContext& colors,
                                std::string_view prefix) {
  XmlElement rpr = existing;
  write_run_attributes(p, rpr);
  if (!p.color) {
    remove_children_named(rpr, {"solidFill"});
  } else if (!gradient_starts_with(rpr, *p.color, colors)) {
    remove_children_named(rpr, {"noFill", "solidFill", "gradFill", "blipFill", "pattFill", "grpFill"});
    if (auto color = write_color(*p.color, prefix)) {
      // After the leading outline children, before everything else.
      auto it = std::find_if(rpr.children.begin(), rpr.children.end(),
                             [](const XmlNode& n) { return !is_named_any(n, {"ln"}); });
      rpr.children.emplace(it, solid_fill(std::move(*color), prefix));
    }
  }
  remove_children_named(rpr, {"latin"});
  if (p.fontFamily)
    insert_before_first(rpr, latin(*p.fontFamily, prefix),
                        {"ea", "cs", "sym", "hlinkClick", "hlinkMouseOver", "rtl", "extLst"});
  return rpr;
}

}  // namespace

void remove_children_named(XmlElement& element, std::initializer_list<std::string_view> locals) {
  element.children.erase_if([&](const XmlNode& n) { return is_named_any(n, locals); });
}

std::optional<XmlElement> write_color(const model::ColorValue& color, std::string_view prefix) {
  std::optional<XmlElement> e;
  if (color.rgb)
    e = value_element(prefix, "srgbClr", *color.rgb);
  else if (color.themeColor)
    e = value_element(prefix, "schemeClr", std::string(scheme_color_name(*color.themeColor)));
  else
    return std::nullopt;
  auto fraction = [&](std::string_view local, const std::optional<double>& v) {
    if (v) e->children.emplace_back(value_element(prefix, local, format_scaled(*v, 100000)));
  };
  fraction("alpha", color.alpha);
  fraction("lumMod", color.luminanceModulation);
  fraction("lumOff", color.luminanceOffset);
  fraction("satMod", color.saturationModulation);
  auto byte = [&](std::string_view local, const std::optional<std::string>& v) {
    if (!v) return;
    // A scheme-colour byte: an optional "+", then hexadecimal digits worth at most 255.
    if (auto b = json::read_hex_unsigned(*v, 255))
      e->children.emplace_back(value_element(prefix, local, format_scaled(*b / 255.0, 100000)));
  };
  byte("tint", color.themeTint);
  byte("shade", color.themeShade);
  return e;
}

const model::Theme* ColorContext::theme() const {
  if (!resolved_) {
    theme_ = &chain_.emplace(package::resolve_slide_chain(*package_, slide_path_, std::nullopt));
    resolved_ = true;
  }
  return theme_;
}

std::optional<XmlElement> write_run_properties(const model::RunProperties& properties, bool rebuild,
                                               const XmlElement* existing, const ColorContext& colors,
                                               std::string_view prefix) {
  if (existing && (!rebuild || xml::child_by_local_name(*existing, "gradFill")))
    return patch_run_properties(properties, *existing, colors, prefix);
  return rebuild_run_properties(properties, prefix);
}

}  // namespace velmora::pptx::writer
