#include "drawingml/geometry/adjust_values.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

namespace velmora::drawingml {
namespace {

using Sorted = std::map<std::string, double>;

Sorted sorted(const AdjustValueMap& map) { return Sorted(map.begin(), map.end()); }

TEST(DefaultAdjustValues, KnownPresetsGiveTheirStoredGuides) {
  struct Case {
    const char* preset;
    Sorted guides;
  };
  const Case cases[] = {
      {"star5", {{"adj", 0.19098}}},
      {"star4", {{"adj", 0.125}}},
      {"star10", {{"adj", 0.42533}}},
      {"star32", {{"adj", 0.375}}},
      // Any spelling the star parser accepts is a star.
      {"star05", {{"adj", 0.19098}}},
      {"star+6", {{"adj", 0.28868}}},
      {"octagon", {{"adj", 0.29289}}},
      {"roundRect", {{"adj", 0.16667}}},
      {"corner", {{"adj1", 0.5}, {"adj2", 0.5}}},
      {"ellipseRibbon", {{"adj1", 0.25}, {"adj2", 0.5}, {"adj3", 0.125}}},
      {"bentArrow", {{"adj1", 0.25}, {"adj2", 0.25}, {"adj3", 0.25}, {"adj4", 0.4375}}},
      {"wedgeRoundRectCallout", {{"adj1", -0.20833}, {"adj2", 0.625}, {"adj3", 0.16667}}},
      {"arc", {{"adj1", 162.0}, {"adj2", 0.0}}},
      {"circularArrow", {{"adj1", 0.125}, {"adj2", 11.42319}, {"adj3", 204.57681}, {"adj4", 108.0}, {"adj5", 0.125}}},
  };
  for (const Case& c : cases) EXPECT_EQ(sorted(default_adjust_values(c.preset)), c.guides) << c.preset;
}

TEST(DefaultAdjustValues, PresetsWithoutGuidesAndUnknownNamesGiveNothing) {
  for (const char* name :
       {"rect", "ellipse", "flowChartProcess", "bentConnector3", "star9", "star", "Star5", "plus ", "", "notAShape"}) {
    EXPECT_TRUE(default_adjust_values(name).empty()) << name;
  }
}

TEST(AdjustValueRule, AbsentOrNonFiniteValuesFallBackBeforeClamping) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const AdjustValueMap map{{"nan", nan}, {"inf", -inf}, {"low", -1}, {"ok", 0.3}};
  EXPECT_EQ(lookup_adjust_value(map, "ok"), 0.3);
  EXPECT_EQ(lookup_adjust_value(map, "missing"), std::nullopt);
  EXPECT_EQ(lookup_adjust_value({}, "ok"), std::nullopt);
  EXPECT_EQ(adjust_or_default(map, "nan", 0.25), 0.25);
  EXPECT_EQ(adjust_or_default(map, "inf", 0.25), 0.25);
  EXPECT_EQ(adjust_or_default(map, "missing", 0.25), 0.25);
  EXPECT_EQ(clamp_adjust(adjust_or_default(map, "low", 0.25), 0, 0.5), 0);
  EXPECT_EQ(clamp_adjust(adjust_or_default(map, "ok", 0.25), 0, 0.5), 0.3);
  // An empty range resolves to its upper end.
  EXPECT_EQ(clamp_adjust(0.3, 0.5, 0.2), 0.2);
}

}  // namespace
}  // namespace velmora::drawingml
