#pragma once
// A small assembler for metafile fixtures: EMF and WMF records written field
// by field, little-endian.
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "render/metafile/metafile.hpp"

namespace velmora::render::testing {

struct Bytes {
  std::vector<std::uint8_t> data;
  Bytes& u16(std::uint32_t v) {
    data.push_back(static_cast<std::uint8_t>(v));
    data.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Bytes& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
  Bytes& u32s(std::initializer_list<std::int64_t> values) {
    for (std::int64_t v : values) u32(static_cast<std::uint32_t>(v));
    return *this;
  }
  Bytes& u16s(std::initializer_list<std::int64_t> values) {
    for (std::int64_t v : values) u16(static_cast<std::uint32_t>(v));
    return *this;
  }
};

// EMF record types used by the tests.
enum Emr : std::uint32_t {
  POLYBEZIER = 2,
  POLYGON = 3,
  POLYLINE = 4,
  POLYLINETO = 6,
  SETWINDOWEXTEX = 9,
  SETWINDOWORGEX = 10,
  SETVIEWPORTEXTEX = 11,
  SETMAPMODE = 17,
  MOVETOEX = 27,
  SAVEDC = 33,
  RESTOREDC = 34,
  SETWORLDTRANSFORM = 35,
  MODIFYWORLDTRANSFORM = 36,
  SELECTOBJECT = 37,
  CREATEPEN = 38,
  CREATEBRUSHINDIRECT = 39,
  ELLIPSE = 42,
  RECTANGLE = 43,
  LINETO = 54,
  BEGINPATH = 59,
  ENDPATH = 60,
  FILLPATH = 62,
  SELECTCLIPPATH = 67,
  EXTSELECTCLIPRGN = 75,
  BITBLT = 76,
  POLYLINE16 = 87,
  POLYLINETO16 = 89,
  GRADIENTFILL = 118
};

// An EMF whose frame is the device rectangle (0, 0)–(100, 100), unless the
// header is given other values.
struct Emf {
  Bytes bytes;
  explicit Emf(std::int32_t mm_x = 1, std::int32_t mm_y = 1,
               std::initializer_list<std::int64_t> bounds = {0, 0, 99, 99},
               std::initializer_list<std::int64_t> frame = {0, 0, 100, 100}) {
    bytes.u32s({1, 88}).u32s(bounds).u32s(frame).u32(0x464D4520).u32s({0x10000, 0, 0, 0, 0, 0, 0});
    bytes.u32s({100, 100}).i32(mm_x).i32(mm_y);
  }
  // A record of the type with the fields after its type and size.
  Emf& record(std::uint32_t type, const Bytes& fields = {}) {
    bytes.u32(type).u32(static_cast<std::uint32_t>(8 + fields.data.size()));
    bytes.data.insert(bytes.data.end(), fields.data.begin(), fields.data.end());
    return *this;
  }
  Emf& record(std::uint32_t type, std::initializer_list<std::int64_t> fields) {
    return record(type, Bytes{}.u32s(fields));
  }
  std::vector<std::uint8_t> finish() {
    record(14, {0, 0, 0});
    return bytes.data;
  }
  std::optional<std::vector<MetafileShape>> play() { return render_metafile(finish()); }
};

// A WMF, with a placeable header when a bounding box is given.
struct Wmf {
  Bytes bytes;
  explicit Wmf(std::optional<std::array<std::int16_t, 4>> placeable = std::nullopt) {
    if (placeable) {
      bytes.u32(0x9AC6CDD7).u16(0);
      for (std::int16_t v : *placeable) bytes.u16(static_cast<std::uint16_t>(v));
      bytes.u16(1440).u32(0).u16(0);
    }
    bytes.u16s({1, 9, 0x300}).u32(0).u16(0).u32(0).u16(0);
  }
  // A record of the function with its 16-bit parameters.
  Wmf& record(std::uint16_t function, std::initializer_list<std::int64_t> params = {}) {
    bytes.u32(static_cast<std::uint32_t>(3 + params.size())).u16(function);
    for (std::int64_t v : params) bytes.u16(static_cast<std::uint32_t>(v));
    return *this;
  }
  std::vector<std::uint8_t> finish() {
    record(0);
    return bytes.data;
  }
  std::optional<std::vector<MetafileShape>> play() { return render_metafile(finish()); }
};

}  // namespace velmora::render::testing
