#include "edit/proposals/targets.hpp"

#include <algorithm>

#include "edit/requests/projection.hpp"

namespace velmora::edit::proposals {

namespace {

std::string shape_text(const ShapeSnapshot& shape) {
  std::string out;
  for (std::size_t i = 0; i < shape.textStories.size(); ++i) {
    if (i > 0) out += '\n';
    out += join_paragraph_texts(shape.textStories[i].paragraphs);
  }
  return out;
}

DeckResult<ProposalTarget> story_target(const SlideList& slides, const std::string& story_id) {
  for (const SlideSnapshot* slide : slides) {
    for (const ShapeSnapshot* shape : requests::flatten_shape_tree(requests::top_level_shapes(*slide))) {
      const auto& stories = shape->textStories;
      if (std::any_of(stories.begin(), stories.end(), [&](const StorySnapshot& s) { return s.id == story_id; }))
        return ProposalTarget{slide->id, shape->id};
    }
  }
  return deck_failure(DeckErrorKind::StoryNotFound, story_id);
}

}  // namespace

std::string join_paragraph_texts(const std::vector<ParagraphSnapshot>& paragraphs) {
  std::string out;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) out += '\n';
    for (const RunSnapshot& run : paragraphs[i].runs) out += run.text;
  }
  return out;
}

const ShapeSnapshot* find_shape_snapshot_by_id(const std::vector<ShapeSnapshot>& shapes, const std::string& shape_id) {
  const auto found = requests::find_shape_in_tree(shapes, shape_id);
  return found ? found->shape : nullptr;
}

DeckResult<TargetPlace> locate_proposal_target(const SlideList& slides, const ProposalTarget& target) {
  const auto slide =
      std::find_if(slides.begin(), slides.end(), [&](const SlideSnapshot* s) { return s->id == target.slideId; });
  if (slide == slides.end()) return deck_failure(DeckErrorKind::SlideNotFound, target.slideId);
  if (!target.shapeId) return TargetPlace{*slide, nullptr};
  const ShapeSnapshot* shape = find_shape_snapshot_by_id((*slide)->shapes, *target.shapeId);
  if (shape == nullptr) return deck_failure(DeckErrorKind::ShapeNotFound, *target.shapeId);
  return TargetPlace{*slide, shape};
}

DeckResult<TargetState> read_proposal_target_state(const SlideList& slides, const ProposalTarget& target) {
  const TargetPlace place = VELMORA_TRY(locate_proposal_target(slides, target));
  if (place.shape == nullptr) return TargetState{std::nullopt, place.slide->notes};
  return TargetState{*place.shape, shape_text(*place.shape)};
}

// Compares in place: the current state is not copied.
bool is_proposal_target_stale(const SlideList& slides, const ProposalChange& change) {
  const auto place = locate_proposal_target(slides, ProposalTarget{change.slideId, change.shapeId});
  if (!place) return true;
  if (place->shape == nullptr) return change.before.has_value() || place->slide->notes != change.oldText;
  return !change.before || !(*place->shape == *change.before) || shape_text(*place->shape) != change.oldText;
}

std::vector<std::string> stale_proposal_targets(const SlideList& slides, const std::vector<ProposalChange>& changes) {
  std::vector<std::string> labels;
  for (const ProposalChange& change : changes)
    if (is_proposal_target_stale(slides, change)) labels.push_back(change.shapeId.value_or(change.slideId));
  return labels;
}

DeckResult<ProposalTarget> proposal_edit_target(const ProposalEdit& edit, const SlideList& slides) {
  return std::visit(
      [&](const auto& e) -> DeckResult<ProposalTarget> {
        using E = std::decay_t<decltype(e)>;
        if constexpr (requires { e.storyId; }) {
          return story_target(slides, e.storyId);
        } else if constexpr (std::is_same_v<E, SetSlideNotesEdit>) {
          return ProposalTarget{e.slideId, std::nullopt};
        } else {
          return ProposalTarget{e.slideId, e.shapeId};
        }
      },
      edit.as_variant());
}

}  // namespace velmora::edit::proposals
