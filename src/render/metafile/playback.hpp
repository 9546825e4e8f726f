#pragma once
// The machine both metafile formats drive: the drawing state with its save
// and restore, the object table, the path under construction, the mapping of
// logical coordinates onto the unit square, the drawing primitives and the
// emission of finished shapes. The EMF and WMF record tables only decide
// which primitive runs.
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "render/metafile/metafile.hpp"

namespace velmora::render::metafile {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// The rectangle of device space that maps onto the unit square.
struct MetafileFrame {
  double x = 0, y = 0, w = 1, h = 1;
};

// Colours are COLORREF values, 0x00BBGGRR.
using ColorRef = std::uint32_t;

// The drawing state that SaveDC and RestoreDC copy as a whole.
struct MetafileDc {
  bool has_clip = false;
  Point clip_min, clip_max;
  ColorRef brush_color = 0xFFFFFF;
  bool brush_solid = true;
  double pen_width = 0;  // logical units
  ColorRef pen_color = 0;
  bool pen_visible = true;
  Point window_origin{0, 0}, window_extent{1, 1};
  Point viewport_origin{0, 0}, viewport_extent{1, 1};
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;  // world transform
  std::int32_t map_mode = 1;                                  // MM_TEXT
  bool mapping_on = false;
  bool window_extent_set = false, viewport_extent_set = false;
  bool even_odd = true;  // ALTERNATE
  bool clockwise_arcs = false;
};

struct MetafilePen {
  double width = 0;
  ColorRef color = 0;
  bool visible = true;
};
struct MetafileBrush {
  ColorRef color = 0;
  bool solid = true;
};
// A font, palette or other object that can be selected without effect.
struct MetafilePlaceholder {};
using MetafileObject = std::variant<std::monostate, MetafilePen, MetafileBrush, MetafilePlaceholder>;

inline constexpr std::size_t max_saved_dcs = 1024;
inline constexpr std::size_t max_objects = 4096;
inline constexpr std::size_t max_shapes = 4096;
inline constexpr std::size_t max_path_elements = 400'000;
inline constexpr std::size_t max_records = 200'000;
inline constexpr std::uint32_t max_point_count = 65'536;

using Path = std::vector<pptx::model::GeometryPathCommand>;

struct MetafilePlayback {
  MetafileDc dc;
  std::vector<MetafileDc> saved;
  std::vector<MetafileObject> objects;
  Path current_path;
  Path saved_path;  // what the last EndPath closed
  std::vector<MetafileShape> shapes;
  MetafileFrame frame;
  Point figure_start, position;  // logical
  std::size_t element_count = 0;
  bool in_path = false, figure_pending = false, aborted = false;
};

// The bytes of one record, read little-endian at offsets from its start. A
// read outside the record yields 0 and marks the record failed, so a handler
// checks `failed()` once at its end.
class RecordBytes {
 public:
  explicit RecordBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t size() const { return bytes_.size(); }
  bool failed() const { return failed_; }

  std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(read(at, 2)); }
  std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
  std::uint32_t u32(std::size_t at) const { return static_cast<std::uint32_t>(read(at, 4)); }
  std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
  float f32(std::size_t at) const { return std::bit_cast<float>(u32(at)); }

 private:
  std::uint64_t read(std::size_t at, std::size_t width) const {
    if (at > bytes_.size() || bytes_.size() - at < width) {
      failed_ = true;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) value = value << 8 | bytes_[at + i];
    return value;
  }

  std::span<const std::uint8_t> bytes_;
  mutable bool failed_ = false;
};

// Path primitives; every point is mapped to the unit square when added.
void metafile_move_to(MetafilePlayback& p, Point to);
void metafile_line_to(MetafilePlayback& p, Point to);
void metafile_bezier_to(MetafilePlayback& p, Point c1, Point c2, Point to);
void metafile_close_figure(MetafilePlayback& p);
void add_metafile_rectangle(MetafilePlayback& p, double l, double t, double r, double b);
void add_metafile_ellipse(MetafilePlayback& p, double l, double t, double r, double b);
void add_metafile_arc(MetafilePlayback& p, double l, double t, double r, double b, Point start, Point end);

void flush_pending_figure(MetafilePlayback& p);
void emit_metafile_shape(MetafilePlayback& p, std::optional<std::string> fill, std::optional<MetafileStroke> stroke);
std::optional<std::string> brush_fill_text(const MetafileDc& dc);
std::optional<MetafileStroke> pen_stroke(const MetafilePlayback& p);
std::string color_text(ColorRef color);

// False when the record that asked must be unsupported.
bool save_metafile_dc(MetafilePlayback& p);
bool restore_metafile_dc(MetafilePlayback& p, std::int32_t n);

void store_metafile_object_at(MetafilePlayback& p, std::uint32_t index, MetafileObject object);
void add_metafile_object(MetafilePlayback& p, MetafileObject object);
// Selecting a pen or a brush sets it in the drawing state; an empty slot, a
// slot beyond the table or a placeholder changes nothing.
void select_metafile_object(MetafilePlayback& p, std::uint64_t index);
void delete_metafile_object(MetafilePlayback& p, std::uint64_t index);

// `count` points from `offset`: pairs of i32, or of i16 in the 16-bit
// variants. Nothing when the count is above 65,536 or the points reach past
// the record.
std::optional<std::vector<Point>> read_metafile_points(const RecordBytes& record, std::size_t offset,
                                                       std::uint64_t count, bool small);

// The box of a path drawn as an axis-parallel rectangle, in unit-square
// coordinates.
std::optional<std::pair<Point, Point>> clip_box_from_path(const Path& path);

// One record (its bytes span its declared size); false when the record is
// not supported, which makes the whole metafile fall back to an image.
bool play_emf_record(MetafilePlayback& p, const RecordBytes& record, std::uint32_t type);
bool play_wmf_record(MetafilePlayback& p, const RecordBytes& record, std::uint16_t function);

// The WMF branch of `render_metafile`; nothing when the bytes are not a
// playable WMF.
std::optional<std::vector<MetafileShape>> play_wmf(std::span<const std::uint8_t> data);

// The playback's result once its records are done: the shapes, or nothing
// when aborted or empty.
std::optional<std::vector<MetafileShape>> finish_playback(MetafilePlayback& p);

}  // namespace velmora::render::metafile
