#pragma once
// The entry points of slide content reading, the ones the package loader
// calls: DrawingML shape trees, list styles, fills, colours, outlines and
// picture fills, the shape fact walk, and comments. The readers behind them
// are declared in readers.hpp.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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

// Element positions from a part's root in sixteen bytes: up to three are
// held in place (the children of a slide's shape tree sit three levels down),
// a longer list in a heap block of its own.
class ElementPath {
 public:
  ElementPath() noexcept = default;
  ElementPath(std::span<const std::uint32_t> positions);
  ElementPath(const std::vector<std::uint32_t>& positions) : ElementPath(std::span(positions)) {}
  ElementPath(const ElementPath& other) : ElementPath(other.positions()) {}
  ElementPath(ElementPath&& other) noexcept;
  ElementPath& operator=(const ElementPath& other);
  ElementPath& operator=(ElementPath&& other) noexcept;
  ~ElementPath();

  std::span<const std::uint32_t> positions() const noexcept { return {data(), size_}; }
  std::size_t size() const noexcept { return size_; }
  std::vector<std::uint32_t> to_vector() const { return {data(), data() + size_}; }

  friend bool operator==(const ElementPath& a, const ElementPath& b) {
    return std::ranges::equal(a.positions(), b.positions());
  }
  friend bool operator==(const ElementPath& a, const std::vector<std::uint32_t>& b) {
    return std::ranges::equal(a.positions(), b);
  }

 private:
  static constexpr std::uint32_t kInPlace = 3;
  const std::uint32_t* data() const noexcept;

  std::uint32_t size_ = 0;
  // The positions, or (beyond three) the heap block's address in the last
  // eight bytes.
  std::uint32_t slots_[kInPlace] = {};
};

// An element's qualified name in eight bytes: up to six bytes in place,
// a longer name in a heap block holding its length and bytes.
class ElementName {
 public:
  ElementName() noexcept = default;
  ElementName(std::string_view name);
  ElementName(const ElementName& other) : ElementName(other.view()) {}
  ElementName(ElementName&& other) noexcept : word_(std::exchange(other.word_, kEmpty)) {}
  ElementName& operator=(const ElementName& other);
  ElementName& operator=(ElementName&& other) noexcept;
  ~ElementName();

  std::string_view view() const noexcept;
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }
  friend bool operator==(const ElementName& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const ElementName& a, const char* b) noexcept { return a.view() == b; }

 private:
  // In place the lowest byte is 1, the next one holds the length and the
  // bytes follow; a heap block's address has the lowest bit clear.
  static constexpr std::uint64_t kEmpty = 1;
  bool in_place() const noexcept { return (word_ & 1) != 0; }

  std::uint64_t word_ = kEmpty;
};

// What an element record carries beyond its place and name; most elements
// of a shape tree carry none of it.
struct ElementDetails {
  std::optional<std::string> name;
  std::optional<std::string> description;
  bool hidden = false;
  std::vector<std::string> relationshipIds;
};

class UnrepresentedElement {
 public:
  ElementPath path;
  ElementName element;
  std::uint32_t precedingShapes = 0;

  UnrepresentedElement() = default;
  UnrepresentedElement(const UnrepresentedElement& other);
  UnrepresentedElement(UnrepresentedElement&&) noexcept = default;
  UnrepresentedElement& operator=(const UnrepresentedElement& other);
  UnrepresentedElement& operator=(UnrepresentedElement&&) noexcept = default;
  ~UnrepresentedElement() = default;

  const std::optional<std::string>& name() const { return details().name; }
  const std::optional<std::string>& description() const { return details().description; }
  bool hidden() const { return details().hidden; }
  const std::vector<std::string>& relationshipIds() const { return details().relationshipIds; }
  // Stores `details`, or nothing when it holds nothing.
  void set_details(ElementDetails details);

 private:
  const ElementDetails& details() const;

  std::unique_ptr<ElementDetails> details_;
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
std::expected<ShapeTreePart, PackageError> read_shape_tree_part(std::span<const xml::XmlNode> root_children,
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

// The authors listed in the author part of that flavour, which the
// presentation part's first relationship of the flavour's authors type
// names; none when there is no such relationship, part or author list.
std::expected<std::vector<model::CommentAuthor>, PackageError> read_comment_authors(
    const PartMap& parts, const RelationshipList& presentation_relationships, model::CommentFlavor flavor,
    ParseBudget& budget);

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
