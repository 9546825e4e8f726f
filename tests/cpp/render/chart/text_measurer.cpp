// The chart text measurer: weight, clamps, letter spacing between clusters,
// centring and empty labels.
#include "render/chart/text_measurer.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "../layout_fixture.hpp"

namespace velmora::render {
namespace {

using testing::layout_store;
using testing::theme;

TextBoxItem measure(const ChartTextMeasurer& m, ChartTextRequest r) {
  auto item = measure_chart_text(m, r);
  EXPECT_TRUE(item.has_value());
  return item ? *item : TextBoxItem{};
}

TEST(ChartTextMeasurer, WeightSizeAndSpacing) {
  const auto store = layout_store();
  const ChartTextMeasurer m{*store, theme(), "7"};
  ChartTextRequest r;
  r.family = "DejaVu Sans";
  r.text = "abc";
  r.color = "#112233";
  r.weight = 599;
  EXPECT_FALSE(measure(m, r).lines[0].runs[0].bold);
  r.weight = 600;
  EXPECT_TRUE(measure(m, r).lines[0].runs[0].bold);

  struct SizeCase {
    double requested;
    float used;
  };
  const SizeCase sizes[] = {{0.5, 1}, {10000, 4096}, {std::numeric_limits<double>::quiet_NaN(), 1}, {12, 12}};
  for (const SizeCase& c : sizes) {
    r.size = c.requested;
    EXPECT_EQ(measure(m, r).lines[0].runs[0].font_size_px, c.used) << c.requested;
  }
  r.size = 12;
  r.weight = 400;
  const float plain = measure(m, r).lines[0].width;
  r.spacing = 2;
  const TextBoxItem spaced = measure(m, r);
  EXPECT_FLOAT_EQ(spaced.lines[0].width, plain + 4);  // two gaps, not three
  EXPECT_EQ(spaced.shape_id, "7");
  EXPECT_EQ(spaced.paragraphs[0].runs[0].color, "#112233");
  EXPECT_FLOAT_EQ(spaced.paragraphs[0].runs[0].font_size_pt, 9);
}

TEST(ChartTextMeasurer, PlacementAndEmptyLabels) {
  const auto store = layout_store();
  const ChartTextMeasurer m{*store, theme(), std::nullopt};
  ChartTextRequest r;
  r.family = "Not Registered";
  r.text = "A wide label";
  r.x = 50;
  r.y = 100;
  r.width = 10;
  r.centred = true;
  const TextBoxItem wide = measure(m, r);
  EXPECT_EQ(wide.lines[0].x, 50);  // never shifted left of x
  EXPECT_FLOAT_EQ(wide.w, wide.lines[0].width);
  EXPECT_EQ(wide.lines[0].baseline, 100);
  EXPECT_EQ(wide.lines[0].runs[0].font_family, "DejaVu Sans");  // the default family stands in
  r.text = "";
  const TextBoxItem empty = measure(m, r);
  ASSERT_EQ(empty.lines.size(), 1u);
  EXPECT_EQ(empty.lines[0].width, 0);
  EXPECT_EQ(empty.lines[0].end, 0u);
  ASSERT_EQ(empty.lines[0].runs.size(), 1u);
  EXPECT_TRUE(empty.lines[0].runs[0].glyphs.empty());

  const text::FontStore no_fonts;
  const ChartTextMeasurer none{no_fonts, theme(), std::nullopt};
  EXPECT_EQ(measure_chart_text(none, r).error().kind, text::LayoutError::Kind::NoFont);
}

}  // namespace
}  // namespace velmora::render
