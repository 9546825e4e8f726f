// Every slide of the sample decks at 96 dpi (scale 1): slide layout, painting
// and PNG encoding timed separately, beside cairo's own PNG writer and a
// plain copy of the pixel buffer on the same canvases in the same run. Each
// iteration starts with empty glyph and picture caches, as a freshly opened
// presentation does. The summary gives milliseconds per slide from the
// fastest iteration of each step, the encoder's speed over cairo's writer,
// and layout + paint + encode beside the 0.12 s per slide that LibreOffice's
// headless conversion of these decks takes on this machine. The deflate step
// alone is also set beside libdeflate level 1 on the same filtered rows
// (read back from our own output), with the sizes of all three outputs, and
// the row filter's vector form beside its plain C++ form over every row of
// the painted canvases.
#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "../tests/cpp/sample_decks.hpp"
#include "edit/digest.hpp"
#include "edit/session.hpp"
#include "edit/shape_edits.hpp"
#include "pptx/package/loader.hpp"
#include "raster/png/deflate.hpp"
#include "raster/png/encode.hpp"
#include "raster/png/row_filter.hpp"
#include "raster/render.hpp"
#include "render/slide_layout.hpp"

namespace {

using namespace velmora;
using Clock = std::chrono::steady_clock;

constexpr double libreoffice_seconds_per_slide = 0.12;

struct Deck {
  std::unique_ptr<edit::DeckSession> session;
  raster::MediaTable media;
  std::vector<pptx::view::RenderSlideInput> slides;
};

std::vector<Deck> g_decks;
std::unique_ptr<text::FontStore> g_fonts;
std::size_t g_slides = 0;

struct Best {
  double layout = 1e30, paint = 1e30, encode = 1e30, cairo = 1e30, copy = 1e30, deflate = 1e30, libdeflate = 1e30;
  double filter = 1e30, portable_filter = 1e30;
};
Best g_best;

// Output sizes of one pass over the slides.
struct Sizes {
  std::size_t png = 0, cairo = 0, filtered = 0, deflate = 0, libdeflate = 0;
};
Sizes g_sizes;

// The data of the IDAT chunk of a PNG file with one.
std::span<const std::uint8_t> idat_of(const std::vector<std::uint8_t>& png) {
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::size_t length =
        static_cast<std::size_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0) return {png.data() + at + 8, length};
    at += 12 + length;
  }
  std::abort();
}

void load() {
  g_fonts = std::make_unique<text::FontStore>();
  for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"}) {
    const auto bytes = test::read_file_bytes(path);
    if (!g_fonts->register_font(path[26] == 'd' ? "DejaVu Sans" : "Liberation Sans", bytes, false, false)) std::abort();
  }
  for (const auto& path : test::sample_deck_paths()) {
    const auto bytes = test::read_file_bytes(path);
    auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
    if (!package) std::abort();
    auto session = edit::open_deck_session(std::move(*package), edit::sha256_hex(bytes), 1);
    if (!session) std::abort();
    Deck deck;
    deck.session = std::move(*session);
    for (const auto& part : deck.session->package->media) deck.media.emplace(part.partPath, part.bytes);
    for (std::uint64_t index = 0;; ++index) {
      auto input = edit::read_deck_for_render(*deck.session, index);
      if (!input) break;
      deck.slides.push_back(std::move(*input));
    }
    g_slides += deck.slides.size();
    g_decks.push_back(std::move(deck));
  }
}

cairo_status_t discard(void* closure, const unsigned char*, unsigned int length) {
  *static_cast<std::size_t*>(closure) += length;
  return CAIRO_STATUS_SUCCESS;
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Seconds to filter every row of the canvas with `filterer`.
template <typename Filterer>
double time_row_filter(Filterer filterer, cairo_surface_t* canvas, std::vector<std::uint8_t>& out) {
  const int width = cairo_image_surface_get_width(canvas), height = cairo_image_surface_get_height(canvas);
  const std::size_t row_bytes = 4 * static_cast<std::size_t>(width);
  const std::vector<std::uint8_t> zeros(row_bytes, 0);
  out.resize(row_bytes);
  const auto start = Clock::now();
  const std::uint8_t* prior = zeros.data();
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(raster::argb_row(canvas, y));
    benchmark::DoNotOptimize(filterer(row, prior, row_bytes, out.data()));
    prior = row;
  }
  return seconds(start, Clock::now());
}

void BM_SlidesAt96Dpi(benchmark::State& state) {
  if (g_decks.empty()) load();
  for (auto _ : state) {
    double layout = 0, paint = 0, encode = 0, cairo = 0, copy = 0, deflate = 0, libdeflate = 0;
    double filter = 0, portable_filter = 0;
    Sizes sizes;
    libdeflate_compressor* level1 = libdeflate_alloc_compressor(1);
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::vector<std::uint8_t> rows, stream, filtered_row;
    for (const Deck& deck : g_decks) {
      raster::GlyphOutlineCache glyphs;
      raster::PictureCache pictures;
      const raster::RenderInputs inputs{0, g_fonts.get(), &deck.media};
      for (const auto& input : deck.slides) {
        auto t0 = Clock::now();
        auto list = render::layout_slide(*g_fonts, *deck.session->package, input);
        auto t1 = Clock::now();
        if (!list) std::abort();
        const auto size = raster::canvas_size(list->width, list->height, 1);
        raster::Surface canvas = raster::make_surface(CAIRO_FORMAT_ARGB32, size->width, size->height);
        raster::Surface twin = raster::make_surface(CAIRO_FORMAT_ARGB32, size->width, size->height);
        auto t2 = Clock::now();
        if (!raster::paint_display_list(*list, 1, canvas.get(), {}, inputs, glyphs, pictures)) std::abort();
        auto t3 = Clock::now();
        const std::size_t buffer = static_cast<std::size_t>(cairo_image_surface_get_stride(canvas.get())) *
                                   static_cast<std::size_t>(size->height);
        std::memcpy(cairo_image_surface_get_data(twin.get()), cairo_image_surface_get_data(canvas.get()), buffer);
        auto t4 = Clock::now();
        cairo_surface_mark_dirty(twin.get());
        cairo_surface_write_to_png_stream(twin.get(), discard, &sizes.cairo);
        auto t5 = Clock::now();
        filter += time_row_filter(raster::filter_row, twin.get(), filtered_row);
        portable_filter += time_row_filter(raster::filter_row_portable, twin.get(), filtered_row);
        const auto encode_start = Clock::now();
        auto png = raster::encode_png(canvas.get());
        auto t6 = Clock::now();
        if (!png) std::abort();
        benchmark::DoNotOptimize(png->data());
        sizes.png += png->size();

        // The deflate step alone, ours and libdeflate's, on the filtered rows.
        const std::size_t row_bytes = 4 * static_cast<std::size_t>(size->width) + 1;
        rows.resize(row_bytes * static_cast<std::size_t>(size->height));
        const auto idat = idat_of(*png);
        if (libdeflate_zlib_decompress(inflater, idat.data(), idat.size(), rows.data(), rows.size(), nullptr) !=
            LIBDEFLATE_SUCCESS) {
          std::abort();
        }
        auto t7 = Clock::now();
        const auto ours = raster::zlib_compress(rows, row_bytes);
        auto t8 = Clock::now();
        stream.resize(libdeflate_zlib_compress_bound(level1, rows.size()));
        const std::size_t theirs =
            libdeflate_zlib_compress(level1, rows.data(), rows.size(), stream.data(), stream.size());
        auto t9 = Clock::now();
        benchmark::DoNotOptimize(ours.data());
        sizes.filtered += rows.size();
        sizes.deflate += ours.size();
        sizes.libdeflate += theirs;
        deflate += seconds(t7, t8);
        libdeflate += seconds(t8, t9);
        layout += seconds(t0, t1);
        paint += seconds(t2, t3);
        copy += seconds(t3, t4);
        cairo += seconds(t4, t5);
        encode += seconds(encode_start, t6);
      }
    }
    g_best.layout = std::min(g_best.layout, layout);
    g_best.paint = std::min(g_best.paint, paint);
    g_best.encode = std::min(g_best.encode, encode);
    g_best.cairo = std::min(g_best.cairo, cairo);
    g_best.copy = std::min(g_best.copy, copy);
    g_best.deflate = std::min(g_best.deflate, deflate);
    g_best.libdeflate = std::min(g_best.libdeflate, libdeflate);
    g_best.filter = std::min(g_best.filter, filter);
    g_best.portable_filter = std::min(g_best.portable_filter, portable_filter);
    g_sizes = sizes;
    libdeflate_free_compressor(level1);
    libdeflate_free_decompressor(inflater);
  }
  state.counters["slides"] = static_cast<double>(g_slides);
}
BENCHMARK(BM_SlidesAt96Dpi)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_slides == 0) return 0;
  const double n = static_cast<double>(g_slides);
  const double total = (g_best.layout + g_best.paint + g_best.encode) / n;
  std::printf("slides: %zu\n", g_slides);
  std::printf("per slide: layout %.3f ms, paint %.3f ms, encode %.3f ms; cairo's PNG writer %.3f ms, memcpy %.3f ms\n",
              g_best.layout / n * 1e3, g_best.paint / n * 1e3, g_best.encode / n * 1e3, g_best.cairo / n * 1e3,
              g_best.copy / n * 1e3);
  std::printf("encode vs cairo's writer: %.2fx faster; encode / memcpy: %.1fx\n", g_best.cairo / g_best.encode,
              g_best.encode / g_best.copy);
  std::printf("deflate of the filtered rows: ours %.3f ms, libdeflate level 1 %.3f ms per slide (%.2fx)\n",
              g_best.deflate / n * 1e3, g_best.libdeflate / n * 1e3, g_best.libdeflate / g_best.deflate);
  std::printf("row filter over every canvas row: vector form %.3f ms, plain C++ form %.3f ms per slide (%.2fx)\n",
              g_best.filter / n * 1e3, g_best.portable_filter / n * 1e3, g_best.portable_filter / g_best.filter);
  const double kb = 1024.0 * n;
  std::printf(
      "sizes per slide: filtered rows %.0f KiB; zlib stream ours %.1f KiB, libdeflate level 1 %.1f KiB (%.3f); PNG "
      "ours %.1f KiB, cairo's %.1f KiB\n",
      g_sizes.filtered / kb, g_sizes.deflate / kb, g_sizes.libdeflate / kb,
      static_cast<double>(g_sizes.deflate) / static_cast<double>(g_sizes.libdeflate), g_sizes.png / kb,
      g_sizes.cairo / kb);
  std::printf("layout + paint + encode: %.3f ms per slide (target 6 ms); %.1fx faster than LibreOffice's %.0f ms\n",
              total * 1e3, libreoffice_seconds_per_slide / total, libreoffice_seconds_per_slide * 1e3);
  return 0;
}
