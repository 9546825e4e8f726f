#pragma once
// The save plan: everything a save tells the package writer. The deck's
// slides in their new order (each kept, patched or new), and optionally the
// comments and the notes to write. The writer reads nothing else of the deck.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pptx/model/comments.hpp"
#include "pptx/writer/shape_writes.hpp"

namespace velmora::pptx::writer {

// The slide part stays byte-identical and is only placed in the order.
struct UnchangedSlide {
  std::string sourcePartPath;
};
// The slide's top-level shapes, in tree order, are written over its source.
struct ChangedSlide {
  std::string sourcePartPath;
  std::vector<ShapeWrite> shapes;
};
// A slide without a source part.
struct NewSlide {
  std::vector<NewShapeSpec> newShapes;
  std::optional<std::string> name;
  std::optional<std::string> layoutPartPath;
};

using SlideSave = std::variant<UnchangedSlide, ChangedSlide, NewSlide>;

// A slide named by its source part path, or by the position of its entry in
// the plan's slides (counted from 0).
struct SourceSlideRef {
  std::string partPath;
};
struct NewSlideRef {
  std::size_t position = 0;
};
using PlanSlideRef = std::variant<SourceSlideRef, NewSlideRef>;

// One comment prepared for writing. `id` matches existing elements: the id
// attribute of a modern comment, "{authorId}:{idx}" for a legacy one.
struct CommentEntry {
  std::string id;
  std::string authorId;
  std::string text;                   // line feeds separate paragraphs
  std::vector<CommentEntry> replies;  // modern only
  std::optional<std::string> created;
  std::optional<std::string> status;  // modern only
  std::int64_t x = 0;                 // EMU
  std::int64_t y = 0;
  std::uint32_t idx = 0;  // legacy index

  bool operator==(const CommentEntry&) const = default;
};

struct SlideComments {
  PlanSlideRef slide;
  std::vector<CommentEntry> comments;  // top-level comments with their replies
};

struct CommentSave {
  std::vector<model::CommentAuthor> authors;
  std::vector<SlideComments> slides;
  model::CommentFlavor flavor = model::CommentFlavor::legacy;
};

struct NotesSave {
  PlanSlideRef slide;
  std::string text;  // lines separated by line feeds
};

struct SavePlan {
  std::vector<SlideSave> slides;
  std::optional<CommentSave> comments;
  std::optional<std::vector<NotesSave>> notes;
};

}  // namespace velmora::pptx::writer
