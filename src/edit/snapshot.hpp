#pragma once
// Snapshots: plain-data copies of the committed deck, built fresh by every
// read and owned by the caller. The slide, shape and text snapshots are the
// deck view layout reads (pptx/view); the deck and its comments are the
// session's own. Equality is structural over every member, as for the view.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pptx/model/comments.hpp"
#include "pptx/view/deck_view.hpp"

namespace velmora::edit {

using pptx::view::InheritedTransform;
using pptx::view::ParagraphSnapshot;
using pptx::view::PendingMedia;
using pptx::view::RenderSlideInput;
using pptx::view::RunSnapshot;
using pptx::view::shape_kind_name;
using pptx::view::ShapeKind;
using pptx::view::ShapeSnapshot;
using pptx::view::SlideSnapshot;
using pptx::view::StorySnapshot;
using pptx::view::TextStyle;

struct CommentSnapshot {
  std::string id;
  std::string slideId;
  std::string author;
  std::string initials;
  std::string text;
  std::optional<std::string> created;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::optional<std::string> parentId;
  bool resolved = false;
  bool operator==(const CommentSnapshot&) const = default;
};

struct DeckSnapshot {
  std::int64_t widthEmu = 0;
  std::int64_t heightEmu = 0;
  std::vector<SlideSnapshot> slides;
  pptx::model::CommentFlavor commentFlavor = pptx::model::CommentFlavor::legacy;
  std::vector<CommentSnapshot> comments;
  bool operator==(const DeckSnapshot&) const = default;
};

// One slide read, shared and never changed once made: the reads a session
// keeps between calls hand the same slide to every answer while nothing
// under it changes.
using SharedSlideSnapshot = std::shared_ptr<const SlideSnapshot>;

// The deck as a DeckSnapshot holds it, with each slide a shared read: making
// one copies no slide. Equality compares the slides' contents (a slide both
// share is equal without looking).
struct SharedDeckSnapshot {
  std::int64_t widthEmu = 0;
  std::int64_t heightEmu = 0;
  std::vector<SharedSlideSnapshot> slides;
  pptx::model::CommentFlavor commentFlavor = pptx::model::CommentFlavor::legacy;
  std::vector<CommentSnapshot> comments;

  // Takes a plain deck's slides over, one shared read each.
  static SharedDeckSnapshot of(DeckSnapshot deck);
  // A plain deck holding a copy of every slide.
  DeckSnapshot copy() const;
  bool operator==(const SharedDeckSnapshot& other) const;
  bool operator==(const DeckSnapshot& other) const;
};

// The slides of a deck in order, whether the deck holds them or shares them.
class SlideList {
 public:
  SlideList(const std::vector<SlideSnapshot>& slides);        // NOLINT: a view of either list
  SlideList(const std::vector<SharedSlideSnapshot>& slides);  // NOLINT
  auto begin() const { return slides_.begin(); }
  auto end() const { return slides_.end(); }
  std::size_t size() const { return slides_.size(); }

 private:
  std::vector<const SlideSnapshot*> slides_;
};

}  // namespace velmora::edit
