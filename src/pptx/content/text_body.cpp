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

void read_body_properties(const xml::XmlElement& body_pr, model::TextBody& body) {
  body.anchor = attr_copy(&body_pr, "anchor");
  body.vertical = attr_copy(&body_pr, "vert");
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
  if (const xml::XmlElement* r_pr = xml::child_by_local_name(element, "rPr"))
    read_run_properties_into(*r_pr, run.properties);
  if (local_is(local, "br")) {
    run.text.push_back('\n');
    run.lineBreak = true;
    return;
  }
  if (const xml::XmlElement* t = xml::child_by_local_name(element, "t")) xml::append_element_text(*t, run.text);
  if (local_is(local, "fld")) {
    run.fieldId = attr_copy(&element, "id");
    run.fieldType = attr_copy(&element, "type");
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
  const auto runs = std::count_if(p.children.begin(), p.children.end(), [](const xml::XmlNode& node) {
    const xml::XmlElement* e = node.element();
    return e && is_run(xml::local_name(e->name));
  });
  paragraph.runs.reserve(room_under_cap(static_cast<std::uint64_t>(runs), budget.runs, budget.limits.max_runs));
  for (const xml::XmlNode& node : p.children) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    const std::string_view local = xml::local_name(e->name);
    if (!is_run(local)) continue;
    VELMORA_TRY(count_run(budget, part_path));
    read_run(*e, local, paragraph.runs.emplace_back());
  }
  if (const xml::XmlElement* p_pr = xml::child_by_local_name(p, "pPr"))
    read_paragraph_properties_into(*p_pr, paragraph.properties);
  if (const xml::XmlElement* end = xml::child_by_local_name(p, "endParaRPr"))
    read_run_properties_into(*end, paragraph.endProperties.emplace());
  return {};
}

// The level number N of a "lvlNpPr" name (1..9), digits with an optional '+'.
std::optional<std::size_t> list_level_of(std::string_view local) {
  if (local.size() <= 6 || !local_is(local.substr(0, 3), "lvl") || !local_is(local.substr(local.size() - 3), "pPr"))
    return std::nullopt;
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
  const auto is_paragraph = [](const xml::XmlNode& node) {
    const xml::XmlElement* e = node.element();
    return e && local_is(xml::local_name(e->name), "p");
  };
  const auto paragraphs = std::count_if(children.begin(), children.end(), is_paragraph);
  body.paragraphs.reserve(
      room_under_cap(static_cast<std::uint64_t>(paragraphs), budget.paragraphs, budget.limits.max_paragraphs));
  for (const xml::XmlNode& node : children) {
    if (!is_paragraph(node)) continue;
    VELMORA_TRY(read_paragraph(*node.element(), part_path, budget, body.paragraphs.emplace_back()));
  }
  if (const xml::XmlElement* body_pr = xml::child_by_local_name_in(children, "bodyPr"))
    read_body_properties(*body_pr, body);
  if (const xml::XmlElement* lst = xml::child_by_local_name_in(children, "lstStyle")) {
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
