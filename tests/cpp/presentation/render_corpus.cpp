// Every slide of every sample deck, opened as a presentation, lays out and
// renders at scale 1 with DejaVu Sans and Liberation Sans registered, and its
// PNG decodes to the canvas size. Prints, per deck, the slides and the pictures drawn and
// skipped. With VELMORA_RENDER_DUMP set to a folder, every slide's PNG is
// written there to be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "presentation/presentation.hpp"
#include "raster/raster_support.hpp"

namespace velmora::presentation {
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
  const auto dejavu = test::read_file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const auto liberation = test::read_file_bytes("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  std::size_t slides = 0, drawn = 0, skipped = 0;
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    auto bytes = read_deck_file(path.string());
    ASSERT_TRUE(bytes);
    // Each deck is a presentation of its own, with caches of its own.
    auto opened = Presentation::open_shared(std::move(*bytes), ParseLimits{});
    ASSERT_TRUE(opened);
    Presentation& deck = **opened;
    ASSERT_TRUE(deck.register_font("DejaVu Sans", dejavu, false, false));
    ASSERT_TRUE(deck.register_font("Liberation Sans", liberation, false, false));
    const std::size_t count = deck.slide_count().value();
    std::size_t deck_slides = 0, deck_drawn = 0, deck_skipped = 0;
    for (std::uint64_t index = 0; index < count; ++index) {
      SlideArgument slide;
      slide.kind = SlideArgument::Kind::integer;
      slide.index = index;
      slide.shown = std::to_string(index);
      auto list = deck.render_slide(slide);
      ASSERT_TRUE(list) << "slide " << index << ": " << list.error().message;
      const auto png = deck.render_png(slide, 1, "slide");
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
}  // namespace velmora::presentation
