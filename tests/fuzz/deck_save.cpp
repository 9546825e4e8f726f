// Opens arbitrary bytes as a deck and, when they open, applies one fixed edit
// (a character typed at the start of the first story, or else the first shape
// moved), saves the deck and opens the saved bytes again. Whatever the input,
// nothing may crash, leak or hang, and a deck that opened and saved must open
// again: a saved deck that does not is a fault, so the harness aborts. Seeds
// in seeds/deck_save: small sample decks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "edit/digest.hpp"
#include "edit/reader.hpp"
#include "edit/save.hpp"
#include "edit/session.hpp"
#include "edit/shape_edits.hpp"
#include "edit/text_edits.hpp"
#include "pptx/package/loader.hpp"
#include "run_limits.hpp"

using namespace velmora;

namespace {

edit::SessionPtr open_session(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
  auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
  if (!package) return nullptr;
  auto session = edit::open_deck_session(std::move(*package), edit::sha256_hex(*bytes), 1);
  return session ? std::move(*session) : nullptr;
}

// Types into the first story of the deck, or moves its first shape when no
// slide holds a story. Edits a hostile deck refuses are left out.
void apply_edit(edit::DeckSession& session) {
  auto deck = edit::read_deck_snapshot(session.document, *session.package);
  if (!deck) return;
  for (const edit::SlideSnapshot& slide : deck->slides)
    for (const edit::ShapeSnapshot& shape : slide.shapes)
      if (!shape.textStories.empty()) {
        (void)edit::edit_insert_text(session, edit::EditOrigin::local, shape.textStories[0].id, 0, "x",
                                     edit::TextStyle{});
        return;
      }
  for (const edit::SlideSnapshot& slide : deck->slides)
    if (!slide.shapes.empty()) {
      const edit::ShapeSnapshot& shape = slide.shapes[0];
      (void)edit::edit_set_shape_rect(session, edit::EditOrigin::local, slide.id, shape.id,
                                      edit::Rect{shape.x + 12700, shape.y, shape.width, shape.height});
      return;
    }
}

}  // namespace

VELMORA_FUZZ_RUN_LIMITS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  edit::SessionPtr session = open_session(std::make_shared<const std::vector<std::uint8_t>>(data, data + size));
  if (!session) return 0;
  apply_edit(*session);
  auto saved = edit::save_deck_to_pptx(*session);
  if (!saved) return 0;
  if (!open_session(std::make_shared<const std::vector<std::uint8_t>>(std::move(*saved)))) {
    std::fprintf(stderr, "a saved deck does not open again\n");
    std::abort();
  }
  return 0;
}
