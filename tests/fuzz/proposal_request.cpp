// Reads arbitrary text as a proposal request against a small deck and, when
// a proposal is stored, lists, previews and forks it and accepts it with
// force. Whatever an agent sends, proposing and what follows must neither
// crash, leak nor hang. Each input gets a fresh deck, so accepted edits do
// not pile up. Seeds in seeds/proposal_request: requests of every edit kind.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "edit/proposals/store.hpp"
#include "edit/session.hpp"
#include "run_limits.hpp"

using namespace velmora;

namespace {

pptx::model::ShapeNode text_shape(std::uint32_t id, std::vector<pptx::model::TextRun> runs) {
  pptx::model::Shape shape;
  shape.common.id = id;
  shape.common.transform.width = 100;
  shape.common.transform.height = 50;
  shape.geometry = "rect";
  pptx::model::TextBody body;
  body.paragraphs.emplace_back();
  body.paragraphs[0].runs = std::move(runs);
  body.paragraphs.emplace_back();
  body.paragraphs[1].runs.push_back({"second \xF0\x9F\x98\x80 line"});
  shape.text = body;
  return shape;
}

// One slide with notes: a text shape with a bold run, and a group holding a
// text shape.
const pptx::model::PptxPackage& package() {
  static const pptx::model::PptxPackage p = [] {
    pptx::model::PptxPackage p;
    p.presentation.partPath = "ppt/presentation.xml";
    p.presentation.widthEmu = 9144000;
    p.presentation.heightEmu = 6858000;
    p.presentation.slides.push_back({256, "rId2", "ppt/slides/slide1.xml"});
    pptx::model::Slide slide;
    slide.partPath = "ppt/slides/slide1.xml";
    slide.notes = "notes";
    pptx::model::TextRun bold{"Hello"};
    bold.properties.bold = true;
    slide.shapes.push_back(text_shape(2, {bold, {" world"}}));
    pptx::model::GroupShape group;
    group.common.id = 3;
    group.children.push_back(text_shape(4, {{"child text"}}));
    slide.shapes.push_back(group);
    p.slides.push_back(slide);
    return p;
  }();
  return p;
}

}  // namespace

VELMORA_FUZZ_RUN_LIMITS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto opened = edit::open_deck_session(package(), std::string(64, 'a'), 1);
  if (!opened) return 0;
  edit::DeckSession& live = **opened;
  edit::proposals::ProposalStore store;
  if (!edit::proposals::propose_json(live, store, text)) return 0;
  (void)edit::proposals::proposals_json(live, store);
  (void)edit::proposals::preview_proposal_json(live, store, "p1");
  (void)edit::proposals::fork_proposal(live, store, "p1");
  (void)edit::proposals::accept_proposal(live, store, "p1", true);
  (void)edit::proposals::reject_proposal(store, "p1");
  return 0;
}
