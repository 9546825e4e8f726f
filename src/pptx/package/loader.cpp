#include "pptx/package/loader.hpp"

#include "pptx/package/load_steps.hpp"
#include "pptx/package/queries.hpp"
#include "pptx/package/zip_parts.hpp"
#include "pptx/xml/parser.hpp"

namespace velmora::pptx::package {

PartMap build_part_map(const std::vector<opc::PackagePart>& parts) {
  PartMap map;
  map.reserve(parts.size());
  for (const auto& p : parts) map.emplace(p.name, std::span<const std::uint8_t>(p.data));
  return map;
}

namespace {

// The failure of reading `part`'s content, as the archive read gives it.
PackageError part_read_failure(const opc::PackagePart& part, const opc::ZipError& error) {
  return PackageError::container("read failed for " + part.name + ": " + error.message);
}

}  // namespace

std::expected<opc::PartContent, PackageError> read_package_part(const opc::PackagePart& part,
                                                                std::span<const std::uint8_t> archive) {
  auto content = opc::read_part(part, archive);
  if (!content) return std::unexpected(part_read_failure(part, content.error()));
  return std::move(*content);
}

std::expected<xml::XmlElement, PackageError> parse_part_by_name(const PartMap& parts, std::string_view name,
                                                                ParseBudget& budget) {
  auto it = parts.find(name);
  if (it == parts.end()) return std::unexpected(PackageError::missing_part(std::string(name)));
  return xml::parse_xml_part(it->second, name, budget);
}

namespace detail {

std::expected<std::span<const std::uint8_t>, PackageError> read_package_part_into(const opc::PackagePart& part,
                                                                                  std::span<const std::uint8_t> archive,
                                                                                  opc::InflatedBytes& buffer) {
  auto content = opc::read_part_into(part, archive, buffer);
  if (!content) return std::unexpected(part_read_failure(part, content.error()));
  return *content;
}

std::expected<Loader::HeldParts, PackageError> Loader::hold(const std::vector<std::string_view>& names) {
  HeldParts held;
  held.contents.reserve(names.size());
  for (std::string_view name : names) {
    const opc::PackagePart* part = find(name);
    if (!part || held.map.contains(part->name)) continue;
    held.contents.push_back(VELMORA_TRY(read_package_part(*part, archive)));
    mark_read(*part);
    held.map.emplace(part->name, held.contents.back().bytes());
  }
  return held;
}

bool may_name_connector(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const bool read_as_is = text.starts_with("\xEF\xBB\xBF") || (text.starts_with('<') && !text.starts_with("<?")) ||
                          text.starts_with(R"(<?xml version="1.0" encoding="UTF-8")") ||
                          text.starts_with("<?xml version='1.0' encoding='UTF-8'");
  if (!read_as_is) return true;
  // Found through its 'S', which drawing markup holds far less often than
  // its other letters.
  for (std::size_t at = text.find('S', 3); at != std::string_view::npos; at = text.find('S', at + 1))
    if (text.substr(at - 3, 5) == "cxnSp") return true;
  return false;
}

CountResult check_group_depth(const std::vector<model::ShapeNode>& shapes, std::string_view part) {
  const auto is_group = [](const model::ShapeNode& node) {
    return std::holds_alternative<model::GroupShape>(node.as_variant());
  };
  // Most shape lists hold no group: nothing nests, and no stack is made.
  if (std::ranges::none_of(shapes, is_group)) return {};
  // An explicit stack of (list, depth) pairs: a tree of any depth is safe.
  std::vector<std::pair<const std::vector<model::ShapeNode>*, std::size_t>> stack{{&shapes, 0}};
  while (!stack.empty()) {
    auto [list, depth] = stack.back();
    stack.pop_back();
    for (const model::ShapeNode& node : *list) {
      const auto* group = std::get_if<model::GroupShape>(&node.as_variant());
      if (!group) continue;
      if (depth == kMaxGroupDepth) return std::unexpected(resource_limit_error(part, "groupDepth"));
      stack.emplace_back(&group->children, depth + 1);
    }
  }
  return {};
}

const RelationshipList& relationships_of(const model::RelationshipMap& map, std::string_view path) {
  static const RelationshipList kNone;
  auto it = map.find(path);
  return it == map.end() ? kNone : it->second;
}

const model::Relationship* first_with_type_ending(const RelationshipList& list, std::string_view suffix) {
  for (const auto& r : list)
    if (r.relationshipType.ends_with(suffix)) return &r;
  return nullptr;
}

std::optional<std::string> first_target_with_type_ending(const RelationshipList& list, std::string_view suffix) {
  const model::Relationship* r = first_with_type_ending(list, suffix);
  return r ? r->resolvedTarget : std::nullopt;
}

}  // namespace detail

namespace {

// Whether a relationship of this type can lead the comment reader to a part:
// comments and comment authors, in either form.
bool names_comment_part(std::string_view type) {
  return type.ends_with("/comments") || type.ends_with("/commentAuthors") || type.ends_with("/authors");
}

// The steps of one load, in order, over the listed parts.
std::expected<model::PptxPackage, PackageError> read_package(detail::Loader& ld, model::PackageSource& source) {
  using namespace detail;
  ld.rels = VELMORA_TRY(read_relationship_parts(ld));

  model::PptxPackage pkg;
  pkg.presentation = VELMORA_TRY(read_presentation_part(ld));
  pkg.slides = VELMORA_TRY(read_slides(ld, pkg.presentation, source));
  const InheritedParts inherited = list_inherited_parts(ld, pkg.presentation);
  if (!(ld.reach.unusedMasters && ld.reach.unusedLayouts && ld.reach.unusedThemes))
    ld.reached = reached_inherited_parts(ld, inherited, pkg.slides);
  pkg.masters = VELMORA_TRY(read_slide_masters(ld, inherited));
  pkg.layouts = VELMORA_TRY(read_slide_layouts(ld, inherited));
  pkg.themes = VELMORA_TRY(read_theme_parts(ld, inherited));
  pkg.tableStyles = VELMORA_TRY(read_table_style_part(ld, pkg.presentation));

  if (ld.reach.charts) pkg.charts = read_chart_parts(ld, pkg);

  {
    std::vector<std::string_view> names;
    for (const auto& [owner, list] : ld.rels)
      for (const model::Relationship& r : list)
        if (r.resolvedTarget && names_comment_part(r.relationshipType)) names.push_back(*r.resolvedTarget);
    const Loader::HeldParts held = VELMORA_TRY(ld.hold(names));
    content::CommentsRead comments = VELMORA_TRY(content::read_comments_and_authors(
        held.map, pkg.presentation.slides, relationships_of(ld.rels, pkg.presentation.partPath), ld.rels, ld.budget));
    pkg.commentAuthors = std::move(comments.commentAuthors);
    pkg.comments = std::move(comments.comments);
    pkg.commentFlavor = comments.commentFlavor;
  }

  ContentTypes types;
  {
    constexpr std::string_view kContentTypes = "[Content_Types].xml";
    PartMap map;
    if (const auto bytes = VELMORA_TRY(ld.read_named(kContentTypes))) map.emplace(kContentTypes, *bytes);
    const bool media = std::ranges::any_of(ld.parts, [](const opc::PackagePart& p) { return is_media_part(p.name); });
    types = VELMORA_TRY(read_content_types(map, ld.budget, media));
  }

  if (ld.reach.diagramDrawings) pkg.diagramDrawings = read_diagram_drawings(ld, pkg.slides);
  pkg.media = read_media_parts(ld, types);

  pkg.relationships = std::move(ld.rels);
  pkg.shapeElements = ld.connectors ? model::ShapeElements::withConnectors : model::ShapeElements::withoutConnectors;
  return pkg;
}

// Where one load's source bytes come from: `shared` when given (it holds the
// same bytes), else a copy of them, unless the load borrows them.
struct SourceHolding {
  std::shared_ptr<const std::vector<std::uint8_t>> shared;
  bool borrowed = false;
};

// One load over `bytes`, its source bytes held as `holding` says.
std::expected<model::PptxPackage, PackageError> load(std::span<const std::uint8_t> bytes, const ParseLimits& limits,
                                                     SourceHolding holding,
                                                     const SlidePartReader* on_slide_part = nullptr,
                                                     const LoadReach& reach = {}) {
  // The parts are listed with their places in the archive; the steps inflate
  // each when they read it and drop it once read.
  auto zip = read_zip_entries(bytes);
  if (!zip) return std::unexpected(PackageError::container(std::move(zip.error())));
  std::vector<opc::PackagePart> parts = std::move(*zip);
  const auto make_loader = [&] {
    auto made = std::make_unique<detail::Loader>(parts, bytes, limits);
    made->archiveStays = holding.borrowed || holding.shared;
    made->archiveOwner = holding.shared;
    return made;
  };
  auto ld = make_loader();
  if (on_slide_part && *on_slide_part) ld->onSlidePart = on_slide_part;
  ld->reach = reach;
  auto source = std::make_shared<model::PackageSource>();
  auto pkg = read_package(*ld, *source);
  if (!ld->settled()) {
    // What was left out might have reached a cap: read again with every
    // layout, master and theme in full. The slide parts were all shown
    // before any part was left out, so they are not shown again.
    ld = make_loader();
    ld->reach = reach;
    ld->reach.unusedLayouts = ld->reach.unusedMasters = ld->reach.unusedThemes = true;
    source = std::make_shared<model::PackageSource>();
    pkg = read_package(*ld, *source);
  }
  // Then every entry's content is checked, read by the steps or not (and
  // whether or not they failed): a corrupt entry fails the open with the
  // failure the archive read gives, ahead of any other.
  if (auto failure = opc::check_zip_entries(bytes, parts, ld->checked, {}, &ld->scratch))
    return std::unexpected(PackageError::container(std::move(*failure)));
  if (!pkg) return std::unexpected(std::move(pkg).error());

  if (holding.shared)
    source->sourceBytes = std::move(holding.shared);
  else if (!holding.borrowed)
    source->sourceBytes = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  source->archive = source->sourceBytes ? std::span<const std::uint8_t>(*source->sourceBytes) : bytes;
  source->sourceParts = std::move(parts);
  pkg->source = std::move(source);
  return std::move(*pkg);
}

}  // namespace

std::expected<model::PptxPackage, PackageError> load_pptx_package(std::span<const std::uint8_t> bytes,
                                                                  const ParseLimits& limits) {
  return load(bytes, limits, {});
}

std::expected<model::PptxPackage, PackageError> load_pptx_package(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, const ParseLimits& limits) {
  if (!bytes) bytes = std::make_shared<const std::vector<std::uint8_t>>();
  const std::span<const std::uint8_t> view(*bytes);
  return load(view, limits, {std::move(bytes)});
}

std::expected<model::PptxPackage, PackageError> load_pptx_package_borrowing(std::span<const std::uint8_t> bytes,
                                                                            const ParseLimits& limits,
                                                                            const SlidePartReader& on_slide_part,
                                                                            const LoadReach& reach) {
  return load(bytes, limits, {nullptr, true}, &on_slide_part, reach);
}

std::expected<std::vector<model::CommentAuthor>, PackageError> comment_authors_of(const model::PptxPackage& package,
                                                                                  model::CommentFlavor flavor) {
  if (package.commentFlavor == flavor) return package.commentAuthors;
  if (!package.source) return std::vector<model::CommentAuthor>{};
  // The load reads no author part when the package holds no comments of the
  // flavour; it is read here the same way, from the source archive.
  const RelationshipList& relationships =
      detail::relationships_of(package.relationships, package.presentation.partPath);
  std::vector<opc::PartContent> contents;
  contents.reserve(relationships.size());  // the map borrows from them
  PartMap parts;
  for (const model::Relationship& r : relationships) {
    if (!r.resolvedTarget || !names_comment_part(r.relationshipType)) continue;
    const opc::PackagePart* part = find_package_part(package.source->sourceParts, *r.resolvedTarget);
    if (!part || parts.contains(part->name)) continue;
    contents.push_back(VELMORA_TRY(read_package_part(*part, package.source->archive)));
    parts.emplace(part->name, contents.back().bytes());
  }
  const ParseLimits limits;
  ParseBudget budget(limits);
  return content::read_comment_authors(parts, relationships, flavor, budget);
}

}  // namespace velmora::pptx::package
