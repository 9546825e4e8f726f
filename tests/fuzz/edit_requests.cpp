// Reads arbitrary text as an edit request and, when it reads, plans it
// against a small deck (with the deck's current version, so that planning
// goes past the version check); reads the same text as a read and a find
// request. Whatever a host or an agent sends, reading and planning must
// neither crash, leak nor hang. Seeds in seeds/edit_requests: requests of
// every step kind, and read and find requests.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "edit/requests/plan.hpp"
#include "edit/requests/read_find.hpp"
#include "edit/requests/request.hpp"
#include "edit/session.hpp"
#include "run_limits.hpp"

using namespace velmora;

namespace {

pptx::model::ShapeNode text_shape(std::uint32_t id, std::vector<pptx::model::TextRun> runs) {
  pptx::model::Shape shape;
  shape.common.id = id;
  shape.common.transform.width = 100;
  shape.common.transform.height = 50;
  pptx::model::TextBody body;
  body.paragraphs.emplace_back();
  body.paragraphs[0].runs = std::move(runs);
  body.paragraphs.emplace_back();
  body.paragraphs[1].runs.push_back({"second \xF0\x9F\x98\x80 line"});
  shape.text = body;
  return shape;
}

// One slide: a text shape with a field, and a group holding a text shape.
edit::DeckSession& session() {
  static edit::SessionPtr live = [] {
    pptx::model::PptxPackage p;
    p.presentation.partPath = "ppt/presentation.xml";
    p.presentation.widthEmu = 9144000;
    p.presentation.heightEmu = 6858000;
    p.presentation.slides.push_back({256, "rId2", "ppt/slides/slide1.xml"});
    pptx::model::Slide slide;
    slide.partPath = "ppt/slides/slide1.xml";
    pptx::model::TextRun field{"12/1"};
    field.fieldType = "datetime1";
    slide.shapes.push_back(text_shape(2, {{"Date: "}, field, {" end"}}));
    pptx::model::GroupShape group;
    group.common.id = 3;
    group.children.push_back(text_shape(4, {{"child text"}}));
    slide.shapes.push_back(group);
    p.slides.push_back(slide);
    return std::move(*edit::open_deck_session(std::move(p), std::string(64, 'a'), 1));
  }();
  return *live;
}

}  // namespace

VELMORA_FUZZ_RUN_LIMITS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  edit::DeckSession& live = session();
  if (auto request = edit::requests::deserialize_edit_request(text)) {
    request->expectVersion = edit::version_token(live);
    if (auto plan = edit::requests::plan_edit_batch(live, *request)) {
      (void)edit::requests::build_step_receipts(*plan, true, "v");
      (void)edit::requests::validate_answer(*plan, true);
    }
  }
  (void)edit::requests::read_content_json(live, text);
  (void)edit::requests::find_text_json(live, text);
  return 0;
}
