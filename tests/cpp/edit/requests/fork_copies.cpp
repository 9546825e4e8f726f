// Scratch copies made by copying the live document, and batches staged and
// rehearsed on trials of the session's fork base (their decks read from the
// base's reads and what the trial touched), answer as copies hydrated from
// the cached update do: on every sample deck, seeded random batches are
// validated, applied and proposed (previewed, accepted) through both, with
// undo between them, and every answer, error and resulting document must be
// the same byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../deck_fixture.hpp"
#include "crdt/store_copy.hpp"
#include "edit/collaboration.hpp"
#include "edit/proposals/store.hpp"
#include "edit/requests/batch.hpp"
#include "edit/requests/read_find.hpp"
#include "edit/schema.hpp"
#include "edit/session.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "sample_decks.hpp"

using namespace velmora;
using namespace velmora::edit;

namespace {

template <class Failure>
std::string failure_text(const Failure& failure) {
  return std::visit([](const auto& one) { return "error: " + one.display(); }, failure);
}

std::string answer_text(const requests::RequestAnswer& answer) {
  return answer ? *answer : failure_text(answer.error());
}

std::string answer_text(const std::expected<requests::AppliedAnswer, requests::RequestFailure>& answer) {
  if (!answer) return failure_text(answer.error());
  return answer->text + (answer->applied ? " applied" : "");
}

std::string answer_text(const std::expected<std::string, proposals::ProposeFailure>& answer) {
  return answer ? *answer : failure_text(answer.error());
}

template <class T>
std::string answer_text(const proposals::ProposalResult<T>& answer) {
  if (!answer) return "error: " + answer.error().display();
  if constexpr (std::is_same_v<T, bool>)
    return *answer ? "true" : "false";
  else
    return *answer;
}

std::string json_text(std::string_view text) { return json::Value(std::string(text)).to_json(); }

struct Story {
  std::string slide, shape, story;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> paragraphs;  // editable ones, start and end
};

std::vector<Story> editable_stories(DeckSession& session) {
  std::vector<Story> out;
  auto read = requests::read_content_json(session, "{}");
  if (!read) return out;
  auto content = json::parse_content(*read);
  if (!content) return out;
  const json::Value value = json::value_from_content(*content);
  const json::Value* stories = value.find("stories");
  if (!stories) return out;
  for (const json::Value& entry : stories->as_array()) {
    Story story{
        entry.find("slideId")->as_string(), entry.find("shapeId")->as_string(), entry.find("storyId")->as_string(), {}};
    for (const json::Value& p : entry.find("paragraphs")->as_array()) {
      if (!p.find("editable")->as_bool()) continue;
      story.paragraphs.emplace_back(static_cast<std::uint32_t>(std::stoul(p.find("start")->to_json())),
                                    static_cast<std::uint32_t>(std::stoul(p.find("end")->to_json())));
    }
    if (!story.paragraphs.empty()) out.push_back(std::move(story));
  }
  return out;
}

// Random batch steps and proposal edits over the editable stories and their
// shapes: text inserts, replacements, deletions, formatting and alignment,
// notes, and shape boxes, fills and outlines.
class RandomSteps {
 public:
  RandomSteps(std::vector<Story> stories, std::uint32_t seed) : stories_(std::move(stories)), rng_(seed) {}

  std::string batch(std::string_view version) {
    std::string steps;
    const int count = pick(1, 3);
    for (int i = 0; i < count; ++i) steps += (i ? "," : "") + step();
    return R"({"expectVersion":)" + json_text(version) + R"(,"steps":[)" + steps + "]}";
  }

  std::string proposal() {
    std::string edits;
    const int count = pick(1, 3);
    for (int i = 0; i < count; ++i) edits += (i ? "," : "") + edit();
    return R"({"agentId":"agent","edits":[)" + edits + "]}";
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  const Story& story() { return stories_[static_cast<std::size_t>(pick(0, static_cast<int>(stories_.size()) - 1))]; }
  // A range inside one editable paragraph of the story.
  std::pair<std::uint32_t, std::uint32_t> range(const Story& s) {
    const auto& [start, end] =
        s.paragraphs[static_cast<std::size_t>(pick(0, static_cast<int>(s.paragraphs.size()) - 1))];
    const auto a = static_cast<std::uint32_t>(pick(static_cast<int>(start), static_cast<int>(end)));
    const auto b = static_cast<std::uint32_t>(pick(static_cast<int>(a), static_cast<int>(end)));
    return {a, b};
  }
  std::string text_target(const Story& s, std::pair<std::uint32_t, std::uint32_t> r) {
    return R"({"kind":"range","slideId":)" + json_text(s.slide) + R"(,"shapeId":)" + json_text(s.shape) +
           R"(,"storyId":)" + json_text(s.story) + R"(,"start":)" + std::to_string(r.first) + R"(,"end":)" +
           std::to_string(r.second) + "}";
  }
  std::string shape_target(const Story& s) {
    return R"({"slideId":)" + json_text(s.slide) + R"(,"shapeId":)" + json_text(s.shape) + "}";
  }
  std::string color() {
    static const char* kColors[] = {"FF0000", "00AA33", "123456"};
    return json_text(kColors[pick(0, 2)]);
  }
  std::string rect() {
    return R"({"x":)" + std::to_string(pick(0, 900000)) + R"(,"y":)" + std::to_string(pick(0, 900000)) +
           R"(,"width":)" + std::to_string(pick(12700, 2000000)) + R"(,"height":)" +
           std::to_string(pick(12700, 2000000)) + "}";
  }

  std::string step() {
    const Story& s = story();
    const auto r = range(s);
    const std::string target = text_target(s, r);
    switch (pick(0, 9)) {
      case 0:
        return R"({"op":"insertText","target":)" + target + R"(,"at":"start","text":"ab"})";
      case 1:
        return R"({"op":"insertText","target":)" + target + R"(,"at":"end","text":"Ünï"})";
      case 2:
        return R"({"op":"replaceText","target":)" + target + R"(,"text":"swap"})";
      case 3:
        return R"({"op":"deleteText","target":)" + target + "}";
      case 4:
        return R"({"op":"formatText","target":)" + target + R"(,"patch":{"bold":true,"color":)" + color() + "}}";
      case 5:
        return R"({"op":"setParagraphAlignment","target":)" + target + R"(,"alignment":"ctr"})";
      case 6:
        return R"({"op":"setSlideNotes","target":{"slideId":)" + json_text(s.slide) + R"(},"text":"notes"})";
      case 7:
        return R"({"op":"setShapeRect","target":)" + shape_target(s) + R"(,"rect":)" + rect() + "}";
      case 8:
        return R"({"op":"setShapeFill","target":)" + shape_target(s) + R"(,"color":)" + color() + "}";
      default:
        return R"({"op":"setShapeStroke","target":)" + shape_target(s) + R"(,"stroke":{"color":)" + color() +
               R"(,"widthPt":2}})";
    }
  }

  std::string edit() {
    const Story& s = story();
    const auto r = range(s);
    const std::string where = R"("storyId":)" + json_text(s.story) + R"(,"start":)" + std::to_string(r.first) +
                              R"(,"end":)" + std::to_string(r.second);
    const std::string shape = R"("slideId":)" + json_text(s.slide) + R"(,"shapeId":)" + json_text(s.shape);
    switch (pick(0, 4)) {
      case 0:
        return R"({"type":"replaceText",)" + where + R"(,"text":"new"})";
      case 1:
        return R"({"type":"formatText",)" + where + R"(,"patch":{"italic":true}})";
      case 2:
        return R"({"type":"setShapeRect",)" + shape + R"(,"rect":)" + rect() + "}";
      case 3:
        return R"({"type":"setShapeFill",)" + shape + R"(,"color":)" + color() + "}";
      default:
        return R"({"type":"setSlideNotes","slideId":)" + json_text(s.slide) + R"(,"text":"n"})";
    }
  }

  std::vector<Story> stories_;
  std::mt19937 rng_;
};

std::vector<std::uint8_t> full_state(DeckSession& session) {
  auto txn = session.document.transact();
  EXPECT_TRUE(txn);
  return txn ? crdt::encode_state_as_update_v1(txn->store(), crdt::StateVector{}) : std::vector<std::uint8_t>{};
}

}  // namespace

TEST(ForkCopies, CopiedForksAnswerAsHydratedForksOnRandomBatches) {
  std::size_t applied = 0, accepted = 0, compared = 0;
  std::uint32_t seed = 1;
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = test::read_file_bytes(path);
    // Two sessions of one deck, alike in every mark of their answers: the
    // reference hydrates its scratch copies, the other copies its document.
    SessionPtr reference = deck_test::open_session(bytes, 7);
    SessionPtr copying = deck_test::open_session(bytes, 7);
    ASSERT_TRUE(reference && copying);
    reference->copyForks = false;
    copying->nonce = reference->nonce;
    const std::vector<Story> stories = editable_stories(*reference);
    if (stories.empty()) continue;
    RandomSteps random(stories, seed++);
    proposals::ProposalStore reference_store, copying_store;
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(round);
      const std::string request = random.batch(version_token(*reference));
      // Validation leaves the session as it was: both routes on one session.
      const std::string validated = answer_text(requests::validate_edits_json(*reference, request));
      reference->copyForks = true;
      EXPECT_EQ(answer_text(requests::validate_edits_json(*reference, request)), validated) << request;
      reference->copyForks = false;
      const std::string answer = answer_text(requests::apply_edits_json(*reference, request));
      EXPECT_EQ(answer_text(requests::apply_edits_json(*copying, request)), answer) << request;
      if (answer.ends_with(" applied")) ++applied;

      const std::string proposal = random.proposal();
      const std::string proposed = answer_text(proposals::propose_json(*reference, reference_store, proposal));
      EXPECT_EQ(answer_text(proposals::propose_json(*copying, copying_store, proposal)), proposed) << proposal;
      if (!proposed.starts_with("error")) {
        const std::string id = "p" + std::to_string(reference_store.counter);
        // A preview after the store's cached one is dropped forks again.
        reference_store.cache.clear();
        copying_store.cache.clear();
        EXPECT_EQ(answer_text(proposals::preview_proposal_json(*copying, copying_store, id)),
                  answer_text(proposals::preview_proposal_json(*reference, reference_store, id)));
        EXPECT_EQ(copying_store.kept.has_value(), reference_store.kept.has_value());
        if (round % 2 == 0) {
          // Half the acceptances commit what the preview's fork added, the
          // other half apply the edits again.
          if (round % 4 == 0) {
            reference_store.kept.reset();
            copying_store.kept.reset();
          }
          const std::string taken = answer_text(proposals::accept_proposal(*reference, reference_store, id, true));
          EXPECT_EQ(answer_text(proposals::accept_proposal(*copying, copying_store, id, true)), taken);
          if (taken == "true") ++accepted;
        }
      }
      if (round % 3 == 2) {
        ASSERT_TRUE(undo_step(*reference));
        ASSERT_TRUE(undo_step(*copying));
      }
      EXPECT_TRUE(full_state(*reference) == full_state(*copying));
      ++compared;
    }
    // Its batches and proposals ran on trials of the fork base, which
    // outlived them, and read their decks from the base's checked reads.
    ASSERT_TRUE(copying->forkBase);
    EXPECT_TRUE(copying->forkBase->read);
  }
  EXPECT_GT(applied, 10u);
  EXPECT_GT(accepted, 5u);
  std::printf("%zu rounds, %zu batches applied, %zu proposals accepted\n", compared, applied, accepted);
}

TEST(ForkCopies, BatchesOverWaitingUpdatesAnswerAsHydratedForks) {
  // A peer's second edit arrives before its first: its text waits in both
  // sessions. A fork made from the full state would hold what waits, a base
  // that follows the live transactions would not: every route must answer
  // batches as the hydrated one does (they are refused).
  std::vector<std::uint8_t> bytes;
  std::vector<Story> stories;
  for (const auto& path : test::sample_deck_paths()) {
    bytes = test::read_file_bytes(path);
    if (SessionPtr probe = deck_test::open_session(bytes, 2)) stories = editable_stories(*probe);
    if (!stories.empty()) break;
  }
  ASSERT_FALSE(stories.empty());
  SessionPtr peer = deck_test::open_session(bytes, 2);
  SessionPtr reference = deck_test::open_session(bytes, 7);
  SessionPtr copying = deck_test::open_session(bytes, 7);
  ASSERT_TRUE(peer && reference && copying);
  reference->copyForks = false;
  copying->nonce = reference->nonce;
  const Story& story = stories.front();
  const std::string target = R"({"kind":"range","slideId":)" + json_text(story.slide) + R"(,"shapeId":)" +
                             json_text(story.shape) + R"(,"storyId":)" + json_text(story.story) +
                             R"(,"start":0,"end":0})";
  const auto insert = [&](DeckSession& session, std::string_view text) {
    return R"({"expectVersion":)" + json_text(version_token(session)) + R"(,"steps":[{"op":"insertText","target":)" +
           target + R"(,"at":"start","text":)" + json_text(text) + "}]}";
  };
  ASSERT_TRUE(requests::apply_edits_json(*peer, insert(*peer, "first ")));
  const std::vector<std::uint8_t> after_first = encode_session_state_vector(*peer);
  ASSERT_TRUE(requests::apply_edits_json(*peer, insert(*peer, "second ")));
  const auto early = diff_for_peer(*peer, after_first);
  ASSERT_TRUE(early);
  // A batch before it makes the base batches fork on, which then follows
  // the live document's transactions.
  const std::string before = insert(*reference, "earlier ");
  EXPECT_EQ(answer_text(requests::validate_edits_json(*copying, before)),
            answer_text(requests::validate_edits_json(*reference, before)));
  ASSERT_TRUE(copying->forkBase);
  for (DeckSession* session : {reference.get(), copying.get()}) {
    ASSERT_TRUE(apply_peer_update(*session, *early));
    auto txn = session->document.transact();
    ASSERT_TRUE(txn && txn->store().pending_update);
  }
  const std::string request = insert(*reference, "mine ");
  EXPECT_EQ(answer_text(requests::validate_edits_json(*copying, request)),
            answer_text(requests::validate_edits_json(*reference, request)));
  EXPECT_EQ(answer_text(requests::apply_edits_json(*copying, request)),
            answer_text(requests::apply_edits_json(*reference, request)));
  EXPECT_TRUE(full_state(*reference) == full_state(*copying));
}

TEST(ForkCopies, TheCopyHoldsWhatTheDocumentHolds) {
  // A copy of a document with deleted, re-created and formatted content
  // encodes as the document does and takes the same next edit.
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    SessionPtr live = deck_test::open_session(test::read_file_bytes(path), 7);
    ASSERT_TRUE(live);
    const std::vector<Story> stories = editable_stories(*live);
    RandomSteps random(stories, 99);
    if (!stories.empty()) {
      for (int i = 0; i < 3; ++i) (void)requests::apply_edits_json(*live, random.batch(version_token(*live)));
      (void)undo_step(*live);
    }
    std::optional<crdt::Document> copy;
    {
      auto txn = live->document.transact();
      ASSERT_TRUE(txn);
      copy = crdt::clone_document(txn->store(), crdt::DocumentOptions::with_client(live->clientId));
    }
    ASSERT_TRUE(copy);
    const auto encoded = [](crdt::Document& document) {
      auto txn = document.transact();
      EXPECT_TRUE(txn);
      return txn ? crdt::encode_state_as_update_v1(txn->store(), crdt::StateVector{}) : std::vector<std::uint8_t>{};
    };
    EXPECT_TRUE(encoded(*copy) == encoded(live->document));
    for (crdt::Document* document : {&live->document, &*copy}) {
      auto txn = document->transact_mut();
      ASSERT_TRUE(txn);
      auto slides = crdt::SharedMap(txn->store().get_root(std::string(kSlidesRoot)));
      ASSERT_TRUE(slides.insert_str(*txn, "probe", "x"));
    }
    EXPECT_TRUE(encoded(*copy) == encoded(live->document));
  }
}
