// Seeded random edit sequences on sample decks: every story keeps its marks,
// every refused edit leaves the deck as it was, and undoing everything gives
// back the deck as it opened.
#include <gtest/gtest.h>

#include <random>

#include "edit/digest.hpp"
#include "edit/reader.hpp"
#include "edit/removal.hpp"
#include "edit/schema.hpp"
#include "edit/shape_edits.hpp"
#include "edit/story.hpp"
#include "edit/text_edits.hpp"
#include "pptx/package/loader.hpp"
#include "sample_decks.hpp"

using namespace velmora;
using namespace velmora::edit;

namespace {

struct Target {
  std::string slide;
  std::string shape;
};

void collect_stories(const ShapeSnapshot& shape, std::vector<std::pair<std::string, std::uint32_t>>& stories) {
  for (const StorySnapshot& story : shape.textStories) stories.emplace_back(story.id, story.length);
  for (const ShapeSnapshot& child : shape.children) collect_stories(child, stories);
}

class RandomEdits {
 public:
  RandomEdits(DeckSession& session, std::uint32_t seed) : session_(session), rng_(seed) {}

  // One random edit; true when it was applied.
  bool step(const DeckSnapshot& deck) {
    std::vector<Target> shapes;
    std::vector<std::pair<std::string, std::uint32_t>> stories;
    for (const SlideSnapshot& slide : deck.slides) {
      for (const ShapeSnapshot& shape : slide.shapes) {
        shapes.push_back({slide.id, shape.id});
        collect_stories(shape, stories);
      }
    }
    const int op = pick(stories.empty() ? 4 : 0, 8);
    if (op < 4) {
      const auto& [story, length] = stories[pick(0, static_cast<int>(stories.size()) - 1)];
      const auto start = static_cast<std::uint32_t>(pick(0, static_cast<int>(length)));
      const auto end = std::min(start + static_cast<std::uint32_t>(pick(0, 4)), length + (pick(0, 9) == 0));
      switch (op) {
        case 0: {
          static const char* const texts[] = {"a", "xy z", "\n", "\xC3\xA9", "\xF0\x9F\x98\x80", "\t", "\x0B", ""};
          TextStyle style;
          if (pick(0, 1)) style.bold = true;
          if (pick(0, 3) == 0) style.fontSizePt = pick(0, 4) == 0 ? 0.5 : 18.0;
          return ok(edit_insert_text(session_, EditOrigin::local, story, start, texts[pick(0, 7)], style));
        }
        case 1:
          return ok(edit_delete_text(session_, EditOrigin::local, story, start, end));
        case 2: {
          TextStylePatch patch;
          if (pick(0, 1)) patch.italic = pick(0, 1) == 1;
          if (pick(0, 2) == 0) patch.color = pick(0, 3) == 0 ? "#12345" : "a1b2c3";
          if (pick(0, 2) == 0) patch.underline = pick(0, 3) == 0 ? "Sng" : "dbl";
          return ok(edit_format_text(session_, EditOrigin::local, story, start, end, patch));
        }
        default: {
          static const std::optional<std::string> alignments[] = {"l", "ctr", std::nullopt, "left"};
          return ok(
              edit_set_paragraph_alignment(session_, EditOrigin::local, story, start, end, alignments[pick(0, 3)]));
        }
      }
    }
    if (shapes.empty()) return false;
    const Target& t = shapes[pick(0, static_cast<int>(shapes.size()) - 1)];
    switch (op) {
      case 4:
        return ok(edit_set_shape_rect(session_, EditOrigin::local, t.slide, t.shape,
                                      {pick(-50, 50), pick(-50, 50), pick(0, 100), pick(1, 100)}));
      case 5: {
        static const std::optional<std::string> fills[] = {"#00FF00", std::nullopt, "12345g"};
        return ok(edit_set_shape_fill(session_, EditOrigin::local, t.slide, t.shape, fills[pick(0, 2)]));
      }
      case 6: {
        StrokeArguments stroke;
        if (pick(0, 1)) stroke.color = "0000ff";
        if (pick(0, 1)) stroke.widthPt = pick(0, 5) == 0 ? 1000.5 : 2.5;
        return ok(edit_set_shape_stroke(session_, EditOrigin::local, t.slide, t.shape, stroke));
      }
      case 7:
        return ok(edit_set_shape_adjust(session_, EditOrigin::local, t.slide, t.shape, {{"adj", 0.7}}));
      default:
        return ok(remove_shape(session_, EditOrigin::local, t.slide, pick(0, 4) == 0 ? "no:shape" : t.shape));
    }
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  template <class T>
  static bool ok(const DeckResult<T>& r) {
    return r.has_value();
  }

  DeckSession& session_;
  std::mt19937 rng_;
};

}  // namespace

TEST(RandomEdits, SeededSequencesOnSampleDecks) {
  std::size_t applied = 0;
  std::size_t refused = 0;
  std::uint32_t seed = 1;
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = test::read_file_bytes(path);
    auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
    ASSERT_TRUE(package);
    std::uint64_t clock = 1;
    auto opened = open_deck_session(std::move(*package), sha256_hex(bytes), 1, [&clock] { return clock += 1000; });
    ASSERT_TRUE(opened);
    DeckSession& session = **opened;
    const DeckSnapshot opening = *read_deck_snapshot(session.document, *session.package);
    DeckSnapshot current = opening;
    RandomEdits edits(session, seed++);
    for (int i = 0; i < 40; ++i) {
      const bool changed = edits.step(current);
      auto after = read_deck_snapshot(session.document, *session.package);
      ASSERT_TRUE(after) << after.error().display();
      if (changed) {
        ++applied;
        current = std::move(*after);
      } else {
        ++refused;
        ASSERT_EQ(*after, current) << "a refused edit changed the deck at step " << i;
      }
    }
    {
      auto txn = session.document.transact();
      for (const auto& [id, value] : get_root_map(txn->store(), kStoriesRoot)->entries()) {
        ASSERT_EQ(value.kind, crdt::SharedValue::Kind::Text);
        auto marks = check_story_marks(crdt::SharedText(value.branch), id);
        ASSERT_TRUE(marks) << marks.error().display();
      }
    }
    while (*undo_step(session)) {
    }
    EXPECT_EQ(*read_deck_snapshot(session.document, *session.package), opening);
  }
  EXPECT_GT(applied, 500u);
  EXPECT_GT(refused, 200u);
}
