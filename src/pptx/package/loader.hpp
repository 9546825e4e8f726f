#pragma once
// Loading a PPTX package: the ZIP container, the relationship parts, the
// presentation part, slides with their notes, masters, layouts, themes, table
// styles, comments, content types, diagram drawings and media.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "opc/zip_reader.hpp"
#include "pptx/base/error.hpp"
#include "pptx/base/limits.hpp"
#include "pptx/content/slide_content.hpp"
#include "pptx/model/color_map.hpp"
#include "pptx/model/package.hpp"
#include "pptx/model/table_style.hpp"
#include "pptx/package/content_types.hpp"
#include "pptx/package/load_options.hpp"
#include "pptx/package/source.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::package {

using content::PartMap;
using content::RelationshipList;

// The one entry of package reading. The first failure ends the load and no
// partial package is returned.
std::expected<model::PptxPackage, PackageError> load_pptx_package(std::span<const std::uint8_t> bytes,
                                                                  const ParseLimits& limits);
// The same over bytes the caller shares: the package's source data holds
// them instead of a copy (no bytes read as an empty archive).
std::expected<model::PptxPackage, PackageError> load_pptx_package(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, const ParseLimits& limits);

// The same over bytes that the caller keeps, unchanged, for as long as the
// package lives: the source data borrows them (`archive`, no `sourceBytes`)
// instead of a copy. `on_slide_part`, when given, is shown the slide parts as
// they are read, for a caller that needs something of their content without
// reading it again; `reach` spares the reading of what the caller never
// looks at.
std::expected<model::PptxPackage, PackageError> load_pptx_package_borrowing(std::span<const std::uint8_t> bytes,
                                                                            const ParseLimits& limits,
                                                                            const SlidePartReader& on_slide_part = {},
                                                                            const LoadReach& reach = {});

// ---- steps and helpers, exposed for the readers built on them ---------------

PartMap build_part_map(const std::vector<opc::PackagePart>& parts);

// Parses the part of that exact name; MissingPart when there is none.
std::expected<xml::XmlElement, PackageError> parse_part_by_name(const PartMap& parts, std::string_view name,
                                                                ParseBudget& budget);

// The source part of a relationship part ("" for the package's own), or
// nothing when `name` is not a relationship part.
std::optional<std::string> relationship_source_path(std::string_view name);

// Resolves a relationship target against its source part, purely textually.
std::expected<std::string, PackageError> resolve_target_path(std::string_view source, std::string_view target);

// The comment authors that the package's author part of that flavour lists:
// those the load read when the package's comments are of that flavour, else
// that part as the source archive holds it (none without one, or without
// source data).
std::expected<std::vector<model::CommentAuthor>, PackageError> comment_authors_of(const model::PptxPackage& package,
                                                                                  model::CommentFlavor flavor);

// The content of a part (see opc::read_part); a part that cannot be inflated
// again fails as the archive read does ("read failed for {name}: ...").
std::expected<opc::PartContent, PackageError> read_package_part(const opc::PackagePart& part,
                                                                std::span<const std::uint8_t> archive);

// The resolved target of the relationship that the element names by "r:id"
// (else its first attribute of local name "id"); nothing when external.
std::optional<std::string> resolve_relationship_target(const RelationshipList& relationships,
                                                       const xml::XmlElement& element);

// The content types the package's content-types part gives. With `kept`
// false the part is read for its failures alone and no type is kept, for a
// package without media parts, which never looks one up.
std::expected<ContentTypes, PackageError> read_content_types(const PartMap& parts, ParseBudget& budget,
                                                             bool kept = true);

// Signed decimal in 1 ..= 10^15, else nothing.
std::optional<std::int64_t> read_positive_emu(const xml::XmlElement* element, std::string_view attribute);

// At most what the shape-tree reader counts in a slide, layout or master
// part, from its element names alone: every shape, paragraph and run it
// counts is an element of its own with one of the local names counted here,
// and every group it nests in another is a "grpSp" element inside another.
struct ShapeTreeBound {
  std::uint64_t shapes = 0;      // sp, cxnSp, pic, graphicFrame, grpSp
  std::uint64_t paragraphs = 0;  // p
  std::uint64_t runs = 0;        // r, fld, br
  std::size_t groupNesting = 0;  // the most grpSp elements open at once
  bool connectors = false;       // a cxnSp below the root
};

// Reads the part as the parser does (the same checks, errors and budget)
// without a tree, and bounds what its shape tree would count.
std::expected<ShapeTreeBound, PackageError> read_shape_tree_bound(std::span<const std::uint8_t> bytes,
                                                                  std::string_view part, ParseBudget& budget);

// The colour-slot overrides of a colour-map element that differ from the
// identity mapping, in attribute-name order.
model::ColorMap read_color_map(const xml::XmlElement& element);

// Table styles of a table-style part's root.
model::TableStyleList read_table_style_list(const xml::XmlElement& root);
model::TableStyle read_table_style(const xml::XmlElement& style);
std::optional<bool> parse_on_off(const xml::XmlName* value);

// The built-in style with exactly that identifier (three are known).
const model::TableStyle* builtin_table_style(std::string_view style_id);

}  // namespace velmora::pptx::package
