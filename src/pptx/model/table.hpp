#pragma once
// Tables: the content of a graphic frame whose data is a table.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

    bool is_default() const {
        return !firstRow && !lastRow && !firstCol && !lastCol && !bandRow && !bandCol && !styleId;
    }
    bool operator==(const TableProperties&) const = default;
};

// The four borders of one table cell. (The table-style part has a six-member
// borders record of its own, TableCellBorders; this one belongs to a cell.)
struct CellBorders {
    std::optional<ShapeOutline> left;
    std::optional<ShapeOutline> top;
    std::optional<ShapeOutline> right;
    std::optional<ShapeOutline> bottom;

    bool any() const { return left || top || right || bottom; }
    bool operator==(const CellBorders&) const = default;
};

struct TableCell {
    TextBody text;
    std::uint32_t gridSpan = 1;
    std::uint32_t rowSpan = 1;
    bool merged = false;  // continuation of another cell's span
    std::optional<ShapeFill> fill;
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
