#include "pptx/model/table_style.hpp"

namespace velmora::pptx::model {

const TableStyle* TableStyleList::find(std::string_view style_id) const {
  for (const auto& style : styles)
    if (style.styleId == style_id) return &style;
  return nullptr;
}

}  // namespace velmora::pptx::model
