// Text bodies: body properties, list styles, and paragraphs with their runs,
// line breaks and fields, counted against the paragraph and run limits.
#include <algorithm>
#include <bitset>
#include <cmath>

#include "pptx/content/readers.hpp"

namespace velmora::pptx::content {

namespace {

constexpr std::size_t kListLevels = 9;

std::optional<double> autofit_fraction(const xml::XmlElement& element, std::string_view name) {
  auto v = attr_finite(&element, name);
  if (!v || *v < 0 || *v > 100000) return std::nullopt;
  return *v / 100000.0;
}

std::optional<model::TextOverflow> read_overflow(const xml::XmlElement* body_pr, std::string_view name) {
  const xml::XmlName* v = attr(body_pr, name);
  if (!v) return std::nullopt;
  if (*v == "overflow") return model::TextOverflow::overflow;
  if (*v == "clip") return model::TextOverflow::clip;
  if (*v == "ellipsis") return model::TextOverflow::ellipsis;
  return std::nullopt;
}

// Read into a body that holds no properties yet: the texts present are built
// in place.
void read_body_properties(const xml::XmlElement& body_pr, model::TextBody& body) {
  put_value(body.anchor, xml::attribute(body_pr, "anchor"));
  put_value(body.vertical, xml::attribute(body_pr, "vert"));
  body.compatLineSpacing = attr_opt_bool(&body_pr, "compatLnSpc");
  body.spaceFirstLastPara = attr_opt_bool(&body_pr, "spcFirstLastPara");
  if (xml::child_by_local_name(body_pr, "noAutofit")) {
    body.autofit = model::TextAutofitNone{};
  } else if (xml::child_by_local_name(body_pr, "spAutoFit")) {
    body.autofit = model::TextAutofitShape{};
  } else if (const xml::XmlElement* norm = xml::child_by_local_name(body_pr, "normAutofit")) {
    body.autofit =
        model::TextAutofitNormal{autofit_fraction(*norm, "fontScale"), autofit_fraction(*norm, "lnSpcReduction")};
  }
  if (const xml::XmlName* wrap = attr(&body_pr, "wrap")) body.wrap = *wrap != "none";
  body.verticalOverflow = read_overflow(&body_pr, "vertOverflow");
  body.horizontalOverflow = read_overflow(&body_pr, "horzOverflow");
  body.insetLeft = attr_emu(&body_pr, "lIns");
  body.insetTop = attr_emu(&body_pr, "tIns");
  body.insetRight = attr_emu(&body_pr, "rIns");
  body.insetBottom = attr_emu(&body_pr, "bIns");
}

// A run of "r", "fld" or "br", read into an empty run.
void read_run(const xml::XmlElement& element, std::string_view local, model::TextRun& run) {
  // The first child of each name that is read, found in one pass.
  const xml::XmlElement* r_pr = nullptr;
  const xml::XmlElement* t = nullptr;
  find_first_children(element, {{"rPr", &r_pr}, {"t", &t}});
  if (r_pr) read_run_properties_into(*r_pr, run.properties);
  if (local_is(local, "br")) {
    run.text.push_back('\n');
    run.lineBreak = true;
    return;
  }
  if (t) xml::append_element_text(*t, run.text);
  if (local_is(local, "fld")) {
    put_value(run.fieldId, xml::attribute(element, "id"));
    put_value(run.fieldType, xml::attribute(element, "type"));
  }
}

bool is_run(std::string_view local) { return local_is(local, "r") || local_is(local, "fld") || local_is(local, "br"); }

// Room for `wanted` items of a list whose items count against `cap`, of which
// `used` are spent: no more than the cap lets the read fill.
std::size_t room_under_cap(std::uint64_t wanted, std::uint64_t used, std::uint64_t cap) {
  return static_cast<std::size_t>(std::min(wanted, cap - std::min(used, cap)));
}

// A paragraph, counted first, read into an empty paragraph; each run is
// counted before it is read.
CountResult read_paragraph(const xml::XmlElement& p, std::string_view part_path, ParseBudget& budget,
                           model::TextParagraph& paragraph) {
  VELMORA_TRY(count_paragraph(budget, part_path));
  // One pass counts the runs and finds the first properties of each kind.
  std::uint64_t runs = 0;
  const xml::XmlElement* p_pr = nullptr;
  const xml::XmlElement* end = nullptr;
  for (const xml::XmlNode& node : p.children) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    const std::string_view local = xml::local_name(e->name);
    if (is_run(local)) {
      ++runs;
    } else if (local_is(local, "pPr")) {
      if (!p_pr) p_pr = e;
    } else if (local_is(local, "endParaRPr")) {
      if (!end) end = e;
    }
  }
  paragraph.runs.reserve(room_under_cap(runs, budget.runs, budget.limits.max_runs));
  for (const xml::XmlNode& node : p.children) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    const std::string_view local = xml::local_name(e->name);
    if (!is_run(local)) continue;
    VELMORA_TRY(count_run(budget, part_path));
    read_run(*e, local, paragraph.runs.emplace_back());
  }
  if (p_pr) read_paragraph_properties_into(*p_pr, paragraph.properties);
  if (end) read_run_properties_into(*end, paragraph.endProperties.emplace());
  return {};
}

// The level number N of a "lvlNpPr" name (1..9), digits with an optional '+'.
std::optional<std::size_t> list_level_of(std::string_view local) {
  if (local.size() <= 6 || !local_is(local.substr(0, 3), "lvl") || !local_is(local.substr(local.size() - 3), "pPr"))
    return std::nullopt;
  // The usual name has one digit, which needs no general parse.
  if (local.size() == 7) {
    const char digit = local[3];
    if (digit >= '1' && digit <= '9') return static_cast<std::size_t>(digit - '0');
  }
  auto n = parse_u32(local.substr(3, local.size() - 6));
  if (!n || *n < 1 || *n > kListLevels) return std::nullopt;
  return *n;
}

}  // namespace

Read<model::TextBody> read_text_body(std::span<const xml::XmlNode> children, std::string_view part_path,
                                     ParseBudget& budget) {
  model::TextBody body;
  VELMORA_TRY(read_text_body_into(children, part_path, budget, body));
  return body;
}

Read<void> read_text_body_into(std::span<const xml::XmlNode> children, std::string_view part_path, ParseBudget& budget,
                               model::TextBody& body) {
  // Counted first: the list is kept as long as the package, and a grown one
  // would keep up to half its room unused. No more room is taken than the
  // paragraph cap lets the read fill.
  // The same pass finds the first body properties and list style.
  std::uint64_t paragraphs = 0;
  const xml::XmlElement* body_pr = nullptr;
  const xml::XmlElement* lst = nullptr;
  for (const xml::XmlNode& node : children) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    const std::string_view local = xml::local_name(e->name);
    if (local_is(local, "p")) {
      ++paragraphs;
    } else if (local_is(local, "bodyPr")) {
      if (!body_pr) body_pr = e;
    } else if (local_is(local, "lstStyle")) {
      if (!lst) lst = e;
    }
  }
  body.paragraphs.reserve(room_under_cap(paragraphs, budget.paragraphs, budget.limits.max_paragraphs));
  for (const xml::XmlNode& node : children) {
    const xml::XmlElement* e = node.element();
    if (!e || !local_is(xml::local_name(e->name), "p")) continue;
    VELMORA_TRY(read_paragraph(*e, part_path, budget, body.paragraphs.emplace_back()));
  }
  if (body_pr) read_body_properties(*body_pr, body);
  if (lst) {
    body.listStyle = read_list_style_levels(lst);
    if (const xml::XmlElement* def = xml::child_by_local_name(*lst, "defPPr"))
      read_paragraph_properties_into(*def, body.defaultListStyle.emplace());
  }
  return {};
}

std::vector<model::ParagraphProperties> read_list_style_levels(const xml::XmlElement* element) {
  // The nine levels are made only once a level element is met: most list
  // styles (every text body's own, usually) are empty.
  std::vector<model::ParagraphProperties> levels;
  if (!element) return levels;
  // Each level is read in place; a level met again is emptied first, as the
  // last element of a level is the one that counts.
  std::bitset<kListLevels> read;
  for (const xml::XmlNode& node : element->children) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    if (auto n = list_level_of(xml::local_name(e->name))) {
      if (levels.empty()) levels.resize(kListLevels);
      model::ParagraphProperties& level = levels[*n - 1];
      if (read.test(*n - 1)) level = model::ParagraphProperties{};
      read.set(*n - 1);
      read_paragraph_properties_into(*e, level);
    }
  }
  return levels;
}

}  // namespace velmora::pptx::content
