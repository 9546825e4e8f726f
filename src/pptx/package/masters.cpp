// Slide masters, slide layouts and themes: the parts a slide inherits from.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <unordered_set>

#include "pptx/package/load_steps.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/style/theme_defaults.hpp"

namespace velmora::pptx::package {

using xml::XmlElement;
using xml::XmlNode;

model::ColorMap read_color_map(const XmlElement& element) {
  model::ColorMap map;
  for (const auto& [name, value] : element.attributes) {
    std::string key = name.str();
    std::string identity = name.str();
    if (name == "bg1")
      key = "background1", identity = "lt1";
    else if (name == "bg2")
      key = "background2", identity = "lt2";
    else if (name == "tx1")
      key = "text1", identity = "dk1";
    else if (name == "tx2")
      key = "text2", identity = "dk2";
    else if (name == "background1")
      identity = "lt1";
    else if (name == "background2")
      identity = "lt2";
    else if (name == "text1")
      identity = "dk1";
    else if (name == "text2")
      identity = "dk2";
    if (value == identity) continue;
    if (!style::lookup_default_scheme_color(value)) continue;  // not a scheme colour name
    map.set(std::move(key), value.str());
  }
  return map;
}

std::expected<ShapeTreeBound, PackageError> read_shape_tree_bound(std::span<const std::uint8_t> bytes,
                                                                  std::string_view part, ParseBudget& budget) {
  ShapeTreeBound bound;
  // The depths of the grpSp elements open around the element visited: an
  // element closes every one at its depth or deeper.
  std::vector<std::size_t> groups;
  const xml::ElementVisitor visit = [&](std::string_view name, std::size_t depth) {
    while (!groups.empty() && groups.back() >= depth) groups.pop_back();
    // Sorted by length first, as most names are of none of the counted
    // lengths, and then told apart by a byte or two.
    const std::string_view local = xml::local_name(name);
    switch (local.size()) {
      case 1:
        if (local[0] == 'p') ++bound.paragraphs;
        if (local[0] == 'r') ++bound.runs;
        break;
      case 2:
        if (local == "br") ++bound.runs;
        if (local == "sp") ++bound.shapes;
        break;
      case 3:
        if (local == "fld") ++bound.runs;
        if (local == "pic") ++bound.shapes;
        break;
      case 5:
        if (local == "cxnSp") {
          ++bound.shapes;
          bound.connectors = bound.connectors || depth > 0;
        } else if (local == "grpSp") {
          ++bound.shapes;
          groups.push_back(depth);
          bound.groupNesting = std::max(bound.groupNesting, groups.size());
        }
        break;
      case 12:
        if (local == "graphicFrame") ++bound.shapes;
        break;
      default:
        break;
    }
  };
  VELMORA_TRY(xml::read_elements(bytes, part, budget, visit));
  return bound;
}

namespace detail {

namespace {

std::optional<std::string> system_color(std::string_view val) {
  static constexpr std::pair<std::string_view, std::string_view> kTable[] = {
      {"window", "FFFFFF"},    {"windowText", "000000"},    {"menu", "FFFFFF"},        {"menuText", "000000"},
      {"highlight", "0078D7"}, {"highlightText", "FFFFFF"}, {"grayText", "808080"},    {"btnFace", "FFFFFF"},
      {"btnText", "000000"},   {"btnHighlight", "FFFFFF"},  {"captionText", "000000"},
  };
  for (auto [name, colour] : kTable)
    if (name == val) return std::string(colour);
  return std::nullopt;
}

// Sets a script's typeface as ColorMap::set does (a script keeps its first
// place and takes its last typeface), found through a small table of the
// scripts set so far instead of a search of every entry; past the table's
// room it searches as set does. Nothing is allocated besides the entries.
class ScriptTypefaces {
 public:
  void set(std::string_view script, std::string_view face) {
    if (map_.entries.size() >= kSlots / 2) {
      map_.set(std::string(script), std::string(face));
      return;
    }
    std::size_t at = slot_of(script);
    for (; slots_[at] != 0; at = (at + 1) & (kSlots - 1)) {
      auto& [key, value] = map_.entries[slots_[at] - 1];
      if (key == script) {
        value.assign(face);
        return;
      }
    }
    map_.entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(script), std::forward_as_tuple(face));
    slots_[at] = static_cast<std::uint16_t>(map_.entries.size());
  }
  // Room for `n` scripts, so that the entries are not moved as they grow.
  void reserve(std::size_t n) { map_.entries.reserve(n); }
  model::ColorMap take() { return std::move(map_); }

 private:
  static constexpr std::size_t kSlots = 128;
  // Where the search for a script starts: FNV-1a over its name, which is a
  // few letters long (a script code), inline rather than a library call.
  static std::size_t slot_of(std::string_view script) {
    std::uint32_t h = 2166136261u;
    for (const char c : script) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h & (kSlots - 1);
  }
  model::ColorMap map_;
  // One more than an entry's index, or 0 for a free slot.
  std::array<std::uint16_t, kSlots> slots_{};
};

model::ThemeFont read_theme_font_scheme(const XmlElement& font) {
  model::ThemeFont f;
  auto typeface = [&](std::string_view local) {
    const XmlElement* e = xml::child_by_local_name(font, local);
    const xml::XmlName* v = e ? attr(*e, "typeface") : nullptr;
    return v ? *v : std::string();
  };
  f.latin = typeface("latin");
  f.ea = typeface("ea");
  f.cs = typeface("cs");
  const auto is_font = [](const XmlNode& n) {
    const XmlElement* e = n.element();
    return e && xml::has_local_name(e->name, "font");
  };
  ScriptTypefaces fonts;
  fonts.reserve(static_cast<std::size_t>(std::count_if(font.children.begin(), font.children.end(), is_font)));
  for (const XmlNode& n : font.children) {
    if (!is_font(n)) continue;
    const XmlElement* e = n.element();
    const xml::XmlName* script = attr(*e, "script");
    const xml::XmlName* face = attr(*e, "typeface");
    if (script && face) fonts.set(*script, *face);
  }
  f.fonts = fonts.take();
  return f;
}

// The number of element children of `e`: the room of a list with one item
// per child, made before it is filled.
std::size_t element_count(const XmlElement& e) {
  return static_cast<std::size_t>(
      std::count_if(e.children.begin(), e.children.end(), [](const XmlNode& n) { return n.is_element(); }));
}

std::vector<std::optional<model::ShapeFill>> read_fill_style_list(const XmlElement* list) {
  std::vector<std::optional<model::ShapeFill>> out;
  if (!list) return out;
  out.reserve(element_count(*list));
  for (const XmlNode& n : list->children)
    if (const XmlElement* e = n.element()) out.push_back(content::read_fill(*e));
  return out;
}

// The branches of a theme part that read_theme looks at when it leaves the
// format scheme out: the colour and font schemes of its theme elements.
xml::Kept theme_branch_without_formats(std::size_t depth, std::string_view name) {
  if (depth == 1) return xml::has_local_name(name, "themeElements") ? xml::Kept::element : xml::Kept::nothing;
  const bool read = xml::has_local_name(name, "clrScheme") || xml::has_local_name(name, "fontScheme");
  return read ? xml::Kept::subtree : xml::Kept::nothing;
}

// The branches it looks at with the format scheme: those above, and the
// background, fill and line style lists of the format scheme (its effect
// styles, the object defaults and the extra colour schemes are not read).
// Below the theme elements only the format scheme is kept as an element, so
// the names asked about three levels down are its children's.
xml::Kept theme_branch_with_formats(std::size_t depth, std::string_view name) {
  if (depth == 2 && xml::has_local_name(name, "fmtScheme")) return xml::Kept::element;
  if (depth < 3) return theme_branch_without_formats(depth, name);
  const bool read = xml::has_local_name(name, "bgFillStyleLst") || xml::has_local_name(name, "fillStyleLst") ||
                    xml::has_local_name(name, "lnStyleLst");
  return read ? xml::Kept::subtree : xml::Kept::nothing;
}

// Reads the theme part into `part`, a fresh record already in its place in
// the list (a theme part is a large record, which a move would copy much
// of); its format scheme and background pictures only with `formats`.
void read_theme(model::ThemePart& part, const std::string& path, const XmlElement& root, const RelationshipList& rels,
                bool formats) {
  part.partPath = path;
  model::Theme& theme = part.theme;
  theme = style::default_theme();
  if (const xml::XmlName* name = attr(root, "name")) theme.name = *name;
  const XmlElement* elements = xml::child_by_local_name(root, "themeElements");
  if (!elements) return;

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
        if (const xml::XmlName* v = attr(*colour, "val")) *value = *v;
      } else if (kind == "sysClr") {
        if (const xml::XmlName* last = attr(*colour, "lastClr")) {
          *value = *last;
        } else if (const xml::XmlName* v = attr(*colour, "val")) {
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
  if (const XmlElement* fmt = formats ? xml::child_by_local_name(*elements, "fmtScheme") : nullptr) {
    const XmlElement* backgrounds = xml::child_by_local_name(*fmt, "bgFillStyleLst");
    part.formatScheme.backgroundFills = read_fill_style_list(backgrounds);
    part.formatScheme.fills = read_fill_style_list(xml::child_by_local_name(*fmt, "fillStyleLst"));
    if (const XmlElement* lines = xml::child_by_local_name(*fmt, "lnStyleLst")) {
      part.formatScheme.lines.reserve(element_count(*lines));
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
      part.backgroundPictures.reserve(element_count(*backgrounds));
      for (const XmlNode& n : backgrounds->children) {
        const XmlElement* e = n.element();
        if (!e) continue;
        part.backgroundPictures.push_back(content::read_blip_fill(*e, rels));
        any = any || part.backgroundPictures.back().has_value();
      }
      if (!any) part.backgroundPictures = {};
    }
  }
}

// Reads a layout or master that is left out for what its full read can
// fail on: its entry and its XML. What its content would count is only
// bounded, the bounds kept aside for Loader::settled.
CountResult read_left_out_shape_tree(Loader& ld, const std::string& path) {
  ld.unread.any = true;
  const std::optional<std::span<const std::uint8_t>> bytes = VELMORA_TRY(ld.read_named(path));
  if (!bytes) return std::unexpected(PackageError::missing_part(path));
  const ShapeTreeBound bound = VELMORA_TRY(read_shape_tree_bound(*bytes, path, ld.budget));
  // Each sum stays below the caps' sum of the part sizes, far from overflowing.
  ld.unread.shapes += bound.shapes;
  ld.unread.paragraphs += bound.paragraphs;
  ld.unread.runs += bound.runs;
  ld.unread.groupNesting = std::max(ld.unread.groupNesting, bound.groupNesting);
  ld.connectors = ld.connectors || bound.connectors;
  return {};
}

// Reads a theme that is left out for what its full read can fail on: its
// entry and its XML (the theme reader itself never fails).
CountResult read_left_out_theme(Loader& ld, const std::string& path) {
  const std::optional<std::span<const std::uint8_t>> bytes = VELMORA_TRY(ld.read_named(path));
  if (!bytes) return std::unexpected(PackageError::missing_part(path));
  return xml::read_root_children(*bytes, path, ld.budget, [](std::string_view, auto) {});
}

// The candidates without repeats, then every other part under `prefix`
// ending in ".xml", in part-list order. Part names are unique (the archive
// read refuses a repeated entry name), so a candidate that names a part is
// told apart through the loader's index and marks that part as taken; only
// the candidates that name no part are kept in a set.
std::vector<std::string> collect_part_paths_with_prefix(const Loader& ld, std::vector<std::string> candidates,
                                                        std::string_view prefix) {
  std::vector<bool> taken(ld.parts.size());
  std::unordered_set<std::string_view> absent;
  std::vector<bool> first(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (const opc::PackagePart* part = ld.find(candidates[i])) {
      const auto at = static_cast<std::size_t>(part - ld.parts.data());
      first[i] = !taken[at];
      taken[at] = true;
    } else {
      first[i] = absent.insert(candidates[i]).second;
    }
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (first[i]) out.push_back(std::move(candidates[i]));
  const auto under_prefix = [prefix](std::string_view name) {
    return name.size() >= prefix.size() && std::memcmp(name.data(), prefix.data(), prefix.size()) == 0;
  };
  for (std::size_t i = 0; i < ld.parts.size(); ++i) {
    const std::string& name = ld.parts[i].name;
    if (!taken[i] && name.ends_with(".xml") && under_prefix(name)) out.push_back(name);
  }
  return out;
}

// The relationship targets of `path` whose type ends with `suffix`.
std::vector<std::string> targets_with_type_ending(const RelationshipList& rels, std::string_view suffix) {
  std::vector<std::string> out;
  for (const auto& r : rels)
    if (r.relationshipType.ends_with(suffix) && r.resolvedTarget) out.push_back(*r.resolvedTarget);
  return out;
}

bool lists(const std::vector<std::string>& paths, std::string_view path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

}  // namespace

InheritedParts list_inherited_parts(const Loader& ld, const model::Presentation& presentation) {
  InheritedParts out;
  out.masters = collect_part_paths_with_prefix(ld, presentation.masterPartPaths, "ppt/slideMasters/");
  std::vector<std::string> layout_candidates, theme_candidates;
  for (const std::string& master : out.masters) {
    const RelationshipList& rels = relationships_of(ld.rels, master);
    std::vector<std::string> layouts = targets_with_type_ending(rels, "/slideLayout");
    layout_candidates.insert(layout_candidates.end(), std::make_move_iterator(layouts.begin()),
                             std::make_move_iterator(layouts.end()));
    if (auto theme = first_target_with_type_ending(rels, "/theme")) theme_candidates.push_back(std::move(*theme));
  }
  out.layouts = collect_part_paths_with_prefix(ld, std::move(layout_candidates), "ppt/slideLayouts/");
  out.themes = collect_part_paths_with_prefix(ld, std::move(theme_candidates), "ppt/theme/");
  return out;
}

std::unordered_set<std::string> reached_inherited_parts(const Loader& ld, const InheritedParts& inherited,
                                                        const model::SlideList& slides) {
  const std::vector<std::string>& masters = inherited.masters;
  const std::vector<std::string>& layouts = inherited.layouts;
  const std::vector<std::string>& themes = inherited.themes;

  // A slide's layout, else the first layout; the layout's master, else the
  // first master listing it, else the first master; its theme, else the
  // first theme.
  std::vector<std::string> reached_layouts, reached_masters;
  if (!layouts.empty()) reached_layouts.push_back(layouts.front());
  for (const model::Slide& slide : slides)
    if (slide.layoutPartPath && lists(layouts, *slide.layoutPartPath) && !lists(reached_layouts, *slide.layoutPartPath))
      reached_layouts.push_back(*slide.layoutPartPath);
  if (!masters.empty()) reached_masters.push_back(masters.front());
  for (const std::string& layout : reached_layouts) {
    std::optional<std::string> master =
        first_target_with_type_ending(relationships_of(ld.rels, layout), "/slideMaster");
    if (!master || !lists(masters, *master)) {
      master.reset();
      for (std::size_t i = 0; i < masters.size() && !master; ++i)
        if (lists(targets_with_type_ending(relationships_of(ld.rels, masters[i]), "/slideLayout"), layout))
          master = masters[i];
    }
    if (master) reached_masters.push_back(std::move(*master));
  }
  std::unordered_set<std::string> reached(reached_layouts.begin(), reached_layouts.end());
  if (!themes.empty()) reached.insert(themes.front());
  for (std::string& master : reached_masters) {
    if (auto theme = first_target_with_type_ending(relationships_of(ld.rels, master), "/theme");
        theme && lists(themes, *theme))
      reached.insert(std::move(*theme));
    reached.insert(std::move(master));
  }
  return reached;
}

std::optional<model::ColorMap> read_color_map_override(const XmlElement& root) {
  const XmlElement* ovr = xml::child_by_local_name(root, "clrMapOvr");
  const XmlElement* mapping = ovr ? xml::child_by_local_name(*ovr, "overrideClrMapping") : nullptr;
  if (!mapping) return std::nullopt;
  return read_color_map(*mapping);
}

std::expected<std::vector<model::SlideMaster>, PackageError> read_slide_masters(Loader& ld,
                                                                                const InheritedParts& inherited) {
  std::vector<model::SlideMaster> masters;
  masters.reserve(inherited.masters.size());
  for (const std::string& path : inherited.masters) {
    const RelationshipList& rels = relationships_of(ld.rels, path);
    model::SlideMaster m;
    if (ld.leaves_out(path, ld.reach.unusedMasters)) {
      VELMORA_TRY(read_left_out_shape_tree(ld, path));
      m.partPath = path;
      m.themePartPath = first_target_with_type_ending(rels, "/theme");
      m.layoutPartPaths = targets_with_type_ending(rels, "/slideLayout");
      masters.push_back(std::move(m));
      continue;
    }
    const xml::XmlPart part = VELMORA_TRY(read_shape_tree_record(ld, path, rels, m));
    const XmlElement& root = part.root();
    m.themePartPath = first_target_with_type_ending(rels, "/theme");
    m.layoutPartPaths = targets_with_type_ending(rels, "/slideLayout");
    if (const XmlElement* styles = xml::child_by_local_name(root, "txStyles")) {
      m.textStyles.title = content::read_list_style_levels(xml::child_by_local_name(*styles, "titleStyle"));
      m.textStyles.body = content::read_list_style_levels(xml::child_by_local_name(*styles, "bodyStyle"));
      m.textStyles.other = content::read_list_style_levels(xml::child_by_local_name(*styles, "otherStyle"));
    }
    if (const XmlElement* map = xml::child_by_local_name(root, "clrMap")) m.colorMap = read_color_map(*map);
    masters.push_back(std::move(m));
  }
  return masters;
}

std::expected<std::vector<model::SlideLayout>, PackageError> read_slide_layouts(Loader& ld,
                                                                                const InheritedParts& inherited) {
  std::vector<model::SlideLayout> layouts;
  layouts.reserve(inherited.layouts.size());
  for (const std::string& path : inherited.layouts) {
    const RelationshipList& rels = relationships_of(ld.rels, path);
    model::SlideLayout l;
    if (ld.leaves_out(path, ld.reach.unusedLayouts)) {
      VELMORA_TRY(read_left_out_shape_tree(ld, path));
      l.partPath = path;
      l.masterPartPath = first_target_with_type_ending(rels, "/slideMaster");
      layouts.push_back(std::move(l));
      continue;
    }
    const xml::XmlPart part = VELMORA_TRY(read_shape_tree_record(ld, path, rels, l));
    const XmlElement& root = part.root();
    if (const xml::XmlName* matching = attr(root, "matchingName")) l.name = *matching;
    if (const xml::XmlName* type = attr(root, "type")) l.layoutType = *type;
    l.masterPartPath = first_target_with_type_ending(rels, "/slideMaster");
    l.showMasterShapes = !is_off(attr(root, "showMasterSp"));
    l.colorMapOverride = read_color_map_override(root);
    layouts.push_back(std::move(l));
  }
  return layouts;
}

std::expected<std::vector<model::ThemePart>, PackageError> read_theme_parts(Loader& ld,
                                                                            const InheritedParts& inherited) {
  std::vector<model::ThemePart> themes;
  themes.reserve(inherited.themes.size());
  for (const std::string& path : inherited.themes) {
    if (ld.leaves_out(path, ld.reach.unusedThemes)) {
      VELMORA_TRY(read_left_out_theme(ld, path));
      themes.emplace_back().partPath = path;
      continue;
    }
    const bool formats = ld.reach.themeFormats;
    const xml::XmlPart part =
        VELMORA_TRY(ld.parse(path, false, formats ? theme_branch_with_formats : theme_branch_without_formats));
    read_theme(themes.emplace_back(), path, part.root(), relationships_of(ld.rels, path), formats);
  }
  return themes;
}

}  // namespace detail

}  // namespace velmora::pptx::package
