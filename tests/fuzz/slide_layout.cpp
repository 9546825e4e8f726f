// Opens arbitrary bytes as a deck and lays out every slide with one
// registered font. Whatever the input, layout must return a display list or a
// layout error, never crash, leak or hang, and every list must write as JSON
// text. Seeds in seeds/slide_layout: small sample decks with text, groups,
// lines and a table.
#include "render/slide_layout.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "edit/digest.hpp"
#include "edit/session.hpp"
#include "edit/shape_edits.hpp"
#include "pptx/package/loader.hpp"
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
  for (std::uint64_t index = 0;; ++index) {
    auto input = edit::read_deck_for_render(**session, index);
    if (!input) break;
    auto list = render::layout_slide(fonts(), *(*session)->package, *input);
    if (!list) continue;
    std::string json;
    render::write_display_list_json(*list, json);
    if (json.empty()) std::abort();
  }
  return 0;
}
