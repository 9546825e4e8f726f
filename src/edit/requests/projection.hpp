#pragma once
// Story projections and target resolution. A story is seen as UTF-16 text:
// its paragraphs joined by one U+000A per inner paragraph mark, each paragraph
// with its id, line breaks, the field spans carried over from the source
// package and whether saving could keep those fields once it changes.
// Targets (slides, shapes, stories, text ranges and search texts) resolve
// against one deck snapshot through an index built once per request.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "edit/requests/failure.hpp"
#include "edit/requests/targets.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/package.hpp"

namespace velmora::edit::requests {

inline constexpr std::size_t kMaxAddressableDepth = 32;

struct FieldSpan {
  std::optional<std::string> fieldType;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool operator==(const FieldSpan&) const = default;
};

struct ParagraphProjection {
  std::string paragraphId;
  std::optional<std::string> alignment;
  std::uint32_t start = 0;    // UTF-16 offsets into the story text
  std::uint32_t end = 0;      // just before the paragraph mark
  std::size_t byteStart = 0;  // the same, as byte offsets into text8
  std::size_t byteEnd = 0;
  std::vector<std::uint32_t> lineBreaks;
  std::vector<FieldSpan> fields;
  bool editable = true;
};

struct StoryProjection {
  const SlideSnapshot* slide = nullptr;
  const ShapeSnapshot* shape = nullptr;
  const StorySnapshot* story = nullptr;
  std::u16string text;
  std::string text8;  // the same text as UTF-8
  std::vector<ParagraphProjection> paragraphs;
};

struct ResolvedShapeTarget {
  const SlideSnapshot* slide = nullptr;
  const ShapeSnapshot* shape = nullptr;
  bool topLevel = false;
};

struct ResolvedTextTarget {
  const StoryProjection* projection = nullptr;  // kept by the request's index
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// A field's byte span in a paragraph text.
struct ByteSpan {
  std::optional<std::string> fieldType;
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const ByteSpan&) const = default;
};

template <class T>
using Resolved = std::expected<T, BatchFailure>;

// The lookups of one request: slides by id, package slides by part path and
// the projections of the stories targeted so far. A story is projected on
// its first use and the projection kept for the rest of the request, so the
// steps of a batch share it (every step is planned against the same deck).
class DeckIndex {
 public:
  DeckIndex(SlideList slides, const pptx::model::PptxPackage& package);
  const SlideList& slides() const { return slides_in_order_; }
  const SlideSnapshot* slide(std::string_view id) const;
  const pptx::model::Slide* package_slide(std::string_view part_path) const;
  std::expected<const StoryProjection*, std::string> projection(const SlideSnapshot& slide, const ShapeSnapshot& shape,
                                                                const StorySnapshot& story) const;

 private:
  SlideList slides_in_order_;
  std::unordered_map<std::string_view, const SlideSnapshot*> slides_;
  std::unordered_map<std::string_view, const pptx::model::Slide*> package_slides_;
  mutable std::unordered_map<const StorySnapshot*, StoryProjection> projections_;
};

Resolved<const SlideSnapshot*> find_slide_target(const DeckIndex& index, std::string_view slide_id,
                                                 const EditTarget& echo);
Resolved<ResolvedShapeTarget> resolve_shape_target(const DeckIndex& index, const ShapeTarget& target,
                                                   const EditTarget& echo);
Resolved<StoryProjection> resolve_story_target(const DeckIndex& index, const StoryTarget& target,
                                               const EditTarget& echo);
// The same, as the index's kept projection.
Resolved<const StoryProjection*> resolve_story_projection(const DeckIndex& index, const StoryTarget& target,
                                                          const EditTarget& echo);
Resolved<ResolvedTextTarget> resolve_text_target(const DeckIndex& index, const TextTarget& target,
                                                 const EditTarget& echo);
// Every story of the shapes and their descendants, in tree order.
Resolved<std::vector<StoryProjection>> project_stories(const DeckIndex& index, const SlideSnapshot& slide,
                                                       const std::vector<const ShapeSnapshot*>& shapes);
std::expected<StoryProjection, std::string> project_story_text(const DeckIndex& index, const SlideSnapshot& slide,
                                                               const ShapeSnapshot& shape, const StorySnapshot& story);

struct FoundShape {
  const ShapeSnapshot* shape = nullptr;
  std::size_t depth = 0;  // 1 for a shape of the given list
};
std::optional<FoundShape> find_shape_in_tree(const std::vector<ShapeSnapshot>& shapes, std::string_view shape_id);
std::vector<const ShapeSnapshot*> flatten_shape_tree(const std::vector<const ShapeSnapshot*>& shapes);
std::vector<const ShapeSnapshot*> top_level_shapes(const SlideSnapshot& slide);

// The paragraph holding the offset (its start up to its end, the place
// before its mark), or nothing past the text.
const ParagraphProjection* paragraph_at(const StoryProjection& projection, std::uint32_t offset);
std::vector<const ParagraphProjection*> paragraphs_touching_range(const StoryProjection& projection,
                                                                  std::uint32_t start, std::uint32_t end);
const pptx::model::TextBody* find_source_text_body(const DeckIndex& index, const SlideSnapshot& slide,
                                                   const ShapeSnapshot& shape, std::string_view story_id);
const pptx::model::TextParagraph* parse_paragraph_id(const std::vector<pptx::model::TextParagraph>& paragraphs,
                                                     std::string_view story_id, std::string_view paragraph_id);
std::optional<std::vector<ByteSpan>> carry_source_fields(const pptx::model::TextParagraph& source,
                                                         std::string_view current);
struct AffixLengths {
  std::size_t prefix = 0;
  std::size_t suffix = 0;
};
AffixLengths common_affix_lengths(std::string_view a, std::string_view b);

// The UTF-8 text of the units [start, end) of UTF-16 text (a lone surrogate
// as U+FFFD).
std::string utf16_to_utf8(std::u16string_view units);

}  // namespace velmora::edit::requests
