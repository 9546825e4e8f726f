#pragma once
// Graphic-frame content: a table, a chart, a diagram, or content of a kind the
// model does not describe (with the fallback picture of an embedded object).
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/boxed.hpp"
#include "pptx/model/picture.hpp"
#include "pptx/model/table.hpp"
namespace velmora::pptx::model {

struct GraphicChart {
  std::string relationshipId;           // names the chart part
  std::optional<std::string> partPath;  // absent when it does not resolve

  bool operator==(const GraphicChart&) const = default;
};

struct GraphicDiagram {
  std::vector<std::string> relationshipIds;
  std::optional<std::string> drawingPartPath;

  bool operator==(const GraphicDiagram&) const = default;
};

struct GraphicUnknown {
  std::optional<std::string> uri;  // URI of the graphic data
  Boxed<Picture> picture;          // fallback picture of an embedded object

  bool operator==(const GraphicUnknown&) const = default;
};

// Variant index = declaration order: table, chart, diagram, unknown (the
// "type" tag values).
using GraphicFrameData = std::variant<Table, GraphicChart, GraphicDiagram, GraphicUnknown>;

struct GraphicFrame {
  ShapeCommon common;
  GraphicFrameData data;

  bool operator==(const GraphicFrame&) const = default;
};

}  // namespace velmora::pptx::model

// GraphicFrameData is tagged on "type". Chart: relationshipId always,
// partPath always (null when absent), both needed in the array form. Diagram:
// relationshipIds always, drawingPartPath only when present. Unknown: uri
// always (null when absent), picture only when present.
template <>
struct velmora::json::record_traits<velmora::pptx::model::GraphicChart> {
  using R = velmora::pptx::model::GraphicChart;
  static constexpr std::string_view name = "variant GraphicFrameData::Chart";
  static constexpr auto members = std::tuple{
      json::member("relationshipId", &R::relationshipId),
      json::member("partPath", &R::partPath),
  };
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::GraphicDiagram> {
  using R = velmora::pptx::model::GraphicDiagram;
  static constexpr std::string_view name = "variant GraphicFrameData::Diagram";
  static constexpr auto members = std::tuple{
      json::member("relationshipIds", &R::relationshipIds),
      json::member("drawingPartPath", &R::drawingPartPath).omit_absent().defaulted(),
  };
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::GraphicUnknown> {
  using R = velmora::pptx::model::GraphicUnknown;
  static constexpr std::string_view name = "variant GraphicFrameData::Unknown";
  static constexpr auto members = std::tuple{
      json::member("uri", &R::uri),
      json::member("picture", &R::picture).omit_absent().defaulted(),
  };
};
template <>
struct velmora::json::tagged_traits<velmora::pptx::model::GraphicFrameData> {
  static constexpr std::string_view name = "GraphicFrameData";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 4> variants{"table", "chart", "diagram", "unknown"};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::GraphicFrame> {
  using R = velmora::pptx::model::GraphicFrame;
  static constexpr std::string_view name = "GraphicFrame";
  static constexpr auto members = std::tuple{
      json::flatten(&R::common),
      json::member("data", &R::data),
  };
};
