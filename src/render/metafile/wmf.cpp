// WMF: recognition with or without the placeable header, the frame, the
// two-pass record walk and the records. Parameters are 16-bit words from
// byte 6 of a record; points are written y before x.
#include <cfloat>
#include <cmath>

#include "render/metafile/playback.hpp"

namespace velmora::render::metafile {
namespace {

constexpr std::uint32_t placeable_key = 0x9AC6CDD7;

struct NotedRecord {
  std::uint16_t function;
  std::size_t start, end;
};

double param(const RecordBytes& r, std::size_t k) { return r.i16(6 + 2 * k); }

// POLYGON and POLYLINE: a count, then (x, y) pairs.
bool wmf_poly(MetafilePlayback& p, const RecordBytes& r, bool closed) {
  if (r.size() < 8) return false;
  auto points = read_metafile_points(r, 8, r.u16(6), true);
  if (!points || points->empty()) return false;
  flush_pending_figure(p);
  metafile_move_to(p, (*points)[0]);
  for (std::size_t i = 1; i < points->size(); ++i) metafile_line_to(p, (*points)[i]);
  if (closed) metafile_close_figure(p);
  emit_metafile_shape(p, closed ? brush_fill_text(p.dc) : std::nullopt, pen_stroke(p));
  return true;
}

bool poly_polygon(MetafilePlayback& p, const RecordBytes& r) {
  if (r.size() < 8) return false;
  const std::uint16_t polygons = r.u16(6);
  const std::uint64_t points_at = 8 + std::uint64_t{polygons} * 2;
  if (points_at > r.size()) return false;
  std::vector<std::uint16_t> counts(polygons);
  std::uint64_t total = 0;
  for (std::uint16_t i = 0; i < polygons; ++i) {
    counts[i] = r.u16(8 + std::size_t{i} * 2);
    total += counts[i];
  }
  auto points = read_metafile_points(r, static_cast<std::size_t>(points_at), total, true);
  if (!points) return false;
  flush_pending_figure(p);
  std::size_t next = 0;
  for (std::uint16_t count : counts) {
    if (count == 0) continue;
    metafile_move_to(p, (*points)[next]);
    for (std::size_t i = 1; i < count; ++i) metafile_line_to(p, (*points)[next + i]);
    metafile_close_figure(p);
    next += count;
  }
  emit_metafile_shape(p, brush_fill_text(p.dc), pen_stroke(p));
  return true;
}

bool wmf_box_shape(MetafilePlayback& p, const RecordBytes& r, bool ellipse) {
  if (r.size() < 14) return false;
  const double bottom = param(r, 0), right = param(r, 1), top = param(r, 2), left = param(r, 3);
  flush_pending_figure(p);
  if (ellipse) {
    add_metafile_ellipse(p, left, top, right, bottom);
  } else {
    add_metafile_rectangle(p, left, top, right, bottom);
  }
  emit_metafile_shape(p, brush_fill_text(p.dc), pen_stroke(p));
  return true;
}

}  // namespace

bool play_wmf_record(MetafilePlayback& p, const RecordBytes& r, std::uint16_t function) {
  MetafileDc& dc = p.dc;
  switch (function) {
    case 0x001E:
      return save_metafile_dc(p);
    case 0x00F7:
    case 0x02FB:
      add_metafile_object(p, MetafilePlaceholder{});
      return true;
    case 0x0103:
      return r.size() >= 8 && r.u16(6) == 8;  // only MM_ANISOTROPIC, which changes nothing
    case 0x0106: {
      if (r.size() < 8) return false;
      const std::uint16_t mode = r.u16(6);
      if (mode != 1 && mode != 2) return false;
      dc.even_odd = mode == 1;
      return true;
    }
    case 0x0127:
      return r.size() >= 8 && restore_metafile_dc(p, r.i16(6));
    case 0x012D:
      if (r.size() < 8) return false;
      flush_pending_figure(p);
      select_metafile_object(p, r.u16(6));
      return true;
    case 0x01F0:
      if (r.size() >= 8) delete_metafile_object(p, r.u16(6));
      return true;
    case 0x020B:
    case 0x020D: {
      if (r.size() < 10) return false;
      const Point origin{param(r, 1), param(r, 0)};
      (function == 0x020B ? dc.window_origin : dc.viewport_origin) = origin;
      return true;
    }
    case 0x020C:
      if (r.size() < 10 || param(r, 0) == 0 || param(r, 1) == 0) return false;
      dc.window_extent = {param(r, 1), param(r, 0)};
      return true;
    case 0x020E:
      if (r.size() < 10) return false;
      dc.viewport_extent = {param(r, 1), param(r, 0)};
      return true;
    case 0x0213:
      if (r.size() < 10) return false;
      metafile_line_to(p, {param(r, 1), param(r, 0)});
      p.figure_pending = true;
      return true;
    case 0x0214:
      if (r.size() < 10) return false;
      flush_pending_figure(p);
      metafile_move_to(p, {param(r, 1), param(r, 0)});
      return true;
    case 0x02FA: {
      if (r.size() < 16) return false;
      const std::uint16_t style = r.u16(6) & 0xF;
      if (style != 0 && style != 5) return false;  // only solid and null pens
      add_metafile_object(p, MetafilePen{param(r, 1), r.u32(12), style != 5});
      return true;
    }
    case 0x02FC: {
      if (r.size() < 12) return false;
      const std::uint16_t style = r.u16(6);
      if (style > 1) return false;  // only solid and null brushes
      add_metafile_object(p, MetafileBrush{r.u32(8), style == 0});
      return true;
    }
    case 0x0324:
      return wmf_poly(p, r, true);
    case 0x0325:
      return wmf_poly(p, r, false);
    case 0x0418:
      return wmf_box_shape(p, r, true);
    case 0x041B:
      return wmf_box_shape(p, r, false);
    case 0x0538:
      return poly_polygon(p, r);
    case 0x0102:
    case 0x0104:
    case 0x0105:
    case 0x0107:
    case 0x0108:
    case 0x012E:
    case 0x0201:
    case 0x0209:
    case 0x020A:
    case 0x0626:
      return true;
    default:
      return false;
  }
}

std::optional<std::vector<MetafileShape>> play_wmf(std::span<const std::uint8_t> data) {
  const RecordBytes file(data);
  std::size_t h = 0;
  MetafileFrame frame{0, 0, 1, 1};
  if (data.size() >= 24 && file.u32(0) == placeable_key) {
    h = 22;
    const double left = file.i16(6), top = file.i16(8), right = file.i16(10), bottom = file.i16(12);
    frame = {left, top, right - left, bottom - top};
  }
  if (data.size() < h + 12) return std::nullopt;
  const std::uint16_t type = file.u16(h);
  if ((type != 1 && type != 2) || file.u16(h + 2) != 9) return std::nullopt;

  // First pass: the record bounds up to META_EOF.
  if (data.size() < h + 24) return std::nullopt;
  std::vector<NotedRecord> records;
  std::size_t offset = h + 18;
  for (;;) {
    if (data.size() - offset < 6) return std::nullopt;
    const std::uint64_t words = file.u32(offset);
    if (words < 3 || words * 2 > data.size() - offset) return std::nullopt;
    const std::uint16_t function = file.u16(offset + 4);
    if (function == 0) break;
    if (records.size() >= max_records) return std::nullopt;
    const std::size_t end = offset + static_cast<std::size_t>(words * 2);
    records.push_back({function, offset, end});
    if (data.size() - end < 6) return std::nullopt;  // no end record
    offset = end;
  }

  // The frame is the first window origin and extent the records set.
  const NotedRecord* origin = nullptr;
  const NotedRecord* extent = nullptr;
  for (const NotedRecord& r : records) {
    if (r.end - r.start < 10) continue;
    if (r.function == 0x020B && origin == nullptr) origin = &r;
    if (r.function == 0x020C && extent == nullptr) extent = &r;
  }
  if (origin != nullptr && extent != nullptr) {
    const double w = file.i16(extent->start + 8), eh = file.i16(extent->start + 6);
    if (w != 0 && eh != 0)
      frame = {static_cast<double>(file.i16(origin->start + 8)), static_cast<double>(file.i16(origin->start + 6)), w,
               eh};
  }
  if (std::fabs(frame.w) < DBL_EPSILON || std::fabs(frame.h) < DBL_EPSILON) return std::nullopt;

  // Second pass: the window is the frame and the viewport its size, so the
  // unit square divides by the size alone (the window origin is already
  // taken off). No WMF record recomputes the mapping.
  MetafilePlayback p;
  p.frame = {0, 0, frame.w, frame.h};
  p.dc.mapping_on = true;
  p.dc.window_origin = {frame.x, frame.y};
  p.dc.window_extent = {frame.w, frame.h};
  p.dc.viewport_origin = {0, 0};
  p.dc.viewport_extent = {frame.w, frame.h};
  for (const NotedRecord& r : records) {
    const RecordBytes record(data.subspan(r.start, r.end - r.start));
    if (!play_wmf_record(p, record, r.function) || record.failed() || p.aborted) return std::nullopt;
  }
  return finish_playback(p);
}

}  // namespace velmora::render::metafile
