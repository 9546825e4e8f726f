#pragma once
// One chart part of the package as read under one theme.
//
// The chart model itself belongs to the chart subsystem. Until it is in place
// the package keeps each chart object as its compact JSON text, so that a
// package read from JSON and written again loses nothing.
#include <optional>
#include <string>

#include "json/record.hpp"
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

// The chart object is kept as the JSON text it was read from and written back
// unchanged. It is read from the package text only.
template <>
struct velmora::json::codec<velmora::pptx::model::ChartSpace> {
  static constexpr std::string_view expecting = "struct ChartSpace";
  template <class Sink>
  static void write(Sink& s, const velmora::pptx::model::ChartSpace& v) {
    s.raw_value(v.json);
  }
  static bool read(Reader& r, velmora::pptx::model::ChartSpace& out) {
    if (r.peek() != '{') return r.fail_invalid_type(expecting);
    const std::size_t start = r.offset();
    if (!r.skip_value()) return false;
    out.json.assign(r.text().substr(start, r.offset() - start));
    return true;
  }
};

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
