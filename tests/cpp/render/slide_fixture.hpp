#pragma once
// Small decks built in memory for the slide layout tests: one master, one
// layout and one slide whose records the tests fill, and builders for model
// nodes and deck snapshots.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "layout_fixture.hpp"
#include "pptx/model/package.hpp"
#include "pptx/view/deck_view.hpp"
#include "render/slide_layout.hpp"

namespace velmora::render::testing {

inline constexpr const char* kMasterPath = "/ppt/slideMasters/slideMaster1.xml";
inline constexpr const char* kLayoutPath = "/ppt/slideLayouts/slideLayout1.xml";
inline constexpr const char* kSlidePath = "/ppt/slides/slide1.xml";
inline constexpr std::int64_t kEmuPerPx = 9525;

struct Deck {
  model::PptxPackage package;
  pptx::view::RenderSlideInput input;

  Deck() {
    model::SlideMaster master;
    master.partPath = kMasterPath;
    master.layoutPartPaths = {kLayoutPath};
    model::SlideLayout layout;
    layout.partPath = kLayoutPath;
    layout.masterPartPath = kMasterPath;
    model::Slide slide;
    slide.partPath = kSlidePath;
    slide.layoutPartPath = kLayoutPath;
    package.masters.push_back(std::move(master));
    package.layouts.push_back(std::move(layout));
    package.slides.push_back(std::move(slide));
    input.slide.sourcePartPath = kSlidePath;
    input.widthEmu = 12192000;
    input.heightEmu = 6858000;
  }
  model::SlideMaster& master() { return package.masters[0]; }
  model::SlideLayout& layout() { return package.layouts[0]; }
  model::Slide& slide() { return package.slides[0]; }

  std::expected<DisplayList, LayoutError> lay_out(const text::FontStore& store) const {
    return layout_slide(store, package, input);
  }
};

inline const text::FontStore& fonts() {
  static const std::unique_ptr<text::FontStore> store = layout_store();
  return *store;
}

inline model::ShapeCommon common(std::uint32_t id, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  model::ShapeCommon c;
  c.id = id;
  c.name = "Shape " + std::to_string(id);
  c.transform.x = x * kEmuPerPx;
  c.transform.y = y * kEmuPerPx;
  c.transform.width = w * kEmuPerPx;
  c.transform.height = h * kEmuPerPx;
  return c;
}

// A shape at a box given in pixels.
inline model::Shape shape(std::uint32_t id, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                          std::string geometry = "rect") {
  model::Shape s;
  s.common = common(id, x, y, w, h);
  s.geometry = std::move(geometry);
  return s;
}

inline model::TextBody text_body(std::vector<std::string> paragraphs) {
  model::TextBody body;
  for (std::string& text : paragraphs) {
    model::TextParagraph p;
    model::TextRun run;
    run.text = std::move(text);
    p.runs.push_back(std::move(run));
    body.paragraphs.push_back(std::move(p));
  }
  return body;
}

// A deck shape at a box given in pixels.
inline pptx::view::ShapeSnapshot snapshot(std::string id, std::uint32_t source_id, std::int64_t x, std::int64_t y,
                                          std::int64_t w, std::int64_t h,
                                          pptx::view::ShapeKind kind = pptx::view::ShapeKind::shape) {
  pptx::view::ShapeSnapshot s;
  s.id = std::move(id);
  s.sourceId = source_id;
  s.kind = kind;
  s.name = "Deck " + s.id;
  s.x = x * kEmuPerPx;
  s.y = y * kEmuPerPx;
  s.width = w * kEmuPerPx;
  s.height = h * kEmuPerPx;
  s.geometry = "rect";
  return s;
}

// An item's box in pixels, compared as a whole.
struct Box {
  float x, y, w, h;
  bool operator==(const Box&) const = default;
};
inline Box box_of(const ItemBase& item) { return {item.x, item.y, item.w, item.h}; }

template <class Item>
std::vector<const Item*> items_of(const DisplayList& list) {
  std::vector<const Item*> out;
  for (const DisplayItem& item : list.primitives)
    if (const auto* i = std::get_if<Item>(&item.value)) out.push_back(i);
  return out;
}

}  // namespace velmora::render::testing
