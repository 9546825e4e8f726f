#pragma once
// Table styles: per region of a table (whole table, banded rows, first/last
// row and column), the text emphasis and colour, cell fill and cell borders.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pptx/model/color.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"

namespace velmora::pptx::model {

// One border of a table-style part: "none" removes a border an earlier part
// set; "line" draws the edge with an outline. (Absent is the holder's empty
// optional.) The outline of a line lives behind a pointer so that the many
// "none" and absent borders of a style cost no outline storage; copies are deep.
struct TableCellBorderNone {
  bool operator==(const TableCellBorderNone&) const = default;
};

class TableCellBorderLine {
 public:
  TableCellBorderLine() : outline_(std::make_unique<ShapeOutline>()) {}
  explicit TableCellBorderLine(ShapeOutline outline) : outline_(std::make_unique<ShapeOutline>(std::move(outline))) {}
  TableCellBorderLine(const TableCellBorderLine& other) : outline_(copy_of(other)) {}
  TableCellBorderLine& operator=(const TableCellBorderLine& other) {
    if (this != &other) outline_ = copy_of(other);
    return *this;
  }
  // A moved-from line may only be destroyed, copied or assigned to.
  TableCellBorderLine(TableCellBorderLine&&) noexcept = default;
  TableCellBorderLine& operator=(TableCellBorderLine&&) noexcept = default;

  const ShapeOutline& outline() const { return *outline_; }
  ShapeOutline& outline() { return *outline_; }
  // Lines compare by their outlines, not by where the outlines are stored.
  bool operator==(const TableCellBorderLine& other) const { return outline() == other.outline(); }

 private:
  static std::unique_ptr<ShapeOutline> copy_of(const TableCellBorderLine& other) {
    return std::make_unique<ShapeOutline>(other.outline_ ? *other.outline_ : ShapeOutline{});
  }
  std::unique_ptr<ShapeOutline> outline_;
};

class TableCellBorder {
 public:
  using Kind = std::variant<TableCellBorderNone, TableCellBorderLine>;

  TableCellBorder() = default;  // "none"
  explicit TableCellBorder(ShapeOutline line) : kind_(TableCellBorderLine(std::move(line))) {}
  static TableCellBorder none() { return TableCellBorder(); }

  bool is_line() const { return kind_.index() == 1; }
  // The outline of a "line" border; null for "none".
  const ShapeOutline* line() const {
    const auto* l = std::get_if<TableCellBorderLine>(&kind_);
    return l ? &l->outline() : nullptr;
  }
  ShapeOutline* line() {
    auto* l = std::get_if<TableCellBorderLine>(&kind_);
    return l ? &l->outline() : nullptr;
  }
  const Kind& kind() const { return kind_; }
  Kind& kind() { return kind_; }
  bool operator==(const TableCellBorder&) const = default;

 private:
  Kind kind_;
};

struct TableCellBorders {
  std::optional<TableCellBorder> left;
  std::optional<TableCellBorder> right;
  std::optional<TableCellBorder> top;
  std::optional<TableCellBorder> bottom;
  std::optional<TableCellBorder> insideHorizontal;
  std::optional<TableCellBorder> insideVertical;
  bool operator==(const TableCellBorders&) const = default;
};

struct TableTextStyle {
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<ColorValue> color;
  bool operator==(const TableTextStyle&) const = default;
};

struct TableCellStyle {
  std::optional<ShapeFill> fill;
  TableCellBorders borders;
  bool operator==(const TableCellStyle&) const = default;
};

struct TableStylePart {
  TableTextStyle text;
  TableCellStyle cell;
  bool operator==(const TableStylePart&) const = default;
};

struct TableStyle {
  std::string styleId;
  std::optional<std::string> styleName;
  std::optional<TableStylePart> wholeTable;
  std::optional<TableStylePart> band1Row;
  std::optional<TableStylePart> band2Row;
  std::optional<TableStylePart> firstRow;
  std::optional<TableStylePart> lastRow;
  std::optional<TableStylePart> firstColumn;
  std::optional<TableStylePart> lastColumn;
  bool operator==(const TableStyle&) const = default;
};

struct TableStyleList {
  std::optional<std::string> defaultStyleId;
  std::vector<TableStyle> styles;

  bool empty() const { return !defaultStyleId && styles.empty(); }
  // First style whose id equals `style_id` byte for byte, or null.
  const TableStyle* find(std::string_view style_id) const;
  bool operator==(const TableStyleList&) const = default;
};

}  // namespace velmora::pptx::model

// ---- JSON descriptions ----

template <>
struct velmora::json::record_traits<velmora::pptx::model::TableCellBorderNone> {
  static constexpr std::string_view name = "TableCellBorderNone";
  static constexpr auto members = std::tuple{};
};

// A "line" border carries the outline's members inline beside its tag, in the
// outline's own order and omission rules; its array form is the outline's
// array form after the tag.
template <>
struct velmora::json::codec<velmora::pptx::model::TableCellBorderLine> {
  using Line = velmora::pptx::model::TableCellBorderLine;
  using Outline = codec<velmora::pptx::model::ShapeOutline>;
  static constexpr bool deny_unknown = false;
  static bool knows_key(std::string_view key) { return Outline::knows_key(key); }
  template <class Sink>
  static void write_members(Sink& sink, const Line& line) {
    Outline::write_members(sink, line.outline());
  }
  template <class Members>
  static bool read_members(const Members& members, Line& line, Error& err) {
    return Outline::read_members(members, line.outline(), err);
  }
  template <class Items>
  static bool read_sequence(Items&& items, Line& line, Error& err) {
    return Outline::read_sequence(std::forward<Items>(items), line.outline(), err);
  }
  static bool read_object_members(Reader& r, Line& line, bool first, std::string_view taken) {
    return Outline::read_object_members(r, line.outline(), first, taken);
  }
};

template <>
struct velmora::json::tagged_traits<velmora::pptx::model::TableCellBorder> {
  static constexpr std::string_view name = "TableCellBorder";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 2> variants{"none", "line"};
  static auto& as_variant(velmora::pptx::model::TableCellBorder& b) { return b.kind(); }
  static const auto& as_variant(const velmora::pptx::model::TableCellBorder& b) { return b.kind(); }
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::TableCellBorders> {
  using B = velmora::pptx::model::TableCellBorders;
  static constexpr std::string_view name = "TableCellBorders";
  static constexpr auto members = std::tuple{
      json::member("left", &B::left).omit_absent().defaulted(),
      json::member("right", &B::right).omit_absent().defaulted(),
      json::member("top", &B::top).omit_absent().defaulted(),
      json::member("bottom", &B::bottom).omit_absent().defaulted(),
      json::member("insideHorizontal", &B::insideHorizontal).omit_absent().defaulted(),
      json::member("insideVertical", &B::insideVertical).omit_absent().defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::TableTextStyle> {
  using T = velmora::pptx::model::TableTextStyle;
  static constexpr std::string_view name = "TableTextStyle";
  static constexpr auto members = std::tuple{
      json::member("bold", &T::bold).omit_absent().defaulted(),
      json::member("italic", &T::italic).omit_absent().defaulted(),
      json::member("color", &T::color).omit_absent().defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::TableCellStyle> {
  using C = velmora::pptx::model::TableCellStyle;
  static constexpr std::string_view name = "TableCellStyle";
  static constexpr auto members = std::tuple{
      json::member("fill", &C::fill).omit_absent().defaulted(),
      json::member("borders", &C::borders).defaulted(),
  };
};

// Always {"text":..,"cell":..}, even when nothing inside is set.
template <>
struct velmora::json::record_traits<velmora::pptx::model::TableStylePart> {
  using P = velmora::pptx::model::TableStylePart;
  static constexpr std::string_view name = "TableStylePart";
  static constexpr auto members = std::tuple{
      json::member("text", &P::text).defaulted(),
      json::member("cell", &P::cell).defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::TableStyle> {
  using S = velmora::pptx::model::TableStyle;
  static constexpr std::string_view name = "TableStyle";
  static constexpr auto members = std::tuple{
      json::member("styleId", &S::styleId),
      json::member("styleName", &S::styleName).omit_absent().defaulted(),
      json::member("wholeTable", &S::wholeTable).omit_absent().defaulted(),
      json::member("band1Row", &S::band1Row).omit_absent().defaulted(),
      json::member("band2Row", &S::band2Row).omit_absent().defaulted(),
      json::member("firstRow", &S::firstRow).omit_absent().defaulted(),
      json::member("lastRow", &S::lastRow).omit_absent().defaulted(),
      json::member("firstColumn", &S::firstColumn).omit_absent().defaulted(),
      json::member("lastColumn", &S::lastColumn).omit_absent().defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::TableStyleList> {
  using L = velmora::pptx::model::TableStyleList;
  static constexpr std::string_view name = "TableStyleList";
  static constexpr auto members = std::tuple{
      json::member("defaultStyleId", &L::defaultStyleId).omit_absent().defaulted(),
      json::member("styles", &L::styles).omit_empty().defaulted(),
  };
};
