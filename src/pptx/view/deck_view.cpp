#include "pptx/view/deck_view.hpp"

namespace velmora::pptx::view {

std::string_view shape_kind_name(ShapeKind kind) {
  switch (kind) {
    case ShapeKind::shape:
      return "shape";
    case ShapeKind::picture:
      return "picture";
    case ShapeKind::graphicFrame:
      return "graphicFrame";
    case ShapeKind::group:
      return "group";
  }
  return "shape";
}

}  // namespace velmora::pptx::view
