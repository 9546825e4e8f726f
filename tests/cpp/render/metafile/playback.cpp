// The playback machine both metafile formats drive: mapping, primitives,
// emission, limits, the saved states and the object table.
#include "render/metafile/playback.hpp"

#include <gtest/gtest.h>

namespace velmora::render::metafile {
namespace {

using pptx::model::PathClose;
using pptx::model::PathLine;
using pptx::model::PathMove;

MetafilePlayback playback(MetafileFrame frame = {0, 0, 1, 1}) {
  MetafilePlayback p;
  p.frame = frame;
  return p;
}

TEST(MetafilePlayback, EllipseIsASixtyFourGonStartingAtAngleZero) {
  MetafilePlayback p = playback();
  add_metafile_ellipse(p, 0, 0, 100, 50);
  ASSERT_EQ(p.current_path.size(), 65u);
  EXPECT_EQ(p.current_path.front(), (pptx::model::GeometryPathCommand{PathMove{100, 25}}));
  EXPECT_TRUE(std::holds_alternative<PathClose>(p.current_path.back()));
  for (std::size_t i = 1; i < 64; ++i) EXPECT_TRUE(std::holds_alternative<PathLine>(p.current_path[i]));
}

TEST(MetafilePlayback, MapsThroughWindowAndViewport) {
  MetafilePlayback p = playback({0, 0, 200, 100});
  p.dc.mapping_on = true;
  p.dc.window_origin = {100, 100};
  p.dc.window_extent = {200, 100};
  p.dc.viewport_extent = {200, 100};
  metafile_move_to(p, {200, 150});
  EXPECT_EQ(p.current_path.front(), (pptx::model::GeometryPathCommand{PathMove{0.5, 0.5}}));
}

TEST(MetafilePlayback, PenWidthFollowsTransformAndMapping) {
  MetafilePlayback p = playback({0, 0, 400, 400});
  p.dc.pen_width = 1;
  p.dc.m11 = 2;
  EXPECT_DOUBLE_EQ(pen_stroke(p)->width, 2.0 / 400);
  p.dc.m11 = 1;
  p.dc.pen_width = 50;
  p.dc.mapping_on = true;
  p.dc.window_extent = {1000, 1000};
  p.dc.viewport_extent = {100, 100};
  EXPECT_DOUBLE_EQ(pen_stroke(p)->width, 5.0 / 400);
  p.dc.pen_visible = false;
  EXPECT_FALSE(pen_stroke(p));
}

TEST(MetafilePlayback, LinesStartTheirFigureAtThePen) {
  MetafilePlayback p = playback();
  metafile_line_to(p, {1, 0});  // from the initial pen (0, 0)
  metafile_move_to(p, {5, 5});
  metafile_line_to(p, {6, 5});
  metafile_close_figure(p);
  metafile_line_to(p, {7, 7});  // a new figure at the figure start
  const Path expected = {PathMove{0, 0}, PathLine{1, 0}, PathMove{5, 5}, PathLine{6, 5},
                         PathClose{},    PathMove{5, 5}, PathLine{7, 7}};
  EXPECT_EQ(p.current_path, expected);
}

TEST(MetafilePlayback, FlushStrokesAPendingFigureAndDiscardsABareMove) {
  MetafilePlayback p = playback();
  metafile_move_to(p, {0, 0});
  flush_pending_figure(p);
  EXPECT_TRUE(p.current_path.empty());
  metafile_line_to(p, {1, 0});
  metafile_line_to(p, {1, 1});
  p.figure_pending = true;
  flush_pending_figure(p);
  ASSERT_EQ(p.shapes.size(), 1u);
  EXPECT_FALSE(p.shapes[0].fill);
  EXPECT_EQ(p.shapes[0].stroke, (MetafileStroke{"#000000", 0}));
}

TEST(MetafilePlayback, ArcWithCoincidingRadialsIsAFullTurn) {
  MetafilePlayback p = playback();
  add_metafile_arc(p, 0, 0, 2, 2, {2, 1}, {2, 1});
  ASSERT_EQ(p.current_path.size(), 65u);  // a move and 64 segments
  const auto* second = std::get_if<PathLine>(&p.current_path[1]);
  ASSERT_NE(second, nullptr);
  EXPECT_LT(second->y, 1.0);  // counter-clockwise: y decreases first
  MetafilePlayback flat = playback();
  add_metafile_arc(flat, 0, 0, 2, 0, {2, 1}, {0, 1});
  EXPECT_TRUE(flat.current_path.empty());
}

TEST(MetafilePlayback, LimitsAbortThePlayback) {
  MetafilePlayback shapes = playback();
  for (std::size_t i = 0; i <= max_shapes; ++i) {
    add_metafile_rectangle(shapes, 0, 0, 1, 1);
    emit_metafile_shape(shapes, "#000000", std::nullopt);
  }
  EXPECT_EQ(shapes.shapes.size(), max_shapes);
  EXPECT_TRUE(shapes.aborted);

  MetafilePlayback elements = playback();
  for (std::size_t i = 0; i < max_path_elements; ++i) metafile_move_to(elements, {0, 0});
  EXPECT_FALSE(elements.aborted);
  metafile_move_to(elements, {0, 0});
  EXPECT_TRUE(elements.aborted);
  EXPECT_EQ(elements.current_path.size(), max_path_elements);
}

TEST(MetafilePlayback, RestoreCutsTheStack) {
  struct Case {
    int saves;
    std::int32_t n;
    bool ok;
    std::size_t depth_after;
    double restored_width;  // each save records its index as the pen width
  };
  const Case cases[] = {
      {1, -1, true, 0, 0}, {3, -2, true, 1, 1},  {3, 1, true, 0, 0},  {3, 3, true, 2, 2},
      {1, 0, false, 1, 0}, {1, -2, false, 1, 0}, {1, 2, false, 1, 0}, {0, INT32_MIN, false, 0, 0},
  };
  for (const Case& c : cases) {
    MetafilePlayback p = playback();
    for (int i = 0; i < c.saves; ++i) {
      p.dc.pen_width = i;
      ASSERT_TRUE(save_metafile_dc(p));
    }
    p.dc.pen_width = 99;
    EXPECT_EQ(restore_metafile_dc(p, c.n), c.ok) << c.saves << " " << c.n;
    EXPECT_EQ(p.saved.size(), c.depth_after) << c.saves << " " << c.n;
    if (c.ok) {
      EXPECT_EQ(p.dc.pen_width, c.restored_width);
    }
  }
  MetafilePlayback full = playback();
  for (std::size_t i = 0; i < max_saved_dcs; ++i) ASSERT_TRUE(save_metafile_dc(full));
  EXPECT_FALSE(save_metafile_dc(full));
}

TEST(MetafilePlayback, ObjectTablesNumberAsTheirFormatsDo) {
  MetafilePlayback p = playback();
  store_metafile_object_at(p, 3, MetafileBrush{0x0000FF, true});
  EXPECT_EQ(p.objects.size(), 4u);
  store_metafile_object_at(p, 4096, MetafilePen{});  // beyond the table: ignored
  EXPECT_EQ(p.objects.size(), 4u);
  add_metafile_object(p, MetafilePen{1, 0x00FF00, true});  // the first empty slot
  EXPECT_TRUE(std::holds_alternative<MetafilePen>(p.objects[0]));
  select_metafile_object(p, 3);
  EXPECT_EQ(brush_fill_text(p.dc), "#ff0000");
  delete_metafile_object(p, 3);
  select_metafile_object(p, 3);  // empty now: nothing changes
  select_metafile_object(p, 100);
  EXPECT_EQ(brush_fill_text(p.dc), "#ff0000");
}

TEST(MetafilePlayback, ClipBoxNeedsAnAxisParallelRectangle) {
  struct Case {
    Path path;
    bool passes;
  };
  const Case cases[] = {
      {{PathMove{0, 0}, PathLine{1, 0}, PathLine{1, 1}, PathLine{0, 1}, PathClose{}}, true},
      {{PathMove{0, 0}, PathLine{0, 1}, PathLine{1, 1}, PathLine{1, 0}, PathLine{0, 0}}, true},
      {{PathMove{0, 0}, PathLine{1, 0}, PathLine{1, 0}, PathLine{1, 1}, PathLine{0, 1}}, true},  // repeated corner
      {{PathMove{0, 0}, PathLine{1, 0}, PathLine{0, 1}, PathClose{}}, false},                    // triangle
      {{PathMove{0, 0}, PathLine{1, 0}, PathLine{1, 1}, PathLine{0, 2}}, false},
      {{PathMove{0, 0}, pptx::model::PathCubic{0, 0, 1, 0, 1, 0}, PathLine{1, 1}, PathLine{0, 1}}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto box = clip_box_from_path(cases[i].path);
    EXPECT_EQ(box.has_value(), cases[i].passes) << i;
    if (box) {
      EXPECT_EQ(*box, (std::pair<Point, Point>{{0, 0}, {1, 1}})) << i;
    }
  }
}

TEST(MetafilePlayback, PointListsStayInsideTheRecord) {
  const std::vector<std::uint8_t> bytes = {1, 0, 2, 0, 0xFF, 0xFF, 4, 0};
  const RecordBytes record(bytes);
  EXPECT_EQ(read_metafile_points(record, 0, 2, true), (std::vector<Point>{{1, 2}, {-1, 4}}));
  EXPECT_EQ(read_metafile_points(record, 0, 1, false), (std::vector<Point>{{131073, 327679}}));
  EXPECT_FALSE(read_metafile_points(record, 0, 3, true));
  EXPECT_FALSE(read_metafile_points(record, 4, 2, true));
  EXPECT_FALSE(read_metafile_points(record, 0, 65537, true));
  EXPECT_FALSE(read_metafile_points(record, 0, std::uint64_t{1} << 62, false));
}

}  // namespace
}  // namespace velmora::render::metafile
