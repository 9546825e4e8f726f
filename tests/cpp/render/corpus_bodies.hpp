#pragma once
// Every text body of a sample deck (slides, layouts, masters, table cells and
// diagram drawings) as text layout input: its paragraphs, its inheritance
// sources and theme, and the box and options its frame gives. Shared by the
// corpus test and the text layout benchmark.
#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pptx/model/shape_search.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/queries.hpp"
#include "pptx/style/layout_lookup.hpp"
#include "pptx/style/theme_defaults.hpp"
#include "render/paragraph_lines.hpp"
#include "render/text_body.hpp"

namespace velmora::render::testing {

struct CorpusBody {
  std::string where;
  std::vector<ParagraphInput> paragraphs;
  drawingml::ParagraphStyleSources sources;
  const model::Theme* theme = nullptr;
  TextBox box;
  LineLayoutOptions options;
};

// The bodies point into the deck's package and themes, so a deck is never
// moved.
struct CorpusDeck {
  model::PptxPackage package;
  std::deque<model::Theme> themes;
  std::vector<CorpusBody> bodies;
};

namespace corpus_detail {

inline const model::Shape* placeholder_shape(const std::vector<model::ShapeNode>& nodes, const model::Placeholder& ph) {
  for (const model::ShapeNode& node : nodes) {
    const auto& common = std::visit([](const auto& n) -> const model::ShapeCommon& { return n.common; }, node);
    if (common.placeholder && model::placeholder_matches(*common.placeholder, ph)) {
      return std::get_if<model::Shape>(&node);
    }
    if (const auto* group = std::get_if<model::GroupShape>(&node)) {
      if (const model::Shape* shape = placeholder_shape(group->children, ph)) return shape;
    }
  }
  return nullptr;
}

// The paragraphs of a model text body as layout input; fields keep their
// stored text.
inline std::vector<ParagraphInput> inputs_of(const model::TextBody& body, const model::Theme& theme) {
  std::vector<ParagraphInput> out;
  for (const model::TextParagraph& p : body.paragraphs) {
    ParagraphInput input;
    input.alignment = p.properties.alignment;
    input.bullet = p.properties.bullet.to_optional();
    input.level = p.properties.level;
    for (const model::TextRun& r : p.runs)
      input.runs.push_back({text::inherited_run_input(r.properties, theme), r.text});
    out.push_back(std::move(input));
  }
  return out;
}

class Walk {
 public:
  Walk(CorpusDeck& deck, const model::Theme& theme, const pptx::style::LayoutAndMaster& chain,
       const model::SlideLayout* layout_sources, std::string where)
      : deck_(deck), theme_(theme), chain_(chain), layout_sources_(layout_sources), where_(std::move(where)) {}

  void nodes(const std::vector<model::ShapeNode>& list) {
    for (const model::ShapeNode& node : list) {
      if (const auto* s = std::get_if<model::Shape>(&node); s && s->text) {
        shape(*s);
      } else if (const auto* g = std::get_if<model::GroupShape>(&node)) {
        nodes(g->children);
      } else if (const auto* f = std::get_if<model::GraphicFrame>(&node)) {
        if (const auto* t = std::get_if<model::Table>(&f->data)) {
          for (const auto& row : t->rows) {
            model::ShapeTransform cell_box = f->common.transform;
            cell_box.width /= std::max<std::int64_t>(1, static_cast<std::int64_t>(row.cells.size()));
            for (const auto& cell : row.cells) body(cell.text, {}, cell_box);
          }
        }
        if (const auto* d = std::get_if<model::GraphicDiagram>(&f->data); d && d->drawingPartPath) {
          for (const auto& drawing : deck_.package.diagramDrawings) {
            if (drawing.partPath == *d->drawingPartPath) nodes(drawing.shapes);
          }
        }
      }
    }
  }

 private:
  void shape(const model::Shape& s) {
    drawingml::ParagraphStyleSources sources;
    if (s.style && s.style->fontColor) sources.style_font_color = &*s.style->fontColor;
    model::ShapeTransform at = s.common.transform;
    if (s.common.placeholder) {
      const model::Placeholder& ph = *s.common.placeholder;
      sources.placeholder = &ph;
      const model::Shape* from_layout = layout_sources_ ? placeholder_shape(layout_sources_->shapes, ph) : nullptr;
      const model::Shape* from_master = chain_.master ? placeholder_shape(chain_.master->shapes, ph) : nullptr;
      if (from_layout && from_layout->text) sources.layout_placeholder_body = &*from_layout->text;
      if (from_master && from_master->text) sources.master_placeholder_body = &*from_master->text;
      // A placeholder without a box of its own takes the one it inherits.
      for (const model::Shape* inherited : {from_layout, from_master}) {
        if (at.width == 0 && at.height == 0 && inherited) at = inherited->common.transform;
      }
    }
    body(*s.text, sources, at);
  }

  void body(const model::TextBody& text_body, drawingml::ParagraphStyleSources sources,
            const model::ShapeTransform& at) {
    const model::PptxPackage& pkg = deck_.package;
    sources.own_body = &text_body;
    sources.master = chain_.master;
    sources.presentation_default_levels = pkg.presentation.defaultTextStyle;
    if (pkg.presentation.defaultTextParagraph) {
      sources.presentation_default_paragraph = &*pkg.presentation.defaultTextParagraph;
    }
    const auto px = [](std::int64_t emu) { return static_cast<float>(static_cast<double>(emu) / 9525); };
    const float left = px(text_body.insetLeft.value_or(91'440));
    const float right = px(text_body.insetRight.value_or(91'440));
    const float top = px(text_body.insetTop.value_or(45'720));
    CorpusBody out;
    out.where = where_;
    out.paragraphs = inputs_of(text_body, theme_);
    out.sources = sources;
    out.theme = &theme_;
    out.box = {px(at.x) + left, px(at.y) + top, std::abs(px(at.width) - left - right), px(at.height)};
    out.options.wrap = text_body.wrap.value_or(true);
    out.options.word_art_vertical = classify_vertical_text(text_body.vertical) == VerticalTextKind::WordArtVertical;
    if (const auto* normal = text_body.autofit ? std::get_if<model::TextAutofitNormal>(&*text_body.autofit) : nullptr) {
      out.options.font_scale = static_cast<float>(std::clamp(normal->fontScale.value_or(1.0), 0.1, 1.0));
    }
    deck_.bodies.push_back(std::move(out));
  }

  CorpusDeck& deck_;
  const model::Theme& theme_;
  pptx::style::LayoutAndMaster chain_;
  const model::SlideLayout* layout_sources_;
  std::string where_;
};

}  // namespace corpus_detail

// Reads a deck and collects its text bodies; nothing when it does not load.
inline std::unique_ptr<CorpusDeck> load_corpus_deck(std::span<const std::uint8_t> bytes) {
  auto pkg = pptx::package::load_pptx_package(bytes, {});
  if (!pkg) return nullptr;
  auto deck = std::make_unique<CorpusDeck>();
  deck->package = std::move(*pkg);
  const model::PptxPackage& p = deck->package;
  for (const model::Slide& slide : p.slides) {
    const auto chain = pptx::style::resolve_layout_and_master(p, slide.partPath, std::nullopt);
    const model::Theme& theme =
        deck->themes.emplace_back(pptx::package::resolve_slide_chain(p, slide.partPath, std::nullopt));
    corpus_detail::Walk(*deck, theme, chain, chain.layout, slide.partPath).nodes(slide.shapes);
  }
  for (const model::SlideLayout& layout : p.layouts) {
    const auto chain = pptx::style::resolve_layout_and_master(p, std::nullopt, layout.partPath);
    const model::Theme& theme =
        deck->themes.emplace_back(pptx::package::resolve_slide_chain(p, std::nullopt, layout.partPath));
    corpus_detail::Walk(*deck, theme, chain, nullptr, layout.partPath).nodes(layout.shapes);
  }
  for (const model::SlideMaster& master : p.masters) {
    const model::ThemePart* part = nullptr;
    for (const auto& t : p.themes) {
      if (master.themePartPath && t.partPath == *master.themePartPath) part = &t;
    }
    if (part == nullptr && !p.themes.empty()) part = &p.themes.front();
    model::Theme& theme = deck->themes.emplace_back(part ? part->theme : pptx::style::default_theme());
    theme.colorMap = master.colorMap;
    corpus_detail::Walk(*deck, theme, {nullptr, nullptr, &master}, nullptr, master.partPath).nodes(master.shapes);
  }
  return deck;
}

}  // namespace velmora::render::testing
