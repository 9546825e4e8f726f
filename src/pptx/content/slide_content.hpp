#pragma once
// The entry points of slide content reading, the ones the package loader
// calls: DrawingML shape trees, list styles, fills, colours, outlines and
// picture fills, the shape fact walk, and comments. The readers behind them
// are declared in readers.hpp.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pptx/base/error.hpp"
#include "pptx/base/limits.hpp"
#include "pptx/model/color.hpp"
#include "pptx/model/comments.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"
#include "pptx/model/picture_fill.hpp"
#include "pptx/model/presentation.hpp"
#include "pptx/model/relationships.hpp"
#include "pptx/model/shape_tree.hpp"
#include "pptx/model/style.hpp"
#include "pptx/model/text_paragraph_properties.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::content {

using RelationshipList = std::vector<model::Relationship>;
// Part name to the part's bytes, over the package's part list.
using PartMap = std::unordered_map<std::string_view, std::span<const std::uint8_t>>;

// What the common slide data ("cSld") of a slide, layout or master holds.
struct ShapeTreePart {
  std::optional<std::string> name;
  std::optional<model::ShapeFill> background;
  std::optional<model::PictureFill> backgroundPicture;
  std::optional<model::StyleReference> backgroundReference;
  std::vector<model::ShapeNode> shapes;
};

// Source facts of the elements of a slide's shape tree. An element path lists
// element-child positions (text nodes not counted) from the part's root.
enum class MediaKind { video, audio };

struct UnsupportedInlineElement {
  std::vector<std::uint32_t> path;
  std::string element;
  // Table-cell stories carry their row and column; shape text has neither.
  std::optional<std::uint32_t> row;
  std::optional<std::uint32_t> column;
  std::uint32_t paragraph = 0;
  std::uint32_t runsBefore = 0;
};

struct UnrepresentedElement {
  std::vector<std::uint32_t> path;
  std::string element;
  std::optional<std::string> name;
  std::optional<std::string> description;
  bool hidden = false;
  std::vector<std::string> relationshipIds;
  std::uint32_t precedingShapes = 0;
};

struct ShapeSourceFact {
  std::vector<std::uint32_t> path;
  std::string element;
  std::uint32_t id = 0;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<MediaKind> mediaKind;
  std::optional<std::string> uri;
  std::vector<std::string> relationshipIds;
  std::vector<UnsupportedInlineElement> inlineElements;
  std::vector<ShapeSourceFact> children;  // group members
  std::vector<UnrepresentedElement> childElements;
};

struct ShapeElementLists {
  std::vector<ShapeSourceFact> shapeRecords;
  std::vector<UnrepresentedElement> otherRecords;
};

struct CommentsRead {
  std::vector<model::CommentAuthor> commentAuthors;
  std::vector<model::Comment> comments;
  std::optional<model::CommentFlavor> commentFlavor;
};

// Reads the "cSld" child among `root_children` (its name, background and
// shape tree), counting shapes, paragraphs and runs against the budget.
std::expected<ShapeTreePart, PackageError> read_shape_tree_part(const std::vector<xml::XmlNode>& root_children,
                                                                const RelationshipList& relationships,
                                                                std::string_view part_path, ParseBudget& budget);

// The shape list of one "spTree" element (diagram drawings).
std::expected<std::vector<model::ShapeNode>, PackageError> read_shape_tree(const xml::XmlElement& sp_tree,
                                                                           const RelationshipList& relationships,
                                                                           std::string_view part_path,
                                                                           ParseBudget& budget);

// Nine per-level paragraph properties, or an empty list when the element is
// absent or has no level child.
std::vector<model::ParagraphProperties> read_list_style_levels(const xml::XmlElement* element);
model::ParagraphProperties read_paragraph_properties(const xml::XmlElement& element);

// The shape facts of a slide's "spTree"; `prefix` is the element path of the
// "spTree" from the part root.
ShapeElementLists collect_shape_facts(const RelationshipList& relationships, bool flag,
                                      const std::vector<std::uint32_t>& prefix, const xml::XmlElement& sp_tree);

std::expected<CommentsRead, PackageError> read_comments_and_authors(const PartMap& parts,
                                                                    const std::vector<model::SlideReference>& slides,
                                                                    const RelationshipList& presentation_relationships,
                                                                    const model::RelationshipMap& relationship_map,
                                                                    ParseBudget& budget);

std::optional<model::ShapeFill> read_fill(const xml::XmlElement& element);
std::optional<model::ColorValue> read_color(const xml::XmlElement& element);
model::ShapeOutline read_outline(const xml::XmlElement& ln);
std::optional<model::PictureFill> read_blip_fill(const xml::XmlElement& element, const RelationshipList& relationships);

}  // namespace velmora::pptx::content
