// Every chart of the sample decks lays out on its slide as a chart item with
// primitives inside its frame and a label naming its kind and size.
#include <gtest/gtest.h>

#include <cmath>

#include "edit/digest.hpp"
#include "edit/session.hpp"
#include "edit/shape_edits.hpp"
#include "pptx/package/loader.hpp"
#include "render/layout_fixture.hpp"
#include "render/slide_layout.hpp"
#include "sample_decks.hpp"

namespace velmora::render {
namespace {

TEST(SampleDeckCharts, EveryChartItemHasPrimitives) {
  const auto store = testing::layout_store();
  std::size_t charts = 0;
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = test::read_file_bytes(path);
    auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
    ASSERT_TRUE(package);
    if (package->charts.empty()) continue;
    auto session = edit::open_deck_session(std::move(*package), edit::sha256_hex(bytes), 1);
    ASSERT_TRUE(session);
    for (std::uint64_t index = 0;; ++index) {
      auto input = edit::read_deck_for_render(**session, index);
      if (!input) break;
      auto list = layout_slide(*store, *(*session)->package, *input);
      ASSERT_TRUE(list) << list.error().display();
      for (const DisplayItem& item : list->primitives) {
        const auto* chart = std::get_if<ChartItem>(&item.value);
        if (!chart) continue;
        ++charts;
        EXPECT_FALSE(chart->primitives.empty()) << chart->label;
        EXPECT_NE(chart->label.find(" series, "), std::string::npos);
        for (const DisplayItem& child : chart->primitives) {
          const auto* shape = std::get_if<ShapeItem>(&child.value);
          if (!shape) continue;
          EXPECT_TRUE(std::isfinite(shape->x) && std::isfinite(shape->y) && std::isfinite(shape->w) &&
                      std::isfinite(shape->h));
          EXPECT_GE(shape->x, chart->x - 0.5f);
          EXPECT_LE(shape->x + shape->w, chart->x + chart->w + 0.5f);
        }
      }
    }
  }
  EXPECT_GE(charts, 95u);
}

}  // namespace
}  // namespace velmora::render
