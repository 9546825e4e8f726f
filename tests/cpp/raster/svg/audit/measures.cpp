#include "raster/svg/audit/measures.hpp"

#include <gtest/gtest.h>

#include "raster/svg/support.hpp"

namespace {

using namespace velmora::raster::svg;

struct PathCase {
  std::string_view d;
  double segments, subpaths, curves, length, extent, arcs;
};

TEST(SvgMeasures, PathDataIsMeasuredSegmentBySegment) {
  const PathCase cases[] = {
      {"M0 0 L10 0 L10 10 Z", 3, 1, 0, 0, 0, 0},
      {"M0 0 C0 10 10 10 10 0", 1, 1, 1, 30, 20, 0},
      {"M0 0 Z L5 5", 2, 2, 0, 0, 0, 0},
      {"M0 0 A0.000001 1 0 0 1 5 5", 1, 1, 0, 0, 0, 0},
      {"M0 0 A1 1 0 0 1 2 0", 2, 1, 2, 8, 3 + 3e-6, 2},
      {"M0 0 A1 1 0 1 1 2 0", 4, 1, 4, 8, 3 + 3e-6, 4},
      {"M0 0 L1 1 L2 2 #", 2, 1, 0, 0, 0, 0},
      {"M0 0 Q10 0 10 10 T20 20", 2, 1, 2, 10 + 10 + 10 + std::hypot(0, 10), 40, 0},
  };
  for (const auto& c : cases) {
    auto m = measure_svg_path_data(c.d);
    ASSERT_TRUE(m) << c.d;
    EXPECT_EQ(m->segments, c.segments) << c.d;
    EXPECT_EQ(m->subpaths, c.subpaths) << c.d;
    EXPECT_EQ(m->curves, c.curves) << c.d;
    EXPECT_NEAR(m->length, c.length, 1e-9) << c.d;
    EXPECT_NEAR(m->extent, c.extent, 1e-9) << c.d;
    EXPECT_EQ(m->arc_segments, c.arcs) << c.d;
  }
  EXPECT_EQ(measure_svg_path_data("M0 0 A1e300 1e300 0 1 1 1 1").error(), SvgReason::over_budget);
}

TEST(SvgMeasures, ElementOutlinesByShape) {
  const std::tuple<std::string_view, double, double, double, double, double> cases[] = {
      // element, segments, subpaths, curves, length, extent
      {"<circle r='10' cx='-3' cy='4'/>", 9, 1, 8, 80, 27},
      {"<circle r='0'/>", 0, 0, 0, 0, 0},
      {"<circle/>", 0, 0, 0, 0, 0},
      {"<rect rx='5' width='10' height='20'/>", 5 + 9, 1, 8, 40, 40},
      {"<rect rx='-1' width='10' height='20'/>", 5, 1, 0, 0, 0},
      {"<ellipse rx='3'/>", 9, 1, 8, 24, 6},
      {"<line/>", 1, 1, 0, 0, 0},
      {"<polygon points='0,0 10,0'/>", 8 * 0.5 + 1, 1, 0, 0, 0},
  };
  for (const auto& [xml, seg, sub, curves, length, extent] : cases) {
    auto doc = velmora::test::parse_svg_document(xml);
    auto m = measure_svg_element_outline(doc, doc.root_element);
    ASSERT_TRUE(m) << xml;
    EXPECT_EQ(m->segments, seg) << xml;
    EXPECT_EQ(m->subpaths, sub) << xml;
    EXPECT_EQ(m->curves, curves) << xml;
    EXPECT_EQ(m->length, length) << xml;
    EXPECT_EQ(m->extent, extent) << xml;
  }
  // A radius a little above 122 first takes three pieces per quarter.
  auto doc = velmora::test::parse_svg_document("<circle r='123'/>");
  EXPECT_EQ(measure_svg_element_outline(doc, doc.root_element)->segments, 13);
  doc = velmora::test::parse_svg_document("<circle r='2em'/>");
  EXPECT_EQ(measure_svg_element_outline(doc, doc.root_element).error(), SvgReason::over_budget);
}

TEST(SvgMeasures, StrokeWidthsAndDashLists) {
  EXPECT_DOUBLE_EQ(*read_svg_stroke_width("2mm"), 7.559055118110237);
  EXPECT_EQ(*read_svg_stroke_width("thin"), 0);
  EXPECT_EQ(*read_svg_stroke_width("3 px"), 0);
  EXPECT_EQ(read_svg_stroke_width("1em").error(), SvgReason::over_budget);
  EXPECT_EQ(*measure_svg_dash_list("5, 10"), 5u);
  EXPECT_EQ(*measure_svg_dash_list("50% 10"), 6u);
  EXPECT_EQ(*measure_svg_dash_list("5 x 1em"), 7u);
  EXPECT_EQ(measure_svg_dash_list("5 1ex").error(), SvgReason::over_budget);
}

}  // namespace
