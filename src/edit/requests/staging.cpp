#include "edit/requests/staging.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "edit/bootstrap.hpp"
#include "edit/requests/projection.hpp"
#include "edit/story.hpp"
#include "edit/warm_copy.hpp"

namespace velmora::edit::requests {

namespace {

std::unexpected<PlanFailure> staging_failure(const BatchPlan& plan, BatchFailure failure) {
  return std::unexpected(PlanFailure(FailedBatch{std::move(failure), plan.version}));
}

// The stories of the staged deck by id (the first of an id wins), with their
// slide and shape, and each story's paragraphs by id once it is asked for.
struct StagedStory {
  const SlideSnapshot* slide = nullptr;
  const ShapeSnapshot* shape = nullptr;
  const StorySnapshot* story = nullptr;
  std::unordered_map<std::string_view, const ParagraphSnapshot*> paragraphs;  // filled on first use

  const ParagraphSnapshot* paragraph(std::string_view id) {
    if (paragraphs.empty()) {
      paragraphs.reserve(story->paragraphs.size());
      for (const ParagraphSnapshot& p : story->paragraphs) paragraphs.try_emplace(p.id, &p);
    }
    const auto it = paragraphs.find(id);
    return it == paragraphs.end() ? nullptr : it->second;
  }
};
std::unordered_map<std::string_view, StagedStory> index_staged_stories(const DeckIndex& deck) {
  std::unordered_map<std::string_view, StagedStory> out;
  for (const SlideSnapshot* slide : deck.slides()) {
    for (const ShapeSnapshot* shape : flatten_shape_tree(top_level_shapes(*slide))) {
      for (const StorySnapshot& story : shape->textStories)
        out.try_emplace(story.id, StagedStory{slide, shape, &story, {}});
    }
  }
  return out;
}

// Whether the staged paragraph still holds every field of its source
// paragraph whole, each within one run.
bool keeps_fields(const pptx::model::TextParagraph& source, const ParagraphSnapshot& staged) {
  std::string text;
  std::vector<std::size_t> boundaries;
  for (const RunSnapshot& run : staged.runs) {
    text += run.text;
    boundaries.push_back(text.size());
  }
  const auto spans = carry_source_fields(source, text);
  if (!spans) return false;
  for (const ByteSpan& span : *spans) {
    if (span.start >= span.end) return false;
    for (std::size_t boundary : boundaries)
      if (span.start < boundary && boundary < span.end) return false;
  }
  return true;
}

std::optional<BatchFailure> check_staged_fields(const BatchPlan& plan, const DeckIndex& index) {
  auto stories = index_staged_stories(index);
  for (const PlannedStep& step : plan.steps) {
    if (!step.changes() || !step.storyId) continue;
    const auto found = stories.find(*step.storyId);
    if (found == stories.end()) continue;
    StagedStory& story = found->second;
    const pptx::model::TextBody* body = find_source_text_body(index, *story.slide, *story.shape, *step.storyId);
    if (body == nullptr) continue;
    for (const std::string& paragraph_id : step.paragraphIds) {
      const pptx::model::TextParagraph* source = parse_paragraph_id(body->paragraphs, *step.storyId, paragraph_id);
      if (source == nullptr) continue;
      const ParagraphSnapshot* staged_paragraph = story.paragraph(paragraph_id);
      if (staged_paragraph == nullptr) continue;
      if (keeps_fields(*source, *staged_paragraph)) continue;
      BatchFailure failure = make_batch_failure(
          "saving would turn a field of paragraph " + quote_for_message(paragraph_id) + " into plain text",
          BatchFailureCode::unsupported, &step.target);
      failure.stepIndex = step.stepIndex;
      return failure;
    }
  }
  return std::nullopt;
}

}  // namespace

DeckResult<void> rehearse_batch_update(DeckSession& session, const std::vector<std::uint8_t>& cached_state,
                                       const std::vector<std::uint8_t>& update, const crdt::StateVector& staged_state,
                                       const SharedDeckSnapshot& staged) {
  // A trial on the fork base when it can carry one, else a copy of the live
  // document when one can be made (what the cached state holds, without
  // decoding it), else the cached state hydrated.
  std::optional<TrialFork> trial;
  if (session.copyForks) trial = fork_on_trial(session);
  SessionPtr copied = trial ? std::move(trial->scratch) : nullptr;
  if (!copied && session.copyForks) copied = VELMORA_TRY(copy_session(session));
  crdt::Document rehearsal =
      copied ? copied->document : crdt::Document(crdt::DocumentOptions::with_client(session.clientId));
  if (!copied) VELMORA_TRY(hydrate_doc(rehearsal, cached_state));
  {
    auto txn = rehearsal.transact_mut();
    if (!txn) return std::unexpected(engine_error(txn.error()));
    auto decoded = crdt::decode_update_v1(update);
    if (!decoded) return deck_failure(DeckErrorKind::InvalidUpdate, decoded.error());
    if (auto r = crdt::integrate_update(*txn, std::move(*decoded)); !r)
      return std::unexpected(block_parent_error(r.error()));
  }
  const auto diverged = [] {
    return deck_failure(DeckErrorKind::InvalidUpdate, "the rehearsed adoption diverged from the staged edits");
  };
  {
    auto rehearsed = rehearsal.transact();
    if (!rehearsed) return diverged();
    const crdt::BlockStore& store = rehearsed->store();
    if (store.pending_update || store.pending_delete_set) return diverged();
    if (!(store.state_vector() == staged_state)) return diverged();
  }
  if (copied) {
    const ForkTrial none;
    if (!(VELMORA_TRY(load_fork_deck(session, trial ? trial->trial : none, *copied)) == staged)) return diverged();
  } else {
    if (!(staged == VELMORA_TRY(load_deck_meta(rehearsal, session.package.get())).snapshot)) return diverged();
  }
  return {};
}

std::expected<std::optional<StagedBatch>, PlanFailure> stage_edit_batch(DeckSession& session, const BatchPlan& plan) {
  const auto cached = cached_state_update(session);
  if (!cached)
    return std::unexpected(PlanFailure(
        DeckError::with_text(DeckErrorKind::InvalidDeckState, "the live document is held by a write transaction")));
  if (cached->size() > kMaxStagedDeckBytes) {
    return std::unexpected(PlanFailure(make_limit_failure(
        plan.version, "batches stage decks of at most " + std::to_string(kMaxStagedDeckBytes) + " bytes")));
  }
  auto live_state = document_state_vector(session.document);
  if (!live_state) return std::unexpected(PlanFailure(std::move(live_state.error())));
  // The steps run on a trial of the fork base when it can carry one (taken
  // back before the rehearsal), else on a fork of the live document.
  auto forked = fork_deck(session);
  if (!forked) return std::unexpected(PlanFailure(std::move(forked.error())));
  SessionPtr scratch = std::move(forked->scratch);

  std::vector<const PlannedStep*> others;
  std::vector<const PlannedStep*> positioned;
  for (const PlannedStep& step : plan.steps) {
    if (!step.changes()) continue;
    (step_position_key(step) ? positioned : others).push_back(&step);
  }
  std::stable_sort(positioned.begin(), positioned.end(), [](const PlannedStep* a, const PlannedStep* b) {
    return step_position_key(*a)->start > step_position_key(*b)->start;
  });
  others.insert(others.end(), positioned.begin(), positioned.end());
  for (const PlannedStep* step : others) {
    if (auto applied = apply_planned_edit(*scratch, *step); !applied) {
      return std::unexpected(PlanFailure(DeckError::with_text(
          DeckErrorKind::InvalidDeckState,
          "staged step " + std::to_string(step->stepIndex) + " failed: " + applied.error().display())));
    }
  }

  auto loaded = load_fork_deck(session, forked->trial, *scratch);
  if (!loaded) {
    return staging_failure(plan,
                           make_batch_failure("the batch would leave the deck invalid: " + loaded.error().display(),
                                              BatchFailureCode::unsupported, nullptr));
  }
  const SharedDeckSnapshot& staged = *loaded;
  if (staged == plan.snapshot) return std::optional<StagedBatch>();
  static const pptx::model::PptxPackage kNoPackage;
  const DeckIndex index(staged.slides, scratch->package ? *scratch->package : kNoPackage);
  if (auto lost = check_staged_fields(plan, index)) return staging_failure(plan, std::move(*lost));

  auto encoded = encode_staged_update(scratch->document, *live_state);
  if (!encoded) return std::unexpected(PlanFailure(std::move(encoded.error())));
  if (encoded->bytes.size() > kMaxBatchUpdateBytes) {
    return std::unexpected(PlanFailure(make_limit_failure(
        plan.version, "a batch's update may not exceed " + std::to_string(kMaxBatchUpdateBytes) + " bytes")));
  }
  auto staged_state = document_state_vector(scratch->document);
  if (!staged_state) return std::unexpected(PlanFailure(std::move(staged_state.error())));
  if (forked->trial.running()) {
    // The scratch session lets go of the base before the trial is taken
    // back; its ids were taken from the live counter itself.
    scratch.reset();
    forked->trial.end();
  }
  if (auto rehearsed = rehearse_batch_update(session, *cached, encoded->bytes, *staged_state, staged); !rehearsed)
    return std::unexpected(PlanFailure(std::move(rehearsed.error())));
  return std::optional<StagedBatch>(StagedBatch{std::move(encoded->update)});
}

}  // namespace velmora::edit::requests
