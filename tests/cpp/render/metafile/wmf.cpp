// WMF playback through render_metafile, over fixtures written by the
// assembler.
#include <gtest/gtest.h>

#include "render/metafile/assembler.hpp"

namespace velmora::render {
namespace {

using namespace testing;
using pptx::model::PathLine;
using pptx::model::PathMove;

// WMF functions used by the tests; points are written y before x.
enum Meta : std::uint16_t {
  META_SAVEDC = 0x001E,
  META_SETMAPMODE = 0x0103,
  META_RESTOREDC = 0x0127,
  META_SELECTOBJECT = 0x012D,
  META_DELETEOBJECT = 0x01F0,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_RECTANGLE = 0x041B,
  META_POLYPOLYGON = 0x0538
};

// META_RECTANGLE takes bottom, right, top, left.
Wmf& rectangle(Wmf& wmf, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
  return wmf.record(META_RECTANGLE, {b, r, t, l});
}

Wmf& window(Wmf& wmf, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  return wmf.record(META_SETWINDOWORG, {y, x}).record(META_SETWINDOWEXT, {h, w});
}

TEST(WmfPlayback, FrameIsTheFirstWindowTheRecordsSet) {
  Wmf placeable(std::array<std::int16_t, 4>{0, 0, 500, 500});
  window(placeable, 0, 0, 2000, 1000);
  rectangle(placeable, 0, 0, 1000, 500);
  auto shapes = placeable.play();
  ASSERT_TRUE(shapes);
  EXPECT_EQ((*shapes)[0].path[2], (pptx::model::GeometryPathCommand{PathLine{0.5, 0.5}}));

  // The placeable box alone, when the records set no window.
  Wmf boxed(std::array<std::int16_t, 4>{100, 100, 300, 200});
  rectangle(boxed, 100, 100, 200, 150);
  shapes = boxed.play();
  ASSERT_TRUE(shapes);
  EXPECT_EQ((*shapes)[0].path[0], (pptx::model::GeometryPathCommand{PathMove{0, 0}}));
  EXPECT_EQ((*shapes)[0].path[2], (pptx::model::GeometryPathCommand{PathLine{0.5, 0.5}}));

  // Neither: the frame is (0, 0)–(1, 1) and coordinates stay as they are.
  Wmf bare;
  rectangle(bare, 0, 0, 1000, 2000);
  shapes = bare.play();
  ASSERT_TRUE(shapes);
  EXPECT_EQ((*shapes)[0].path[2], (pptx::model::GeometryPathCommand{PathLine{1000, 2000}}));
}

TEST(WmfPlayback, FallsBackOnWhatItCannotPlay) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const auto with = [](auto add) {
    Wmf wmf;
    window(wmf, 0, 0, 100, 100);
    add(wmf);
    rectangle(wmf, 10, 10, 20, 20);
    return wmf.finish();
  };
  std::vector<Case> cases = {
      {"zero window extent inside the records", with([](Wmf& w) { w.record(META_SETWINDOWEXT, {0, 10}); })},
      {"MM_TEXT", with([](Wmf& w) { w.record(META_SETMAPMODE, {1}); })},
      {"POLYLINE without points", with([](Wmf& w) { w.record(META_POLYLINE, {0}); })},
      {"dashed pen", with([](Wmf& w) { w.record(META_CREATEPENINDIRECT, {1, 1, 0, 0, 0}); })},
      {"hatched brush", with([](Wmf& w) { w.record(META_CREATEBRUSHINDIRECT, {2, 0, 0, 0}); })},
      {"RESTOREDC(0)", with([](Wmf& w) { w.record(META_SAVEDC).record(META_RESTOREDC, {0}); })},
      {"unknown function", with([](Wmf& w) { w.record(0x0940, {0, 0, 0, 0}); })},
      {"polygon points past the record", with([](Wmf& w) { w.record(META_POLYGON, {3, 0, 0, 10, 10}); })},
  };
  std::vector<std::uint8_t> no_eof = with([](Wmf&) {});
  no_eof.resize(no_eof.size() - 6);
  cases.push_back({"no end record", no_eof});
  std::vector<std::uint8_t> bad_size = with([](Wmf&) {});
  bad_size[18] = 2;  // the first record claims two words
  cases.push_back({"record of two words", bad_size});
  for (const Case& c : cases) EXPECT_FALSE(render_metafile(c.bytes)) << c.what;

  EXPECT_TRUE(render_metafile(with([](Wmf& w) { w.record(META_SETMAPMODE, {8}); })));
}

TEST(WmfPlayback, FreedSlotsAreReused) {
  Wmf wmf;
  window(wmf, 0, 0, 100, 100);
  wmf.record(META_CREATEPENINDIRECT, {0, 1, 0, 0xFF, 0});   // slot 0: red
  wmf.record(META_CREATEBRUSHINDIRECT, {0, 0xFF00, 0, 0});  // slot 1: green brush
  wmf.record(META_DELETEOBJECT, {0});
  wmf.record(META_CREATEPENINDIRECT, {0, 1, 0, 0, 0xFF});  // slot 0 again: blue
  wmf.record(META_SELECTOBJECT, {0}).record(META_SELECTOBJECT, {1});
  rectangle(wmf, 0, 0, 10, 10);
  const auto shapes = wmf.play();
  ASSERT_TRUE(shapes);
  EXPECT_EQ((*shapes)[0].stroke, (MetafileStroke{"#0000ff", 0.01}));
  EXPECT_EQ((*shapes)[0].fill, "#00ff00");
}

TEST(WmfPlayback, PolygonsAndOpenLines) {
  Wmf wmf;
  window(wmf, 0, 0, 100, 100);
  wmf.record(META_POLYPOLYGON, {2, 0, 0});  // two empty polygons: nothing drawn, still playable
  wmf.record(META_POLYGON, {3, 0, 0, 100, 0, 0, 100});
  wmf.record(META_MOVETO, {0, 0}).record(META_LINETO, {50, 50});
  wmf.record(0x0000).record(0x9999);  // the end record: nothing after it is read
  const auto shapes = render_metafile(wmf.bytes.data);
  ASSERT_TRUE(shapes);
  ASSERT_EQ(shapes->size(), 2u);
  EXPECT_EQ((*shapes)[0].fill, "#ffffff");
  EXPECT_FALSE((*shapes)[1].fill);
  EXPECT_EQ((*shapes)[1].path[1], (pptx::model::GeometryPathCommand{PathLine{0.5, 0.5}}));
}

}  // namespace
}  // namespace velmora::render
