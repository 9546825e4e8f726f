#pragma once
// Paragraph and field spans of a story's projected text, as read answers list
// them. Offsets count UTF-16 code units of the projected text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace velmora::pptx::model {

struct FieldSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::optional<std::string> fieldType;  // left out of the JSON when absent
  bool operator==(const FieldSpan&) const = default;
};

struct ParagraphSpan {
  std::string paragraphId;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::vector<std::uint32_t> lineBreaks;  // ascending offsets of line feeds inside the paragraph
  std::vector<FieldSpan> fields;
  bool editable = false;
  bool operator==(const ParagraphSpan&) const = default;
};

}  // namespace velmora::pptx::model

template <>
struct velmora::json::record_traits<velmora::pptx::model::FieldSpan> {
  using R = velmora::pptx::model::FieldSpan;
  static constexpr std::string_view name = "FieldSpan";
  static constexpr auto members = std::tuple{
      json::member("start", &R::start),
      json::member("end", &R::end),
      json::member("fieldType", &R::fieldType).omit_absent().defaulted(),
  };
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::ParagraphSpan> {
  using R = velmora::pptx::model::ParagraphSpan;
  static constexpr std::string_view name = "ParagraphSpan";
  static constexpr auto members = std::tuple{
      json::member("paragraphId", &R::paragraphId),
      json::member("start", &R::start),
      json::member("end", &R::end),
      json::member("lineBreaks", &R::lineBreaks),
      json::member("fields", &R::fields),
      json::member("editable", &R::editable),
  };
};

namespace velmora::pptx::model {

// Within an object being measured: the member `runs` of a paragraph
// snapshot, its runs measured one by one through `measure_run` (called as
// measure_run(measurer, run)).
template <class Run, class MeasureRun>
void measure_runs_entry(json::Measurer& measurer, const std::vector<Run>& runs, MeasureRun&& measure_run) {
  measurer.plain_key("runs");
  measurer.begin_array();
  for (const Run& run : runs) measure_run(measurer, run);
  measurer.end_array();
}

}  // namespace velmora::pptx::model
