// Shape creation and placement: the records new shapes get, the checks
// before the transaction, and the boxes placement reports.
#include "edit/shape_creation.hpp"

#include <gtest/gtest.h>

#include "deck_fixture.hpp"
#include "edit/reader.hpp"

using namespace velmora::edit;
namespace model = velmora::pptx::model;

namespace {

using deck_test::kSlide;

struct CreationDeck {
  SessionPtr session =
      *open_deck_session(deck_test::one_slide_package({deck_test::text_shape(2, "hello")}), std::string(64, 'a'), 7);
  std::vector<ShapeSnapshot> shapes() {
    return read_deck_snapshot(session->document, *session->package)->slides[0].shapes;
  }
};

template <class T>
std::string creation_outcome(const DeckResult<T>& r) {
  return r ? "ok" : r.error().display();
}

}  // namespace

TEST(ShapeCreation, NewShapesReadBackWithTheirDefaults) {
  CreationDeck d;
  auto shape =
      edit_add_shape(*d.session, EditOrigin::local, kSlide, "roundRect", {1, 2, 30, 40}, "#00ff7f", std::nullopt);
  ASSERT_TRUE(shape) << shape.error().display();
  EXPECT_EQ(*shape, (ShapeEdit{kSlide, "shape:7:0", 1}));
  TextStyle bold;
  bold.bold = true;
  auto box = edit_add_text_box(*d.session, EditOrigin::local, kSlide, {0, 0, 5, 5}, "a\nb", "Box", bold);
  ASSERT_TRUE(box) << box.error().display();
  EXPECT_EQ(*box, (ShapeEdit{kSlide, "shape:7:1", 2}));

  const auto shapes = d.shapes();
  ASSERT_EQ(shapes.size(), 3u);
  const ShapeSnapshot& rounded = shapes[1];
  EXPECT_EQ(rounded.name, "roundRect");
  EXPECT_EQ(rounded.resolvedFillColor, "#00FF7F");
  EXPECT_EQ(rounded.adjustValues.count("adj"), 1u);
  EXPECT_EQ(rounded.x, 1);
  const ShapeSnapshot& text = shapes[2];
  EXPECT_EQ(text.name, "Box");
  EXPECT_EQ(text.geometry, "rect");
  EXPECT_FALSE(text.resolvedFillColor);
  ASSERT_EQ(text.textStories.size(), 1u);
  const StorySnapshot& story = text.textStories[0];
  EXPECT_EQ(story.id, "story:shape:7:1:0");
  ASSERT_EQ(story.paragraphs.size(), 1u);
  EXPECT_EQ(story.paragraphs[0].id, "para:7:2");
  ASSERT_EQ(story.paragraphs[0].runs.size(), 1u);
  EXPECT_EQ(story.paragraphs[0].runs[0].text, "a\nb");
  EXPECT_EQ(story.paragraphs[0].runs[0].style.bold, true);
}

TEST(ShapeCreation, ChecksRunBeforeTheTransaction) {
  CreationDeck d;
  const auto before = change_count(*d.session);
  const auto add = [&](std::string geometry, Rect rect, std::optional<std::string> fill) {
    return creation_outcome(edit_add_shape(*d.session, EditOrigin::local, kSlide, geometry, rect, fill, std::nullopt));
  };
  EXPECT_EQ(add("blob", {0, 0, 1, 1}, std::nullopt), "invalid shape geometry: unsupported preset geometry blob");
  EXPECT_EQ(add("rect", {0, 0, 0, 1}, std::nullopt), "invalid shape geometry: shape width and height must be positive");
  EXPECT_EQ(add("rect", {0, 0, 1, 1}, "12345"), "invalid shape geometry: color 12345 must be a six-digit hex value");
  EXPECT_EQ(add("cube", {0, 0, 1, 1}, std::nullopt), "ok");
  EXPECT_EQ(creation_outcome(
                edit_add_text_box(*d.session, EditOrigin::local, "slide:9:9", {0, 0, 1, 1}, "", std::nullopt, {})),
            "slide \"slide:9:9\" was not found");
  EXPECT_EQ(change_count(*d.session), before + 1);
}

TEST(ShapeCreation, PlacementKeepsWhatItDoesNotSet) {
  CreationDeck d;
  const std::string id = kSlide + ":shape:0";
  auto moved = edit_move_shape(*d.session, EditOrigin::local, kSlide, id, -5, 6);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->after, (Rect{-5, 6, moved->before.width, moved->before.height}));
  auto resized = edit_resize_shape(*d.session, EditOrigin::local, kSlide, id, 7, 8);
  ASSERT_TRUE(resized);
  EXPECT_EQ(resized->after, (Rect{-5, 6, 7, 8}));
  EXPECT_EQ(creation_outcome(edit_resize_shape(*d.session, EditOrigin::local, kSlide, id, 7, 0)),
            "invalid shape geometry: shape width and height must be positive");
  EXPECT_EQ(creation_outcome(edit_move_shape(*d.session, EditOrigin::local, kSlide, id, 0, kSafeCoordinate + 1)),
            "invalid shape geometry: coordinate 1000000000000001 exceeds the safe range");
  auto removed = edit_remove_shape(*d.session, EditOrigin::local, kSlide, id);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->index, 0u);
  EXPECT_TRUE(d.shapes().empty());
}
