#include "pptx/model/package.hpp"

namespace velmora::pptx::model {

bool operator==(const PptxPackage& a, const PptxPackage& b) {
  return a.presentation == b.presentation && a.slides == b.slides && a.layouts == b.layouts && a.masters == b.masters &&
         a.themes == b.themes && a.charts == b.charts && a.diagramDrawings == b.diagramDrawings && a.media == b.media &&
         a.tableStyles == b.tableStyles && a.commentAuthors == b.commentAuthors && a.comments == b.comments &&
         a.commentFlavor == b.commentFlavor && a.relationships == b.relationships && a.shapeElements == b.shapeElements;
}

}  // namespace velmora::pptx::model
