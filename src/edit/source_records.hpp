#pragma once
// The records of the source package by id, as a deck opened from it reads
// them: what the value rules hold a peer's record against besides the record
// the replica held, so that a value the source file holds is never refused
// when an undo, a redo or a peer brings it back. A source slide is built the
// first time one of its records is asked for, whole and once, and only then:
// a check that asks for nothing builds nothing.
#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "edit/snapshot.hpp"
#include "pptx/model/package.hpp"
#include "pptx/package/queries.hpp"

namespace velmora::edit {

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
