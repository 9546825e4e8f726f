// Paragraph properties (bullets, spacing, margins, tab stops) and run
// properties (size, font, colour, hyperlink, effects).
#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "pptx/content/readers.hpp"

namespace velmora::pptx::content {

namespace {

constexpr std::size_t kMaxTabStops = 64;

// A name and the slot of what is found under it.
template <class T>
struct NamedSlot {
  std::string_view name;
  const T** slot;
};

// The slot of `name` among `among`, or none. Callers sort their names by
// length first, so that a name is compared with the few of its length.
template <class T>
[[gnu::always_inline]] inline const T** slot_named(std::string_view name, std::initializer_list<NamedSlot<T>> among) {
  for (const NamedSlot<T>& n : among)
    if (local_is(name, n.name)) return n.slot;
  return nullptr;
}

// The children of a paragraph-properties element that its reader looks at,
// each the first of its name, found in one pass over the children.
struct ParagraphPropertyChildren {
  const xml::XmlElement* buNone = nullptr;
  const xml::XmlElement* buChar = nullptr;
  const xml::XmlElement* buAutoNum = nullptr;
  const xml::XmlElement* buSzTx = nullptr;
  const xml::XmlElement* buSzPct = nullptr;
  const xml::XmlElement* buSzPts = nullptr;
  const xml::XmlElement* buFontTx = nullptr;
  const xml::XmlElement* buFont = nullptr;
  const xml::XmlElement* buClrTx = nullptr;
  const xml::XmlElement* buClr = nullptr;
  const xml::XmlElement* lnSpc = nullptr;
  const xml::XmlElement* spcBef = nullptr;
  const xml::XmlElement* spcAft = nullptr;
  const xml::XmlElement* tabLst = nullptr;
  const xml::XmlElement* defRPr = nullptr;

  explicit ParagraphPropertyChildren(const xml::XmlElement& element) {
    for (const xml::XmlNode& node : element.children) {
      const xml::XmlElement* e = node.element();
      if (!e) continue;
      if (const xml::XmlElement** slot = slot_of(xml::local_name(e->name)); slot && !*slot) *slot = e;
    }
  }

 private:
  const xml::XmlElement** slot_of(std::string_view local) {
    using Slot = NamedSlot<xml::XmlElement>;
    switch (local.size()) {
      case 5:
        return slot_named<xml::XmlElement>(local, {Slot{"lnSpc", &lnSpc}, Slot{"buClr", &buClr}});
      case 6:
        return slot_named<xml::XmlElement>(
            local,
            {Slot{"buChar", &buChar}, Slot{"buFont", &buFont}, Slot{"defRPr", &defRPr}, Slot{"spcBef", &spcBef},
             Slot{"spcAft", &spcAft}, Slot{"buNone", &buNone}, Slot{"buSzTx", &buSzTx}, Slot{"tabLst", &tabLst}});
      case 7:
        return slot_named<xml::XmlElement>(
            local, {Slot{"buSzPct", &buSzPct}, Slot{"buClrTx", &buClrTx}, Slot{"buSzPts", &buSzPts}});
      case 8:
        return slot_named<xml::XmlElement>(local, {Slot{"buFontTx", &buFontTx}});
      case 9:
        return slot_named<xml::XmlElement>(local, {Slot{"buAutoNum", &buAutoNum}});
      default:
        return nullptr;
    }
  }
};

// Points each slot of `slots` at the value of the attribute it names, in one
// pass over the element's attributes (an element has each name once at most).
template <class Slots>
void gather_attributes(const xml::XmlElement& element, Slots& slots) {
  for (const auto& [name, value] : element.attributes)
    if (const xml::XmlName** slot = slots.slot_of(name.view())) *slot = &value;
}

// The attributes of a paragraph-properties element that its reader reads.
struct ParagraphPropertyAttributes {
  const xml::XmlName* algn = nullptr;
  const xml::XmlName* lvl = nullptr;
  const xml::XmlName* marL = nullptr;
  const xml::XmlName* marR = nullptr;
  const xml::XmlName* indent = nullptr;
  const xml::XmlName* defTabSz = nullptr;
  const xml::XmlName* rtl = nullptr;

  explicit ParagraphPropertyAttributes(const xml::XmlElement& element) { gather_attributes(element, *this); }

  const xml::XmlName** slot_of(std::string_view name) {
    using Slot = NamedSlot<xml::XmlName>;
    switch (name.size()) {
      case 3:
        return slot_named<xml::XmlName>(name, {Slot{"lvl", &lvl}, Slot{"rtl", &rtl}});
      case 4:
        return slot_named<xml::XmlName>(name, {Slot{"marL", &marL}, Slot{"algn", &algn}, Slot{"marR", &marR}});
      case 6:
        return slot_named<xml::XmlName>(name, {Slot{"indent", &indent}});
      case 8:
        return slot_named<xml::XmlName>(name, {Slot{"defTabSz", &defTabSz}});
      default:
        return nullptr;
    }
  }
};

// The attributes of a run-properties element that its reader looks at.
struct RunPropertyAttributes {
  const xml::XmlName* sz = nullptr;
  const xml::XmlName* spc = nullptr;
  const xml::XmlName* lang = nullptr;
  const xml::XmlName* baseline = nullptr;
  const xml::XmlName* b = nullptr;
  const xml::XmlName* i = nullptr;
  const xml::XmlName* u = nullptr;
  const xml::XmlName* cap = nullptr;

  explicit RunPropertyAttributes(const xml::XmlElement& element) { gather_attributes(element, *this); }

  const xml::XmlName** slot_of(std::string_view name) {
    using Slot = NamedSlot<xml::XmlName>;
    switch (name.size()) {
      case 1:
        return slot_named<xml::XmlName>(name, {Slot{"b", &b}, Slot{"i", &i}, Slot{"u", &u}});
      case 2:
        return slot_named<xml::XmlName>(name, {Slot{"sz", &sz}});
      case 3:
        return slot_named<xml::XmlName>(name, {Slot{"spc", &spc}, Slot{"cap", &cap}});
      case 4:
        return slot_named<xml::XmlName>(name, {Slot{"lang", &lang}});
      case 8:
        return slot_named<xml::XmlName>(name, {Slot{"baseline", &baseline}});
      default:
        return nullptr;
    }
  }
};

std::optional<model::Bullet> read_bullet(const ParagraphPropertyChildren& kids) {
  if (kids.buNone) return model::BulletNone{};
  if (const xml::XmlElement* bu_char = kids.buChar) {
    if (const xml::XmlName* c = xml::attribute(*bu_char, "char")) return model::BulletCharacter{c->str()};
    return std::nullopt;
  }
  if (const xml::XmlElement* auto_num = kids.buAutoNum) {
    model::BulletAutoNumber number;
    number.scheme = attr_copy(auto_num, "type").value_or("arabicPeriod");
    const xml::XmlName* start = xml::attribute(*auto_num, "startAt");
    number.startAt = start ? parse_u32(*start).value_or(1) : 1;
    number.restart = start != nullptr;
    return number;
  }
  return std::nullopt;
}

std::optional<model::BulletSize> read_bullet_size(const ParagraphPropertyChildren& kids) {
  if (kids.buSzTx) return model::BulletSizeFollowText{};
  if (const xml::XmlElement* pct = kids.buSzPct) {
    auto v = attr_finite(pct, "val");
    if (!v || *v < 25000 || *v > 400000) return std::nullopt;
    return model::BulletSizePercent{*v / 100000.0};
  }
  if (const xml::XmlElement* pts = kids.buSzPts) {
    auto v = attr_emu(pts, "val");
    if (!v || *v < 100 || *v > 400000) return std::nullopt;
    return model::BulletSizePoints{static_cast<double>(*v) / 100.0};
  }
  return std::nullopt;
}

std::optional<model::LineSpacing> spacing_of(const xml::XmlElement* spacing) {
  return spacing ? read_spacing(spacing->children) : std::nullopt;
}

}  // namespace

model::ParagraphProperties read_paragraph_properties(const xml::XmlElement& element) {
  return read_paragraph_properties_opt(&element);
}

model::ParagraphProperties read_paragraph_properties_opt(const xml::XmlElement* element) {
  model::ParagraphProperties p;
  if (element) read_paragraph_properties_into(*element, p);
  return p;
}

void read_paragraph_properties_into(const xml::XmlElement& element_ref, model::ParagraphProperties& p) {
  const xml::XmlElement* element = &element_ref;
  const ParagraphPropertyChildren kids(*element);
  const ParagraphPropertyAttributes attrs(*element);
  // The record is empty: a member whose source is absent is left as it is,
  // and one that is present is built in place.
  p.bullet = read_bullet(kids);
  put_value(p.alignment, attrs.algn);
  p.level = value_u32(attrs.lvl).value_or(0);
  p.marginLeft = value_emu(attrs.marL);
  p.marginRight = value_emu(attrs.marR);
  p.indent = value_emu(attrs.indent);
  p.lineSpacing = spacing_of(kids.lnSpc);
  p.spaceBefore = spacing_of(kids.spcBef);
  p.spaceAfter = spacing_of(kids.spcAft);
  if (kids.buFontTx) {
    p.bulletFont = model::BulletFontFollowText{};
  } else if (const xml::XmlName* face = attr(kids.buFont, "typeface")) {
    p.bulletFont.emplace(model::BulletFontTypeface{face->str()});
  }
  if (kids.buClrTx) {
    p.bulletColor = model::BulletColorFollowText{};
  } else if (const xml::XmlElement* clr = kids.buClr) {
    if (const xml::XmlElement* color = first_color_child(*clr)) {
      auto& value = p.bulletColor.emplace(std::in_place_type<model::BulletColorValue>);
      read_color_into(*color, std::get<model::BulletColorValue>(value).value);
    }
  }
  p.bulletSize = read_bullet_size(kids);
  if (auto tab = value_emu(attrs.defTabSz); tab && *tab > 0) p.defaultTabSize = *tab;
  if (const xml::XmlElement* tab_lst = kids.tabLst) {
    std::vector<std::int64_t> stops = read_tab_stops(*tab_lst);
    std::sort(stops.begin(), stops.end());
    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
    if (stops.size() > kMaxTabStops) stops.resize(kMaxTabStops);
    p.tabStops = std::move(stops);
  }
  if (const xml::XmlName* rtl = attrs.rtl) {
    if (*rtl == "1" || *rtl == "true") p.rtl = true;
    if (*rtl == "0" || *rtl == "false") p.rtl = false;
  }
  if (const xml::XmlElement* def = kids.defRPr) read_run_properties_into(*def, p.defaultRun.emplace());
}

std::optional<model::LineSpacing> read_spacing(std::span<const xml::XmlNode> children) {
  if (const xml::XmlElement* pct = xml::child_by_local_name_in(children, "spcPct")) {
    const xml::XmlName* val = xml::attribute(*pct, "val");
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
    const xml::XmlName* algn = xml::attribute(*tab, "algn");
    if (algn && *algn != "l") continue;
    auto pos = attr_emu(tab, "pos");
    if (pos && *pos >= 0) out.push_back(*pos);
  }
  return out;
}

model::RunProperties read_run_properties(const xml::XmlElement* element) {
  model::RunProperties r;
  if (element) read_run_properties_into(*element, r);
  return r;
}

void read_run_properties_into(const xml::XmlElement& element_ref, model::RunProperties& r) {
  const xml::XmlElement* element = &element_ref;
  const RunPropertyAttributes attrs(*element);
  if (auto sz = value_finite(attrs.sz)) r.fontSizePt = *sz / 100.0;
  if (const xml::XmlName* spc = attrs.spc) {
    if (auto v = parse_i32(*spc); v && *v >= -400000 && *v <= 400000) r.spacingPt = *v / 100.0;
  }
  // The first child of each name that is read, found in one pass.
  const xml::XmlElement* latin = nullptr;
  const xml::XmlElement* solid = nullptr;
  const xml::XmlElement* grad = nullptr;
  const xml::XmlElement* link = nullptr;
  const xml::XmlElement* effect_lst = nullptr;
  find_first_children(*element, {{"latin", &latin},
                                 {"solidFill", &solid},
                                 {"gradFill", &grad},
                                 {"hlinkClick", &link},
                                 {"effectLst", &effect_lst}});
  // The record is empty: only what is present is written, in place.
  put_value(r.fontFamily, attr(latin, "typeface"));
  if (const xml::XmlElement* color = solid ? first_color_child(*solid) : nullptr)
    read_color_into(*color, r.color.emplace());
  if (!r.color && grad) r.color = first_gradient_stop_color(grad->children);
  put_value(r.language, attrs.lang);
  if (link) {
    const xml::XmlName* id = xml::attribute(*link, "r:id");
    if (!id) id = xml::attribute_by_local_name(*link, "id");
    if (id) r.hyperlinkRelationshipId = *id;
  }
  if (effect_lst) r.effects = read_effect_list(effect_lst);
  if (const xml::XmlName* baseline = attrs.baseline) {
    if (auto v = parse_i32(*baseline)) r.baselinePct = *v / 1000.0;
  }
  r.bold = value_opt_bool(attrs.b);
  r.italic = value_opt_bool(attrs.i);
  put_value(r.underline, attrs.u);
  if (const xml::XmlName* cap = attrs.cap) {
    if (*cap == "none") r.caps = model::TextCaps::none;
    if (*cap == "small") r.caps = model::TextCaps::small;
    if (*cap == "all") r.caps = model::TextCaps::all;
  }
}

}  // namespace velmora::pptx::content
