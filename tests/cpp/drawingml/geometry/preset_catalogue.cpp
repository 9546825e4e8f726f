// Walks every preset name the builders draw: each yields an outline, its
// numbers are finite for any ratio and adjust values, and with the default
// adjust values the drawn curve stays inside the shape box.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "drawingml/geometry/adjust_values.hpp"
#include "drawingml/geometry/preset_path.hpp"
#include "drawingml/geometry/preset_subpaths.hpp"
#include "path_text.hpp"

namespace velmora::drawingml {
namespace {

using namespace pptx::model;

// Callouts whose default tail points below the box (tip at y = 1.125, plus
// the cloud's bubbles around it).
constexpr double kTailBottom = 1.2;
// The stars' and polygons' factors are rounded to five digits, so their tips
// may pass the box edge by a few millionths.
constexpr double kEdgeSlack = 1e-5;
// The cloud's lobes, fixed on their 43200 grid, bulge up to 0.0047 of a side
// past the box edges.
constexpr double kCloudSlack = 0.005;

struct Preset {
  const char* name;
  double max_y = 1;
  // How far the drawn outline may pass the box edges.
  double slack = kEdgeSlack;
};

const Preset kSinglePath[] = {
    {"rect"},
    {"line"},
    {"straightConnector1"},
    {"ellipse"},
    {"triangle"},
    {"isosTriangle"},
    {"rtTriangle"},
    {"diamond"},
    {"flowChartDecision"},
    {"parallelogram"},
    {"trapezoid"},
    {"hexagon"},
    {"octagon"},
    {"plus"},
    {"chevron"},
    {"homePlate"},
    {"roundRect"},
    {"flowChartTerminator"},
    {"pentagon"},
    {"heptagon"},
    {"decagon"},
    {"dodecagon"},
    {"flowChartOffpageConnector"},
    {"star4"},
    {"star5"},
    {"star6"},
    {"star7"},
    {"star8"},
    {"star10"},
    {"star12"},
    {"star16"},
    {"star24"},
    {"star32"},
    {"donut"},
    {"noSmoking"},
    {"rightArrow"},
    {"leftArrow"},
    {"upArrow"},
    {"downArrow"},
    {"leftRightArrow"},
    {"upDownArrow"},
    {"corner"},
    {"foldedCorner"},
    {"bentConnector2"},
    {"bentConnector3"},
    {"bentConnector4"},
    {"bentConnector5"},
    {"curvedConnector2"},
    {"curvedConnector3"},
    {"curvedConnector4"},
    {"curvedConnector5"},
    {"flowChartInputOutput"},
    {"flowChartManualInput"},
    {"bentArrow"},
    {"mathMultiply"},
    {"ribbon"},
    {"ellipseRibbon"},
    {"wedgeEllipseCallout", kTailBottom},
    {"wedgeRoundRectCallout", kTailBottom},
    {"cloudCallout", kTailBottom, kCloudSlack},
    // Drawn as another preset.
    {"textBox"},
    {"flowChartProcess"},
    {"flowChartPredefinedProcess"},
    {"flowChartInternalStorage"},
    {"flowChartPreparation"},
    {"flowChartManualOperation"},
    {"flowChartMagneticTape"},
    {"flowChartMagneticDisk"},
    {"flowChartMagneticDrum"},
    {"flowChartDisplay"},
    {"flowChartAlternateProcess"},
    {"flowChartConnector"},
    // Single sub-path presets of the sub-path builder.
    {"wedgeRectCallout", kTailBottom},
    {"swooshArrow"},
    {"circularArrow"},
};

const Preset kSubPaths[] = {
    {"arc"},
    {"cube"},
    {"foldedCorner"},
    {"leftBrace"},
    {"rightBrace"},
    {"ribbon2"},
    {"wedgeRectCallout", kTailBottom},
    {"cloudCallout", kTailBottom, kCloudSlack},
    {"swooshArrow"},
    {"circularArrow"},
};

// Every outline a name yields: its single path and each of its sub-paths.
std::vector<PathCommands> outlines(const char* name, const AdjustValueMap& adjust, double ratio) {
  std::vector<PathCommands> out;
  if (auto path = build_preset_path(name, adjust, ratio)) out.push_back(std::move(*path));
  if (auto parts = build_preset_subpaths(name, adjust, ratio)) {
    for (PresetSubpath& p : *parts) out.push_back(std::move(p.commands));
  }
  return out;
}

bool all_finite(const PathCommands& commands) {
  for (const auto& c : commands) {
    const bool finite = std::visit(
        [](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, PathMove> || std::is_same_v<T, PathLine>) {
            return std::isfinite(v.x) && std::isfinite(v.y);
          } else if constexpr (std::is_same_v<T, PathQuad>) {
            return std::isfinite(v.cpx) && std::isfinite(v.cpy) && std::isfinite(v.x) && std::isfinite(v.y);
          } else if constexpr (std::is_same_v<T, PathCubic>) {
            return std::isfinite(v.cp1x) && std::isfinite(v.cp1y) && std::isfinite(v.cp2x) && std::isfinite(v.cp2y) &&
                   std::isfinite(v.x) && std::isfinite(v.y);
          } else {
            return true;
          }
        },
        c);
    if (!finite) return false;
  }
  return true;
}

// Points along the drawn outline: every end point and, for curves, points
// sampled along the curve (control points may lie outside what is drawn).
std::vector<Point> drawn_points(const PathCommands& commands) {
  std::vector<Point> out;
  Point current, start;
  for (const auto& c : commands) {
    if (const auto* m = std::get_if<PathMove>(&c)) {
      current = start = {m->x, m->y};
      out.push_back(current);
    } else if (const auto* l = std::get_if<PathLine>(&c)) {
      current = {l->x, l->y};
      out.push_back(current);
    } else if (const auto* q = std::get_if<PathQuad>(&c)) {
      for (int i = 1; i <= 16; ++i) {
        const double t = i / 16.0, s = 1 - t;
        out.push_back({s * s * current.x + 2 * s * t * q->cpx + t * t * q->x,
                       s * s * current.y + 2 * s * t * q->cpy + t * t * q->y});
      }
      current = {q->x, q->y};
    } else if (const auto* k = std::get_if<PathCubic>(&c)) {
      for (int i = 1; i <= 16; ++i) {
        const double t = i / 16.0, s = 1 - t;
        const double a = s * s * s, b = 3 * s * s * t, d = 3 * s * t * t, e = t * t * t;
        out.push_back({a * current.x + b * k->cp1x + d * k->cp2x + e * k->x,
                       a * current.y + b * k->cp1y + d * k->cp2y + e * k->y});
      }
      current = {k->x, k->y};
    } else {
      current = start;
    }
  }
  return out;
}

void expect_drawn_inside(const Preset& preset, double ratio) {
  const std::vector<PathCommands> paths = outlines(preset.name, {}, ratio);
  ASSERT_FALSE(paths.empty()) << preset.name;
  for (const PathCommands& path : paths) {
    ASSERT_FALSE(path.empty()) << preset.name;
    EXPECT_TRUE(all_finite(path)) << preset.name;
    for (const Point& p : drawn_points(path)) {
      EXPECT_GE(p.x, -preset.slack) << preset.name << " ratio " << ratio;
      EXPECT_LE(p.x, 1 + preset.slack) << preset.name << " ratio " << ratio;
      EXPECT_GE(p.y, -preset.slack) << preset.name << " ratio " << ratio;
      EXPECT_LE(p.y, preset.max_y + preset.slack) << preset.name << " ratio " << ratio;
    }
  }
}

TEST(PresetCatalogue, EverySinglePathPresetDrawsInsideItsBoxWithDefaults) {
  for (const Preset& preset : kSinglePath) {
    ASSERT_TRUE(build_preset_path(preset.name, {}, 1).has_value()) << preset.name;
    for (const double ratio : {1.0, 2.0, 0.5, 7.0}) expect_drawn_inside(preset, ratio);
  }
}

TEST(PresetCatalogue, EverySubPathPresetDrawsInsideItsBoxWithDefaults) {
  for (const Preset& preset : kSubPaths) {
    ASSERT_TRUE(build_preset_subpaths(preset.name, {}, 1).has_value()) << preset.name;
    for (const double ratio : {1.0, 2.0, 0.5, 7.0}) expect_drawn_inside(preset, ratio);
  }
}

TEST(PresetCatalogue, DefaultAdjustValuesDrawTheSameAsNone) {
  for (const std::span<const Preset> list :
       {std::span<const Preset>(kSinglePath), std::span<const Preset>(kSubPaths)}) {
    for (const Preset& preset : list) {
      const AdjustValueMap defaults = default_adjust_values(preset.name);
      const std::vector<PathCommands> plain = outlines(preset.name, {}, 1.5);
      const std::vector<PathCommands> given = outlines(preset.name, defaults, 1.5);
      ASSERT_EQ(plain.size(), given.size()) << preset.name;
      for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(testing::path_shape(plain[i]), testing::path_shape(given[i])) << preset.name;
        const std::vector<Point> a = drawn_points(plain[i]), b = drawn_points(given[i]);
        for (std::size_t j = 0; j < a.size(); ++j) {
          EXPECT_NEAR(a[j].x, b[j].x, 1e-9) << preset.name;
          EXPECT_NEAR(a[j].y, b[j].y, 1e-9) << preset.name;
        }
      }
    }
  }
}

TEST(PresetCatalogue, AnyRatioAndAdjustValueGivesFiniteOutlines) {
  const double inf = std::numeric_limits<double>::infinity();
  const double ratios[] = {0, -1, std::nan(""), inf,  -inf, std::numeric_limits<double>::denorm_min(), 1e-300, 1e-9,
                           1, 3,  1e9,          1e300};
  const double values[] = {std::nan(""), inf, -inf, -1e300, -5, 0, 0.5, 5, 1e300};
  const char* guides[] = {"adj", "adj1", "adj2", "adj3", "adj4", "adj5", "vf"};
  for (const std::span<const Preset> list :
       {std::span<const Preset>(kSinglePath), std::span<const Preset>(kSubPaths)}) {
    for (const Preset& preset : list) {
      for (const double ratio : ratios) {
        for (const double value : values) {
          AdjustValueMap adjust;
          for (const char* guide : guides) adjust.emplace(guide, value);
          const std::vector<PathCommands> paths = outlines(preset.name, adjust, ratio);
          ASSERT_FALSE(paths.empty()) << preset.name;
          for (const PathCommands& path : paths) {
            EXPECT_TRUE(all_finite(path))
                << preset.name << " ratio " << ratio << " value " << value << ": " << testing::path_text(path);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmora::drawingml
