#pragma once
// The whole parsed package.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/chart_part.hpp"
#include "pptx/model/comments.hpp"
#include "pptx/model/media.hpp"
#include "pptx/model/presentation.hpp"
#include "pptx/model/relationships.hpp"
#include "pptx/model/shape_tree.hpp"
#include "pptx/model/slide.hpp"
#include "pptx/model/table_style.hpp"
#include "pptx/model/theme.hpp"
namespace velmora::pptx::model {

// The drawing part of a diagram, with its shape tree.
struct DiagramDrawing {
  std::string partPath;
  std::vector<ShapeNode> shapes;  // document order

  bool operator==(const DiagramDrawing&) const = default;
};

// Which child elements of a source shape tree the model's shape lists stand
// for: with connectors, sp, cxnSp, pic, graphicFrame and grpSp; without, the
// same less cxnSp (the package writer then passes connection shapes over).
enum class ShapeElements { withConnectors, withoutConnectors };

// Data of the source file that only the package loader fills, for saving and
// for notes and shape lookups (source parts, source bytes, shape element lists,
// notes slides). The loader defines it; it is not part of the JSON form and a
// package read from JSON has none.
struct PackageSource;

struct PptxPackage {
  Presentation presentation;
  SlideList slides;  // deck order; slide i pairs with presentation.slides[i]
  std::vector<SlideLayout> layouts;
  std::vector<SlideMaster> masters;
  std::vector<ThemePart> themes;
  std::vector<ChartPart> charts;
  std::vector<DiagramDrawing> diagramDrawings;
  std::vector<MediaPart> media;
  TableStyleList tableStyles;
  std::vector<CommentAuthor> commentAuthors;
  std::vector<Comment> comments;
  std::optional<CommentFlavor> commentFlavor;
  RelationshipMap relationships;
  ShapeElements shapeElements = ShapeElements::withoutConnectors;

  std::shared_ptr<const PackageSource> source;

  // Equality of the stored members; the source data is not compared.
  friend bool operator==(const PptxPackage& a, const PptxPackage& b);
};

}  // namespace velmora::pptx::model

template <>
struct velmora::json::record_traits<velmora::pptx::model::DiagramDrawing> {
  using R = velmora::pptx::model::DiagramDrawing;
  static constexpr std::string_view name = "DiagramDrawing";
  static constexpr auto members = std::tuple{
      json::member("partPath", &R::partPath),
      json::member("shapes", &R::shapes),
  };
};

template <>
struct velmora::json::enum_traits<velmora::pptx::model::ShapeElements> {
  static constexpr std::array<std::string_view, 2> variants{"withConnectors", "withoutConnectors"};
};
