#pragma once
// Seeded random local edits and update flips shared by the tests that replay
// peer updates against a replica: the same seed gives the same sequence in
// each of them.
#include <gtest/gtest.h>

#include <random>

#include "edit/digest.hpp"
#include "edit/reader.hpp"
#include "edit/removal.hpp"
#include "edit/shape_edits.hpp"
#include "edit/slide_edits.hpp"
#include "edit/text_edits.hpp"
#include "pptx/package/loader.hpp"

namespace velmora::edit::peer_replay {

inline void gather_stories(const ShapeSnapshot& shape, std::vector<std::pair<std::string, std::uint32_t>>& stories) {
  for (const StorySnapshot& story : shape.textStories) stories.emplace_back(story.id, story.length);
  for (const ShapeSnapshot& child : shape.children) gather_stories(child, stories);
}

inline DeckSnapshot read_deck(const DeckSession& s) {
  auto deck = read_deck_snapshot(s.document, *s.package);
  EXPECT_TRUE(deck) << deck.error().display();
  return deck ? std::move(*deck) : DeckSnapshot{};
}

// One random local edit chosen by `rng` from the deck the session reads.
inline void random_local_edit(DeckSession& session, std::mt19937& rng) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  const DeckSnapshot deck = read_deck(session);
  std::vector<std::pair<std::string, std::string>> shapes;
  std::vector<std::pair<std::string, std::uint32_t>> stories;
  for (const SlideSnapshot& slide : deck.slides) {
    for (const ShapeSnapshot& shape : slide.shapes) {
      shapes.emplace_back(slide.id, shape.id);
      gather_stories(shape, stories);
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

inline SessionPtr open_replica(const std::vector<std::uint8_t>& bytes, std::uint64_t client) {
  auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
  EXPECT_TRUE(package);
  // A fixed clock: the twins group their undo steps alike.
  auto session = open_deck_session(std::move(*package), sha256_hex(bytes), client, [] { return 5000; });
  EXPECT_TRUE(session);
  return std::move(*session);
}

// Flips one of the low seven bits of a byte of text the update carries
// (inserted characters, fill kinds, colour digits, names), so that the flip
// reaches values more often than structure.
inline bool flip_in_text(std::vector<std::uint8_t>& update, std::mt19937& rng) {
  std::vector<std::size_t> text;
  for (std::size_t i = 0; i < update.size(); ++i)
    if ((update[i] >= 0x20 && update[i] < 0x7F) || update[i] == '\n') text.push_back(i);
  if (text.empty()) return false;
  const std::size_t at = text[std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng)];
  update[at] ^= static_cast<std::uint8_t>(1u << std::uniform_int_distribution<int>(0, 6)(rng));
  return true;
}

}  // namespace velmora::edit::peer_replay
