// The warm update check against the whole-deck reference: two twins of one
// replica take the same local edits, undos, batches and peer updates (some
// with a bit flipped), one through the warm check and one through the
// reference, and must reach the same decision, error and deck every time.
// The warm twin's batches run on trials of its fork base, beside the copy
// that checks its peers' updates, and it validates batches besides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <regex>

#include "crdt/update.hpp"
#include "deck_fixture.hpp"
#include "edit/collaboration.hpp"
#include "edit/digest.hpp"
#include "edit/reader.hpp"
#include "edit/removal.hpp"
#include "edit/requests/batch.hpp"
#include "edit/shape_edits.hpp"
#include "edit/slide_edits.hpp"
#include "edit/text_edits.hpp"
#include "peer_replay.hpp"
#include "pptx/package/loader.hpp"
#include "sample_decks.hpp"

using namespace velmora;
using namespace velmora::edit;
using namespace velmora::edit::peer_replay;

namespace {

// A refusal by the value rules names the record and the rule.
bool refused_for_value(const DeckError& error) {
  static const std::regex named(R"(^invalid deck state: (shape|story|slide|comment) \S+: )");
  return std::regex_search(error.display(), named);
}

// A batch that moves a random shape of a random slide, or none when the deck
// has no shape.
std::string shape_move_batch(const DeckSession& session, std::mt19937& rng) {
  const DeckSnapshot deck = read_deck(session);
  std::vector<std::pair<std::string, std::string>> shapes;
  for (const SlideSnapshot& slide : deck.slides)
    for (const ShapeSnapshot& shape : slide.shapes) shapes.emplace_back(slide.id, shape.id);
  if (shapes.empty()) return {};
  const auto& [slide, shape] = shapes[std::uniform_int_distribution<std::size_t>(0, shapes.size() - 1)(rng)];
  const int x = std::uniform_int_distribution<int>(0, 900000)(rng);
  return R"({"expectVersion": ")" + version_token(session) + R"(", "steps": [{"op": "setShapeRect", "target": )" +
         R"({"slideId": ")" + slide + R"(", "shapeId": ")" + shape + R"("}, "rect": {"x": )" + std::to_string(x) +
         R"(, "y": 5, "width": 600000, "height": 300000}}]})";
}

std::string answer_text(const std::expected<requests::AppliedAnswer, requests::RequestFailure>& answer) {
  if (!answer) return "failed";
  return answer->text + (answer->applied ? " applied" : "");
}

int sequence_count() {
  if (const char* given = std::getenv("VELMORA_WARM_CHECK_SEQUENCES")) return std::atoi(given);
  return 24;
}

}  // namespace

TEST(WarmCheck, SameDecisionAndDeckAsTheWholeDeckCheck) {
  const auto paths = test::sample_deck_paths();
  ASSERT_FALSE(paths.empty());
  std::size_t accepted = 0, refused = 0, refused_values = 0;
  const int sequences = sequence_count();
  for (int seed = 1; seed <= sequences; ++seed) {
    const auto& path = paths[static_cast<std::size_t>(seed) % paths.size()];
    SCOPED_TRACE(path.filename().string() + " seed " + std::to_string(seed));
    const auto bytes = test::read_file_bytes(path);
    SessionPtr peer = open_replica(bytes, 2);
    SessionPtr warm = open_replica(bytes, 4);
    SessionPtr full = open_replica(bytes, 4);
    // The reference stages batches on copies hydrated from its cached state;
    // the warm twin on trials of its fork base.
    full->copyForks = false;
    full->nonce = warm->nonce;
    std::mt19937 rng(static_cast<std::uint32_t>(seed));
    for (int step = 0; step < 14; ++step) {
      const int what = std::uniform_int_distribution<int>(0, 11)(rng);
      if (what >= 10) {
        const std::string request = shape_move_batch(*warm, rng);
        if (request.empty()) continue;
        // A validation leaves the warm twin as it was; both twins apply.
        if (what == 10) {
          ASSERT_TRUE(requests::validate_edits_json(*warm, request)) << request;
        }
        ASSERT_EQ(answer_text(requests::apply_edits_json(*warm, request)),
                  answer_text(requests::apply_edits_json(*full, request)))
            << request;
      } else if (what <= 3) {
        random_local_edit(*peer, rng);
      } else if (what <= 5) {
        // The twins take the same local edit from the same choices.
        std::mt19937 twin = rng;
        random_local_edit(*warm, rng);
        random_local_edit(*full, twin);
      } else {
        auto update = diff_for_peer(*peer, encode_session_state_vector(*warm));
        ASSERT_TRUE(update);
        if (what == 7 && !update->empty()) {
          const auto bit = std::uniform_int_distribution<std::size_t>(0, update->size() * 8 - 1)(rng);
          (*update)[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        }
        if (what >= 8) flip_in_text(*update, rng);
        const auto by_warm = apply_peer_update(*warm, *update);
        const auto by_full = apply_peer_update_full(*full, *update);
        ASSERT_EQ(by_warm.has_value(), by_full.has_value())
            << (by_warm ? by_full.error().display() : by_warm.error().display());
        if (by_warm) {
          ++accepted;
          ASSERT_EQ(*by_warm, *by_full);
          // The deck returned is the deck the replica reads afterwards,
          // whatever waits.
          ASSERT_EQ(*by_warm, read_deck(*warm)) << "step " << step;
          ASSERT_EQ(*by_full, read_deck(*full)) << "step " << step;
        } else {
          ++refused;
          if (refused_for_value(by_warm.error())) ++refused_values;
          ASSERT_EQ(by_warm.error().kind, by_full.error().kind);
          ASSERT_EQ(by_warm.error().display(), by_full.error().display());
        }
        // The peer takes the replica's changes back; whether it accepts them is
        // not what is compared here.
        if (what == 6) (void)apply_peer_update(*peer, *diff_for_peer(*warm, encode_session_state_vector(*peer)));
      }
      ASSERT_EQ(change_count(*warm), change_count(*full)) << "step " << step;
      ASSERT_EQ(read_deck(*warm), read_deck(*full)) << "step " << step;
      const auto warm_state = cached_state_update(*warm);
      const auto full_state = cached_state_update(*full);
      ASSERT_TRUE(warm_state && full_state);
      // The same bytes on the wire, what waits included.
      ASSERT_EQ(*warm_state, *full_state) << "step " << step;
    }
  }
  EXPECT_GT(accepted, 0u);
  EXPECT_GT(refused, 0u);
  // Flips reach a value the rules refuse in about one sequence of thirty.
  if (sequences >= 200) {
    EXPECT_GT(refused_values, 0u);
  }
  std::printf("accepted %zu refused %zu by value rules %zu\n", accepted, refused, refused_values);
}

TEST(WarmCheck, SourceValuesAnUndoBringsBackPassOnBothRoutes) {
  // Removals of the records that hold them: the group, the colourless shape,
  // the text shape, the slide.
  const std::function<bool(DeckSession&)> removals[] = {
      [](DeckSession& s) {
        return remove_shape(s, EditOrigin::local, deck_test::kSlide, "slide:0:256:shape:0").has_value();
      },
      [](DeckSession& s) {
        return remove_shape(s, EditOrigin::local, deck_test::kSlide, "slide:0:256:shape:1").has_value();
      },
      [](DeckSession& s) {
        return remove_shape(s, EditOrigin::local, deck_test::kSlide, "slide:0:256:shape:2").has_value();
      },
      [](DeckSession& s) { return edit_delete_slide(s, EditOrigin::local, deck_test::kSlide).has_value(); },
  };
  const auto open = [](std::uint64_t client) {
    return *open_deck_session(deck_test::odd_values_package(), std::string(64, 'a'), client, [] { return 5000; });
  };
  for (std::size_t r = 0; r < std::size(removals); ++r) {
    SCOPED_TRACE("removal " + std::to_string(r));
    SessionPtr remover = open(2), warm = open(4), full = open(4);
    const DeckSnapshot original = read_deck(*remover);
    ASSERT_TRUE(removals[r](*remover));
    for (int step = 0; step < 2; ++step) {
      if (step == 1) {
        ASSERT_TRUE(undo_step(*remover).value_or(false));
      }
      const auto update = diff_for_peer(*remover, encode_session_state_vector(*warm));
      ASSERT_TRUE(update);
      const auto by_warm = apply_peer_update(*warm, *update);
      const auto by_full = apply_peer_update_full(*full, *update);
      ASSERT_TRUE(by_warm) << by_warm.error().display();
      ASSERT_TRUE(by_full) << by_full.error().display();
      EXPECT_EQ(*by_warm, *by_full);
      EXPECT_EQ(read_deck(*warm), read_deck(*remover));
    }
    EXPECT_EQ(read_deck(*warm), original);
  }
}
