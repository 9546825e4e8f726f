#include "raster/paint/path.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora::raster {
namespace {

using namespace pptx::model;

TEST(ToPixelPath, PlacesCommandsInTheBox) {
  const auto path = to_pixel_path({PathMove{0, 0}, PathLine{1, 1}}, 10, 20, 100, 50);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->verbs, (std::vector<Verb>{Verb::move, Verb::line}));
  EXPECT_EQ(path->points, (std::vector<Point>{{10, 20}, {110, 70}}));
}

TEST(ToPixelPath, BuilderRules) {
  struct Case {
    const char* name;
    render::DisplayPath commands;
    std::vector<Verb> verbs;
    std::vector<Point> first_points;
  };
  const Case cases[] = {
      {"move after move replaces it",
       {PathMove{0, 0}, PathMove{1, 0}, PathLine{1, 1}},
       {Verb::move, Verb::line},
       {{1, 0}, {1, 1}}},
      {"line without a move starts at the origin", {PathLine{1, 1}}, {Verb::move, Verb::line}, {{0, 0}, {1, 1}}},
      {"drawing after a close restarts at the last move",
       {PathMove{1, 0}, PathLine{1, 1}, PathClose{}, PathLine{0, 1}},
       {Verb::move, Verb::line, Verb::close, Verb::move, Verb::line},
       {{1, 0}, {1, 1}, {1, 0}, {0, 1}}},
      {"a repeated close is dropped",
       {PathMove{0, 0}, PathLine{1, 0}, PathClose{}, PathClose{}},
       {Verb::move, Verb::line, Verb::close},
       {{0, 0}, {1, 0}}},
      {"a quad becomes a cubic", {PathMove{0, 0}, PathQuad{1, 0, 1, 1}}, {Verb::move, Verb::cubic}, {{0, 0}}},
  };
  for (const Case& c : cases) {
    const auto path = to_pixel_path(c.commands, 0, 0, 1, 1);
    ASSERT_TRUE(path) << c.name;
    EXPECT_EQ(path->verbs, c.verbs) << c.name;
    for (std::size_t i = 0; i < c.first_points.size(); ++i) EXPECT_EQ(path->points[i], c.first_points[i]) << c.name;
  }
}

TEST(ToPixelPath, NothingDrawable) {
  const render::DisplayPath none[] = {
      {},
      {PathMove{0, 0}},
      {PathClose{}},
      {PathMove{0, 0}, PathMove{1, 1}},
      {PathMove{0, 0}, PathLine{std::nan(""), 1}},
      {PathMove{0, 0}, PathLine{1e300, 1}},
  };
  for (const auto& commands : none) EXPECT_FALSE(to_pixel_path(commands, 0, 0, 1, 1));
}

}  // namespace
}  // namespace velmora::raster
