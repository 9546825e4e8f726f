// The presentation part with its slide list, and the slides with their notes.
#include <algorithm>
#include <charconv>
#include <tuple>
#include <unordered_map>

#include "pptx/package/load_steps.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/xml/parser.hpp"

namespace velmora::pptx::package {

using xml::XmlElement;
using xml::XmlNode;

namespace {

// Optional sign, then decimal digits only, within the type's range.
template <class Int>
std::optional<Int> parse_decimal(std::string_view s, bool allow_minus) {
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
  } else if (!s.empty() && s[0] == '-' && !allow_minus) {
    return std::nullopt;
  }
  if (s.empty() || s[0] == '+' || (s[0] == '-' && s.size() == 1)) return std::nullopt;
  for (std::size_t i = s[0] == '-' ? 1 : 0; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  Int value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int64_t> read_positive_emu(const XmlElement* element, std::string_view attribute) {
  const xml::XmlName* v = element ? xml::attribute(*element, attribute) : nullptr;
  if (!v) return std::nullopt;
  auto value = parse_decimal<std::int64_t>(*v, true);
  if (!value || *value < 1 || *value > 1000000000000000) return std::nullopt;
  return value;
}

namespace detail {

namespace {

constexpr std::string_view kDefaultPresentationPath = "ppt/presentation.xml";
constexpr std::string_view kNotesSlideType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/notesSlide";

const XmlElement* placeholder_of(const XmlElement& sp) {
  const XmlElement* nv = xml::child_by_local_name(sp, "nvSpPr");
  const XmlElement* pr = nv ? xml::child_by_local_name(*nv, "nvPr") : nullptr;
  return pr ? xml::child_by_local_name(*pr, "ph") : nullptr;
}

bool carries_text(const XmlElement& sp) {
  const XmlElement* body = xml::child_by_local_name(sp, "txBody");
  if (!body) return false;
  for (const XmlElement* t : xml::descendants_by_local_name_owned(*body, "t"))
    if (!xml::element_text_owned(*t).empty()) return true;
  return false;
}

struct NotesRead {
  std::string text;
  model::NotesSlideRef ref;
};

std::expected<std::optional<NotesRead>, PackageError> read_notes_slide(Loader& ld, const RelationshipList& rels) {
  const model::Relationship* rel = nullptr;
  for (const auto& r : rels)
    if (r.relationshipType == kNotesSlideType) {
      rel = &r;
      break;
    }
  if (!rel || !rel->resolvedTarget) return std::nullopt;
  const std::string& path = *rel->resolvedTarget;
  if (!ld.has(path)) return std::nullopt;
  const xml::XmlPart part = VELMORA_TRY(ld.parse(path, true));
  const XmlElement& root = part.root();

  NotesRead out;
  out.ref.partPath = path;
  const XmlElement* csld = xml::child_by_local_name(root, "cSld");
  const XmlElement* tree = csld ? xml::child_by_local_name(*csld, "spTree") : nullptr;
  if (tree) {
    for (const XmlNode& n : tree->children) {
      const XmlElement* sp = n.element();
      if (!sp || xml::local_name(sp->name) != "sp") continue;
      const XmlElement* ph = placeholder_of(*sp);
      const xml::XmlName* type = ph ? attr(*ph, "type") : nullptr;
      if (!type || *type != "body") continue;
      if (const XmlElement* body = xml::child_by_local_name(*sp, "txBody")) {
        bool first = true;
        for (const XmlNode& pn : body->children) {
          const XmlElement* p = pn.element();
          if (!p || xml::local_name(p->name) != "p") continue;
          if (!first) out.text.push_back('\n');
          first = false;
          out.text += xml::collect_run_texts(p->children);
        }
      }
      break;
    }
    static constexpr std::string_view kStandard[] = {"dt", "hdr", "ftr", "body", "sldImg", "sldNum"};
    for (const XmlElement* sp : xml::descendants_by_local_name_owned(*tree, "sp")) {
      const XmlElement* ph = placeholder_of(*sp);
      const xml::XmlName* type = ph ? attr(*ph, "type") : nullptr;
      const bool standard = type && std::find(std::begin(kStandard), std::end(kStandard), *type) != std::end(kStandard);
      if (!standard && carries_text(*sp)) ++out.ref.otherTextShapes;
    }
  }
  return out;
}

// Number of element children of `parent` before its first child of that
// local name, or nothing when there is none.
std::optional<std::uint32_t> element_index_of(const XmlElement& parent, std::string_view local) {
  std::uint32_t index = 0;
  for (const XmlNode& n : parent.children) {
    const XmlElement* e = n.element();
    if (!e) continue;
    if (xml::local_name(e->name) == local) return index;
    ++index;
  }
  return std::nullopt;
}

// The counts one slide read added to the budget.
struct BudgetUse {
  std::uint64_t xml_bytes, xml_events, xml_text_bytes, shapes, paragraphs, runs, comments;
};

BudgetUse budget_counts(const ParseBudget& b) {
  return {b.xml_bytes, b.xml_events, b.xml_text_bytes, b.shapes, b.paragraphs, b.runs, b.comments};
}

BudgetUse budget_used_since(const ParseBudget& b, const BudgetUse& before) {
  const BudgetUse now = budget_counts(b);
  return {
      now.xml_bytes - before.xml_bytes, now.xml_events - before.xml_events, now.xml_text_bytes - before.xml_text_bytes,
      now.shapes - before.shapes,       now.paragraphs - before.paragraphs, now.runs - before.runs,
      now.comments - before.comments};
}

// Charges the budget again with what a read used, failing as the read itself
// would once a cap is passed.
CountResult charge_again(ParseBudget& b, const BudgetUse& use, std::string_view part) {
  const ParseLimits& caps = b.limits;
  const std::tuple<std::uint64_t&, std::uint64_t, std::uint64_t, std::string_view> counts[] = {
      {b.xml_bytes, use.xml_bytes, caps.max_xml_bytes, "xmlBytes"},
      {b.xml_events, use.xml_events, caps.max_xml_events, "xmlEvents"},
      {b.xml_text_bytes, use.xml_text_bytes, caps.max_xml_text_bytes, "xmlTextBytes"},
      {b.shapes, use.shapes, caps.max_shapes, "shapes"},
      {b.paragraphs, use.paragraphs, caps.max_paragraphs, "paragraphs"},
      {b.runs, use.runs, caps.max_runs, "runs"},
      {b.comments, use.comments, caps.max_comments, "comments"},
  };
  for (const auto& [counter, n, cap, name] : counts)
    if (!add_bytes(counter, n, cap)) return std::unexpected(resource_limit_error(part, name));
  return {};
}

}  // namespace

std::expected<model::Presentation, PackageError> read_presentation_part(Loader& ld) {
  std::string path(kDefaultPresentationPath);
  if (auto it = ld.rels.find(std::string_view{}); it != ld.rels.end()) {
    if (const model::Relationship* r = first_with_type_ending(it->second, "/officeDocument"); r && r->resolvedTarget)
      path = *r->resolvedTarget;
  }
  const xml::XmlPart part = VELMORA_TRY(ld.parse(path));
  const XmlElement& root = part.root();
  const RelationshipList& rels = relationships_of(ld.rels, path);

  model::Presentation p;
  p.partPath = path;
  const XmlElement* size = xml::child_by_local_name(root, "sldSz");
  p.widthEmu = read_positive_emu(size, "cx").value_or(12192000);
  p.heightEmu = read_positive_emu(size, "cy").value_or(6858000);
  p.firstSlideNum = 1;
  if (const xml::XmlName* v = attr(root, "firstSlideNum"))
    p.firstSlideNum = parse_decimal<std::int32_t>(*v, true).value_or(1);

  if (const XmlElement* list = xml::child_by_local_name(root, "sldIdLst")) {
    for (const XmlNode& n : list->children) {
      const XmlElement* e = n.element();
      if (!e || xml::local_name(e->name) != "sldId") continue;
      std::string id;
      if (const xml::XmlName* rid = attr(*e, "r:id")) {
        id = *rid;
      } else if (const xml::XmlName* any = xml::attribute_by_local_name(*e, "id")) {
        id = *any;
      }
      const model::Relationship* found = nullptr;
      for (const auto& r : rels)
        if (r.id == id) {
          found = &r;
          break;
        }
      if (!found || !found->resolvedTarget)
        return std::unexpected(PackageError::missing_part("slide relationship " + id));
      model::SlideReference ref;
      if (const xml::XmlName* v = attr(*e, "id")) ref.id = parse_decimal<std::uint32_t>(*v, false).value_or(0);
      ref.relationshipId = id;
      ref.partPath = *found->resolvedTarget;
      p.slides.push_back(std::move(ref));
    }
  }
  if (const XmlElement* list = xml::child_by_local_name(root, "sldMasterIdLst")) {
    for (const XmlNode& n : list->children) {
      const XmlElement* e = n.element();
      if (!e || xml::local_name(e->name) != "sldMasterId") continue;
      if (auto target = resolve_relationship_target(rels, *e)) p.masterPartPaths.push_back(std::move(*target));
    }
  }
  const XmlElement* style = xml::child_by_local_name(root, "defaultTextStyle");
  p.defaultTextStyle = content::read_list_style_levels(style);
  if (style)
    if (const XmlElement* def = xml::child_by_local_name(*style, "defPPr"))
      p.defaultTextParagraph = content::read_paragraph_properties(*def);
  return p;
}

std::expected<model::SlideList, PackageError> read_slides(Loader& ld, const model::Presentation& presentation,
                                                          model::PackageSource& source) {
  model::SlideList slides;
  slides.reserve(presentation.slides.size());
  // A slide named by several slide ids is parsed and read once; each further
  // id shares that record and charges the budget with what the read counted,
  // so the caps bound the entries as they bounded re-reading.
  struct FirstRead {
    std::size_t index;
    BudgetUse use;
  };
  std::unordered_map<std::string_view, FirstRead> read_before;
  for (const model::SlideReference& ref : presentation.slides) {
    if (auto it = read_before.find(ref.partPath); it != read_before.end()) {
      VELMORA_TRY(charge_again(ld.budget, it->second.use, ref.partPath));
      slides.push_back_shared(it->second.index);
      continue;
    }
    const BudgetUse before = budget_counts(ld.budget);
    const RelationshipList& rels = relationships_of(ld.rels, ref.partPath);
    model::Slide slide;
    const xml::XmlPart part = VELMORA_TRY(read_shape_tree_record(ld, ref.partPath, rels, slide));
    const XmlElement& root = part.root();
    std::optional<NotesRead> notes = VELMORA_TRY(read_notes_slide(ld, rels));

    content::ShapeElementLists lists;
    if (auto c = element_index_of(root, "cSld")) {
      const XmlElement* csld = xml::child_by_local_name(root, "cSld");
      if (auto s = element_index_of(*csld, "spTree"))
        lists = content::collect_shape_facts(rels, false, {*c, *s}, *xml::child_by_local_name(*csld, "spTree"));
    }
    source.slideShapeElements.insert_or_assign(ref.partPath, std::move(lists));

    slide.layoutPartPath = first_target_with_type_ending(rels, "/slideLayout");
    slide.showMasterShapes = !is_off(attr(root, "showMasterSp"));
    slide.colorMapOverride = read_color_map_override(root);
    slide.hidden = is_off(attr(root, "show"));
    if (notes) {
      slide.notes = std::move(notes->text);
      source.notesSlides.insert_or_assign(ref.partPath, std::move(notes->ref));
    }
    read_before.emplace(ref.partPath, FirstRead{slides.size(), budget_used_since(ld.budget, before)});
    slides.push_back(std::move(slide));
  }
  return slides;
}

}  // namespace detail

}  // namespace velmora::pptx::package
