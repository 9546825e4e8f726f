#pragma once
// Table styles: per region of a table (whole table, banded rows, first/last
// row and column), the text emphasis and colour, cell fill and cell borders.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pptx/model/color.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"

namespace velmora::pptx::model {

// One border of a table-style part: "none" removes a border an earlier part
// set; "line" draws the edge with an outline. (Absent is the holder's empty
// optional.) The outline lives behind a pointer so that the many "none" and
// absent borders of a style cost no outline storage; copies are deep.
class TableCellBorder {
public:
    TableCellBorder() = default;  // "none"
    explicit TableCellBorder(ShapeOutline line) : line_(std::make_unique<ShapeOutline>(std::move(line))) {}
    static TableCellBorder none() { return TableCellBorder(); }

    TableCellBorder(const TableCellBorder& other)
        : line_(other.line_ ? std::make_unique<ShapeOutline>(*other.line_) : nullptr) {}
    TableCellBorder& operator=(const TableCellBorder& other) {
        if (this != &other) line_ = other.line_ ? std::make_unique<ShapeOutline>(*other.line_) : nullptr;
        return *this;
    }
    TableCellBorder(TableCellBorder&&) noexcept = default;
    TableCellBorder& operator=(TableCellBorder&&) noexcept = default;

    bool is_line() const { return line_ != nullptr; }
    // The outline of a "line" border; null for "none".
    const ShapeOutline* line() const { return line_.get(); }
    ShapeOutline* line() { return line_.get(); }

private:
    std::unique_ptr<ShapeOutline> line_;
};

struct TableCellBorders {
    std::optional<TableCellBorder> left;
    std::optional<TableCellBorder> right;
    std::optional<TableCellBorder> top;
    std::optional<TableCellBorder> bottom;
    std::optional<TableCellBorder> insideHorizontal;
    std::optional<TableCellBorder> insideVertical;
};

struct TableTextStyle {
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<ColorValue> color;
};

struct TableCellStyle {
    std::optional<ShapeFill> fill;
    TableCellBorders borders;
};

struct TableStylePart {
    TableTextStyle text;
    TableCellStyle cell;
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
};

struct TableStyleList {
    std::optional<std::string> defaultStyleId;
    std::vector<TableStyle> styles;

    bool empty() const { return !defaultStyleId && styles.empty(); }
    // First style whose id equals `style_id` byte for byte, or null.
    const TableStyle* find(std::string_view style_id) const;
};

bool table_cell_border_eq(const TableCellBorder& a, const TableCellBorder& b);
bool table_style_part_eq(const TableStylePart& a, const TableStylePart& b);
bool table_style_eq(const TableStyle& a, const TableStyle& b);
bool table_style_list_eq(const TableStyleList& a, const TableStyleList& b);

inline bool operator==(const TableCellBorder& a, const TableCellBorder& b) { return table_cell_border_eq(a, b); }
inline bool operator==(const TableStylePart& a, const TableStylePart& b) { return table_style_part_eq(a, b); }
inline bool operator==(const TableStyle& a, const TableStyle& b) { return table_style_eq(a, b); }
inline bool operator==(const TableStyleList& a, const TableStyleList& b) { return table_style_list_eq(a, b); }

}  // namespace velmora::pptx::model
