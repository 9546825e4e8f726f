// Over every sample deck, with the test fonts registered as a host would
// register them, every run of every shape and table cell (slides, layouts,
// masters and diagram drawings) resolves its style and face against its
// inherited paragraph style and theme, and shapes. The counts per deck are
// printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "drawingml/style/paragraph_inheritance.hpp"
#include "json/utf8.hpp"
#include "pptx/model/shape_search.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/queries.hpp"
#include "pptx/style/layout_lookup.hpp"
#include "pptx/style/theme_defaults.hpp"
#include "sample_decks.hpp"
#include "test_fonts.hpp"
#include "text/run_style.hpp"
#include "text/shaping.hpp"
#include "text/unicode_properties.hpp"

namespace velmora::text {
namespace {

namespace model = pptx::model;
namespace style = pptx::style;
using drawingml::ParagraphStyleSources;
using testing::test_font;
using testing::TestFont;

struct Counts {
  std::size_t model_runs = 0;  // the runs the package holds
  std::size_t runs = 0;        // resolved: the model runs and one per empty paragraph
  std::size_t stand_ins = 0;   // runs whose family and style have no face of their own
  std::size_t width_overrides = 0;
  std::size_t clusters = 0;
  std::vector<std::string> failures;
};

// The text body of the first node, in pre-order, whose placeholder matches.
const model::TextBody* placeholder_body(const std::vector<model::ShapeNode>& nodes, const model::Placeholder& ph) {
  for (const model::ShapeNode& node : nodes) {
    const auto& common = std::visit([](const auto& n) -> const model::ShapeCommon& { return n.common; }, node);
    if (common.placeholder && model::placeholder_matches(*common.placeholder, ph)) {
      const auto* shape = std::get_if<model::Shape>(&node);
      return shape && shape->text ? &*shape->text : nullptr;
    }
    if (const auto* group = std::get_if<model::GroupShape>(&node))
      if (const model::TextBody* body = placeholder_body(group->children, ph)) return body;
  }
  return nullptr;
}

// The end-of-paragraph settings of paragraph i along the body chain.
const model::RunProperties* end_properties(const ParagraphStyleSources& sources, std::size_t i) {
  for (const model::TextBody* body :
       {sources.own_body, sources.layout_placeholder_body, sources.master_placeholder_body})
    if (body && i < body->paragraphs.size() && body->paragraphs[i].endProperties)
      return &*body->paragraphs[i].endProperties;
  return nullptr;
}

// One shape tree with its theme (the colour context) and inheritance sources.
class TreeWalk {
 public:
  TreeWalk(const FontStore& store, const model::PptxPackage& pkg, const model::Theme& theme,
           const style::LayoutAndMaster& chain, const model::SlideLayout* layout_sources, Counts& counts,
           std::string where)
      : store_(store),
        pkg_(pkg),
        theme_(theme),
        chain_(chain),
        layout_sources_(layout_sources),
        counts_(counts),
        where_(std::move(where)) {}

  void nodes(const std::vector<model::ShapeNode>& list) {
    for (const model::ShapeNode& node : list) {
      if (const auto* s = std::get_if<model::Shape>(&node); s && s->text) {
        text(*s->text, sources_for(*s));
      } else if (const auto* g = std::get_if<model::GroupShape>(&node)) {
        nodes(g->children);
      } else if (const auto* f = std::get_if<model::GraphicFrame>(&node)) {
        if (const auto* t = std::get_if<model::Table>(&f->data))
          for (const auto& row : t->rows)
            for (const auto& cell : row.cells) text(cell.text, {});
        if (const auto* d = std::get_if<model::GraphicDiagram>(&f->data); d && d->drawingPartPath)
          for (const auto& drawing : pkg_.diagramDrawings)
            if (drawing.partPath == *d->drawingPartPath) nodes(drawing.shapes);
      }
    }
  }

 private:
  ParagraphStyleSources sources_for(const model::Shape& shape) {
    ParagraphStyleSources sources;
    if (shape.style && shape.style->fontColor) sources.style_font_color = &*shape.style->fontColor;
    if (!shape.common.placeholder) return sources;
    const model::Placeholder& ph = *shape.common.placeholder;
    sources.placeholder = &ph;
    if (layout_sources_) sources.layout_placeholder_body = placeholder_body(layout_sources_->shapes, ph);
    if (chain_.master) sources.master_placeholder_body = placeholder_body(chain_.master->shapes, ph);
    return sources;
  }

  void text(const model::TextBody& body, ParagraphStyleSources sources) {
    sources.own_body = &body;
    sources.master = chain_.master;
    sources.presentation_default_levels = pkg_.presentation.defaultTextStyle;
    if (pkg_.presentation.defaultTextParagraph)
      sources.presentation_default_paragraph = &*pkg_.presentation.defaultTextParagraph;
    std::uint32_t cursor = 0;
    for (std::size_t i = 0; i < body.paragraphs.size(); ++i) {
      const model::TextParagraph& paragraph = body.paragraphs[i];
      const model::Bullet* bullet = paragraph.properties.bullet ? &*paragraph.properties.bullet : nullptr;
      const model::ParagraphProperties resolved =
          resolve_inherited_paragraph_style(sources, i, paragraph.properties.level, bullet);
      const model::RunProperties* inherited = resolved.defaultRun ? &*resolved.defaultRun : nullptr;
      if (paragraph.runs.empty()) {
        const model::RunProperties* end = end_properties(sources, i);
        run(end ? inherited_run_input(*end, theme_) : RunInput{}, inherited, "", cursor);
      }
      for (const model::TextRun& r : paragraph.runs) {
        ++counts_.model_runs;
        run(inherited_run_input(r.properties, theme_), inherited, r.text, cursor);
        cursor += json::utf16_length(r.text);
      }
      ++cursor;
    }
  }

  void run(const RunInput& input, const model::RunProperties* inherited, std::string_view text, std::uint32_t start) {
    ++counts_.runs;
    auto resolved = resolve_run_font(store_, theme_, input, inherited);
    if (!resolved) {
      counts_.failures.push_back(where_ + ": " + resolved.error().display());
      return;
    }
    const ResolvedRunStyle& style = *resolved;
    if (!store_.find_family(normalize_family_key(style.family), style.bold, style.italic)) ++counts_.stand_ins;
    if (style.face.width_override) ++counts_.width_overrides;
    if (style.color.size() != 7 || style.color[0] != '#' || !(style.size > 0 && style.size <= 4096))
      counts_.failures.push_back(where_ + ": style " + style.color + " " + std::to_string(style.size));

    const BreakTable no_breaks;
    const auto segments = split_run_by_coverage(store_, style.face, text, style.bold, style.italic);
    for (std::size_t s = 0; s < segments.size(); ++s) {
      const std::size_t end = s + 1 < segments.size() ? segments[s + 1].start : text.size();
      const std::string_view piece = text.substr(segments[s].start, end - segments[s].start);
      const ShapingSegment segment{store_, text, style, start, piece, no_breaks, 0, segments[s].start};
      ShapedClusters clusters;
      if (auto shaped = shape_run_glyphs(segment, clusters); !shaped) {
        counts_.failures.push_back(where_ + ": shaping \"" + std::string(text) + "\": " + shaped.error().display());
      }
      counts_.clusters += clusters.clusters.size();
    }
  }

  const FontStore& store_;
  const model::PptxPackage& pkg_;
  const model::Theme& theme_;
  style::LayoutAndMaster chain_;
  const model::SlideLayout* layout_sources_;
  Counts& counts_;
  std::string where_;
};

const model::ThemePart* theme_part_of(const model::PptxPackage& pkg, const model::SlideMaster& master) {
  if (master.themePartPath)
    for (const auto& t : pkg.themes)
      if (t.partPath == *master.themePartPath) return &t;
  return pkg.themes.empty() ? nullptr : &pkg.themes.front();
}

Counts walk_package(const FontStore& store, const model::PptxPackage& pkg) {
  Counts counts;
  for (const model::Slide& slide : pkg.slides) {
    const auto chain = style::resolve_layout_and_master(pkg, slide.partPath, std::nullopt);
    const model::Theme theme = pptx::package::resolve_slide_chain(pkg, slide.partPath, std::nullopt);
    TreeWalk(store, pkg, theme, chain, chain.layout, counts, slide.partPath).nodes(slide.shapes);
  }
  for (const model::SlideLayout& layout : pkg.layouts) {
    const auto chain = style::resolve_layout_and_master(pkg, std::nullopt, layout.partPath);
    const model::Theme theme = pptx::package::resolve_slide_chain(pkg, std::nullopt, layout.partPath);
    TreeWalk(store, pkg, theme, chain, nullptr, counts, layout.partPath).nodes(layout.shapes);
  }
  for (const model::SlideMaster& master : pkg.masters) {
    const model::ThemePart* part = theme_part_of(pkg, master);
    model::Theme theme = part ? part->theme : style::default_theme();
    theme.colorMap = master.colorMap;
    TreeWalk(store, pkg, theme, {nullptr, nullptr, &master}, nullptr, counts, master.partPath).nodes(master.shapes);
  }
  return counts;
}

TEST(RunStyleCorpus, EveryRunOfEverySampleDeckResolvesAndShapes) {
  // The first face sets the default family, which stands in for the decks'
  // other families; Calibri, the default theme's minor font, is drawn by its
  // metric-compatible Carlito in regular only, so its other styles stand in
  // too.
  FontStore store;
  const std::pair<const char*, TestFont> faces[] = {
      {"DejaVu Sans", TestFont::DejaVuSans},
      {"Calibri", TestFont::Carlito},
      {"Arial", TestFont::LiberationSans},
      {"IPAGothic", TestFont::IpaGothic},
  };
  for (const auto& [family, font] : faces) ASSERT_TRUE(store.register_font(family, test_font(font), false, false));
  ASSERT_TRUE(store.register_font("Arial", test_font(TestFont::LiberationSansBold), true, false));

  const std::vector<std::filesystem::path> decks = test::sample_deck_paths();
  ASSERT_EQ(decks.size(), 67u);

  Counts total;
  std::cout << "deck runs stand-ins width-overrides clusters\n";
  for (const auto& path : decks) {
    const std::string name = path.filename().string();
    auto pkg = pptx::package::load_pptx_package(test::read_file_bytes(path), {});
    ASSERT_TRUE(pkg) << name << ": " << pkg.error().display();
    const Counts c = walk_package(store, *pkg);
    std::cout << name << " " << c.runs << " " << c.stand_ins << " " << c.width_overrides << " " << c.clusters << "\n";
    for (const auto& failure : c.failures) ADD_FAILURE() << name << " " << failure;
    total.runs += c.runs;
    total.model_runs += c.model_runs;
    total.stand_ins += c.stand_ins;
    total.width_overrides += c.width_overrides;
    total.clusters += c.clusters;
  }
  std::cout << "total " << total.runs << " " << total.stand_ins << " " << total.width_overrides << " " << total.clusters
            << "\n";
  EXPECT_GT(total.model_runs, 0u);
  EXPECT_GT(total.stand_ins, 0u);
  EXPECT_GT(total.clusters, 0u);
}

}  // namespace
}  // namespace velmora::text
