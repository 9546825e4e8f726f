// Outer shadows, picture effects and theme style references.
#include <algorithm>
#include <cmath>

#include "pptx/content/readers.hpp"

namespace velmora::pptx::content {

namespace {

constexpr std::string_view kAlignments[] = {"tl", "t", "tr", "l", "ctr", "r", "bl", "b", "br"};

// A value of 0..100000 as a fraction, `fallback` outside that range.
double fraction_in_unit_range(const xml::XmlElement& element, std::string_view name, double fallback) {
  auto v = attr_finite(&element, name);
  if (!v || *v < 0 || *v > 100000) return fallback;
  return *v / 100000.0;
}

double clamped_luminance(const xml::XmlElement& element, std::string_view name) {
  auto v = attr_finite(&element, name);
  if (!v) return 0.0;
  return std::clamp(*v / 100000.0, -1.0, 1.0);
}

}  // namespace

std::optional<model::ShapeEffects> read_shape_effects(std::span<const xml::XmlNode> children) {
  return read_effect_list(xml::child_by_local_name_in(children, "effectLst"));
}

std::optional<model::ShapeEffects> read_effect_list(const xml::XmlElement* effect_lst) {
  if (!effect_lst) return std::nullopt;
  model::ShapeEffects effects;
  const xml::XmlElement* shadow = xml::child_by_local_name(*effect_lst, "outerShdw");
  if (!shadow) return effects;
  model::OuterShadow out;
  out.color = first_child_color(*shadow);
  const auto blur = attr_emu(shadow, "blurRad");
  out.blurRadius = blur && *blur > 0 ? *blur : 0;
  const auto dist = attr_emu(shadow, "dist");
  out.distance = dist && *dist > 0 ? *dist : 0;
  out.direction = attr_emu(shadow, "dir").value_or(0);
  const xml::XmlName* rot = attr(shadow, "rotWithShape");
  out.rotateWithShape = !(rot && (*rot == "false" || *rot == "0"));
  out.scaleX = read_scale_attribute(*shadow, "sx");
  out.scaleY = read_scale_attribute(*shadow, "sy");
  if (const xml::XmlName* algn = attr(shadow, "algn")) {
    for (std::string_view a : kAlignments)
      if (*algn == a) out.alignment = *algn;
  }
  effects.outerShadow = std::move(out);
  return effects;
}

double read_scale_attribute(const xml::XmlElement& element, std::string_view name) {
  const xml::XmlName* v = xml::attribute(element, name);
  if (!v) return 1.0;
  auto n = parse_i32(*v);
  return n ? *n / 100000.0 : 1.0;
}

std::optional<model::BlipEffect> read_blip_effects(const xml::XmlElement& element) {
  const std::string_view local = xml::local_name(element.name);
  if (local_is(local, "alphaModFix")) return model::BlipAlpha{fraction_in_unit_range(element, "amt", 1.0)};
  if (local_is(local, "biLevel")) return model::BlipBiLevel{fraction_in_unit_range(element, "thresh", 0.5)};
  if (local_is(local, "grayscl")) return model::BlipGrayscale{};
  if (local_is(local, "duotone")) {
    model::BlipDuotone duotone;
    for (const xml::XmlNode& node : element.children) {
      const xml::XmlElement* e = node.element();
      if (!e) continue;
      auto color = read_color(*e);
      if (!color) continue;
      if (!duotone.shadow) {
        duotone.shadow = std::move(color);
      } else {
        duotone.highlight = std::move(color);
        break;
      }
    }
    return duotone;
  }
  if (local_is(local, "clrChange")) {
    model::BlipColorChange change;
    if (const xml::XmlElement* from = xml::child_by_local_name(element, "clrFrom"))
      change.from = first_child_color(*from);
    if (const xml::XmlElement* to = xml::child_by_local_name(element, "clrTo")) change.to = first_child_color(*to);
    const xml::XmlName* use_a = xml::attribute(element, "useA");
    change.useAlpha = !use_a || is_true_text(*use_a);
    return change;
  }
  if (local_is(local, "lum"))
    return model::BlipLuminance{clamped_luminance(element, "bright"), clamped_luminance(element, "contrast")};
  return std::nullopt;
}

model::StyleReference read_style_reference(const xml::XmlElement& element) {
  model::StyleReference ref;
  ref.index = attr_u32(&element, "idx").value_or(0);
  ref.color = first_child_color(element);
  return ref;
}

void read_style_references_into(const xml::XmlElement* style, const xml::XmlElement* sp_pr,
                                model::Boxed<model::ShapeStyle>& into) {
  model::ShapeStyle out;
  if (style) {
    if (const xml::XmlElement* font = xml::child_by_local_name(*style, "fontRef"))
      out.fontColor = first_child_color(*font);
    if (const xml::XmlElement* fill = xml::child_by_local_name(*style, "fillRef"))
      out.fill = read_style_reference(*fill);
    if (const xml::XmlElement* line = xml::child_by_local_name(*style, "lnRef")) out.line = read_style_reference(*line);
  }
  if (sp_pr) {
    for (const xml::XmlNode& node : sp_pr->children) {
      const xml::XmlElement* e = node.element();
      if (e && xml::local_name(e->name) == "pattFill") out.fillDisabled = true;
    }
    if (const xml::XmlElement* ln = xml::child_by_local_name(*sp_pr, "ln")) {
      bool decided = false;
      for (const xml::XmlNode& node : ln->children) {
        const xml::XmlElement* e = node.element();
        if (!e || !is_fill_element(e->name)) continue;
        const std::string_view local = xml::local_name(e->name);
        if (local_is(local, "solidFill") || local_is(local, "gradFill")) continue;
        out.lineDisabled = true;
        decided = true;
        break;
      }
      if (!decided && xml::child_by_local_name(*ln, "gradFill") && !read_line_gradient(ln->children)) {
        out.lineDisabled = true;
      }
    }
  }
  if (out.fontColor || out.fill || out.line || out.fillDisabled || out.lineDisabled) into = std::move(out);
}

}  // namespace velmora::pptx::content
