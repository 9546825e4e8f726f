#pragma once
// What a proposal touches and whether it has changed since. A target is a
// slide (its notes) or a shape on a slide; its state is the shape's whole
// snapshot, children and stories included, and its text (the shape's own
// stories, or the slide's notes). A target is stale when its current state
// differs from the one recorded when the proposal's change was described,
// under the snapshots' own structural equality, or when it is gone.
#include <optional>
#include <string>
#include <vector>

#include "edit/deck_error.hpp"
#include "edit/proposals/proposal.hpp"
#include "edit/snapshot.hpp"

namespace velmora::edit::proposals {

// Ordered by slide id, then shape id, a slide's notes before its shapes
// (byte order; a prefix before a longer id).
struct ProposalTarget {
  std::string slideId;
  std::optional<std::string> shapeId;
  auto operator<=>(const ProposalTarget&) const = default;
};

struct TargetState {
  std::optional<ShapeSnapshot> shape;  // none for a slide's notes
  std::string text;
};

// The runs of each paragraph, paragraphs joined with "\n".
std::string join_paragraph_texts(const std::vector<ParagraphSnapshot>& paragraphs);

// The first shape with the id in depth-first pre-order, a shape before its
// children.
const ShapeSnapshot* find_shape_snapshot_by_id(const std::vector<ShapeSnapshot>& shapes, const std::string& shape_id);

// Where a target is on the slides: its slide, and its shape (none for the
// notes); SlideNotFound or ShapeNotFound when it is not there.
struct TargetPlace {
  const SlideSnapshot* slide = nullptr;
  const ShapeSnapshot* shape = nullptr;
};
DeckResult<TargetPlace> locate_proposal_target(const SlideList& slides, const ProposalTarget& target);

// The target's state, copied from the slides; fails as locating it.
DeckResult<TargetState> read_proposal_target_state(const SlideList& slides, const ProposalTarget& target);

bool is_proposal_target_stale(const SlideList& slides, const ProposalChange& change);
// The shape id, or the slide id of a notes target, of each stale change, in
// change order.
std::vector<std::string> stale_proposal_targets(const SlideList& slides, const std::vector<ProposalChange>& changes);

// The edit's target: its own slide and shape, or for a text edit the first
// shape, slides in order and shapes in depth-first pre-order, whose stories
// hold the story (StoryNotFound when none does).
DeckResult<ProposalTarget> proposal_edit_target(const ProposalEdit& edit, const SlideList& slides);

}  // namespace velmora::edit::proposals
