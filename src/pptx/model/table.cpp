#include "pptx/model/table.hpp"

namespace velmora::pptx::model {

bool table_row_is_default(const TableRow& row) {
  if (row.height != 0) return false;
  for (const TableCell& cell : row.cells) {
    if (cell.gridSpan != 1 || cell.rowSpan != 1 || cell.merged || cell.fill || cell.borders.any()) return false;
  }
  return true;
}

}  // namespace velmora::pptx::model
