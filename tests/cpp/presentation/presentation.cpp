// A presentation over a sample deck, operation by operation as a host calls
// them: slide arguments, the render's argument checks and canvas caps, the
// edited flag and the origin, the collaboration guard and the update cap,
// and a deck read from a path.
#include "presentation/presentation.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <string>

#include "sample_decks.hpp"

namespace velmora::presentation {
namespace {

const std::string deck_path = VELMORA_SHARED_DIR "/corpus/pptx/shp-shapes.pptx";

struct OpenDeck {
  std::vector<std::uint8_t> bytes = test::read_file_bytes(deck_path);
  std::unique_ptr<Presentation> deck;

  explicit OpenDeck(bool collaborative = false) {
    auto opened = collaborative ? Presentation::open_collaborative(bytes, 6, ParseLimits{})
                                : Presentation::open_borrowed(bytes, ParseLimits{});
    EXPECT_TRUE(opened);
    deck = std::move(*opened);
  }
};

SlideArgument index_argument(std::uint64_t index) {
  SlideArgument argument;
  argument.kind = SlideArgument::Kind::integer;
  argument.index = index;
  argument.shown = std::to_string(index);
  return argument;
}

TEST(Presentation, SlideArgumentsResolveOrAreRefusedByKind) {
  OpenDeck open;
  Presentation& deck = *open.deck;
  const auto ids = deck.slide_ids();
  ASSERT_TRUE(ids);
  ASSERT_FALSE(ids->empty());

  SlideArgument by_id;
  by_id.kind = SlideArgument::Kind::id;
  by_id.id = ids->front();
  EXPECT_EQ(deck.slide_index(by_id).value(), 0U);
  EXPECT_EQ(deck.slide(index_argument(0))->slide.id, ids->front());
  EXPECT_EQ(deck.slide_for_edit(index_argument(0)).value(), ids->front());
  // An edit takes an id as given and leaves an unknown one to the edit.
  by_id.id = "slide:unknown";
  EXPECT_EQ(deck.slide_for_edit(by_id).value(), "slide:unknown");

  SlideArgument boolean;
  boolean.kind = SlideArgument::Kind::boolean;
  struct Case {
    SlideArgument argument;
    ErrorKind kind;
    std::string message;
  };
  const Case cases[] = {
      {by_id, ErrorKind::NotFound, "no slide with ID \"slide:unknown\""},
      {index_argument(ids->size()), ErrorKind::OutOfBounds,
       "slide index " + std::to_string(ids->size()) + " out of range for " + std::to_string(ids->size()) + " slide(s)"},
      {boolean, ErrorKind::WrongType, "slide must be an ID (str) or an index (int), not bool"},
      {SlideArgument{}, ErrorKind::WrongType, "slide must be an ID (str) or an index (int)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto index = deck.slide_index(c.argument);
    ASSERT_FALSE(index);
    EXPECT_EQ(index.error().kind, c.kind);
    EXPECT_EQ(index.error().message, c.message);
    // Every operation taking a slide refuses it the same way.
    const auto rendered = deck.render_png(c.argument, 1, "slide");
    ASSERT_FALSE(rendered);
    EXPECT_EQ(rendered.error().kind, c.kind);
  }
}

TEST(Presentation, RenderPngChecksItsArgumentsAndCapsTheCanvas) {
  OpenDeck open;
  Presentation& deck = *open.deck;
  const std::string face_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  ASSERT_TRUE(deck.register_font("DejaVu Sans", test::read_file_bytes(face_path), false, false));
  const auto list = deck.render_slide(index_argument(0));
  ASSERT_TRUE(list);
  // Scales just past each cap, from the slide's own size in points.
  const double past_side = std::ceil(16385.0 / std::min(list->width, list->height)) + 1;
  const double past_area = std::sqrt(16777217.0 / (list->width * list->height)) * 1.01;
  ASSERT_LT(std::ceil(list->width * past_area), 16384);

  struct Case {
    double scale;
    std::string background;
    std::string message;  // the message's start; empty: rendered
  };
  const Case cases[] = {
      {1, "blue", "render background \"blue\" is not \"slide\", \"transparent\" or a colour beginning with \"#\""},
      {0, "blue", "render background \"blue\""},  // the background is checked first
      {0, "slide", "render scale must be a finite number above 0, not 0"},
      {-2.5, "#ff0000", "render scale must be a finite number above 0, not -2.5"},
      {std::numeric_limits<double>::infinity(), "slide", "render scale must be a finite number above 0, not inf"},
      {past_side, "transparent", "render canvas of "},
      {past_area, "slide", "render canvas of "},
      {0.5, "transparent", ""},
      {1, "#336699", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scale) + " " + c.background);
    const auto png = deck.render_png(index_argument(0), c.scale, c.background);
    if (c.message.empty()) {
      ASSERT_TRUE(png) << png.error().message;
      EXPECT_EQ(png->width, static_cast<std::uint32_t>(std::ceil(list->width * static_cast<float>(c.scale))));
      EXPECT_EQ(png->height, static_cast<std::uint32_t>(std::ceil(list->height * static_cast<float>(c.scale))));
      continue;
    }
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error().kind, ErrorKind::Engine);
    EXPECT_TRUE(png.error().message.starts_with(c.message)) << png.error().message;
  }
  const auto side = deck.render_png(index_argument(0), past_side, "slide");
  EXPECT_TRUE(side.error().message.ends_with("exceeds 16384 pixels a side")) << side.error().message;
  const auto area = deck.render_png(index_argument(0), past_area, "slide");
  EXPECT_TRUE(area.error().message.ends_with("exceeds 16777216 pixels in all")) << area.error().message;
}

TEST(Presentation, OnlyAcceptedChangesMarkTheDeckEdited) {
  OpenDeck open;
  Presentation& deck = *open.deck;
  const auto first = deck.slide(index_argument(0));
  ASSERT_TRUE(first);
  ASSERT_FALSE(first->slide.shapes.empty());
  const std::string slide_id = first->slide.id, shape_id = first->slide.shapes[0].id;

  EXPECT_FALSE(deck.is_edited());
  const auto refused = deck.move_shape(slide_id, "shape:unknown", 0, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(deck.undo().value(), false);
  const auto flavor = deck.set_comment_flavor("threaded");
  ASSERT_FALSE(flavor);
  EXPECT_EQ(flavor.error().message, "unknown comment flavor \"threaded\"; expected \"legacy\" or \"modern\"");
  EXPECT_FALSE(deck.is_edited());

  ASSERT_TRUE(deck.set_origin("AGENT"));
  EXPECT_EQ(deck.origin(), "agent");
  const auto bad_origin = deck.set_origin("Bot");
  ASSERT_FALSE(bad_origin);
  EXPECT_EQ(bad_origin.error().kind, ErrorKind::InvalidValue);
  EXPECT_EQ(bad_origin.error().message, "origin must be local, agent, remote, or system, not \"bot\"");
  EXPECT_EQ(deck.origin(), "agent");

  const auto moved = deck.move_shape(slide_id, shape_id, 12700, 25400);
  ASSERT_TRUE(moved) << moved.error().message;
  EXPECT_TRUE(deck.is_edited());
  // Agent edits stay off the local undo stack.
  EXPECT_FALSE(deck.can_undo());
}

TEST(Presentation, CollaborationNeedsACollaborativeOpenAndCapsUpdates) {
  OpenDeck standalone;
  EXPECT_EQ(standalone.deck->client_id(), standalone_client_id);
  const auto refused = standalone.deck->state_vector();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::NotCollaborative);
  EXPECT_FALSE(standalone.deck->apply_update({}));

  OpenDeck replica(true);
  EXPECT_TRUE(replica.deck->is_collaborative());
  EXPECT_EQ(replica.deck->client_id(), 6U);
  const std::vector<std::uint8_t> oversized(max_collaboration_bytes + 1, 0);
  const auto capped = replica.deck->apply_update(oversized);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().kind, ErrorKind::InvalidUpdate);
  EXPECT_EQ(capped.error().message, "collaboration payload is 67108865 bytes, exceeds the 67108864-byte limit");
  EXPECT_FALSE(replica.deck->is_edited());

  // A peer that starts from nothing (a state vector of no clients) takes the
  // whole deck.
  const auto update = replica.deck->state_as_update();
  ASSERT_TRUE(update);
  const std::vector<std::uint8_t> no_clients{0};
  EXPECT_EQ(replica.deck->diff(no_clients).value(), *update);
  EXPECT_EQ(replica.deck->diff({}).error().kind, ErrorKind::InvalidUpdate);
}

TEST(Presentation, ADeckReadFromAPathOpensAndAMissingFileCarriesItsError) {
  auto bytes = read_deck_file(deck_path);
  ASSERT_TRUE(bytes);
  auto opened = Presentation::open_shared(std::move(*bytes), ParseLimits{});
  ASSERT_TRUE(opened);
  OpenDeck borrowed;
  EXPECT_EQ((*opened)->slide_count().value(), borrowed.deck->slide_count().value());
  EXPECT_EQ((*opened)->save().value(), borrowed.deck->save().value());

  const std::string missing = VELMORA_SHARED_DIR "/corpus/pptx/no-such-deck.pptx";
  const auto failed = read_deck_file(missing);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ErrorKind::File);
  EXPECT_EQ(failed.error().file.error_number, ENOENT);
  EXPECT_EQ(failed.error().path, missing);
}

}  // namespace
}  // namespace velmora::presentation
