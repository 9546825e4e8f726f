#include "pptx/model/package.hpp"

namespace velmora::pptx::model {

bool operator==(const PptxPackage& a, const PptxPackage& b) {
    if (a.themes.size() != b.themes.size()) return false;
    for (std::size_t i = 0; i < a.themes.size(); ++i)
        if (!theme_part_eq(a.themes[i], b.themes[i])) return false;
    return a.presentation == b.presentation && a.slides == b.slides && a.layouts == b.layouts &&
           a.masters == b.masters && a.charts == b.charts && a.diagramDrawings == b.diagramDrawings &&
           a.media == b.media && a.tableStyles == b.tableStyles && a.commentAuthors == b.commentAuthors &&
           a.comments == b.comments && a.commentFlavor == b.commentFlavor &&
           a.relationships == b.relationships && a.shapeElements == b.shapeElements;
}

}  // namespace velmora::pptx::model
