#pragma once
// The source package read as deck records: the snapshot an unedited deck
// opened from it reads as, which the save compares the deck with slide by
// slide, and its records by id, which the value rules hold a peer's record
// against besides the record the replica held, so that a value the source
// file holds is never refused when an undo, a redo or a peer brings it back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/package.hpp"
#include "pptx/package/queries.hpp"

namespace velmora::edit {

// The snapshot an unedited deck opened from the package reads as, built from
// the package alone.
DeckResult<DeckSnapshot> source_deck_snapshot(const pptx::model::PptxPackage& package);

// The pieces that snapshot is made of, which the save and the source records
// below build one slide at a time. The id source slide m reads as,
// "slide:{m}:{id}"; m must have a slide reference.
std::string source_slide_id(const pptx::model::PptxPackage& package, std::size_t m);
// The position of the source slide the id names, if one has that id.
std::optional<std::size_t> find_source_slide(const pptx::model::PptxPackage& package, std::string_view id);
// Source slide m with its shapes; `chains` resolves the slide's colours,
// sharing the chain of the slide it resolved before when the two use the
// same parts.
DeckResult<SlideSnapshot> source_slide_snapshot(const pptx::model::PptxPackage& package, std::size_t m,
                                                pptx::package::SlideChains& chains);
// The comments of the source slides that have a slide reference.
DeckResult<std::vector<CommentSnapshot>> source_comments(const pptx::model::PptxPackage& package);

// Source slide m's members without its shapes.
SlideSnapshot source_outline(const pptx::model::PptxPackage& package, std::size_t m);
// The presentation's width or height as the deck stores it (through a
// double); an InvalidDeckState naming it beyond 10^15.
DeckResult<std::int64_t> source_dimension(std::int64_t value, std::string_view name);

// The records by id. A source slide is built the first time one of its
// records is asked for, whole and once, and only then: a check that asks for
// nothing builds nothing.
class SourceRecords {
 public:
  // Without a package there are no source records.
  explicit SourceRecords(const pptx::model::PptxPackage* package) : package_(package) {}

  // Each is null when the source has no record of the id, or its slide
  // cannot be built.
  // The source slide "slide:{m}:{id}", with its shapes.
  const SlideSnapshot* slide(std::string_view id);
  // The source shape "{slide}:shape:{k}", or "{slide}:shape:{k}.{j}..." for
  // a group's child.
  const ShapeSnapshot* shape(std::string_view id);
  // The story of the id the source shape of `shape_id` holds.
  const StorySnapshot* story(std::string_view shape_id, std::string_view id);
  const CommentSnapshot* comment(std::string_view id);

 private:
  const pptx::model::PptxPackage* package_;
  std::optional<pptx::package::SlideChains> chains_;
  // By source position: the slide built, or nothing when it failed.
  std::unordered_map<std::size_t, std::optional<SlideSnapshot>> slides_;
  std::optional<std::vector<CommentSnapshot>> comments_;
};

}  // namespace velmora::edit
