#pragma once
// Graphic-frame content: a table, a chart, a diagram, or content of a kind the
// model does not describe (with the fallback picture of an embedded object).
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pptx/model/picture.hpp"
#include "pptx/model/table.hpp"

namespace velmora::pptx::model {

struct GraphicChart {
    std::string relationshipId;          // names the chart part
    std::optional<std::string> partPath;  // absent when it does not resolve

    bool operator==(const GraphicChart&) const = default;
};

struct GraphicDiagram {
    std::vector<std::string> relationshipIds;
    std::optional<std::string> drawingPartPath;

    bool operator==(const GraphicDiagram&) const = default;
};

struct GraphicUnknown {
    std::optional<std::string> uri;       // URI of the graphic data
    std::optional<Picture> picture;       // fallback picture of an embedded object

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
