#include "pptx/package/loader.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <unordered_set>

#include "pptx/package/zip_parts.hpp"
#include "pptx/style/theme_defaults.hpp"
#include "pptx/xml/parser.hpp"

namespace velmora::pptx::package {

using xml::XmlElement;
using xml::XmlNode;

namespace {

constexpr std::string_view kDefaultPresentationPath = "ppt/presentation.xml";
constexpr std::string_view kDefaultTableStylesPath = "ppt/tableStyles.xml";
constexpr std::string_view kNotesSlideType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/notesSlide";

bool ends_with(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

const RelationshipList& relationships_of(const model::RelationshipMap& map, std::string_view path) {
  static const RelationshipList kNone;
  auto it = map.find(path);
  return it == map.end() ? kNone : it->second;
}

// The first relationship whose type ends with `suffix`.
const model::Relationship* first_with_type_ending(const RelationshipList& list, std::string_view suffix) {
  for (const auto& r : list)
    if (ends_with(r.relationshipType, suffix)) return &r;
  return nullptr;
}

// The resolved target of the first relationship whose type ends with
// `suffix`; nothing when that one is external or there is none.
std::optional<std::string> first_target_with_type_ending(const RelationshipList& list, std::string_view suffix) {
  const model::Relationship* r = first_with_type_ending(list, suffix);
  return r ? r->resolvedTarget : std::nullopt;
}

bool is_off(const std::string* value) { return value && (*value == "false" || *value == "off" || *value == "0"); }

const std::string* attr(const XmlElement& e, std::string_view name) { return xml::attribute(e, name); }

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

struct Loader {
  const std::vector<opc::PackagePart>& parts;
  PartMap map;
  ParseBudget budget;
  model::RelationshipMap rels;
  bool connectors = false;

  Loader(const std::vector<opc::PackagePart>& p, const ParseLimits& limits)
      : parts(p), map(build_part_map(p)), budget(limits) {}

  std::expected<XmlElement, PackageError> parse(std::string_view name) { return parse_part_by_name(map, name, budget); }

  void scan_connectors(const XmlElement& root) {
    if (!connectors && xml::has_descendant_with_local_name(root, "cxnSp")) connectors = true;
  }
};

// ---- presentation ----------------------------------------------------------

std::expected<model::Presentation, PackageError> read_presentation_part(Loader& ld) {
  std::string path(kDefaultPresentationPath);
  if (auto it = ld.rels.find(std::string_view{}); it != ld.rels.end()) {
    if (const model::Relationship* r = first_with_type_ending(it->second, "/officeDocument"); r && r->resolvedTarget)
      path = *r->resolvedTarget;
  }
  auto root = ld.parse(path);
  if (!root) return std::unexpected(std::move(root.error()));
  const RelationshipList& rels = relationships_of(ld.rels, path);

  model::Presentation p;
  p.partPath = path;
  const XmlElement* size = xml::child_by_local_name(*root, "sldSz");
  p.widthEmu = read_positive_emu(size, "cx").value_or(12192000);
  p.heightEmu = read_positive_emu(size, "cy").value_or(6858000);
  p.firstSlideNum = 1;
  if (const std::string* v = attr(*root, "firstSlideNum"))
    p.firstSlideNum = parse_decimal<std::int32_t>(*v, true).value_or(1);

  if (const XmlElement* list = xml::child_by_local_name(*root, "sldIdLst")) {
    for (const XmlNode& n : list->children) {
      const XmlElement* e = n.element();
      if (!e || xml::local_name(e->name) != "sldId") continue;
      std::string id;
      if (const std::string* rid = attr(*e, "r:id")) {
        id = *rid;
      } else if (const std::string* any = xml::attribute_by_local_name(*e, "id")) {
        id = *any;
      }
      const model::Relationship* found = nullptr;
      for (const auto& r : rels)
        if (r.id == id) {
          found = &r;
          break;
        }
      if (!found || !found->resolvedTarget) return std::unexpected(PackageError::missing_part("slide relationship " + id));
      model::SlideReference ref;
      if (const std::string* v = attr(*e, "id")) ref.id = parse_decimal<std::uint32_t>(*v, false).value_or(0);
      ref.relationshipId = id;
      ref.partPath = *found->resolvedTarget;
      p.slides.push_back(std::move(ref));
    }
  }
  if (const XmlElement* list = xml::child_by_local_name(*root, "sldMasterIdLst")) {
    for (const XmlNode& n : list->children) {
      const XmlElement* e = n.element();
      if (!e || xml::local_name(e->name) != "sldMasterId") continue;
      if (auto target = resolve_relationship_target(rels, *e)) p.masterPartPaths.push_back(std::move(*target));
    }
  }
  const XmlElement* style = xml::child_by_local_name(*root, "defaultTextStyle");
  p.defaultTextStyle = content::read_list_style_levels(style);
  if (style)
    if (const XmlElement* def = xml::child_by_local_name(*style, "defPPr"))
      p.defaultTextParagraph = content::read_paragraph_properties(*def);
  return p;
}

// ---- notes -----------------------------------------------------------------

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
  auto it = ld.map.find(path);
  if (it == ld.map.end()) return std::nullopt;
  auto root = xml::parse_xml_part(it->second, path, ld.budget);
  if (!root) return std::unexpected(std::move(root.error()));

  NotesRead out;
  out.ref.partPath = path;
  const XmlElement* csld = xml::child_by_local_name(*root, "cSld");
  const XmlElement* tree = csld ? xml::child_by_local_name(*csld, "spTree") : nullptr;
  if (tree) {
    for (const XmlNode& n : tree->children) {
      const XmlElement* sp = n.element();
      if (!sp || xml::local_name(sp->name) != "sp") continue;
      const XmlElement* ph = placeholder_of(*sp);
      const std::string* type = ph ? attr(*ph, "type") : nullptr;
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
      const std::string* type = ph ? attr(*ph, "type") : nullptr;
      const bool standard = type && std::find(std::begin(kStandard), std::end(kStandard), *type) != std::end(kStandard);
      if (!standard && carries_text(*sp)) ++out.ref.otherTextShapes;
    }
  }
  return out;
}

// ---- slides ----------------------------------------------------------------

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

std::optional<model::ColorMap> read_override(const XmlElement& root) {
  const XmlElement* ovr = xml::child_by_local_name(root, "clrMapOvr");
  const XmlElement* mapping = ovr ? xml::child_by_local_name(*ovr, "overrideClrMapping") : nullptr;
  if (!mapping) return std::nullopt;
  return read_color_map(*mapping);
}

std::expected<std::vector<model::Slide>, PackageError> read_slides(Loader& ld, const model::Presentation& pres,
                                                                   model::PackageSource& source) {
  std::vector<model::Slide> slides;
  slides.reserve(pres.slides.size());
  for (const model::SlideReference& ref : pres.slides) {
    auto root = ld.parse(ref.partPath);
    if (!root) return std::unexpected(std::move(root.error()));
    const RelationshipList& rels = relationships_of(ld.rels, ref.partPath);
    ld.scan_connectors(*root);
    auto tree = content::read_shape_tree_part(root->children, rels, ref.partPath, ld.budget);
    if (!tree) return std::unexpected(std::move(tree.error()));
    auto notes = read_notes_slide(ld, rels);
    if (!notes) return std::unexpected(std::move(notes.error()));

    content::ShapeElementLists lists;
    auto c = element_index_of(*root, "cSld");
    if (c) {
      const XmlElement* csld = xml::child_by_local_name(*root, "cSld");
      if (auto s = element_index_of(*csld, "spTree"))
        lists = content::collect_shape_facts(rels, false, {*c, *s}, *xml::child_by_local_name(*csld, "spTree"));
    }
    source.slideShapeElements.insert_or_assign(ref.partPath, std::move(lists));

    model::Slide slide;
    slide.partPath = ref.partPath;
    slide.name = std::move(tree->name);
    slide.background = std::move(tree->background);
    slide.backgroundPicture = std::move(tree->backgroundPicture);
    slide.backgroundReference = std::move(tree->backgroundReference);
    slide.shapes = std::move(tree->shapes);
    slide.layoutPartPath = first_target_with_type_ending(rels, "/slideLayout");
    slide.showMasterShapes = !is_off(attr(*root, "showMasterSp"));
    slide.colorMapOverride = read_override(*root);
    slide.hidden = is_off(attr(*root, "show"));
    if (*notes) {
      slide.notes = std::move((*notes)->text);
      source.notesSlides.insert_or_assign(ref.partPath, std::move((*notes)->ref));
    }
    slides.push_back(std::move(slide));
  }
  return slides;
}

// ---- masters and layouts ---------------------------------------------------

std::expected<std::vector<model::SlideMaster>, PackageError> read_slide_masters(Loader& ld,
                                                                               const model::Presentation& pres) {
  std::vector<model::SlideMaster> masters;
  for (const std::string& path : collect_part_paths_with_prefix(pres.masterPartPaths, ld.parts, "ppt/slideMasters/")) {
    auto root = ld.parse(path);
    if (!root) return std::unexpected(std::move(root.error()));
    const RelationshipList& rels = relationships_of(ld.rels, path);
    ld.scan_connectors(*root);
    auto tree = content::read_shape_tree_part(root->children, rels, path, ld.budget);
    if (!tree) return std::unexpected(std::move(tree.error()));
    model::SlideMaster m;
    m.partPath = path;
    m.name = std::move(tree->name);
    m.background = std::move(tree->background);
    m.backgroundPicture = std::move(tree->backgroundPicture);
    m.backgroundReference = std::move(tree->backgroundReference);
    m.shapes = std::move(tree->shapes);
    m.themePartPath = first_target_with_type_ending(rels, "/theme");
    for (const auto& r : rels)
      if (ends_with(r.relationshipType, "/slideLayout") && r.resolvedTarget) m.layoutPartPaths.push_back(*r.resolvedTarget);
    if (const XmlElement* styles = xml::child_by_local_name(*root, "txStyles")) {
      m.textStyles.title = content::read_list_style_levels(xml::child_by_local_name(*styles, "titleStyle"));
      m.textStyles.body = content::read_list_style_levels(xml::child_by_local_name(*styles, "bodyStyle"));
      m.textStyles.other = content::read_list_style_levels(xml::child_by_local_name(*styles, "otherStyle"));
    }
    if (const XmlElement* map = xml::child_by_local_name(*root, "clrMap")) m.colorMap = read_color_map(*map);
    masters.push_back(std::move(m));
  }
  return masters;
}

std::expected<std::vector<model::SlideLayout>, PackageError> read_slide_layouts(
    Loader& ld, const std::vector<model::SlideMaster>& masters) {
  std::vector<std::string> candidates;
  for (const auto& m : masters) candidates.insert(candidates.end(), m.layoutPartPaths.begin(), m.layoutPartPaths.end());
  std::vector<model::SlideLayout> layouts;
  for (const std::string& path : collect_part_paths_with_prefix(std::move(candidates), ld.parts, "ppt/slideLayouts/")) {
    auto root = ld.parse(path);
    if (!root) return std::unexpected(std::move(root.error()));
    const RelationshipList& rels = relationships_of(ld.rels, path);
    ld.scan_connectors(*root);
    auto tree = content::read_shape_tree_part(root->children, rels, path, ld.budget);
    if (!tree) return std::unexpected(std::move(tree.error()));
    model::SlideLayout l;
    l.partPath = path;
    if (const std::string* matching = attr(*root, "matchingName")) {
      l.name = *matching;
    } else {
      l.name = std::move(tree->name);
    }
    if (const std::string* type = attr(*root, "type")) l.layoutType = *type;
    l.background = std::move(tree->background);
    l.backgroundPicture = std::move(tree->backgroundPicture);
    l.backgroundReference = std::move(tree->backgroundReference);
    l.shapes = std::move(tree->shapes);
    l.masterPartPath = first_target_with_type_ending(rels, "/slideMaster");
    l.showMasterShapes = !is_off(attr(*root, "showMasterSp"));
    l.colorMapOverride = read_override(*root);
    layouts.push_back(std::move(l));
  }
  return layouts;
}

// ---- themes ----------------------------------------------------------------

std::optional<std::string> system_color(std::string_view val) {
  static constexpr std::pair<std::string_view, std::string_view> kTable[] = {
      {"window", "FFFFFF"},        {"windowText", "000000"},    {"menu", "FFFFFF"},    {"menuText", "000000"},
      {"highlight", "0078D7"},     {"highlightText", "FFFFFF"}, {"grayText", "808080"}, {"btnFace", "FFFFFF"},
      {"btnText", "000000"},       {"btnHighlight", "FFFFFF"},  {"captionText", "000000"},
  };
  for (auto [name, colour] : kTable)
    if (name == val) return std::string(colour);
  return std::nullopt;
}

model::ThemeFont read_theme_font_scheme(const XmlElement& font) {
  model::ThemeFont f;
  auto typeface = [&](std::string_view local) {
    const XmlElement* e = xml::child_by_local_name(font, local);
    const std::string* v = e ? attr(*e, "typeface") : nullptr;
    return v ? *v : std::string();
  };
  f.latin = typeface("latin");
  f.ea = typeface("ea");
  f.cs = typeface("cs");
  for (const XmlNode& n : font.children) {
    const XmlElement* e = n.element();
    if (!e || xml::local_name(e->name) != "font") continue;
    const std::string* script = attr(*e, "script");
    const std::string* face = attr(*e, "typeface");
    if (script && face) f.fonts.set(*script, *face);
  }
  return f;
}

std::vector<std::optional<model::ShapeFill>> read_fill_style_list(const XmlElement* list) {
  std::vector<std::optional<model::ShapeFill>> out;
  if (!list) return out;
  for (const XmlNode& n : list->children)
    if (const XmlElement* e = n.element()) out.push_back(content::read_fill(*e));
  return out;
}

model::ThemePart read_theme(const std::string& path, const XmlElement& root, const RelationshipList& rels) {
  model::ThemePart part;
  part.partPath = path;
  model::Theme& theme = part.theme;
  theme = style::default_theme();
  if (const std::string* name = attr(root, "name")) theme.name = *name;
  const XmlElement* elements = xml::child_by_local_name(root, "themeElements");
  if (!elements) return part;

  if (const XmlElement* scheme = xml::child_by_local_name(*elements, "clrScheme")) {
    std::pair<std::string_view, std::string*> slots[] = {
        {"dk1", &theme.colorScheme.dk1},         {"lt1", &theme.colorScheme.lt1},
        {"dk2", &theme.colorScheme.dk2},         {"lt2", &theme.colorScheme.lt2},
        {"accent1", &theme.colorScheme.accent1}, {"accent2", &theme.colorScheme.accent2},
        {"accent3", &theme.colorScheme.accent3}, {"accent4", &theme.colorScheme.accent4},
        {"accent5", &theme.colorScheme.accent5}, {"accent6", &theme.colorScheme.accent6},
        {"hlink", &theme.colorScheme.hlink},     {"folHlink", &theme.colorScheme.folHlink},
    };
    for (auto [slot, value] : slots) {
      const XmlElement* holder = xml::child_by_local_name(*scheme, slot);
      if (!holder) continue;
      const XmlElement* colour = nullptr;
      for (const XmlNode& n : holder->children)
        if ((colour = n.element())) break;
      if (!colour) continue;
      std::string_view kind = xml::local_name(colour->name);
      if (kind == "srgbClr") {
        if (const std::string* v = attr(*colour, "val")) *value = *v;
      } else if (kind == "sysClr") {
        if (const std::string* last = attr(*colour, "lastClr")) {
          *value = *last;
        } else if (const std::string* v = attr(*colour, "val")) {
          if (auto c = system_color(*v)) *value = *c;
        }
      }
    }
  }
  if (const XmlElement* fonts = xml::child_by_local_name(*elements, "fontScheme")) {
    if (const XmlElement* major = xml::child_by_local_name(*fonts, "majorFont"))
      theme.fontScheme.majorFont = read_theme_font_scheme(*major);
    if (const XmlElement* minor = xml::child_by_local_name(*fonts, "minorFont"))
      theme.fontScheme.minorFont = read_theme_font_scheme(*minor);
  }
  if (const XmlElement* fmt = xml::child_by_local_name(*elements, "fmtScheme")) {
    const XmlElement* backgrounds = xml::child_by_local_name(*fmt, "bgFillStyleLst");
    part.formatScheme.backgroundFills = read_fill_style_list(backgrounds);
    part.formatScheme.fills = read_fill_style_list(xml::child_by_local_name(*fmt, "fillStyleLst"));
    if (const XmlElement* lines = xml::child_by_local_name(*fmt, "lnStyleLst")) {
      for (const XmlNode& n : lines->children) {
        const XmlElement* e = n.element();
        if (!e) continue;
        part.formatScheme.lines.push_back(xml::local_name(e->name) == "ln"
                                              ? std::optional<model::ShapeOutline>(content::read_outline(*e))
                                              : std::nullopt);
      }
    }
    if (backgrounds) {
      bool any = false;
      for (const XmlNode& n : backgrounds->children) {
        const XmlElement* e = n.element();
        if (!e) continue;
        part.backgroundPictures.push_back(content::read_blip_fill(*e, rels));
        any = any || part.backgroundPictures.back().has_value();
      }
      if (!any) part.backgroundPictures.clear();
    }
  }
  return part;
}

std::expected<std::vector<model::ThemePart>, PackageError> read_theme_parts(
    Loader& ld, const std::vector<model::SlideMaster>& masters) {
  std::vector<std::string> candidates;
  for (const auto& m : masters)
    if (m.themePartPath) candidates.push_back(*m.themePartPath);
  std::vector<model::ThemePart> themes;
  for (const std::string& path : collect_part_paths_with_prefix(std::move(candidates), ld.parts, "ppt/theme/")) {
    auto root = ld.parse(path);
    if (!root) return std::unexpected(std::move(root.error()));
    themes.push_back(read_theme(path, *root, relationships_of(ld.rels, path)));
  }
  return themes;
}

// ---- diagram drawings ------------------------------------------------------

void collect_diagram_drawing_paths(const std::vector<model::ShapeNode>& shapes, std::vector<std::string>& out) {
  std::vector<std::pair<const std::vector<model::ShapeNode>*, std::size_t>> stack{{&shapes, 0}};
  while (!stack.empty()) {
    auto& [list, next] = stack.back();
    if (next == list->size()) {
      stack.pop_back();
      continue;
    }
    const model::ShapeNode& node = (*list)[next++];
    if (const auto* group = std::get_if<model::GroupShape>(&node.as_variant())) {
      stack.emplace_back(&group->children, 0);
    } else if (const auto* frame = std::get_if<model::GraphicFrame>(&node.as_variant())) {
      if (const auto* diagram = std::get_if<model::GraphicDiagram>(&frame->data); diagram && diagram->drawingPartPath)
        out.push_back(*diagram->drawingPartPath);
    }
  }
}

std::vector<model::DiagramDrawing> read_diagram_drawings(Loader& ld, const std::vector<model::Slide>& slides) {
  std::vector<std::string> paths;
  for (const auto& s : slides) collect_diagram_drawing_paths(s.shapes, paths);
  std::stable_sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  std::vector<model::DiagramDrawing> out;
  for (const std::string& path : paths) {
    auto it = ld.map.find(path);
    if (it == ld.map.end()) continue;
    auto root = xml::parse_xml_part(it->second, path, ld.budget);
    if (!root) continue;
    auto trees = xml::descendants_by_local_name_owned(*root, "spTree");
    if (trees.empty()) continue;
    auto shapes = content::read_shape_tree(*trees.front(), relationships_of(ld.rels, path), path, ld.budget);
    if (!shapes || shapes->empty()) continue;
    out.push_back(model::DiagramDrawing{path, std::move(*shapes)});
  }
  return out;
}

}  // namespace

// ---- public helpers --------------------------------------------------------

PartMap build_part_map(const std::vector<opc::PackagePart>& parts) {
  PartMap map;
  map.reserve(parts.size());
  for (const auto& p : parts) map.emplace(p.name, std::span<const std::uint8_t>(p.data));
  return map;
}

std::expected<XmlElement, PackageError> parse_part_by_name(const PartMap& parts, std::string_view name,
                                                           ParseBudget& budget) {
  auto it = parts.find(name);
  if (it == parts.end()) return std::unexpected(PackageError::missing_part(std::string(name)));
  return xml::parse_xml_part(it->second, name, budget);
}

std::optional<std::string> relationship_source_path(std::string_view name) {
  if (name == "_rels/.rels") return std::string();
  std::size_t at = name.rfind("/_rels/");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view dir = name.substr(0, at);
  std::string_view file = name.substr(at + 7);
  if (file.size() < 5 || !file.ends_with(".rels")) return std::nullopt;
  std::string out(dir);
  out.push_back('/');
  out.append(file.substr(0, file.size() - 5));
  return out;
}

std::expected<std::string, PackageError> resolve_target_path(std::string_view source, std::string_view target) {
  if (target.find("://") != std::string_view::npos || target.starts_with("mailto:") || target.starts_with("data:"))
    return std::unexpected(PackageError::invalid_relationship_target(std::string(source), std::string(target)));
  std::string t(target.substr(0, target.find('#')));
  for (char& c : t)
    if (c == '\\') c = '/';
  std::vector<std::string_view> stack;
  if (t.empty() || t[0] != '/') {
    std::size_t slash = source.rfind('/');
    if (slash != std::string_view::npos) {
      std::string_view folder = source.substr(0, slash);
      std::size_t start = 0;
      while (start <= folder.size()) {
        std::size_t end = folder.find('/', start);
        if (end == std::string_view::npos) end = folder.size();
        if (end > start) stack.push_back(folder.substr(start, end - start));
        start = end + 1;
      }
    }
  }
  std::string_view rest(t);
  while (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
  auto fail = [&] { return std::unexpected(PackageError::invalid_relationship_target(std::string(source), t)); };
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view piece = rest.substr(start, end - start);
    if (piece == "..") {
      if (stack.empty()) return fail();
      stack.pop_back();
    } else if (!piece.empty() && piece != ".") {
      stack.push_back(piece);
    }
    start = end + 1;
  }
  if (stack.empty()) return fail();
  std::string out;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (i) out.push_back('/');
    out.append(stack[i]);
  }
  return out;
}

std::expected<model::RelationshipMap, PackageError> read_relationship_parts(const std::vector<opc::PackagePart>& parts,
                                                                            ParseBudget& budget) {
  model::RelationshipMap map;
  for (const auto& part : parts) {
    std::optional<std::string> source = relationship_source_path(part.name);
    if (!source) continue;
    auto root = xml::parse_xml_part(part.data, part.name, budget);
    if (!root) return std::unexpected(std::move(root.error()));
    RelationshipList list;
    for (const XmlNode& n : root->children) {
      const XmlElement* e = n.element();
      if (!e || xml::local_name(e->name) != "Relationship") continue;
      if (auto counted = count_relationship(budget, part.name); !counted) return std::unexpected(counted.error());
      model::Relationship r;
      if (const std::string* v = attr(*e, "Id")) r.id = *v;
      if (const std::string* v = attr(*e, "Type")) r.relationshipType = *v;
      if (const std::string* v = attr(*e, "Target")) r.target = *v;
      const std::string* mode = attr(*e, "TargetMode");
      if (mode && *mode == "External") {
        r.targetMode = model::TargetMode::external;
      } else {
        auto resolved = resolve_target_path(*source, r.target);
        if (!resolved) return std::unexpected(std::move(resolved.error()));
        r.resolvedTarget = std::move(*resolved);
      }
      list.push_back(std::move(r));
    }
    map.insert_or_assign(std::move(*source), std::move(list));
  }
  return map;
}

std::optional<std::string> resolve_relationship_target(const RelationshipList& relationships, const XmlElement& element) {
  const std::string* id = attr(element, "r:id");
  if (!id) id = xml::attribute_by_local_name(element, "id");
  if (!id || relationships.empty()) return std::nullopt;
  for (const auto& r : relationships)
    if (r.id == *id) return r.resolvedTarget;
  return std::nullopt;
}

std::expected<ContentTypes, PackageError> read_content_types(const PartMap& parts, ParseBudget& budget) {
  auto root = parse_part_by_name(parts, "[Content_Types].xml", budget);
  if (!root) return std::unexpected(std::move(root.error()));
  ContentTypes types;
  for (const XmlNode& n : root->children) {
    const XmlElement* e = n.element();
    if (!e) continue;
    std::string_view local = xml::local_name(e->name);
    const std::string* type = attr(*e, "ContentType");
    if (!type) continue;
    if (local == "Default") {
      if (const std::string* ext = attr(*e, "Extension")) {
        std::string key = *ext;
        for (char& c : key)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        types.defaults.insert_or_assign(std::move(key), *type);
      }
    } else if (local == "Override") {
      if (const std::string* name = attr(*e, "PartName")) {
        std::string_view key(*name);
        while (!key.empty() && key[0] == '/') key.remove_prefix(1);
        types.overrides.insert_or_assign(std::string(key), *type);
      }
    }
  }
  return types;
}

std::optional<std::int64_t> read_positive_emu(const XmlElement* element, std::string_view attribute) {
  const std::string* v = element ? attr(*element, attribute) : nullptr;
  if (!v) return std::nullopt;
  auto value = parse_decimal<std::int64_t>(*v, true);
  if (!value || *value < 1 || *value > 1000000000000000) return std::nullopt;
  return value;
}

std::vector<std::string> collect_part_paths_with_prefix(std::vector<std::string> candidates,
                                                        const std::vector<opc::PackagePart>& parts,
                                                        std::string_view prefix) {
  std::unordered_set<std::string> taken;
  std::vector<std::string> out;
  for (std::string& c : candidates)
    if (taken.insert(c).second) out.push_back(std::move(c));
  for (const auto& p : parts) {
    const std::string& name = p.name;
    if (name.starts_with(prefix) && name.size() >= 4 && name.ends_with(".xml") && taken.insert(name).second)
      out.push_back(name);
  }
  return out;
}

model::ColorMap read_color_map(const XmlElement& element) {
  model::ColorMap map;
  for (const auto& [name, value] : element.attributes) {
    std::string key = name;
    std::string identity = name;
    if (name == "bg1") key = "background1", identity = "lt1";
    else if (name == "bg2") key = "background2", identity = "lt2";
    else if (name == "tx1") key = "text1", identity = "dk1";
    else if (name == "tx2") key = "text2", identity = "dk2";
    else if (name == "background1") identity = "lt1";
    else if (name == "background2") identity = "lt2";
    else if (name == "text1") identity = "dk1";
    else if (name == "text2") identity = "dk2";
    if (value == identity) continue;
    if (!style::lookup_default_scheme_color(value)) continue;  // not a scheme colour name
    map.set(std::move(key), value);
  }
  return map;
}

std::vector<model::MediaPart> collect_media_parts(const std::vector<opc::PackagePart>& parts,
                                                  const ContentTypes& content_types) {
  std::vector<model::MediaPart> media;
  for (const auto& p : parts) {
    if (p.name.size() < 10 || !p.name.starts_with("ppt/media/")) continue;
    model::MediaPart m;
    m.partPath = p.name;
    if (auto o = content_types.overrides.find(p.name); o != content_types.overrides.end()) {
      m.contentType = o->second;
    } else {
      m.contentType = "application/octet-stream";
      if (std::size_t dot = p.name.rfind('.'); dot != std::string::npos) {
        std::string ext = p.name.substr(dot + 1);
        for (char& c : ext)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (auto d = content_types.defaults.find(ext); d != content_types.defaults.end()) m.contentType = d->second;
      }
    }
    m.bytes = p.data;
    media.push_back(std::move(m));
  }
  return media;
}

// ---- the load --------------------------------------------------------------

std::expected<model::PptxPackage, PackageError> load_pptx_package(std::span<const std::uint8_t> bytes,
                                                                  const ParseLimits& limits) {
  auto zip = read_zip_parts(bytes);
  if (!zip) return std::unexpected(PackageError::container(std::move(zip.error())));
  std::vector<opc::PackagePart> parts = std::move(*zip);
  Loader ld(parts, limits);

  auto rels = read_relationship_parts(parts, ld.budget);
  if (!rels) return std::unexpected(std::move(rels.error()));
  ld.rels = std::move(*rels);

  auto source = std::make_shared<model::PackageSource>();
  model::PptxPackage pkg;
  auto pres = read_presentation_part(ld);
  if (!pres) return std::unexpected(std::move(pres.error()));
  pkg.presentation = std::move(*pres);

  auto slides = read_slides(ld, pkg.presentation, *source);
  if (!slides) return std::unexpected(std::move(slides.error()));
  pkg.slides = std::move(*slides);

  auto masters = read_slide_masters(ld, pkg.presentation);
  if (!masters) return std::unexpected(std::move(masters.error()));
  pkg.masters = std::move(*masters);

  auto layouts = read_slide_layouts(ld, pkg.masters);
  if (!layouts) return std::unexpected(std::move(layouts.error()));
  pkg.layouts = std::move(*layouts);

  auto themes = read_theme_parts(ld, pkg.masters);
  if (!themes) return std::unexpected(std::move(themes.error()));
  pkg.themes = std::move(*themes);

  {
    const RelationshipList& pres_rels = relationships_of(ld.rels, pkg.presentation.partPath);
    std::string path(kDefaultTableStylesPath);
    if (const model::Relationship* r = first_with_type_ending(pres_rels, "/tableStyles"); r && r->resolvedTarget)
      path = *r->resolvedTarget;
    if (ld.map.contains(path)) {
      auto root = ld.parse(path);
      if (!root) return std::unexpected(std::move(root.error()));
      pkg.tableStyles = read_table_style_list(*root);
    }
  }

  // Chart parts are read by the chart subsystem, which is not part of this
  // library: `charts` stays empty.

  auto comments = content::read_comments_and_authors(ld.map, pkg.presentation.slides,
                                                     relationships_of(ld.rels, pkg.presentation.partPath), ld.rels,
                                                     ld.budget);
  if (!comments) return std::unexpected(std::move(comments.error()));
  pkg.commentAuthors = std::move(comments->commentAuthors);
  pkg.comments = std::move(comments->comments);
  pkg.commentFlavor = comments->commentFlavor;

  auto types = read_content_types(ld.map, ld.budget);
  if (!types) return std::unexpected(std::move(types.error()));

  pkg.diagramDrawings = read_diagram_drawings(ld, pkg.slides);
  pkg.media = collect_media_parts(parts, *types);

  pkg.relationships = std::move(ld.rels);
  pkg.shapeElements = ld.connectors ? model::ShapeElements::withConnectors : model::ShapeElements::withoutConnectors;
  source->sourceBytes = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  ld.map.clear();
  source->sourceParts = std::move(parts);
  pkg.source = std::move(source);
  return pkg;
}

}  // namespace velmora::pptx::package
