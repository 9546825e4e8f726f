#pragma once
// The fonts and small builders the text layout tests share: DejaVu Sans is
// registered first (the default family), then Liberation Sans, Noto Sans
// Hebrew and IPAGothic.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../text/test_fonts.hpp"
#include "pptx/style/theme_defaults.hpp"
#include "render/paragraph_lines.hpp"
#include "render/text_body.hpp"

namespace velmora::render::testing {

using text::testing::test_font;
using text::testing::TestFont;

inline std::unique_ptr<text::FontStore> layout_store() {
  struct Face {
    const char* family;
    std::vector<std::uint8_t> bytes;
  };
  // Read once: the benchmark builds a fresh store per iteration.
  static const std::vector<Face> faces = {
      {"DejaVu Sans", test_font(TestFont::DejaVuSans)},
      {"Liberation Sans", test_font(TestFont::LiberationSans)},
      {"Noto Sans Hebrew", test_font(TestFont::NotoSansHebrew)},
      {"IPAGothic", test_font(TestFont::IpaGothic)},
  };
  auto store = std::make_unique<text::FontStore>();
  for (const Face& face : faces) {
    if (!store->register_font(face.family, face.bytes, false, false)) throw std::runtime_error(face.family);
  }
  return store;
}

inline const model::Theme& theme() {
  static const model::Theme theme = pptx::style::default_theme();
  return theme;
}

// A run of text in a family at a size in points.
inline InputRun run(std::string text, double size = 18, std::string family = "DejaVu Sans") {
  InputRun r;
  r.text = std::move(text);
  r.input.size = size;
  r.input.family = std::move(family);
  return r;
}

inline ParagraphInput paragraph(std::vector<InputRun> runs) {
  ParagraphInput p;
  p.runs = std::move(runs);
  return p;
}

// A body whose own text body carries the given paragraph properties, one per
// paragraph (the list may be shorter).
struct BodyFixture {
  model::TextBody body;
  drawingml::ParagraphStyleSources sources() const {
    drawingml::ParagraphStyleSources s;
    s.own_body = &body;
    return s;
  }
  void properties(std::size_t i, model::ParagraphProperties p) {
    if (body.paragraphs.size() <= i) body.paragraphs.resize(i + 1);
    body.paragraphs[i].properties = std::move(p);
  }
};

// A run's style as a copy of its own, so that a change to it reaches no other
// run of the paragraph.
inline text::ResolvedRunStyle& own_style(LayoutParagraph& p, std::size_t run) {
  p.styles.push_back(p.style_of(p.runs[run]));
  p.runs[run].style = static_cast<std::uint32_t>(p.styles.size() - 1);
  return p.styles.back();
}

inline TextBodyLayout prepare(const text::FontStore& store, const std::vector<ParagraphInput>& paragraphs,
                              const drawingml::ParagraphStyleSources& sources = {}) {
  auto body = layout_text_body(store, theme(), paragraphs, sources);
  if (!body) throw std::runtime_error(body.error().display());
  return std::move(*body);
}

inline text::ParagraphLayoutResult lay_out(const text::FontStore& store, const TextBodyLayout& body, const TextBox& box,
                                           const LineLayoutOptions& options = {}) {
  auto lines = layout_paragraph_lines(store, body, box, options);
  if (!lines) throw std::runtime_error(lines.error().display());
  return **lines;
}

}  // namespace velmora::render::testing
