#pragma once
// Tables: the content of a graphic frame whose data is a table.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/boxed.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"
#include "pptx/model/text_body.hpp"
namespace velmora::pptx::model {

// Table-level flags and the table's style reference.
struct TableProperties {
  bool firstRow = false;
  bool lastRow = false;
  bool firstCol = false;
  bool lastCol = false;
  bool bandRow = false;
  bool bandCol = false;
  std::optional<std::string> styleId;

  bool is_default() const { return !firstRow && !lastRow && !firstCol && !lastCol && !bandRow && !bandCol && !styleId; }
  bool operator==(const TableProperties&) const = default;
};

// The four borders of one table cell. (The table-style part has a six-member
// borders record of its own, TableCellBorders; this one belongs to a cell.)
struct CellBorders {
  Boxed<ShapeOutline> left;
  Boxed<ShapeOutline> top;
  Boxed<ShapeOutline> right;
  Boxed<ShapeOutline> bottom;

  bool any() const { return left || top || right || bottom; }
  bool operator==(const CellBorders&) const = default;
};

struct TableCell {
  TextBody text;
  std::uint32_t gridSpan = 1;
  std::uint32_t rowSpan = 1;
  bool merged = false;  // continuation of another cell's span
  Boxed<ShapeFill> fill;
  CellBorders borders;

  bool operator==(const TableCell&) const = default;
};

struct TableRow {
  std::int64_t height = 0;  // EMU
  std::vector<TableCell> cells;

  bool operator==(const TableRow&) const = default;
};

struct Table {
  std::vector<std::int64_t> grid;  // column widths, EMU
  TableProperties properties;
  std::vector<TableRow> rows;

  bool operator==(const Table&) const = default;
};

// True when the row can be stored in the text-only form: height 0 and every
// cell carries nothing but its text (gridSpan 1, rowSpan 1, not merged, no
// fill, no border). A row of height 0 without cells is text-only.
bool table_row_is_default(const TableRow& row);

}  // namespace velmora::pptx::model

template <>
struct velmora::json::record_traits<velmora::pptx::model::TableProperties> {
  using R = velmora::pptx::model::TableProperties;
  static constexpr std::string_view name = "TableProperties";
  static constexpr auto members = std::tuple{
      json::member("firstRow", &R::firstRow).defaulted(),
      json::member("lastRow", &R::lastRow).defaulted(),
      json::member("firstCol", &R::firstCol).defaulted(),
      json::member("lastCol", &R::lastCol).defaulted(),
      json::member("bandRow", &R::bandRow).defaulted(),
      json::member("bandCol", &R::bandCol).defaulted(),
      json::member("styleId", &R::styleId).omit_absent().defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::CellBorders> {
  using R = velmora::pptx::model::CellBorders;
  static constexpr std::string_view name = "TableCellBorders";
  static constexpr auto members = std::tuple{
      json::member("left", &R::left).omit_absent().defaulted(),
      json::member("top", &R::top).omit_absent().defaulted(),
      json::member("right", &R::right).omit_absent().defaulted(),
      json::member("bottom", &R::bottom).omit_absent().defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::TableCell> {
  using R = velmora::pptx::model::TableCell;
  static bool no_borders(const velmora::pptx::model::CellBorders& b) { return !b.any(); }
  static constexpr std::string_view name = "TableCell";
  static constexpr auto members = std::tuple{
      json::member("text", &R::text),
      json::member("gridSpan", &R::gridSpan).omit_if_equal<1u>().defaulted(),
      json::member("rowSpan", &R::rowSpan).omit_if_equal<1u>().defaulted(),
      json::member("merged", &R::merged).omit_if_equal<false>().defaulted(),
      json::member("fill", &R::fill).omit_absent().defaulted(),
      json::member("borders", &R::borders).omit_when(&no_borders).defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::TableRow> {
  using R = velmora::pptx::model::TableRow;
  static constexpr std::string_view name = "TableRow";
  static constexpr auto members = std::tuple{
      json::member("height", &R::height).defaulted(),
      json::member("cells", &R::cells),
  };
};

namespace velmora::pptx::model {

// The row list of a table. Written as text-only rows (each row the array of
// its cells' text bodies) when every row is text-only, else every row in full
// form. Each element is read as a full row or, failing that, as a text-only
// row; when neither fits, the whole read fails with the untagged message
// naming `Name` ("Row" in the table, "StoredRow" when streaming).
template <const char* Name>
struct table_rows_codec {
  static constexpr std::string_view expecting = "a sequence";

  template <class Sink>
  static void write(Sink& s, const std::vector<TableRow>& rows) {
    bool text_only = true;
    for (const TableRow& row : rows) {
      if (!table_row_is_default(row)) {
        text_only = false;
        break;
      }
    }
    s.begin_array();
    for (const TableRow& row : rows) {
      if (text_only) {
        s.begin_array();
        for (const TableCell& cell : row.cells) json::write_value(s, cell.text);
        s.end_array();
      } else {
        json::write_value(s, row);
      }
    }
    s.end_array();
  }

  // One element: a full row first, then a text-only row. The value stays
  // with the untagged alternatives while they are tried, so each reads it
  // borrowed (through a const reference).
  static bool read_row(const json::Content& c, TableRow& out, json::Error& err) {
    return json::read_untagged(
        c, out, err, Name,
        [](const json::Content& value, TableRow& row) {
          json::Error ignored;
          return json::read_value(value, row, ignored);
        },
        [](const json::Content& value, TableRow& row) {
          std::vector<TextBody> bodies;
          json::Error ignored;
          if (!json::read_value(value, bodies, ignored)) return false;
          row.height = 0;
          row.cells.clear();
          row.cells.reserve(bodies.size());
          for (TextBody& body : bodies) {
            TableCell cell;
            cell.text = std::move(body);
            row.cells.push_back(std::move(cell));
          }
          return true;
        });
  }

  static bool read(const json::Content& c, std::vector<TableRow>& out, json::Error& err) {
    if (c.kind() != json::Content::Kind::array)
      return json::content_fail(err, json::invalid_type_message(c.describe(), expecting));
    const auto& items = c.as_array();
    out.clear();
    out.reserve(json::reserve_count<TableRow>(items.size()));
    for (const json::Content& item : items) {
      out.emplace_back();
      if (!read_row(item, out.back(), err)) return false;
    }
    return true;
  }
  // The exact reading buffers the whole list and tries each element's
  // alternatives on the buffered value; the fast path reads each row
  // straight from the text, as a full row or else as a text-only row (no
  // value reads as both: a full row's array form starts with its height).
  static bool read(json::Reader& r, std::vector<TableRow>& out) {
    if (r.peek() != '[') return r.fail_invalid_type(expecting);
    return json::read_speculatively(r, [&] { return read_direct(r, out); }, [&] { return read_exact(r, out); });
  }
  static bool read_direct(json::Reader& r, std::vector<TableRow>& out) {
    out.clear();
    if (!r.begin_array()) return false;
    bool first = true;
    for (;;) {
      const int st = r.next_element(first);
      if (st < 0) return false;
      if (st == 0) return true;
      const json::Reader::Mark element = r.mark();
      TableRow& row = out.emplace_back();
      if (json::read_value(r, row)) continue;
      r.rewind(element);
      std::vector<TextBody> bodies;
      if (!json::read_value(r, bodies)) return false;
      row = TableRow{};
      row.cells.reserve(bodies.size());
      for (TextBody& body : bodies) row.cells.emplace_back().text = std::move(body);
    }
  }
  static bool read_exact(json::Reader& r, std::vector<TableRow>& out) {
    json::Content c;
    if (!r.read_content(c)) return false;
    json::Error err;
    if (!read(c, out, err)) return r.fail_with(std::move(err));
    return true;
  }
};

inline constexpr char kRowUntaggedName[] = "Row";
inline constexpr char kStoredRowUntaggedName[] = "StoredRow";
using TableRowsCodec = table_rows_codec<kRowUntaggedName>;

}  // namespace velmora::pptx::model

template <>
struct velmora::json::record_traits<velmora::pptx::model::Table> {
  using R = velmora::pptx::model::Table;
  static bool default_properties(const velmora::pptx::model::TableProperties& p) { return p.is_default(); }
  static constexpr std::string_view name = "Table";
  static constexpr auto members = std::tuple{
      json::member("grid", &R::grid).omit_empty().defaulted(),
      json::member("properties", &R::properties).omit_when(&default_properties).defaulted(),
      json::member("rows", &R::rows).with_codec<velmora::pptx::model::TableRowsCodec>().defaulted(),
  };
};
