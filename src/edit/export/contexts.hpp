#pragma once
// What the shape, table and story walks share: the slide's context, what a
// shape list inherits from its parent, and the inputs of one story.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "drawingml/style/paragraph_inheritance.hpp"
#include "edit/export/walk_state.hpp"
#include "pptx/content/slide_content.hpp"
#include "pptx/style/layout_lookup.hpp"

namespace velmora::edit::structured {

// The slide's source part, when the package holds its bytes.
struct SourcePartFacts {
  std::string part;
  std::string partSha256;
  std::optional<std::uint32_t> sldId;
};

struct SlideContext {
  std::optional<SourcePartFacts> source;
  const SlideRecord* record = nullptr;
  SlideSnapshot slide;  // id and source part path, for the story projection
  pptx::style::LayoutAndMaster models;
  // The relationships of the slide's source part by id (the first with each).
  std::unordered_map<std::string_view, const pptx::model::Relationship*> relationshipsById;
};

// Indexes the relationships of the slide's source part by id.
void set_slide_relationships(SlideContext& slide, const std::vector<pptx::model::Relationship>* relationships);
// The first relationship of the slide's source part with the id, if any.
const pptx::model::Relationship* find_slide_relationship(const SlideContext& slide, std::string_view id);

struct ShapeContext {
  std::string parentExportId;
  std::optional<std::string> deckIdPrefix;
  const std::vector<pptx::content::UnrepresentedElement>* unsupported = nullptr;
  const std::vector<pptx::model::ShapeNode>* nodes = nullptr;
  const std::vector<pptx::content::ShapeSourceFact>* entries = nullptr;
  bool parentHidden = false;
};

struct StoryContext {
  std::string exportId;
  std::vector<const pptx::content::UnsupportedInlineElement*> inlineElements;
  const ShapeSnapshot* shape = nullptr;
  drawingml::ParagraphStyleSources styles;
  const pptx::model::TextBody* sourceBody = nullptr;
};

// The source index N of a deck id under the prefix: the rest of the id after
// the prefix as a decimal number ("+" allowed, no overflow).
std::optional<std::uint64_t> source_index_of(std::string_view id, const std::optional<std::string>& prefix);

std::optional<SourceProvenance> shape_source_provenance(const SlideContext& slide,
                                                        const std::vector<std::uint32_t>& path,
                                                        std::optional<std::uint32_t> source_id);
ExportObject build_export_object(const SlideContext& slide, const std::string& shape_id, ExportObjectKind kind,
                                 std::string element, std::optional<std::string> uri,
                                 std::vector<std::string> relationship_ids);
// Sets the shape's object when it fits and pushes its diagnostic.
void attach_export_object(WalkState& state, ExportShape& shape, ExportObject object, DiagnosticCode code,
                          DiagnosticSeverity severity, std::string message);

// The range anchor of a story of a shape on the slide.
PptxAnchor make_range_anchor(const SlideContext& slide, const ShapeSnapshot& shape, const std::string& story_id,
                             std::uint32_t start, std::uint32_t end);

// Reads, projects and admits one story into `stories`, then its paragraphs.
// A story whose projection fails is left out with a warning.
DeckResult<void> export_shape_story(WalkState& state, const SlideContext& slide, std::vector<ExportStory>& stories,
                                    const std::string& story_id, StoryContext context);
// The projection of a story already read, or none (visit limit, or the
// projection failed: a warning, remembered for the rest of the walk).
std::optional<requests::StoryProjection> project_story_for_export(WalkState& state, const SlideContext& slide,
                                                                  const ShapeSnapshot& shape,
                                                                  const StorySnapshot& snapshot);
// Fills the paragraphs of a story already admitted.
void export_story(WalkState& state, const SlideContext& slide, ExportStory& story,
                  const requests::StoryProjection& projection, const StoryContext& context);

// Appends the shapes of `ids` (and the unrepresented elements among them).
DeckResult<void> export_shapes(WalkState& state, std::vector<ExportShape>& target, const std::vector<std::string>& ids,
                               const SlideContext& slide, const ShapeContext& parent, std::uint32_t depth);

}  // namespace velmora::edit::structured
