#pragma once
// The steps of one package load and what they share. Only the loader's own
// files include this header; everything else goes through loader.hpp.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "json/try.hpp"
#include "opc/zip_reader.hpp"
#include "pptx/base/error.hpp"
#include "pptx/base/limits.hpp"
#include "pptx/content/slide_content.hpp"
#include "pptx/model/package.hpp"
#include "pptx/package/content_types.hpp"
#include "pptx/package/load_options.hpp"
#include "pptx/xml/parser.hpp"

namespace velmora::pptx::package::detail {

// The most groups open at once in one shape tree of a loaded package. Every
// group opens two levels of the stored package JSON, whose reader allows 127
// open levels: a shape list opens at level 4 (package, part list, part,
// shape list), each group adds two (its object and its child list), and the
// deepest member content (a table cell run with a gradient fill of
// transformed colours) takes 15 more, so 4 + 2 * 54 + 15 = 127 is the most
// the reader holds. Four groups are kept back as headroom for deeper member
// content.
inline constexpr std::size_t kMaxGroupDepth = 50;

// Whether the XML of a part may hold an element named "cxnSp" (a connector),
// from its bytes alone: false only when the parser reads the bytes as they
// are (a part that starts with a UTF-8 byte-order mark, with an element, or
// with a declaration of UTF-8) and they do not hold that name. A part the
// parser decodes from another encoding may name one in other bytes.
bool may_name_connector(std::span<const std::uint8_t> bytes);

// The content of a part as read_package_part reads it, inflated into
// `buffer` (see opc::read_part_into).
std::expected<std::span<const std::uint8_t>, PackageError> read_package_part_into(const opc::PackagePart& part,
                                                                                  std::span<const std::uint8_t> archive,
                                                                                  opc::InflatedBytes& buffer);

// One load in progress: the archive's parts (holding no content) and their
// index by name, the archive they are inflated from when asked for, the
// buffer the parts parsed one at a time are inflated into, which of them
// were read without failure, the budget every part is counted against,
// the relationship parts (read first), whether any slide, layout or master
// holds a connector, who is shown the slide parts as they are read, which
// of the package is read at all, the layouts, masters and themes the slides
// reach, and what the ones left out may have counted.
struct Loader {
  const std::vector<opc::PackagePart>& parts;
  std::span<const std::uint8_t> archive;
  // Every part's index in `parts` plus one, placed by the hash of its name
  // in a table of at least twice as many slots, a taken slot passing the
  // search on to the next; 0 marks a free slot.
  std::vector<std::uint32_t> byName;
  opc::InflatedBytes scratch;
  // The chunks the trees of parts read one at a time give back, for the
  // trees of the next parts.
  xml::XmlChunkPool chunks;
  std::vector<bool> checked;
  ParseBudget budget;
  model::RelationshipMap rels;
  bool connectors = false;
  const SlidePartReader* onSlidePart = nullptr;
  LoadReach reach;
  // Whether the archive outlives the package (shared with it, or borrowed
  // from a caller who keeps it), so that media stored without compression
  // may view their bytes in it; `archiveOwner` holds a shared archive.
  bool archiveStays = false;
  std::shared_ptr<const void> archiveOwner;
  std::unordered_set<std::string> reached;
  // The sums of the bounds of the layouts and masters read without their
  // content, which the budget does not hold.
  struct Unread {
    bool any = false;
    std::uint64_t shapes = 0, paragraphs = 0, runs = 0;
    std::size_t groupNesting = 0;
  } unread;

  Loader(const std::vector<opc::PackagePart>& p, std::span<const std::uint8_t> a, const ParseLimits& limits)
      : parts(p), archive(a), checked(p.size()), budget(limits) {
    std::size_t slots = 16;
    while (slots < 2 * parts.size()) slots *= 2;
    byName.assign(slots, 0);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      std::size_t at = first_slot(parts[i].name);
      while (byName[at] != 0) at = (at + 1) & (slots - 1);
      byName[at] = static_cast<std::uint32_t>(i + 1);
    }
    // Room for the largest part its reads will inflate.
    opc::reserve_for_largest(scratch, parts, false);
  }

  // The part of that exact name; nothing when there is none. Of parts of
  // one name, the first listed, which its slot was given first.
  const opc::PackagePart* find(std::string_view name) const {
    for (std::size_t at = first_slot(name);; at = (at + 1) & (byName.size() - 1)) {
      const std::uint32_t entry = byName[at];
      if (entry == 0) return nullptr;
      if (parts[entry - 1].name == name) return &parts[entry - 1];
    }
  }

  bool has(std::string_view name) const { return find(name) != nullptr; }

  // Where the search for `name` in `byName` starts.
  std::size_t first_slot(std::string_view name) const {
    return std::hash<std::string_view>{}(name) & (byName.size() - 1);
  }

  // Notes that `part`, one of `parts`, was read without failure, so the
  // closing check of every entry need not inflate it again.
  void mark_read(const opc::PackagePart& part) { checked[static_cast<std::size_t>(&part - parts.data())] = true; }

  // The content of `part`, inflated into the one buffer of the parts read one
  // at a time (the view lasts until the next such read), noted as read.
  std::expected<std::span<const std::uint8_t>, PackageError> read_one(const opc::PackagePart& part) {
    const std::span<const std::uint8_t> bytes = VELMORA_TRY(read_package_part_into(part, archive, scratch));
    mark_read(part);
    return bytes;
  }

  // The same for the part of that exact name; nothing when there is none.
  std::expected<std::optional<std::span<const std::uint8_t>>, PackageError> read_named(std::string_view name) {
    const opc::PackagePart* part = find(name);
    if (!part) return std::nullopt;
    return read_one(*part);
  }

  // Parses the part of that exact name into a read-only tree; MissingPart
  // when there is none. A slide part (or notes slide part) is shown to
  // `onSlidePart` first. With `keep`, the tree holds only the branches the
  // rule keeps (see xml::parse_xml_part_read_only), for a reader that looks
  // at no others.
  std::expected<xml::XmlPart, PackageError> parse(std::string_view name, bool slide_part = false,
                                                  xml::KeepRule keep = nullptr) {
    const std::span<const std::uint8_t> bytes = VELMORA_TRY(read_to_parse(name, slide_part));
    return xml::parse_xml_part_read_only(bytes, name, budget, keep, &chunks);
  }

  // The same for a slide, layout or master, noting whether it holds a
  // connector. The tree is searched only when the part's bytes may name one.
  // The shape tree's list is bounded by the shapes the cap still allows:
  // its reader counts each shape before reading it, shapes in groups
  // included, so it refuses the part at the top-level shape past that room
  // at the latest, and never looks further; what lies beyond costs no nodes.
  std::expected<xml::XmlPart, PackageError> parse_shape_tree_part(std::string_view name, bool slide_part) {
    static constexpr std::string_view kPath[] = {"cSld", "spTree"};
    static constexpr std::string_view kShapes[] = {"sp", "cxnSp", "pic", "graphicFrame", "grpSp"};
    const std::span<const std::uint8_t> bytes = VELMORA_TRY(read_to_parse(name, slide_part));
    const std::uint64_t cap = budget.limits.max_shapes;
    const xml::ChildBound shape_room{kPath, kShapes, budget.shapes < cap ? cap - budget.shapes : 0};
    xml::XmlPart tree = VELMORA_TRY(xml::parse_xml_part_read_only(bytes, name, budget, shape_room, &chunks));
    if (!connectors && may_name_connector(bytes) && xml::has_descendant_with_local_name(tree.root(), "cxnSp"))
      connectors = true;
    return tree;
  }

  // The parts of those names that exist, inflated and mapped for a reader
  // that looks parts up by name; the map borrows from the held contents.
  struct HeldParts {
    std::vector<opc::PartContent> contents;
    content::PartMap map;
  };
  std::expected<HeldParts, PackageError> hold(const std::vector<std::string_view>& names);

  // The content of the part to parse, shown to `onSlidePart` when it is a
  // slide part (or notes slide part); MissingPart when there is none.
  std::expected<std::span<const std::uint8_t>, PackageError> read_to_parse(std::string_view name, bool slide_part) {
    const opc::PackagePart* part = find(name);
    if (!part) return std::unexpected(PackageError::missing_part(std::string(name)));
    const std::span<const std::uint8_t> bytes = VELMORA_TRY(read_one(*part));
    if (slide_part && onSlidePart) (*onSlidePart)(name, bytes);
    return bytes;
  }

  // Whether the part at `path`, a layout, master or theme, is read for its
  // failures alone: one no slide reaches, of a kind whose unused parts are
  // not to be read.
  bool leaves_out(const std::string& path, bool read_unused) const { return !read_unused && !reached.contains(path); }

  // Whether what this load read is what the full load reads: nothing was
  // left out, or the counts of what was cannot have reached a cap (the
  // budget's counts and the bounds together stay within them) nor its groups
  // the depth limit. Then every check met the same counts up to its cap, so
  // the full load succeeds, or fails alike.
  bool settled() const {
    if (!unread.any) return true;
    const ParseLimits& caps = budget.limits;
    const auto within = [](std::uint64_t counted, std::uint64_t bound, std::uint64_t cap) {
      return counted <= cap && bound <= cap - counted;
    };
    return unread.groupNesting <= kMaxGroupDepth && within(budget.shapes, unread.shapes, caps.max_shapes) &&
           within(budget.paragraphs, unread.paragraphs, caps.max_paragraphs) &&
           within(budget.runs, unread.runs, caps.max_runs);
  }
};

[[gnu::always_inline]] inline const xml::XmlName* attr(const xml::XmlElement& e, std::string_view name) {
  return xml::attribute(e, name);
}

inline bool is_off(const xml::XmlName* value) {
  return value && (*value == "false" || *value == "off" || *value == "0");
}

// The relationships of the part at `path` (none when it has no relationship
// part).
const content::RelationshipList& relationships_of(const model::RelationshipMap& map, std::string_view path);

// The first relationship whose type ends with `suffix`.
const model::Relationship* first_with_type_ending(const content::RelationshipList& list, std::string_view suffix);

// The resolved target of the first relationship whose type ends with
// `suffix`; nothing when that one is external or there is none.
std::optional<std::string> first_target_with_type_ending(const content::RelationshipList& list,
                                                         std::string_view suffix);

// Fails with the ResourceLimit "groupDepth" for `part` when groups in
// `shapes` nest deeper than kMaxGroupDepth.
CountResult check_group_depth(const std::vector<model::ShapeNode>& shapes, std::string_view part);

// Reads a slide, layout or master at `path`: parses it, notes whether it holds
// a connector, and moves the name, background and shapes of its common slide
// data into `record`. Returns the part's tree for the fields of its own kind.
template <class Record>
std::expected<xml::XmlPart, PackageError> read_shape_tree_record(Loader& ld, const std::string& path,
                                                                 const content::RelationshipList& rels,
                                                                 Record& record) {
  xml::XmlPart part = VELMORA_TRY(ld.parse_shape_tree_part(path, std::is_same_v<Record, model::Slide>));
  content::ShapeTreePart tree = VELMORA_TRY(content::read_shape_tree_part(part.root().children, rels, path, ld.budget));
  VELMORA_TRY(check_group_depth(tree.shapes, path));
  record.partPath = path;
  record.name = std::move(tree.name);
  record.background = std::move(tree.background);
  record.backgroundPicture = std::move(tree.backgroundPicture);
  record.backgroundReference = std::move(tree.backgroundReference);
  record.shapes = std::move(tree.shapes);
  return part;
}

// The colour-map override of a slide or layout root, if it carries one.
std::optional<model::ColorMap> read_color_map_override(const xml::XmlElement& root);

// ---- the steps, in load order ---------------------------------------------

// Every relationship part, each noted as read once its content is.
std::expected<model::RelationshipMap, PackageError> read_relationship_parts(Loader& ld);

std::expected<model::Presentation, PackageError> read_presentation_part(Loader& ld);
std::expected<model::SlideList, PackageError> read_slides(Loader& ld, const model::Presentation& presentation,
                                                          model::PackageSource& source);
// The masters, layouts and themes of the package in the order they are
// read: those the relationships name (the presentation's masters, the
// layouts each master lists, the theme each names), then every other part
// of their folder (see collect_part_paths_with_prefix).
struct InheritedParts {
  std::vector<std::string> masters;
  std::vector<std::string> layouts;
  std::vector<std::string> themes;
};
InheritedParts list_inherited_parts(const Loader& ld, const model::Presentation& presentation);
// The layouts, masters and themes the slides reach (see LoadReach), from
// the relationships alone, before any of them is read.
std::unordered_set<std::string> reached_inherited_parts(const Loader& ld, const InheritedParts& inherited,
                                                        const model::SlideList& slides);
std::expected<std::vector<model::SlideMaster>, PackageError> read_slide_masters(Loader& ld,
                                                                                const InheritedParts& inherited);
std::expected<std::vector<model::SlideLayout>, PackageError> read_slide_layouts(Loader& ld,
                                                                                const InheritedParts& inherited);
std::expected<std::vector<model::ThemePart>, PackageError> read_theme_parts(Loader& ld,
                                                                            const InheritedParts& inherited);
// The table styles of the presentation's table-style part; none when the
// package has no such part.
std::expected<model::TableStyleList, PackageError> read_table_style_part(Loader& ld,
                                                                         const model::Presentation& presentation);
// The chart parts that the graphic frames of the package read so far show,
// one per distinct (chart part, theme part) pair, in the order of slides,
// layouts and masters. A chart that cannot be read is left out.
std::vector<model::ChartPart> read_chart_parts(Loader& ld, const model::PptxPackage& package);
// Diagram drawings that fail to parse or hold no shapes are left out.
std::vector<model::DiagramDrawing> read_diagram_drawings(Loader& ld, const model::SlideList& slides);
// Whether the part of that name is a media part, which read_media_parts
// lists.
inline bool is_media_part(std::string_view name) { return name.starts_with("ppt/media/"); }

// The media parts with their content types; a part that cannot be read is
// left out (the load then fails when every entry is checked). Left in the
// archive, their content is neither read nor copied.
std::vector<model::MediaPart> read_media_parts(Loader& ld, const ContentTypes& content_types);

}  // namespace velmora::pptx::package::detail
