// EMF playback through render_metafile, over fixtures written by the
// assembler, and the sample deck's EMF.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "opc/zip_reader.hpp"
#include "render/metafile/assembler.hpp"
#include "render/metafile/playback.hpp"
#include "sample_decks.hpp"

namespace velmora::render {
namespace {

using namespace testing;
using pptx::model::PathLine;
using pptx::model::PathMove;

Bytes pen(std::uint32_t slot, std::uint32_t style, std::int32_t width, std::uint32_t color) {
  return Bytes{}.u32s({slot, style, width, 0, color});
}

// A square (10, 10)–(20, 20) drawn with the default brush and pen.
Emf& square(Emf& emf) { return emf.record(RECTANGLE, {10, 10, 20, 20}); }

TEST(EmfPlayback, FallsBackOnWhatItCannotPlay) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const auto with = [](auto add) {
    Emf emf;
    add(emf);
    square(emf);
    return emf.finish();
  };
  std::vector<Case> cases = {
      {"POLYLINE16 without points", with([](Emf& e) { e.record(POLYLINE16, {0, 0, 0, 0, 0}); })},
      {"dashed pen", with([](Emf& e) { e.record(CREATEPEN, pen(1, 1, 1, 0)); })},
      {"hatched brush", with([](Emf& e) { e.record(CREATEBRUSHINDIRECT, {1, 2, 0}); })},
      {"triangular clip path", with([](Emf& e) {
         e.record(BEGINPATH).record(MOVETOEX, {0, 0}).record(LINETO, {10, 0}).record(LINETO, {0, 10});
         e.record(ENDPATH).record(SELECTCLIPPATH, {5});
       })},
      {"RESTOREDC(0)", with([](Emf& e) { e.record(SAVEDC).record(RESTOREDC, {0}); })},
      {"blit of a bitmap", with([](Emf& e) {
         Bytes b;
         b.u32s({0, 0, 0, 0, 0, 0, 10, 10, 0xCC0020}).data.resize(92);
         b.u32s({0, 40, 0, 4});  // offBmiSrc, cbBmiSrc, offBitsSrc, cbBitsSrc
         e.record(BITBLT, b);
       })},
      {"MM_LOMETRIC", with([](Emf& e) { e.record(SETMAPMODE, {2}); })},
      {"unknown record", with([](Emf& e) { e.record(114, {0, 0, 0, 0}); })},
      {"transform multiplied until it overflows", with([](Emf& e) {
         for (int i = 0; i < 12; ++i) {
           e.record(MODIFYWORLDTRANSFORM, Bytes{}.f32(1e30f).f32(0).f32(0).f32(1e30f).f32(0).f32(0).u32(2));
         }
       })},
      {"state only", [] { return Emf().record(SETMAPMODE, {8}).finish(); }()},
      {"finite transform that overflows on a point", with([](Emf& e) {
         const Bytes huge = Bytes{}.f32(3e38f).f32(0).f32(0).f32(3e38f).f32(0).f32(0);
         e.record(SETWORLDTRANSFORM, huge);
         for (int i = 0; i < 7; ++i) e.record(MODIFYWORLDTRANSFORM, Bytes{huge}.u32(2));
       })},
      {"pen width that overflows",
       [] {
         // Points at x = 0 stay finite under the huge m11; the pen's width does not.
         Emf e;
         const Bytes huge = Bytes{}.f32(3e38f).f32(0).f32(0).f32(1).f32(0).f32(0);
         e.record(SETWORLDTRANSFORM, huge);
         for (int i = 0; i < 7; ++i) e.record(MODIFYWORLDTRANSFORM, Bytes{huge}.u32(2));
         e.record(CREATEPEN, pen(1, 0, INT32_MAX, 0)).record(SELECTOBJECT, {1});
         return e.record(RECTANGLE, {0, 0, 0, 10}).finish();
       }()},
  };
  // A header shorter than its frame fields, a size that is not a multiple of
  // four, a missing end record.
  std::vector<std::uint8_t> short_header = Emf().finish();
  short_header.resize(60);
  cases.push_back({"60-byte header", short_header});
  Emf odd;
  square(odd).bytes.u32(54).u32(10).u16(0);
  cases.push_back({"record size 10", odd.finish()});
  Emf no_eof;
  cases.push_back({"no end record", square(no_eof).bytes.data});
  for (const Case& c : cases) EXPECT_FALSE(render_metafile(c.bytes)) << c.what;

  Emf plays;
  EXPECT_TRUE(square(plays).play());
}

TEST(EmfPlayback, OpenFiguresAndPaths) {
  // A POLYLINETO16 without points is accepted; two LINETO then a new pen:
  // the lines are stroked with the old pen.
  Emf emf;
  emf.record(POLYLINETO16, {0, 0, 0, 0, 0});
  emf.record(CREATEPEN, pen(1, 0, 0, 0x0000FF)).record(SELECTOBJECT, {1});
  emf.record(MOVETOEX, {0, 0}).record(LINETO, {50, 0}).record(LINETO, {50, 50});
  emf.record(CREATEPEN, pen(2, 0, 0, 0x00FF00)).record(SELECTOBJECT, {2});
  // Lines inside a path bracket are drawn only by FILLPATH.
  emf.record(BEGINPATH).record(MOVETOEX, {0, 0}).record(LINETO, {100, 0}).record(LINETO, {100, 100});
  emf.record(ENDPATH).record(FILLPATH, {0, 0, 0, 0});
  const auto shapes = emf.play();
  ASSERT_TRUE(shapes);
  ASSERT_EQ(shapes->size(), 2u);
  EXPECT_EQ((*shapes)[0].stroke, (MetafileStroke{"#ff0000", 0}));
  EXPECT_FALSE((*shapes)[0].fill);
  EXPECT_EQ((*shapes)[0].path.size(), 3u);
  EXPECT_EQ((*shapes)[1].fill, "#ffffff");
  EXPECT_FALSE((*shapes)[1].stroke);
  EXPECT_EQ((*shapes)[1].path.back(), (pptx::model::GeometryPathCommand{PathLine{1, 1}}));
}

TEST(EmfPlayback, RectangularClipAppliesUntilRemoved) {
  Emf emf;
  emf.record(BEGINPATH).record(MOVETOEX, {0, 0}).record(LINETO, {50, 0}).record(LINETO, {50, 50});
  emf.record(LINETO, {0, 50}).record(LINETO, {0, 50}).record(ENDPATH).record(SELECTCLIPPATH, {5});
  square(emf);
  emf.record(EXTSELECTCLIPRGN, {0, 5});
  square(emf);
  const auto shapes = emf.play();
  ASSERT_TRUE(shapes);
  ASSERT_EQ(shapes->size(), 2u);
  EXPECT_TRUE((*shapes)[0].has_clip);
  EXPECT_EQ((*shapes)[0].clip_max_x, 0.5);
  EXPECT_EQ((*shapes)[0].clip_max_y, 0.5);
  EXPECT_FALSE((*shapes)[1].has_clip);
}

TEST(EmfPlayback, FrameFromTheHeader) {
  // szlMillimeters 0: rclBounds widened by one device unit.
  Emf bounds(0, 0, {0, 0, 99, 49});
  bounds.record(RECTANGLE, {0, 0, 100, 50});
  auto shapes = bounds.play();
  ASSERT_TRUE(shapes);
  EXPECT_EQ((*shapes)[0].path[2], (pptx::model::GeometryPathCommand{PathLine{1, 1}}));
  // Bounds at the 32-bit extremes: the frame is computed without overflow.
  Emf extreme(0, 0, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  extreme.record(RECTANGLE, {0, 0, 1, 1});
  shapes = extreme.play();
  ASSERT_TRUE(shapes);
  const auto& first = std::get<PathMove>((*shapes)[0].path[0]);
  EXPECT_DOUBLE_EQ(first.x, 2147483648.0 / 4294967296.0);
  // The world transform applies before the frame; a pen of one unit under
  // m11 = 2 is two units wide.
  Emf scaled;
  scaled.record(SETWORLDTRANSFORM, Bytes{}.f32(2).f32(0).f32(0).f32(1).f32(0).f32(0));
  scaled.record(CREATEPEN, pen(1, 0, 1, 0)).record(SELECTOBJECT, {1});
  scaled.record(RECTANGLE, {0, 0, 10, 10});
  shapes = scaled.play();
  ASSERT_TRUE(shapes);
  EXPECT_DOUBLE_EQ((*shapes)[0].stroke->width, 2.0 / 100);
  EXPECT_EQ((*shapes)[0].path[1], (pptx::model::GeometryPathCommand{PathLine{0.2, 0}}));
}

TEST(EmfPlayback, StockObjectsAndBlits) {
  Emf emf;
  emf.record(SELECTOBJECT, {0x80000004}).record(SELECTOBJECT, {0x80000008});  // black brush, null pen
  square(emf);
  emf.record(SELECTOBJECT, {0x80000005});  // hollow brush: PATCOPY draws nothing
  Bytes blit;
  blit.u32s({0, 0, 0, 0, 0, 0, 10, 10, 0xF00021}).data.resize(92);
  blit.u32s({0, 0, 0, 0});
  emf.record(BITBLT, blit);
  Bytes white;
  white.u32s({0, 0, 0, 0, 0, 0, 10, 10, 0xFF0062}).data.resize(92);
  white.u32s({0, 0, 0, 0});
  emf.record(BITBLT, white);
  const auto shapes = emf.play();
  ASSERT_TRUE(shapes);
  ASSERT_EQ(shapes->size(), 2u);
  EXPECT_EQ((*shapes)[0].fill, "#000000");
  EXPECT_FALSE((*shapes)[0].stroke);
  EXPECT_EQ((*shapes)[1].fill, "#ffffff");
}

Bytes gradient(std::uint32_t mode, std::initializer_list<std::array<std::int64_t, 5>> vertices,
               std::initializer_list<std::int64_t> mesh) {
  Bytes b;
  b.u32s({0, 0, 0, 0}).u32(static_cast<std::uint32_t>(vertices.size()));
  b.u32(static_cast<std::uint32_t>(mesh.size() / (mode == 2 ? 3 : 2))).u32(mode);
  for (const auto& v : vertices)
    b.i32(static_cast<std::int32_t>(v[0]))
        .i32(static_cast<std::int32_t>(v[1]))
        .u16s({v[2] << 8, v[3] << 8, v[4] << 8, 0});
  b.u32s(mesh);
  return b;
}

TEST(EmfPlayback, GradientRectangleIsDrawnInStrips) {
  Emf emf;
  emf.record(GRADIENTFILL, gradient(0, {{0, 0, 0, 0, 0}, {100, 100, 255, 255, 255}}, {0, 1}));
  const auto shapes = emf.play();
  ASSERT_TRUE(shapes);
  ASSERT_EQ(shapes->size(), 64u);  // a difference of 255 is capped at 64 strips
  EXPECT_EQ(shapes->front().fill, "#020202");
  EXPECT_EQ(shapes->back().fill, "#fdfdfd");
  EXPECT_EQ(shapes->back().path.front(), (pptx::model::GeometryPathCommand{PathMove{63.0 / 64, 0}}));
  Emf bad;
  bad.record(GRADIENTFILL, gradient(0, {{0, 0, 0, 0, 0}, {100, 100, 255, 255, 255}}, {0, 2}));
  EXPECT_FALSE(bad.play());
}

TEST(EmfPlayback, GradientTriangleIsCutIntoBandsAcrossItsWidestChannel) {
  Emf emf;
  emf.record(GRADIENTFILL, gradient(2, {{0, 0, 0, 0, 0}, {100, 0, 40, 0, 0}, {0, 100, 0, 0, 0}}, {0, 1, 2}));
  const auto shapes = emf.play();
  ASSERT_TRUE(shapes);
  ASSERT_EQ(shapes->size(), 40u);
  int previous = -1;
  for (const MetafileShape& band : *shapes) {
    const int red = std::stoi(band.fill->substr(1, 2), nullptr, 16);
    EXPECT_GE(red, previous);  // bands run along the red gradient, left to right
    EXPECT_EQ(band.fill->substr(3), "0000");
    previous = red;
  }
  EXPECT_LE(std::stoi(shapes->front().fill->substr(1, 2), nullptr, 16), 1);
  EXPECT_GE(previous, 39);
  Emf flat;  // one colour: one polygon
  flat.record(GRADIENTFILL, gradient(2, {{0, 0, 9, 9, 9}, {100, 0, 9, 9, 9}, {0, 100, 9, 9, 9}}, {0, 1, 2}));
  const auto one = flat.play();
  ASSERT_TRUE(one);
  EXPECT_EQ(one->size(), 1u);
  EXPECT_EQ(one->front().fill, "#090909");
}

TEST(EmfPlayback, TheSampleDeckEmfFallsBackAtItsBitmapRecord) {
  const auto deck = test::read_file_bytes(VELMORA_SHARED_DIR "/corpus/pptx/shp-access-ole-object.pptx");
  auto archive = opc::ZipArchive::open(deck);
  ASSERT_TRUE(archive);
  opc::ZipEntryIndex index(*archive);
  const opc::ZipEntry* entry = index.find("ppt/media/image1.emf");
  ASSERT_NE(entry, nullptr);
  auto media = archive->read_entry(*entry, 1 << 24);
  ASSERT_TRUE(media);
  const std::span<const std::uint8_t> bytes = media->bytes;
  EXPECT_FALSE(render_metafile(bytes));
  // Walk its records: the one that decides is the bitmap it draws; every
  // record before it (clip path, font, state) plays.
  metafile::MetafilePlayback p;
  std::size_t offset = 0;
  std::uint32_t refused = 0;
  while (offset + 8 <= bytes.size()) {
    const std::span<const std::uint8_t> rest = std::span(bytes).subspan(offset);
    const metafile::RecordBytes head(rest);
    const std::uint32_t type = head.u32(0), size = head.u32(4);
    const metafile::RecordBytes record(rest.first(size));
    if (!metafile::play_emf_record(p, record, type)) {
      refused = type;
      break;
    }
    offset += size;
  }
  EXPECT_EQ(refused, 114u);  // EMR_STRETCHDIBITS
}

}  // namespace
}  // namespace velmora::render
