// Every slide of every sample deck lays out and renders at scale 1 with
// DejaVu Sans and Liberation Sans registered, and its PNG decodes to the
// canvas size. Prints, per deck, the slides and the pictures drawn and
// skipped. With VELMORA_RENDER_DUMP set to a folder, every slide's PNG is
// written there to be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "edit/digest.hpp"
#include "edit/session.hpp"
#include "edit/shape_edits.hpp"
#include "pptx/package/loader.hpp"
#include "raster/raster_support.hpp"
#include "render/slide_layout.hpp"

namespace velmora::raster {
namespace {

std::size_t count_images(const std::vector<render::DisplayItem>& items) {
  std::size_t n = 0;
  for (const render::DisplayItem& item : items) {
    if (std::holds_alternative<render::ImageItem>(item.value)) ++n;
    if (const auto* table = std::get_if<render::TableItem>(&item.value)) n += count_images(table->primitives);
    if (const auto* chart = std::get_if<render::ChartItem>(&item.value)) n += count_images(chart->primitives);
  }
  return n;
}

TEST(RenderCorpus, EverySlideOfEverySampleDeckRenders) {
  test::RenderBench bench;
  bench.fonts.register_font("DejaVu Sans", test::read_file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                            false, false);
  bench.fonts.register_font("Liberation Sans",
                            test::read_file_bytes("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"),
                            false, false);
  bench.label_face = 0;
  std::size_t slides = 0, drawn = 0, skipped = 0;
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = test::read_file_bytes(path);
    auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
    ASSERT_TRUE(package);
    auto session = edit::open_deck_session(std::move(*package), edit::sha256_hex(bytes), 1);
    ASSERT_TRUE(session);
    const pptx::model::PptxPackage& deck = *(*session)->package;
    bench.media.clear();
    for (const auto& part : deck.media) bench.media.emplace(part.partPath, part.bytes);
    // Each deck is a presentation of its own.
    bench.pictures = PictureCache{};
    bench.glyphs = GlyphOutlineCache{};
    std::size_t deck_slides = 0, deck_drawn = 0, deck_skipped = 0;
    for (std::uint64_t index = 0;; ++index) {
      auto input = edit::read_deck_for_render(**session, index);
      if (!input) break;
      auto list = render::layout_slide(bench.fonts, deck, *input);
      ASSERT_TRUE(list) << "slide " << index << ": " << list.error().display();
      const auto size = canvas_size(list->width, list->height, 1);
      ASSERT_TRUE(size);
      const RenderInputs inputs{bench.label_face, &bench.fonts, &bench.media};
      const auto png = render_display_list(*list, 1, *size, {}, inputs, bench.glyphs, bench.pictures);
      ASSERT_TRUE(png) << "slide " << index << ": " << png.error().message;
      if (const char* dump = std::getenv("VELMORA_RENDER_DUMP")) {
        std::ofstream(std::string(dump) + "/" + path.stem().string() + "-" + std::to_string(index) + ".png",
                      std::ios::binary)
            .write(reinterpret_cast<const char*>(png->bytes.data()), static_cast<std::streamsize>(png->bytes.size()));
      }
      test::Rendered decoded;
      decoded.rgba = test::decode_png(png->bytes, decoded.width, decoded.height);
      decoded.skipped_images = png->skipped_images;
      const test::Rendered* out = &decoded;
      EXPECT_EQ(out->width, static_cast<int>(std::ceil(list->width)));
      EXPECT_EQ(out->height, static_cast<int>(std::ceil(list->height)));
      ++deck_slides;
      const std::size_t images = count_images(list->primitives);
      deck_drawn += images - out->skipped_images;
      deck_skipped += out->skipped_images;
    }
    std::cout << path.filename().string() << ": " << deck_slides << " slides, " << deck_drawn << " pictures drawn, "
              << deck_skipped << " skipped\n";
    slides += deck_slides;
    drawn += deck_drawn;
    skipped += deck_skipped;
  }
  std::cout << "all decks: " << slides << " slides, " << drawn << " pictures drawn, " << skipped << " skipped\n";
  EXPECT_EQ(slides, 150u);
}

}  // namespace
}  // namespace velmora::raster
