// Opens arbitrary bytes as a deck, lays out every slide with one registered
// font and paints it at scale 0.25 with the deck's media. Whatever the input,
// every slide that lays out must render to PNG bytes or fail with a message,
// never crash, leak or hang. Seeds in seeds/raster_deck: small sample decks
// with backgrounds, shadows and pictures.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "edit/digest.hpp"
#include "edit/session.hpp"
#include "edit/shape_edits.hpp"
#include "pptx/package/loader.hpp"
#include "raster/render.hpp"
#include "render/slide_layout.hpp"
#include "run_limits.hpp"

using namespace velmora;

namespace {

const text::FontStore& fonts() {
  static const std::unique_ptr<text::FontStore> store = [] {
    auto s = std::make_unique<text::FontStore>();
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!s->register_font("DejaVu Sans", bytes, false, false)) std::abort();
    return s;
  }();
  return *store;
}

}  // namespace

VELMORA_FUZZ_RUN_LIMITS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
  if (!package) return 0;
  auto session = edit::open_deck_session(std::move(*package), edit::sha256_hex(*bytes), 1);
  if (!session) return 0;
  const pptx::model::PptxPackage& deck = *(*session)->package;
  raster::MediaTable media;
  for (const auto& part : deck.media) media.emplace(part.partPath, part.bytes);
  raster::GlyphOutlineCache glyphs;
  raster::PictureCache pictures;
  const raster::RenderInputs inputs{fonts().fallback_face(), &fonts(), &media};
  constexpr float scale = 0.25f;
  for (std::uint64_t index = 0;; ++index) {
    auto input = edit::read_deck_for_render(**session, index);
    if (!input) break;
    auto list = render::layout_slide(fonts(), deck, *input);
    if (!list) continue;
    const auto canvas = raster::canvas_size(list->width, list->height, scale);
    if (!canvas) continue;
    auto png = raster::render_display_list(*list, scale, *canvas, {}, inputs, glyphs, pictures);
    if (png && png->bytes.empty()) std::abort();
  }
  return 0;
}
