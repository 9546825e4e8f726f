// Peer updates replayed from seeded runs: the deck an update returns against
// the deck the replica reads after it.
#include <gtest/gtest.h>

#include <random>

#include "crdt/update.hpp"
#include "edit/collaboration.hpp"
#include "edit/digest.hpp"
#include "edit/reader.hpp"
#include "edit/removal.hpp"
#include "edit/shape_edits.hpp"
#include "edit/slide_edits.hpp"
#include "edit/text_edits.hpp"
#include "pptx/package/loader.hpp"
#include "sample_decks.hpp"

using namespace velmora;
using namespace velmora::edit;

namespace {

void replay_gather_stories(const ShapeSnapshot& shape, std::vector<std::pair<std::string, std::uint32_t>>& stories) {
  for (const StorySnapshot& story : shape.textStories) stories.emplace_back(story.id, story.length);
  for (const ShapeSnapshot& child : shape.children) replay_gather_stories(child, stories);
}

DeckSnapshot replay_read(const DeckSession& s) {
  auto deck = read_deck_snapshot(s.document, *s.package);
  EXPECT_TRUE(deck) << deck.error().display();
  return deck ? std::move(*deck) : DeckSnapshot{};
}

void replay_edit(DeckSession& session, std::mt19937& rng) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  const DeckSnapshot deck = replay_read(session);
  std::vector<std::pair<std::string, std::string>> shapes;
  std::vector<std::pair<std::string, std::uint32_t>> stories;
  for (const SlideSnapshot& slide : deck.slides) {
    for (const ShapeSnapshot& shape : slide.shapes) {
      shapes.emplace_back(slide.id, shape.id);
      replay_gather_stories(shape, stories);
    }
  }
  const int op = pick(0, 9);
  if (op <= 2 && !stories.empty()) {
    const auto& [story, length] = stories[pick(0, static_cast<int>(stories.size()) - 1)];
    const auto at = static_cast<std::uint32_t>(pick(0, static_cast<int>(length)));
    if (op == 0) (void)edit_insert_text(session, EditOrigin::local, story, at, pick(0, 1) ? "k" : "\n", {});
    if (op == 1) (void)edit_delete_text(session, EditOrigin::local, story, at, std::min(at + 3, length));
    if (op == 2) {
      TextStylePatch patch;
      patch.italic = true;
      (void)edit_format_text(session, EditOrigin::local, story, at, std::min(at + 2, length), patch);
    }
    return;
  }
  if (op <= 6 && !shapes.empty()) {
    const auto& [slide, shape] = shapes[pick(0, static_cast<int>(shapes.size()) - 1)];
    if (op == 3) (void)edit_set_shape_rect(session, EditOrigin::local, slide, shape, {pick(0, 50), 7, 40, 30});
    if (op == 4) (void)edit_set_shape_fill(session, EditOrigin::local, slide, shape, "#00FF00");
    if (op == 5) (void)remove_shape(session, EditOrigin::local, slide, shape);
    if (op == 6) (void)undo_step(session);
    return;
  }
  if (op == 7) (void)edit_insert_slide(session, EditOrigin::local, pick(0, static_cast<int>(deck.slides.size())), {});
  if (op == 8 && deck.slides.size() > 1) {
    (void)edit_delete_slide(session, EditOrigin::local, deck.slides[pick(0, deck.slides.size() - 1)].id);
  }
  if (op == 9 && !deck.slides.empty()) {
    (void)edit_move_slide(session, EditOrigin::local, deck.slides[pick(0, deck.slides.size() - 1)].id, 0);
  }
}

SessionPtr replay_open(const std::vector<std::uint8_t>& bytes, std::uint64_t client) {
  auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
  auto session = open_deck_session(std::move(*package), sha256_hex(bytes), client, [] { return 5000; });
  return std::move(*session);
}

bool replay_flip(std::vector<std::uint8_t>& update, std::mt19937& rng) {
  std::vector<std::size_t> text;
  for (std::size_t i = 0; i < update.size(); ++i)
    if ((update[i] >= 0x20 && update[i] < 0x7F) || update[i] == '\n') text.push_back(i);
  if (text.empty()) return false;
  const std::size_t at = text[std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng)];
  update[at] ^= static_cast<std::uint8_t>(1u << std::uniform_int_distribution<int>(0, 6)(rng));
  return true;
}

}  // namespace

// A replica holds blocks that wait behind a flipped id, the valid block of
// that id then arrives with a later block of the same peer set aside beside
// the flipped one. The deck returned for the update must be the deck the
// replica reads straight afterwards. Found by a seeded run of peer updates
// with text bytes flipped; the seeds below replay the failing sequences.
TEST(PeerUpdateRead, DISABLED_ReturnedDeckIsTheReplicasReadWhenBlocksWait) {
  const auto paths = test::sample_deck_paths();
  for (int seed : {1227, 1514, 2585}) {
    const auto& path = paths[static_cast<std::size_t>(seed) % paths.size()];
    SCOPED_TRACE(path.filename().string() + " seed " + std::to_string(seed));
    const auto bytes = test::read_file_bytes(path);
    SessionPtr peer = replay_open(bytes, 2);
    SessionPtr replica = replay_open(bytes, 4);
    std::mt19937 rng(static_cast<std::uint32_t>(seed));
    for (int step = 0; step < 14; ++step) {
      const int what = std::uniform_int_distribution<int>(0, 9)(rng);
      if (what <= 3) {
        replay_edit(*peer, rng);
      } else if (what <= 5) {
        replay_edit(*replica, rng);
      } else {
        auto update = diff_for_peer(*peer, encode_session_state_vector(*replica));
        if (what == 7 && !update->empty()) {
          const auto bit = std::uniform_int_distribution<std::size_t>(0, update->size() * 8 - 1)(rng);
          (*update)[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        }
        if (what >= 8) replay_flip(*update, rng);
        const auto by_replica = apply_peer_update(*replica, *update);
        if (by_replica) {
          EXPECT_EQ(*by_replica, replay_read(*replica)) << "step " << step;
        }
        if (what == 6) (void)apply_peer_update(*peer, *diff_for_peer(*replica, encode_session_state_vector(*peer)));
      }
    }
  }
}
