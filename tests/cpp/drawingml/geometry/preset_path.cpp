#include "drawingml/geometry/preset_path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "drawingml/geometry/preset_subpaths.hpp"
#include "drawingml/geometry/star_presets.hpp"
#include "path_text.hpp"

namespace velmora::drawingml {
namespace {

using pptx::model::PathCubic;
using pptx::model::PathLine;
using pptx::model::PathMove;
using testing::path_shape;
using testing::path_text;

std::string outline(std::string_view name, const AdjustValueMap& adjust = {}, double ratio = 1) {
  const std::optional<PathCommands> path = build_preset_path(name, adjust, ratio);
  return path ? path_text(*path) : "none";
}

PathCommands commands(std::string_view name, const AdjustValueMap& adjust = {}, double ratio = 1) {
  std::optional<PathCommands> path = build_preset_path(name, adjust, ratio);
  EXPECT_TRUE(path.has_value()) << name;
  return path ? std::move(*path) : PathCommands{};
}

TEST(BuildPresetPath, RectangleAndItsAliases) {
  for (const char* name : {"rect", "flowChartProcess", "textBox", "flowChartAlternateProcess"}) {
    EXPECT_EQ(outline(name), "M(0,0) L(1,0) L(1,1) L(0,1) Z") << name;
  }
  EXPECT_EQ(outline("flowChartConnector", {}, 2), outline("ellipse", {}, 2));
}

TEST(BuildPresetPath, UnknownNamesAndMultiPathPresetsAreRefused) {
  const AdjustValueMap adjust{{"adj", 0.3}, {"adj1", 0.2}};
  for (const char* name :
       {"Rect", "rect ", "", "custom", "notAShape", "ELLIPSE", "cube", "arc", "leftBrace", "rightBrace", "ribbon2"}) {
    EXPECT_EQ(outline(name), "none") << name;
    EXPECT_EQ(outline(name, adjust), "none") << name;
  }
}

TEST(BuildPresetPath, SinglePathPresetsOfTheSubPathBuilderAreAccepted) {
  for (const char* name : {"swooshArrow", "circularArrow", "wedgeRectCallout"}) {
    const auto subpaths = build_preset_subpaths(name, {}, 1.5);
    ASSERT_TRUE(subpaths && subpaths->size() == 1) << name;
    EXPECT_EQ(outline(name, {}, 1.5), path_text(subpaths->front().commands)) << name;
  }
}

TEST(BuildPresetPath, LinesEndOpen) {
  EXPECT_EQ(outline("line", {}, 3), "M(0,0) L(1,1)");
  EXPECT_EQ(outline("straightConnector1"), "M(0,0) L(1,1)");
  EXPECT_EQ(outline("curvedConnector3"), "M(0,0) C(0.25,0;0.25,0.5;0.5,0.5) C(0.75,0.5;0.75,1;1,1)");
  EXPECT_EQ(outline("curvedConnector2"), "M(0,0) C(0.5,0;1,0.5;1,1)");
}

TEST(BuildPresetPath, BentConnectorsAreOpenElbowsFromTheAdjustedFirstLeg) {
  struct Case {
    const char* name;
    std::size_t lines;
  };
  for (const Case c :
       {Case{"bentConnector2", 3}, Case{"bentConnector3", 3}, Case{"bentConnector4", 4}, Case{"bentConnector5", 5}}) {
    const PathCommands path = commands(c.name, {{"adj1", 0.3}}, 2);
    EXPECT_EQ(path_shape(path), std::string("M").append(c.lines, 'L')) << c.name;
    const auto& first = std::get<PathLine>(path[1]);
    EXPECT_EQ(first.x, 0.3 * 2 / 2) << c.name;
    EXPECT_EQ(first.y, 0) << c.name;
    const auto& last = std::get<PathLine>(path.back());
    EXPECT_EQ(last.x, 1) << c.name;
    EXPECT_EQ(last.y, 1) << c.name;
  }
}

TEST(BuildPresetPath, EllipseIsFourQuarterCurvesFromTheRight) {
  const PathCommands path = commands("ellipse");
  EXPECT_EQ(path_shape(path), "MCCCCZ");
  EXPECT_EQ(testing::command_text(path[0]), "M(1,0.5)");
  EXPECT_EQ(testing::command_text(path[1]), "C(1,0.7761423749153968;0.7761423749153968,1;0.5,1)");
  EXPECT_EQ(testing::command_text(path[3]), "C(0,0.22385762508460322;0.22385762508460322,0;0.5,0)");
}

TEST(BuildPresetPath, HexagonDefaultsItsVerticalFactor) {
  const PathCommands path = commands("hexagon");
  const double dy = 0.49999976687494574;
  const std::string top = testing::number(0.5 - dy), bottom = testing::number(0.5 + dy);
  EXPECT_EQ(path_text(path), testing::cat("M(0.25,", top, ") L(0.75,", top, ") L(1,0.5) L(0.75,", bottom, ") L(0.25,",
                                          bottom, ") L(0,0.5) Z"));
}

TEST(BuildPresetPath, AdjustValuesAreDefaultedAndClamped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(outline("triangle", {{"adj", 1.5}}), "M(1,0) L(1,1) L(0,1) Z");
  EXPECT_EQ(outline("triangle", {{"adj", nan}}), "M(0.5,0) L(1,1) L(0,1) Z");
  EXPECT_EQ(outline("isosTriangle", {{"adj", -2}}), "M(0,0) L(1,1) L(0,1) Z");
  // chevron's adj is bounded by the box width (2 here): the notch reaches
  // the tip and the outline degenerates to a triangle.
  EXPECT_EQ(outline("chevron", {{"adj", 5}}, 2), "M(0,0) L(0,0) L(1,0.5) L(0,1) L(0,1) L(1,0.5) Z");
  EXPECT_EQ(outline("roundRect", {{"adj", 0.7}}, 1.5), outline("roundRect", {{"adj", 0.5}}, 1.5));
}

TEST(BuildPresetPath, PlusArmsAreInsetByTheShorterSide) {
  EXPECT_EQ(outline("plus", {}, 2),
            "M(0,0.25) L(0.125,0.25) L(0.125,0) L(0.875,0) L(0.875,0.25) L(1,0.25) L(1,0.75) "
            "L(0.875,0.75) L(0.875,1) L(0.125,1) L(0.125,0.75) L(0,0.75) Z");
}

TEST(BuildPresetPath, TerminatorHasHalfCircleEnds) {
  EXPECT_EQ(outline("flowChartTerminator", {{"adj", 0.1}}, 3), outline("roundRect", {{"adj", 0.5}}, 3));
  const PathCommands path = commands("flowChartTerminator", {}, 3);
  EXPECT_EQ(path_shape(path), "MLCLCLCLCZ");
  EXPECT_EQ(std::get<PathMove>(path[0]).x, 0.5 / 3);
  EXPECT_EQ(std::get<PathCubic>(path[2]).y, 0.5);
}

TEST(BuildPresetPath, BlockArrowsTurnTheRightArrow) {
  EXPECT_EQ(outline("rightArrow"), "M(0,0.25) L(0.5,0.25) L(0.5,0) L(1,0.5) L(0.5,1) L(0.5,0.75) L(0,0.75) Z");
  EXPECT_EQ(outline("leftArrow"), "M(1,0.25) L(0.5,0.25) L(0.5,0) L(0,0.5) L(0.5,1) L(0.5,0.75) L(1,0.75) Z");
  EXPECT_EQ(outline("downArrow", {{"adj2", 0.25}}),
            "M(0.25,0) L(0.25,0.75) L(0,0.75) L(0.5,1) L(1,0.75) L(0.75,0.75) L(0.75,0) Z");
  // A tall up arrow allows a head as long as the whole shape: adj2 up to 2.
  EXPECT_EQ(outline("upArrow", {}, 0.5),
            "M(0.25,1) L(0.25,0.25) L(0,0.25) L(0.5,0) L(1,0.25) L(0.75,0.25) L(0.75,1) Z");
  EXPECT_EQ(outline("upArrow", {{"adj2", 2}}, 0.5), "M(0.25,1) L(0.25,1) L(0,1) L(0.5,0) L(1,1) L(0.75,1) L(0.75,1) Z");
  EXPECT_EQ(outline("upArrow", {{"adj2", 3}}, 0.5), outline("upArrow", {{"adj2", 2}}, 0.5));
}

TEST(BuildPresetPath, StarNamesAreReadAsACount) {
  const std::string star5 = outline("star5");
  ASSERT_NE(star5, "none");
  for (const char* name : {"star05", "star+5", "star005"}) EXPECT_EQ(outline(name), star5) << name;
  for (const char* name : {"star9", "star", "star-5", "starx", "star+", "star++5", "star5x", "star 5",
                           "star18446744073709551621", "Star5"}) {
    EXPECT_EQ(outline(name), "none") << name;
    EXPECT_FALSE(parse_star_preset(name).has_value()) << name;
  }
  const std::optional<StarParams> seven = parse_star_preset("star7");
  ASSERT_TRUE(seven.has_value());
  EXPECT_EQ(seven->points, 7u);
  EXPECT_EQ(seven->default_adjust, 0.34601);
  EXPECT_EQ(seven->horizontal_factor, 1.02572);
  EXPECT_EQ(seven->vertical_factor, 1.0521);
}

TEST(BuildPresetPath, FivePointStarStartsAtTheTopAndAlternatesRadii) {
  const PathCommands path = commands("star5");
  EXPECT_EQ(path_shape(path), "MLLLLLLLLLZ");
  EXPECT_EQ(testing::command_text(path[0]), "M(0.5,0)");
  // Inner vertices lie at 2 * adj = 0.38196 of the outer radius, measured in
  // the star's own frame (centre (0.5, 0.5 vf), radii 0.5 hf and 0.5 vf).
  const double hf = 1.05146, vf = 1.10557;
  for (std::size_t j = 1; j < 10; j += 2) {
    double x = 0, y = 0;
    ASSERT_TRUE(testing::end_point(path[j], x, y));
    EXPECT_NEAR(std::hypot((x - 0.5) / (0.5 * hf), (y - 0.5 * vf) / (0.5 * vf)), 0.38196, 1e-12) << j;
  }
}

TEST(BuildPresetPath, RegularPolygonsStartAtTopCentre) {
  struct Case {
    const char* name;
    std::size_t vertices;
  };
  for (const Case c : {Case{"pentagon", 5}, Case{"heptagon", 7}, Case{"decagon", 10}, Case{"dodecagon", 12},
                       Case{"flowChartOffpageConnector", 5}}) {
    const PathCommands path = commands(c.name, {}, 1.25);
    EXPECT_EQ(path_shape(path), std::string("M").append(c.vertices - 1, 'L').append("Z")) << c.name;
    EXPECT_EQ(testing::command_text(path[0]), "M(0.5,0)") << c.name;
  }
}

TEST(BuildPresetPath, DonutIsTwoFullTurnsInOppositeDirections) {
  const PathCommands path = commands("donut");
  EXPECT_EQ(path_shape(path), "MCCCCZMCCCCZ");
  EXPECT_EQ(testing::command_text(path[6]), "M(0.25,0.5)");
  // The inner ring runs counter-clockwise: its first quarter ends at the bottom.
  double x = 0, y = 0;
  ASSERT_TRUE(testing::end_point(path[7], x, y));
  EXPECT_NEAR(x, 0.5, 1e-12);
  EXPECT_NEAR(y, 0.75, 1e-12);
}

TEST(BuildPresetPath, CloudBodyStartsAtTheSamePointForEverySizeAndTail) {
  for (const double ratio : {1.0, 3.0, 0.2}) {
    for (const AdjustValueMap& adjust : {AdjustValueMap{}, AdjustValueMap{{"adj1", 0.4}, {"adj2", -0.9}}}) {
      const PathCommands path = commands("cloudCallout", adjust, ratio);
      EXPECT_EQ(testing::command_text(path[0]), "M(0.09027777777777778,0.3326388888888889)");
    }
  }
}

TEST(BuildPresetPath, CloudTailBubblesLeadFromTheTipTowardsTheBody) {
  const PathCommands path = commands("cloudCallout");
  std::vector<std::size_t> moves;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i].index() == 0) moves.push_back(i);
  }
  ASSERT_EQ(moves.size(), 4u);
  // Three closed circles of four quarters each follow the body.
  EXPECT_EQ(path_shape(PathCommands(path.begin() + moves[1], path.end())), "MCCCCZMCCCCZMCCCCZ");
  const double tip_x = 0.5 + -0.20833, tip_y = 0.5 + 0.625;
  const auto& first = std::get<PathMove>(path[moves[1]]);
  EXPECT_DOUBLE_EQ(first.x, tip_x + 0.027777777777777776);
  EXPECT_DOUBLE_EQ(first.y, tip_y);
  // Each circle is further from the tip and larger than the one before.
  double previous_distance = 0, previous_radius = 0;
  for (std::size_t k = 1; k < 4; ++k) {
    const auto& start = std::get<PathMove>(path[moves[k]]);
    double bx = 0, by = 0;  // the left-most point: half way round
    ASSERT_TRUE(testing::end_point(path[moves[k] + 2], bx, by));
    const double radius = (start.x - bx) / 2;
    const double distance = std::hypot(start.x - radius - tip_x, start.y - tip_y);
    EXPECT_GT(radius, previous_radius) << k;
    if (k > 1) {
      EXPECT_GT(distance, previous_distance) << k;
    }
    previous_distance = distance;
    previous_radius = radius;
  }
}

TEST(BuildPresetPath, FarCloudTailSpacesItsBubblesOverTheDistance) {
  // adj1 1000 is held at 100: the tip lies 100 widths to the right, and the
  // second and third bubbles sit about a third and two thirds of the way in.
  const PathCommands path = commands("cloudCallout", {{"adj1", 1000}, {"adj2", 0}});
  EXPECT_EQ(outline("cloudCallout", {{"adj1", 1000}, {"adj2", 0}}),
            outline("cloudCallout", {{"adj1", 100}, {"adj2", 0}}));
  std::vector<double> centres;
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (const auto* m = std::get_if<PathMove>(&path[i])) centres.push_back(m->x);
  }
  ASSERT_EQ(centres.size(), 3u);
  EXPECT_NEAR(centres[0], 100.5, 0.05);
  EXPECT_NEAR(centres[1], 100.5 - 99.5 / 3, 0.1);
  EXPECT_NEAR(centres[2], 100.5 - 2 * 99.5 / 3, 0.1);
}

TEST(BuildPresetPath, WedgeCalloutsReachTheirTailTip) {
  const double tip_x = 0.5 + -0.20833, tip_y = 0.5 + 0.625;
  const PathCommands ellipse = commands("wedgeEllipseCallout");
  EXPECT_EQ(path_shape(ellipse).substr(0, 3), "MLC");
  EXPECT_EQ(std::get<PathMove>(ellipse[0]).x, tip_x);
  EXPECT_EQ(std::get<PathMove>(ellipse[0]).y, tip_y);

  // The tail lies below the box, so the bottom side carries it between
  // x = 5/12 and x = 2/12.
  const PathCommands round = commands("wedgeRoundRectCallout");
  EXPECT_NE(path_text(round).find(testing::cat("L(", testing::xy(5.0 / 12, 1), ") L(", testing::xy(tip_x, tip_y),
                                               ") L(", testing::xy(2.0 / 12, 1), ")")),
            std::string::npos)
      << path_text(round);
}

TEST(BuildPresetPath, FoldedCornerDrawsBodyAndFold) {
  EXPECT_EQ(path_shape(commands("foldedCorner")), "MLLLLZMLLZ");
  EXPECT_EQ(outline("foldedCorner", {{"adj", 0}}), "M(0,0) L(1,0) L(1,1) L(1,1) L(0,1) Z M(1,1) L(1,1) L(1,1) Z");
}

}  // namespace
}  // namespace velmora::drawingml
