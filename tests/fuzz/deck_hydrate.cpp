// Hydrates arbitrary update bytes into an empty document and into one that
// already holds a small deck, and runs the deck check over the results (on the
// small deck with and without its package). Whatever a peer sends, the check
// must neither crash, leak nor hang: a hostile shape tree is refused by the
// read caps. Seeds in seeds/deck_hydrate: the cached full-state updates of
// three sample decks (each opened with client id 1), and an update against
// the small deck that lists one child group twice at each of 128 levels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "edit/bootstrap.hpp"
#include "edit/session.hpp"
#include "run_limits.hpp"

using namespace velmora;

namespace {

pptx::model::PptxPackage seed_package() {
  pptx::model::PptxPackage p;
  p.presentation.partPath = "ppt/presentation.xml";
  p.presentation.widthEmu = 9144000;
  p.presentation.heightEmu = 6858000;
  p.presentation.slides.push_back({256, "rId2", "ppt/slides/slide1.xml"});
  pptx::model::Slide slide;
  slide.partPath = "ppt/slides/slide1.xml";
  pptx::model::Shape shape;
  shape.common.id = 2;
  pptx::model::TextBody body;
  body.paragraphs.emplace_back();
  body.paragraphs[0].runs.push_back({"hello"});
  shape.text = body;
  slide.shapes.push_back(shape);
  p.slides.push_back(slide);
  return p;
}

const std::vector<std::uint8_t>& seed_update() {
  static const std::vector<std::uint8_t> update = [] {
    crdt::Document doc(crdt::DocumentOptions::with_client(crdt::kMaxClientId));
    (void)edit::bootstrap_deck(doc, seed_package(), "0");
    auto txn = doc.transact();
    return crdt::encode_state_as_update_v1(txn->store(), crdt::StateVector{});
  }();
  return update;
}

}  // namespace

VELMORA_FUZZ_RUN_LIMITS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const pptx::model::PptxPackage package = seed_package();
  const std::vector<std::uint8_t> input(data, data + size);
  {
    crdt::Document fresh(crdt::DocumentOptions::with_client(1));
    if (edit::hydrate_doc(fresh, input)) (void)edit::load_deck_meta(fresh, nullptr);
  }
  crdt::Document doc(crdt::DocumentOptions::with_client(1));
  if (!edit::hydrate_doc(doc, seed_update())) return 0;
  if (!edit::hydrate_doc(doc, input)) return 0;
  (void)edit::load_deck_meta(doc, nullptr);
  (void)edit::load_deck_meta(doc, &package);
  return 0;
}
