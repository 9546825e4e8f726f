// Paragraph properties (bullets, spacing, margins, tab stops) and run
// properties (size, font, colour, hyperlink, effects).
#include <algorithm>
#include <cmath>

#include "pptx/content/readers.hpp"

namespace velmora::pptx::content {

namespace {

constexpr std::size_t kMaxTabStops = 64;

std::optional<model::Bullet> read_bullet(const xml::XmlElement& element) {
  if (xml::child_by_local_name(element, "buNone")) return model::BulletNone{};
  if (const xml::XmlElement* bu_char = xml::child_by_local_name(element, "buChar")) {
    if (const std::string* c = xml::attribute(*bu_char, "char")) return model::BulletCharacter{*c};
    return std::nullopt;
  }
  if (const xml::XmlElement* auto_num = xml::child_by_local_name(element, "buAutoNum")) {
    model::BulletAutoNumber number;
    number.scheme = attr_copy(auto_num, "type").value_or("arabicPeriod");
    const std::string* start = xml::attribute(*auto_num, "startAt");
    number.startAt = start ? parse_u32(*start).value_or(1) : 1;
    number.restart = start != nullptr;
    return number;
  }
  return std::nullopt;
}

std::optional<model::BulletSize> read_bullet_size(const xml::XmlElement& element) {
  if (xml::child_by_local_name(element, "buSzTx")) return model::BulletSizeFollowText{};
  if (const xml::XmlElement* pct = xml::child_by_local_name(element, "buSzPct")) {
    auto v = attr_finite(pct, "val");
    if (!v || *v < 25000 || *v > 400000) return std::nullopt;
    return model::BulletSizePercent{*v / 100000.0};
  }
  if (const xml::XmlElement* pts = xml::child_by_local_name(element, "buSzPts")) {
    auto v = attr_emu(pts, "val");
    if (!v || *v < 100 || *v > 400000) return std::nullopt;
    return model::BulletSizePoints{static_cast<double>(*v) / 100.0};
  }
  return std::nullopt;
}

std::optional<model::LineSpacing> spacing_of(const xml::XmlElement& element, std::string_view local) {
  const xml::XmlElement* c = xml::child_by_local_name(element, local);
  return c ? read_spacing(c->children) : std::nullopt;
}

}  // namespace

model::ParagraphProperties read_paragraph_properties(const xml::XmlElement& element) {
  return read_paragraph_properties_opt(&element);
}

model::ParagraphProperties read_paragraph_properties_opt(const xml::XmlElement* element) {
  model::ParagraphProperties p;
  if (!element) return p;
  p.bullet = read_bullet(*element);
  p.alignment = attr_copy(element, "algn");
  p.level = attr_u32(element, "lvl").value_or(0);
  p.marginLeft = attr_emu(element, "marL");
  p.marginRight = attr_emu(element, "marR");
  p.indent = attr_emu(element, "indent");
  p.lineSpacing = spacing_of(*element, "lnSpc");
  p.spaceBefore = spacing_of(*element, "spcBef");
  p.spaceAfter = spacing_of(*element, "spcAft");
  if (xml::child_by_local_name(*element, "buFontTx")) {
    p.bulletFont = model::BulletFontFollowText{};
  } else if (const std::string* face = attr(xml::child_by_local_name(*element, "buFont"), "typeface")) {
    p.bulletFont = model::BulletFontTypeface{*face};
  }
  if (xml::child_by_local_name(*element, "buClrTx")) {
    p.bulletColor = model::BulletColorFollowText{};
  } else if (const xml::XmlElement* clr = xml::child_by_local_name(*element, "buClr")) {
    if (auto color = first_child_color(*clr)) p.bulletColor = model::BulletColorValue{std::move(*color)};
  }
  p.bulletSize = read_bullet_size(*element);
  if (auto tab = attr_emu(element, "defTabSz"); tab && *tab > 0) p.defaultTabSize = *tab;
  if (const xml::XmlElement* tab_lst = xml::child_by_local_name(*element, "tabLst")) {
    std::vector<std::int64_t> stops = read_tab_stops(*tab_lst);
    std::sort(stops.begin(), stops.end());
    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
    if (stops.size() > kMaxTabStops) stops.resize(kMaxTabStops);
    p.tabStops = std::move(stops);
  }
  if (const std::string* rtl = attr(element, "rtl")) {
    if (*rtl == "1" || *rtl == "true") p.rtl = true;
    if (*rtl == "0" || *rtl == "false") p.rtl = false;
  }
  if (const xml::XmlElement* def = xml::child_by_local_name(*element, "defRPr"))
    p.defaultRun = read_run_properties(def);
  return p;
}

std::optional<model::LineSpacing> read_spacing(std::span<const xml::XmlNode> children) {
  if (const xml::XmlElement* pct = xml::child_by_local_name_in(children, "spcPct")) {
    const std::string* val = xml::attribute(*pct, "val");
    if (!val) return std::nullopt;
    std::string_view text = *val;
    std::optional<double> fraction;
    if (!text.empty() && text.back() == '%') {
      text.remove_suffix(1);
      if (auto v = parse_number(text)) fraction = *v / 100.0;
    } else if (auto v = parse_number(text)) {
      fraction = *v / 100000.0;
    }
    if (!fraction || !std::isfinite(*fraction) || *fraction < 0 || *fraction > 132.0) return std::nullopt;
    return model::LineSpacingPercent{*fraction};
  }
  if (const xml::XmlElement* pts = xml::child_by_local_name_in(children, "spcPts")) {
    auto v = attr_emu(pts, "val");
    if (!v || *v < 0 || *v > 158400) return std::nullopt;
    return model::LineSpacingPoints{static_cast<double>(*v) / 100.0};
  }
  return std::nullopt;
}

std::vector<std::int64_t> read_tab_stops(const xml::XmlElement& tab_lst) {
  std::vector<std::int64_t> out;
  for (const xml::XmlNode& node : tab_lst.children) {
    const xml::XmlElement* tab = node.element();
    if (!tab || xml::local_name(tab->name) != "tab") continue;
    const std::string* algn = xml::attribute(*tab, "algn");
    if (algn && *algn != "l") continue;
    auto pos = attr_emu(tab, "pos");
    if (pos && *pos >= 0) out.push_back(*pos);
  }
  return out;
}

model::RunProperties read_run_properties(const xml::XmlElement* element) {
  model::RunProperties r;
  if (!element) return r;
  if (auto sz = attr_finite(element, "sz")) r.fontSizePt = *sz / 100.0;
  if (const std::string* spc = attr(element, "spc")) {
    if (auto v = parse_i32(*spc); v && *v >= -400000 && *v <= 400000) r.spacingPt = *v / 100.0;
  }
  r.fontFamily = attr_copy(xml::child_by_local_name(*element, "latin"), "typeface");
  if (const xml::XmlElement* solid = xml::child_by_local_name(*element, "solidFill"))
    r.color = first_child_color(*solid);
  if (!r.color) {
    if (const xml::XmlElement* grad = xml::child_by_local_name(*element, "gradFill"))
      r.color = first_gradient_stop_color(grad->children);
  }
  r.language = attr_copy(element, "lang");
  if (const xml::XmlElement* link = xml::child_by_local_name(*element, "hlinkClick")) {
    const std::string* id = xml::attribute(*link, "r:id");
    if (!id) id = xml::attribute_by_local_name(*link, "id");
    if (id) r.hyperlinkRelationshipId = *id;
  }
  r.effects = read_shape_effects(element->children);
  if (const std::string* baseline = attr(element, "baseline")) {
    if (auto v = parse_i32(*baseline)) r.baselinePct = *v / 1000.0;
  }
  r.bold = attr_opt_bool(element, "b");
  r.italic = attr_opt_bool(element, "i");
  r.underline = attr_copy(element, "u");
  if (const std::string* cap = attr(element, "cap")) {
    if (*cap == "none") r.caps = model::TextCaps::none;
    if (*cap == "small") r.caps = model::TextCaps::small;
    if (*cap == "all") r.caps = model::TextCaps::all;
  }
  return r;
}

}  // namespace velmora::pptx::content
