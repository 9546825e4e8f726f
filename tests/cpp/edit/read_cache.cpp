// Kept slide reads answer as a whole read of the deck does: after seeded
// edits, undo, redo and peer updates on sample decks, and after writes
// straight into the records that a kept slide looked at.
#include "edit/read_cache.hpp"

#include <gtest/gtest.h>

#include <random>

#include "deck_fixture.hpp"
#include "edit/collaboration.hpp"
#include "edit/comment_edits.hpp"
#include "edit/deck_reads.hpp"
#include "edit/reader.hpp"
#include "edit/schema.hpp"
#include "edit/session.hpp"
#include "edit/shape_creation.hpp"
#include "edit/slide_edits.hpp"
#include "edit/text_edits.hpp"
#include "sample_decks.hpp"

using namespace velmora;
using namespace velmora::edit;

namespace {

// Every answer the kept reads give, against the whole read of the deck.
void expect_reads_match(const DeckSession& session) {
  const auto whole = read_deck_snapshot(session.document, *session.package);
  const auto kept = read_session_deck(session);
  ASSERT_EQ(whole.has_value(), kept.has_value());
  if (!whole) {
    EXPECT_EQ(kept.error().display(), whole.error().display());
    EXPECT_EQ(read_session_slide(session, 0).error().display(), whole.error().display());
    EXPECT_EQ(read_session_deck_shared(session).error().display(), whole.error().display());
    return;
  }
  EXPECT_EQ(*kept, *whole);
  const auto shared = read_session_deck_shared(session);
  ASSERT_TRUE(shared);
  EXPECT_EQ(*shared, *whole);
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < whole->slides.size(); ++i) {
    ids.push_back(whole->slides[i].id);
    const auto slide = read_session_slide(session, i);
    ASSERT_TRUE(slide && *slide);
    EXPECT_EQ(**slide, whole->slides[i]);
  }
  EXPECT_EQ(*read_session_slide(session, whole->slides.size()), std::nullopt);
  EXPECT_EQ(*read_slide_list(session), ids);
  if (!ids.empty()) {
    const std::vector<std::string> wanted{ids.back(), "no:slide", ids.front()};
    const auto some = read_session_slides(session, wanted);
    ASSERT_TRUE(some);
    DeckSnapshot expected = *whole;
    std::erase_if(expected.slides, [&](const SlideSnapshot& s) { return s.id != ids.front() && s.id != ids.back(); });
    EXPECT_EQ(*some, expected);
  }
}

struct Targets {
  std::vector<std::string> slides;
  std::vector<std::pair<std::string, std::string>> shapes;
  std::vector<std::pair<std::string, std::uint32_t>> stories;
};

void collect(const std::string& slide, const ShapeSnapshot& shape, Targets& t) {
  t.shapes.emplace_back(slide, shape.id);
  for (const StorySnapshot& story : shape.textStories) t.stories.emplace_back(story.id, story.length);
  for (const ShapeSnapshot& child : shape.children) collect(slide, child, t);
}

Targets targets_of(const DeckSession& session) {
  Targets t;
  const auto deck = read_deck_snapshot(session.document, *session.package);
  if (!deck) return t;
  for (const SlideSnapshot& slide : deck->slides) {
    t.slides.push_back(slide.id);
    for (const ShapeSnapshot& shape : slide.shapes) collect(slide.id, shape, t);
  }
  return t;
}

// One random local edit of any kind the deck offers, or an undo or redo.
void random_edit(DeckSession& session, std::mt19937& rng) {
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const Targets t = targets_of(session);
  const auto origin = EditOrigin::local;
  switch (pick(11)) {
    case 0:
      if (!t.stories.empty()) {
        const auto& [story, length] = t.stories[pick(t.stories.size())];
        (void)edit_insert_text(session, origin, story, static_cast<std::uint32_t>(pick(length + 1)), "ab", {});
      }
      break;
    case 1:
      if (!t.stories.empty()) {
        const auto& [story, length] = t.stories[pick(t.stories.size())];
        (void)edit_delete_text(session, origin, story, 0, std::min<std::uint32_t>(length, 3));
      }
      break;
    case 2:
      if (!t.shapes.empty()) {
        const auto& [slide, shape] = t.shapes[pick(t.shapes.size())];
        (void)edit_move_shape(session, origin, slide, shape, static_cast<std::int64_t>(pick(9000)), 7);
      }
      break;
    case 3:
      if (!t.shapes.empty()) {
        const auto& [slide, shape] = t.shapes[pick(t.shapes.size())];
        (void)edit_remove_shape(session, origin, slide, shape);
      }
      break;
    case 4:
      if (!t.slides.empty())
        (void)edit_add_text_box(session, origin, t.slides[pick(t.slides.size())], {10, 20, 3000, 4000}, "new",
                                std::nullopt, {});
      break;
    case 5:
      (void)edit_insert_slide(session, origin, static_cast<std::uint32_t>(pick(t.slides.size() + 1)), std::nullopt);
      break;
    case 6:
      if (!t.slides.empty()) (void)edit_delete_slide(session, origin, t.slides[pick(t.slides.size())]);
      break;
    case 7:
      if (!t.slides.empty())
        (void)edit_move_slide(session, origin, t.slides[pick(t.slides.size())],
                              static_cast<std::uint32_t>(pick(t.slides.size())));
      break;
    case 8:
      if (!t.slides.empty())
        (void)edit_add_comment(session, origin, t.slides[pick(t.slides.size())], "note", {"A", "A", "2024-01-01"}, 1,
                               2);
      break;
    case 9:
      (void)undo_step(session);
      break;
    default:
      (void)redo_step(session);
      break;
  }
  undo_barrier(session);
}

}  // namespace

// Two replicas of each sample deck edit at random and exchange updates now
// and then; every read of either replica answers as the whole read does.
TEST(ReadCache, KeptReadsMatchWholeReadsThroughSeededEdits) {
  std::uint32_t seed = 1;
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = test::read_file_bytes(path);
    auto a = deck_test::open_session(bytes);
    auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
    if (!a || !package) continue;
    auto b = open_deck_session(std::move(*package), sha256_hex(bytes), 2);
    ASSERT_TRUE(b);
    std::mt19937 rng(seed++);
    for (int step = 0; step < 24; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      DeckSession& editing = step % 3 == 2 ? **b : *a;
      random_edit(editing, rng);
      if (step % 4 == 3) {
        const auto to_b = diff_for_peer(*a, encode_session_state_vector(**b));
        const auto to_a = diff_for_peer(**b, encode_session_state_vector(*a));
        ASSERT_TRUE(to_b && to_a);
        (void)apply_peer_update(**b, *to_b);
        (void)apply_peer_update(*a, *to_a);
      }
      ASSERT_NO_FATAL_FAILURE(expect_reads_match(*a));
      ASSERT_NO_FATAL_FAILURE(expect_reads_match(**b));
    }
  }
}

// A scratch copy views the live session's kept reads instead of copying
// them: through seeded edits of the copy, and of the live session while the
// copy lives, both read as the whole read does.
TEST(ReadCache, CopiesViewTheKeptReadsOfTheDeckTheyCopy) {
  std::uint32_t seed = 100;
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    auto live = deck_test::open_session(test::read_file_bytes(path));
    if (!live) continue;
    std::mt19937 rng(seed++);
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      random_edit(*live, rng);
      ASSERT_NO_FATAL_FAILURE(expect_reads_match(*live));
      auto copy = copy_session(*live);
      ASSERT_TRUE(copy && *copy);
      for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // The live session's reads come first, so that what it reads anew
        // after its own edit is kept before the copy reads.
        random_edit(step >= 4 && round % 2 == 1 ? *live : **copy, rng);
        ASSERT_NO_FATAL_FAILURE(expect_reads_match(*live));
        ASSERT_NO_FATAL_FAILURE(expect_reads_match(**copy));
      }
    }
  }
}

namespace {

// A one-slide deck with two text shapes, read once so its slide is kept.
struct KeptDeck {
  velmora::edit::SessionPtr session;
  KeptDeck() {
    auto package =
        deck_test::one_slide_package({deck_test::text_shape(2, "first"), deck_test::text_shape(3, "second")});
    auto opened = open_deck_session(std::move(package), std::string(64, '0'), 1);
    EXPECT_TRUE(opened);
    session = std::move(*opened);
    EXPECT_TRUE(read_session_deck(*session));
  }
  void write(const std::function<void(crdt::WriteTransaction&)>& fn) { deck_test::edit(session->document, fn); }
  std::string first_shape() const { return read_session_deck(*session)->slides[0].shapes[0].id; }
};

}  // namespace

// Writes that reach a kept slide only through a record it looked at: each
// must show in the next read (and errors must be the whole read's).
TEST(ReadCache, WritesToRecordsAKeptSlideReadShowInTheNextRead) {
  using Write = std::function<void(KeptDeck&)>;
  const std::vector<std::pair<const char*, Write>> cases = {
      {"a member inside a shape record",
       [](KeptDeck& d) {
         const std::string shape = d.first_shape();
         d.write([&](crdt::WriteTransaction& txn) {
           deck_test::record(txn, kShapesRoot, shape).insert(txn, "x", crdt::AnyValue::number(77));
         });
       }},
      {"a shape record made under an id the slide lists without a record",
       [](KeptDeck& d) {
         const std::string shape = d.first_shape();
         d.write([&](crdt::WriteTransaction& txn) {
           auto slide = deck_test::record(txn, kSlidesRoot, deck_test::kSlide);
           crdt::SharedArray(slide.get("shapes")->branch)
               .push_back(txn, crdt::PrelimValue::of(crdt::AnyValue::string("ghost")));
         });
         ASSERT_EQ(read_session_deck(*d.session)->slides[0].shapes.size(), 2u);
         d.write([&](crdt::WriteTransaction& txn) {
           auto shapes = deck_test::root(txn, kShapesRoot);
           auto copy = *shapes.insert_new_map(txn, std::string("ghost"));
           for (const auto& [key, value] : deck_test::record(txn, kShapesRoot, shape).entries())
             if (value.is_any()) copy.insert(txn, key, value.value);
         });
       }},
      {"a story's text",
       [](KeptDeck& d) {
         const std::string story = read_session_deck(*d.session)->slides[0].shapes[1].textStories[0].id;
         ASSERT_TRUE(edit_insert_text(*d.session, EditOrigin::local, story, 0, "more ", {}));
       }},
      {"a story removed from under a kept slide",
       [](KeptDeck& d) {
         const std::string story = read_session_deck(*d.session)->slides[0].shapes[0].textStories[0].id;
         d.write([&](crdt::WriteTransaction& txn) { deck_test::root(txn, kStoriesRoot).remove(txn, story); });
       }},
      {"the slide size",
       [](KeptDeck& d) {
         d.write([&](crdt::WriteTransaction& txn) {
           deck_test::root(txn, kMetaRoot).insert(txn, "widthEmu", crdt::AnyValue::number(123));
         });
       }},
  };
  for (const auto& [name, write] : cases) {
    SCOPED_TRACE(name);
    KeptDeck deck;
    ASSERT_NO_FATAL_FAILURE(write(deck));
    ASSERT_NO_FATAL_FAILURE(expect_reads_match(*deck.session));
  }
}
