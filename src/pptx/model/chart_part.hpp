#pragma once
// One chart part of the package as read under one theme.
//
// The chart model itself belongs to the chart subsystem. Until it is in place
// the package keeps each chart object as its compact JSON text, so that a
// package read from JSON and written again loses nothing.
#include <optional>
#include <string>

namespace velmora::pptx::model {

struct ChartSpace {
    std::string json = "{}";  // the chart object's JSON text

    bool operator==(const ChartSpace&) const = default;
};

struct ChartPart {
    std::string partPath;
    std::optional<std::string> themePartPath;  // absent when the default theme was used
    ChartSpace chart;

    bool operator==(const ChartPart&) const = default;
};

}  // namespace velmora::pptx::model
