#pragma once
// The chart text measurer: one chart label laid out as a one-line text box,
// with the face selection and shaping of slide text but sizes in pixels,
// letter spacing between clusters only, no width-table overrides and no
// wrapping.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "pptx/model/theme.hpp"
#include "render/display_list.hpp"
#include "text/font_store.hpp"
#include "text/layout_error.hpp"

namespace velmora::render {

struct ChartTextRequest {
  std::string_view family;     // a typeface, a theme reference beginning with "+", or empty
  double size = 10;            // pixels
  double spacing = 0;          // pixels between clusters
  std::uint16_t weight = 400;  // 600 and above is bold
  bool italic = false;
  std::string_view text;
  std::string_view color;
  double x = 0;         // left edge
  double y = 0;         // baseline
  double width = 1;     // the width the label is centred in
  double rotation = 0;  // degrees
  std::uint32_t object_id = 0;
  bool centred = false;
};

// What the measurer holds for one graphic frame.
struct ChartTextMeasurer {
  const text::FontStore& store;
  const pptx::model::Theme& theme;
  std::optional<std::string> shape_id;
};

std::expected<TextBoxItem, text::LayoutError> measure_chart_text(const ChartTextMeasurer& measurer,
                                                                 const ChartTextRequest& request);
// The width of the line measure_chart_text would lay out, without building it.
std::expected<float, text::LayoutError> measure_chart_text_width(const ChartTextMeasurer& measurer,
                                                                 const ChartTextRequest& request);

}  // namespace velmora::render
