#pragma once
// The working state of one save pass, shared by the slide, notes and comment
// writers of the package writer.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "pptx/base/limits.hpp"
#include "pptx/model/presentation.hpp"
#include "pptx/writer/save_plan.hpp"
#include "pptx/writer/staging.hpp"

namespace velmora::pptx::writer {

// Relationship types and content types the pass writes.
inline constexpr std::string_view kSlideRelationshipSuffix = "/slide";
inline constexpr std::string_view kSlideLayoutRelationshipSuffix = "/slideLayout";
inline constexpr std::string_view kNotesSlideRelationshipSuffix = "/notesSlide";
inline constexpr std::string_view kNotesMasterRelationshipSuffix = "/notesMaster";
inline constexpr std::string_view kSlideContentType =
    "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";
inline constexpr std::string_view kNotesSlideContentType =
    "application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml";

// The officeDocument relationship type with that suffix.
std::string office_relationship_type(std::string_view suffix);

// A slide of the new order: a source slide or the index of a new slide.
using OrderedSlide = std::variant<const model::SlideReference*, std::size_t>;

struct WritePass {
  explicit WritePass(const SourcePackage& source) : staging(source) {}
  WritePass(const WritePass&) = delete;

  const model::PptxPackage& package() const { return *staging.source().package; }

  PartStaging staging;
  ParseLimits limits;
  ParseBudget budget{limits};
  std::unordered_set<std::string> dropped;
  std::vector<const model::SlideReference*> removed;          // presentation order
  std::vector<model::SlideReference> new_slides;              // plan order
  std::unordered_map<std::size_t, std::size_t> new_slide_at;  // plan position -> new slide
  std::vector<OrderedSlide> order;
  std::uint64_t next_slide_number = 1;
  std::uint64_t next_presentation_relationship = 1;
};

// The slide a plan entry names: its part path and slide id. Nothing for a
// position without a new slide; WriteFailed for a path that is not a slide of
// the presentation.
struct ResolvedSlide {
  std::string partPath;
  std::uint32_t id = 0;
};
std::expected<std::optional<ResolvedSlide>, PackageError> resolve_plan_slide(const WritePass& pass,
                                                                             const PlanSlideRef& ref);

// The number after the last "/slide" of a path and before a final ".xml"; 1
// when there is none.
std::uint64_t slide_number_from_path(std::string_view path);

// The resolved target of the part's first relationship whose type is exactly
// `type` (or, with `suffix_only`, ends with it).
std::optional<std::string> first_relationship_target(const model::PptxPackage& package, std::string_view part,
                                                     std::string_view type, bool suffix_only = false);

// Slides: numbering, new slide parts, the slide order, the presentation part.
void fix_slide_numbering(WritePass& pass);
std::expected<void, PackageError> write_new_slides_and_order(WritePass& pass, const SavePlan& plan);
bool slide_list_changed(const WritePass& pass);
std::expected<void, PackageError> write_presentation_part(WritePass& pass);

// Comment list and author parts of the plan's comments.
std::expected<void, PackageError> write_comments(WritePass& pass, const CommentSave& save);

// Notes slides of the plan's notes entries.
std::expected<void, PackageError> write_notes(WritePass& pass, const std::vector<NotesSave>& notes);

}  // namespace velmora::pptx::writer
