#pragma once
// One chart part of the package as read under one theme. The package holds
// one record per distinct pair of chart part and theme part.
#include <optional>
#include <string>

#include "json/record.hpp"
#include "pptx/model/chart.hpp"

namespace velmora::pptx::model {

struct ChartPart {
  std::string partPath;
  std::optional<std::string> themePartPath;  // absent when the default theme was used
  ChartSpace chart;

  bool operator==(const ChartPart&) const = default;
};

}  // namespace velmora::pptx::model

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartPart> {
  using R = velmora::pptx::model::ChartPart;
  static constexpr std::string_view name = "ChartPart";
  static constexpr auto members = std::tuple{
      json::member("partPath", &R::partPath),
      json::member("themePartPath", &R::themePartPath),
      json::member("chart", &R::chart),
  };
};
