// Over every sample deck, the resolvers answer for everything a slide shows:
// every colour of every shape, run, paragraph, background and table cell
// resolves against its slide's theme and colour map, every paragraph gets its
// inherited style and list label, every table cell its style. The counts per
// deck are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "drawingml/style/auto_number.hpp"
#include "drawingml/style/paragraph_inheritance.hpp"
#include "drawingml/style/table_cell_style.hpp"
#include "pptx/model/shape_search.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/queries.hpp"
#include "pptx/style/color_resolution.hpp"
#include "pptx/style/layout_lookup.hpp"
#include "pptx/style/theme_defaults.hpp"
#include "sample_decks.hpp"

namespace velmora::drawingml {
namespace {

namespace style = pptx::style;

struct Counts {
  std::size_t colours = 0;
  std::size_t paragraphs = 0;
  std::size_t labels = 0;
  std::size_t cells = 0;
  std::vector<std::string> failures;
};

const model::ShapeCommon& common_of(const model::ShapeNode& node) {
  return std::visit([](const auto& n) -> const model::ShapeCommon& { return n.common; }, node);
}

// The text body of the first node, in pre-order, whose placeholder matches.
const model::TextBody* placeholder_body(const std::vector<model::ShapeNode>& nodes, const model::Placeholder& ph) {
  for (const model::ShapeNode& node : nodes) {
    const model::ShapeCommon& common = common_of(node);
    if (common.placeholder && model::placeholder_matches(*common.placeholder, ph)) {
      const auto* shape = std::get_if<model::Shape>(&node);
      return shape && shape->text ? &*shape->text : nullptr;
    }
    if (const auto* group = std::get_if<model::GroupShape>(&node))
      if (const model::TextBody* body = placeholder_body(group->children, ph)) return body;
  }
  return nullptr;
}

const model::ThemePart* theme_part_of(const model::PptxPackage& pkg, const model::SlideMaster* master) {
  if (master && master->themePartPath)
    for (const auto& t : pkg.themes)
      if (t.partPath == *master->themePartPath) return &t;
  return pkg.themes.empty() ? nullptr : &pkg.themes.front();
}

// One shape tree with the theme, colour map and inheritance sources in force.
class TreeWalk {
 public:
  TreeWalk(const model::PptxPackage& pkg, const model::Theme& theme, const style::LayoutAndMaster& chain,
           const model::SlideLayout* layout_sources, Counts& counts, std::string where)
      : pkg_(pkg),
        theme_(theme),
        chain_(chain),
        layout_sources_(layout_sources),
        counts_(counts),
        where_(std::move(where)) {
    const model::ThemePart* part = theme_part_of(pkg, chain.master);
    if (part) format_ = &part->formatScheme;
  }

  void colour(const model::ColorValue& c) {
    ++counts_.colours;
    auto hex = style::resolve_color_hex(c, &theme_);
    auto with_alpha = style::format_color_with_alpha(c, &theme_);
    if (!hex || !with_alpha || with_alpha->substr(0, 7) != *hex)
      counts_.failures.push_back(where_ + ": colour " + c.rgb.value_or("") + c.themeColor.value_or(""));
  }
  // An absent colour (an empty optional or box) counts nothing.
  template <class Maybe>
  void colour(const Maybe& c) {
    if (c) colour(*c);
  }

  void fill(const model::ShapeFill& f) {
    colour(f.color);
    if (f.gradient)
      for (const auto& stop : f.gradient->stops) colour(stop.color);
  }
  template <class Maybe>
  void fill(const Maybe& f) {
    if (f) fill(*f);
  }
  void fill_reference(const model::StyleReference& reference) {
    colour(reference.color);
    fill(style::resolve_fill_reference(format_ ? *format_ : model::ThemeFormatScheme{}, reference, &theme_));
  }

  void outline(const model::ShapeOutline& o) {
    colour(o.color);
    if (o.gradient)
      for (const auto& stop : o.gradient->stops) colour(stop.color);
  }
  void effects(const model::ShapeEffects& e) {
    if (e.outerShadow) colour(e.outerShadow->color);
  }

  void shape_style(const model::ShapeStyle& s) {
    colour(s.fontColor);
    if (s.fill) fill_reference(*s.fill);
    if (s.line) {
      auto ref = style::resolve_reference_color(*s.line, &theme_);
      if (s.line->color && !ref) counts_.failures.push_back(where_ + ": line reference colour");
      const std::size_t i = s.line->index;
      if (format_ && i >= 1 && i <= format_->lines.size() && format_->lines[i - 1])
        colour(style::substitute_placeholder_color(format_->lines[i - 1]->color, ref));
    }
  }

  void run_properties(const model::RunProperties& r) {
    colour(r.color);
    if (r.effects) effects(*r.effects);
  }
  void paragraph_properties(const model::ParagraphProperties& p) {
    if (p.defaultRun) run_properties(*p.defaultRun);
    if (p.bulletColor)
      if (const auto* c = std::get_if<model::BulletColorValue>(&*p.bulletColor)) colour(c->value);
  }

  void text(const model::TextBody& body, ParagraphStyleSources sources) {
    for (const auto& level : body.listStyle) paragraph_properties(level);
    if (body.defaultListStyle) paragraph_properties(*body.defaultListStyle);
    sources.own_body = &body;
    sources.master = chain_.master;
    sources.presentation_default_levels = pkg_.presentation.defaultTextStyle;
    if (pkg_.presentation.defaultTextParagraph)
      sources.presentation_default_paragraph = &*pkg_.presentation.defaultTextParagraph;
    AutoNumberCounters counters;
    for (std::size_t i = 0; i < body.paragraphs.size(); ++i) {
      const model::TextParagraph& paragraph = body.paragraphs[i];
      paragraph_properties(paragraph.properties);
      for (const auto& run : paragraph.runs) run_properties(run.properties);
      if (paragraph.endProperties) run_properties(*paragraph.endProperties);

      const std::uint32_t level = paragraph.properties.level;
      const model::ParagraphProperties resolved = resolve_inherited_paragraph_style(sources, i, level, nullptr);
      ++counts_.paragraphs;
      paragraph_properties(resolved);
      bool has_text = false;
      for (const auto& run : paragraph.runs) has_text = has_text || !run.text.empty();
      const AutoNumberLabel label = next_auto_number_label(counters, resolved.bullet.to_optional(), level, has_text);
      if (!std::holds_alternative<NoLabel>(label)) ++counts_.labels;
    }
  }

  void table(const model::Table& t) {
    static const model::TableStyle kNoStyle;
    const model::TableStyle* table_style = &kNoStyle;
    if (t.properties.styleId) table_style = pkg_.tableStyles.find(*t.properties.styleId);
    if (!table_style) {
      counts_.failures.push_back(where_ + ": table style " + *t.properties.styleId);
      return;
    }
    const auto rows = static_cast<std::uint32_t>(t.rows.size());
    for (std::uint32_t r = 0; r < rows; ++r) {
      const auto columns = static_cast<std::uint32_t>(t.rows[r].cells.size());
      for (std::uint32_t c = 0; c < columns; ++c) {
        const model::TableCell& cell = t.rows[r].cells[c];
        ResolvedCellStyle resolved = resolve_table_cell_style(*table_style, t.properties, {r, c, rows, columns});
        model::TableCellStyle own;
        own.fill = cell.fill.to_optional();
        const std::pair<const model::Boxed<model::ShapeOutline>*, std::optional<model::TableCellBorder>*> sides[] = {
            {&cell.borders.left, &own.borders.left},
            {&cell.borders.right, &own.borders.right},
            {&cell.borders.top, &own.borders.top},
            {&cell.borders.bottom, &own.borders.bottom}};
        for (const auto& [from, to] : sides)
          if (*from) *to = model::TableCellBorder(**from);
        apply_table_part_cell_properties(resolved, own, {true, true, true, true});
        ++counts_.cells;
        colour(resolved.text_color);
        fill(resolved.fill);
        for (const auto* border : {&resolved.left, &resolved.right, &resolved.top, &resolved.bottom})
          if (*border) outline(**border);
        text(cell.text, {});
      }
    }
  }

  void picture(const model::Picture& p) {
    fill(p.fill);
    if (p.outline) outline(*p.outline);
    if (p.shapeEffects) effects(*p.shapeEffects);
    if (p.style) shape_style(*p.style);
    for (const auto& effect : p.effects) {
      if (const auto* d = std::get_if<model::BlipDuotone>(&effect)) {
        colour(d->shadow);
        colour(d->highlight);
      }
      if (const auto* c = std::get_if<model::BlipColorChange>(&effect)) {
        colour(c->from);
        colour(c->to);
      }
    }
  }

  void nodes(const std::vector<model::ShapeNode>& list) {
    for (const model::ShapeNode& node : list) {
      if (const auto* s = std::get_if<model::Shape>(&node)) {
        fill(s->fill);
        if (s->outline) outline(*s->outline);
        if (s->effects) effects(*s->effects);
        if (s->style) shape_style(*s->style);
        if (s->text) text(*s->text, sources_for(*s));
      } else if (const auto* p = std::get_if<model::Picture>(&node)) {
        picture(*p);
      } else if (const auto* g = std::get_if<model::GroupShape>(&node)) {
        nodes(g->children);
      } else if (const auto* f = std::get_if<model::GraphicFrame>(&node)) {
        if (const auto* t = std::get_if<model::Table>(&f->data)) table(*t);
        if (const auto* u = std::get_if<model::GraphicUnknown>(&f->data); u && u->picture) picture(*u->picture);
        if (const auto* d = std::get_if<model::GraphicDiagram>(&f->data); d && d->drawingPartPath)
          for (const auto& drawing : pkg_.diagramDrawings)
            if (drawing.partPath == *d->drawingPartPath) nodes(drawing.shapes);
      }
    }
  }

  void background(const std::optional<model::ShapeFill>& f, const std::optional<model::StyleReference>& reference) {
    fill(f);
    if (reference) fill_reference(*reference);
  }

 private:
  ParagraphStyleSources sources_for(const model::Shape& shape) {
    ParagraphStyleSources sources;
    if (shape.style) sources.style_font_color = shape.style->fontColor ? &*shape.style->fontColor : nullptr;
    if (!shape.common.placeholder) return sources;
    const model::Placeholder& ph = *shape.common.placeholder;
    sources.placeholder = &ph;
    if (layout_sources_) sources.layout_placeholder_body = placeholder_body(layout_sources_->shapes, ph);
    // On the master itself a placeholder finds its own body, which overlays
    // the same properties twice to the same result.
    if (chain_.master) sources.master_placeholder_body = placeholder_body(chain_.master->shapes, ph);
    return sources;
  }

  const model::PptxPackage& pkg_;
  const model::Theme& theme_;
  style::LayoutAndMaster chain_;
  const model::SlideLayout* layout_sources_;
  const model::ThemeFormatScheme* format_ = nullptr;
  Counts& counts_;
  std::string where_;
};

Counts walk_package(const model::PptxPackage& pkg) {
  Counts counts;
  for (const model::Slide& slide : pkg.slides) {
    const auto chain = style::resolve_layout_and_master(pkg, slide.partPath, std::nullopt);
    const model::Theme theme = pptx::package::resolve_slide_chain(pkg, slide.partPath, std::nullopt);
    TreeWalk walk(pkg, theme, chain, chain.layout, counts, slide.partPath);
    walk.background(slide.background, slide.backgroundReference);
    walk.nodes(slide.shapes);
  }
  for (const model::SlideLayout& layout : pkg.layouts) {
    const auto chain = style::resolve_layout_and_master(pkg, std::nullopt, layout.partPath);
    const model::Theme theme = pptx::package::resolve_slide_chain(pkg, std::nullopt, layout.partPath);
    TreeWalk walk(pkg, theme, chain, nullptr, counts, layout.partPath);
    walk.background(layout.background, layout.backgroundReference);
    walk.nodes(layout.shapes);
  }
  for (const model::SlideMaster& master : pkg.masters) {
    const model::ThemePart* part = theme_part_of(pkg, &master);
    model::Theme theme = part ? part->theme : style::default_theme();
    theme.colorMap = master.colorMap;
    TreeWalk walk(pkg, theme, {nullptr, nullptr, &master}, nullptr, counts, master.partPath);
    walk.background(master.background, master.backgroundReference);
    walk.nodes(master.shapes);
  }
  return counts;
}

TEST(StyleCorpus, EverySampleDeckResolves) {
  const std::vector<std::filesystem::path> decks = test::sample_deck_paths();
  ASSERT_EQ(decks.size(), 67u);

  Counts total;
  std::cout << "deck colours paragraphs labels cells\n";
  for (const auto& path : decks) {
    const std::string name = path.filename().string();
    auto pkg = pptx::package::load_pptx_package(test::read_file_bytes(path), {});
    ASSERT_TRUE(pkg) << name << ": " << pkg.error().display();
    const Counts c = walk_package(*pkg);
    std::cout << name << " " << c.colours << " " << c.paragraphs << " " << c.labels << " " << c.cells << "\n";
    for (const auto& failure : c.failures) ADD_FAILURE() << name << " " << failure;
    total.colours += c.colours;
    total.paragraphs += c.paragraphs;
    total.labels += c.labels;
    total.cells += c.cells;
  }
  std::cout << "total " << total.colours << " " << total.paragraphs << " " << total.labels << " " << total.cells
            << "\n";
  EXPECT_GT(total.colours, 0u);
  EXPECT_GT(total.paragraphs, 0u);
  EXPECT_GT(total.labels, 0u);
  EXPECT_GT(total.cells, 0u);
}

}  // namespace
}  // namespace velmora::drawingml
