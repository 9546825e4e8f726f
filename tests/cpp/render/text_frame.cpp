#include "render/text_frame.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "slide_fixture.hpp"

namespace velmora::render {
namespace {

using namespace testing;

TEST(TextFrames, InsetsAnchorsAndVerticalText) {
  struct Case {
    const char* name;
    std::optional<std::string> vertical, anchor;
    bool flip_v;
    Box frame;
    float rotation;
  };
  const std::vector<Case> cases = {
      {"horizontal", {}, {}, false, {0, 0, 200, 100}, 0},
      {"vertical turns the frame", "vert", {}, false, {50, -50, 100, 200}, 90},
      {"vertical flip turns the text", {}, "b", true, {0, 0, 200, 100}, 180},
  };
  for (const Case& c : cases) {
    Deck deck;
    model::Shape s = shape(2, 0, 0, 200, 100);
    s.common.transform.flipV = c.flip_v;
    s.text = text_body({"Hello"});
    s.text->vertical = c.vertical;
    s.text->anchor = c.anchor;
    deck.master().shapes = {s};
    auto list = deck.lay_out(fonts());
    ASSERT_TRUE(list);
    const auto boxes = items_of<TextBoxItem>(*list);
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    const TextBoxItem& t = *boxes[0];
    EXPECT_EQ(box_of(t), c.frame) << c.name;
    EXPECT_EQ(t.transform, (ItemTransform{c.rotation, false, false})) << c.name;
    ASSERT_EQ(t.lines.size(), 1u);
    if (!c.vertical) {
      EXPECT_FLOAT_EQ(t.lines[0].x, 9.6f) << c.name;
      if (c.anchor == "b")
        EXPECT_FLOAT_EQ(t.lines[0].y + t.lines[0].height, 100 - 4.8f) << c.name;
      else
        EXPECT_FLOAT_EQ(t.lines[0].y, 4.8f) << c.name;
    }
  }
}

TEST(TextFrames, TextTallerThanItsAreaOverflowsUnlessClipped) {
  for (const bool clip : {false, true}) {
    Deck deck;
    model::Shape s = shape(2, 0, 0, 200, 20);
    s.text = text_body({"one", "two", "three"});
    s.text->anchor = "b";
    if (clip) s.text->verticalOverflow = model::TextOverflow::clip;
    deck.master().shapes = {s};
    auto list = deck.lay_out(fonts());
    ASSERT_TRUE(list);
    const TextBoxItem& t = *items_of<TextBoxItem>(*list)[0];
    EXPECT_EQ(t.overflow, !clip);
    EXPECT_EQ(t.lines.front().y < 4.8f, !clip) << "lines start above the area only when free to overflow";
  }
}

TEST(TextFrames, AutofitScalesTheReportedSpanSizes) {
  struct Case {
    double scale;
    float size;
  };
  for (const Case& c : std::vector<Case>{{0.9, 12}, {0.05, 1}, {1.0, 13}}) {
    Deck deck;
    model::Shape s = shape(2, 0, 0, 200, 100);
    s.text = text_body({"Fit"});
    s.text->paragraphs[0].runs[0].properties.fontSizePt = 13;
    s.text->autofit = model::TextAutofitNormal{c.scale, std::nullopt};
    deck.master().shapes = {s};
    auto list = deck.lay_out(fonts());
    ASSERT_TRUE(list);
    EXPECT_EQ(items_of<TextBoxItem>(*list)[0]->paragraphs[0].runs[0].font_size_pt, c.size) << c.scale;
  }
}

}  // namespace
}  // namespace velmora::render
