// Every sample deck loads with its full slide content. The table pins, per
// deck, how many slides, shapes, paragraphs and runs the package holds, so a
// reader that starts dropping or inventing content shows up here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "pptx/model/package_json.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/queries.hpp"
#include "sample_decks.hpp"

namespace {

using namespace velmora::pptx;

struct Counts {
  std::size_t slides = 0;
  std::size_t shapes = 0;
  std::size_t paragraphs = 0;
  std::size_t runs = 0;
  bool operator==(const Counts&) const = default;
};

void count_text(const model::TextBody& body, Counts& c) {
  c.paragraphs += body.paragraphs.size();
  for (const auto& p : body.paragraphs) c.runs += p.runs.size();
}

// Counts the shapes of a list the way the readers count them: groups, their
// members, graphic frames and an embedded object's fallback picture.
void count_shapes(const std::vector<model::ShapeNode>& shapes, Counts& c) {
  std::vector<const std::vector<model::ShapeNode>*> lists{&shapes};
  while (!lists.empty()) {
    const auto* list = lists.back();
    lists.pop_back();
    for (const model::ShapeNode& node : *list) {
      ++c.shapes;
      if (const auto* s = std::get_if<model::Shape>(&node); s && s->text) count_text(*s->text, c);
      if (const auto* g = std::get_if<model::GroupShape>(&node)) lists.push_back(&g->children);
      if (const auto* f = std::get_if<model::GraphicFrame>(&node)) {
        if (const auto* t = std::get_if<model::Table>(&f->data))
          for (const auto& row : t->rows)
            for (const auto& cell : row.cells) count_text(cell.text, c);
        if (const auto* u = std::get_if<model::GraphicUnknown>(&f->data); u && u->picture) ++c.shapes;
      }
    }
  }
}

Counts count_package(const model::PptxPackage& pkg) {
  Counts c;
  c.slides = pkg.slides.size();
  for (const auto& s : pkg.slides) count_shapes(s.shapes, c);
  for (const auto& l : pkg.layouts) count_shapes(l.shapes, c);
  for (const auto& m : pkg.masters) count_shapes(m.shapes, c);
  for (const auto& d : pkg.diagramDrawings) count_shapes(d.shapes, c);
  return c;
}

// Slides, shapes, paragraphs and runs of slides, layouts, masters and diagram
// drawings together.
const std::map<std::string, Counts> kExpected = {
    {"cht-axis-props.pptx", {8, 8, 0, 0}},
    {"cht-category-access.pptx", {4, 4, 0, 0}},
    {"cht-chart-props.pptx", {2, 4, 0, 0}},
    {"cht-chart-type.pptx", {8, 31, 0, 0}},
    {"cht-charts.pptx", {1, 1, 0, 0}},
    {"cht-datalabels.pptx", {5, 5, 0, 0}},
    {"cht-gridlines-props.pptx", {1, 1, 0, 0}},
    {"cht-legend-props.pptx", {3, 3, 0, 0}},
    {"cht-legend.pptx", {2, 2, 0, 0}},
    {"cht-marker-props.pptx", {1, 1, 0, 0}},
    {"cht-plot-props.pptx", {5, 5, 0, 0}},
    {"cht-point-access.pptx", {3, 3, 0, 0}},
    {"cht-point-props.pptx", {3, 3, 0, 0}},
    {"cht-replace-data.pptx", {7, 7, 0, 0}},
    {"cht-series.pptx", {11, 11, 0, 0}},
    {"cht-ticklabels-props.pptx", {2, 2, 0, 0}},
    {"default.pptx", {0, 63, 99, 86}},
    {"dml-effect.pptx", {1, 2, 2, 2}},
    {"dml-fill.pptx", {2, 17, 21, 20}},
    {"dml-line.pptx", {4, 12, 13, 26}},
    {"ext-rels.pptx", {1, 1, 1, 2}},
    {"font-color.pptx", {1, 5, 5, 5}},
    {"lyt-shapes.pptx", {0, 5, 12, 12}},
    {"minimal.pptx", {0, 0, 0, 0}},
    {"missing_rels_item.pptx", {1, 65, 101, 88}},
    {"mst-placeholders.pptx", {0, 3, 6, 6}},
    {"mst-shapes.pptx", {0, 2, 1, 1}},
    {"mst-slide-layouts.pptx", {0, 4, 8, 8}},
    {"no-core-props.pptx", {1, 65, 101, 88}},
    {"no-slides.pptx", {0, 63, 99, 86}},
    {"ph-inherit-props.pptx", {2, 8, 16, 14}},
    {"ph-populated-placeholders.pptx", {9, 27, 35, 14}},
    {"ph-unpopulated-placeholders.pptx", {9, 18, 20, 11}},
    {"prs-add-slide.pptx", {1, 13, 21, 18}},
    {"prs-notes.pptx", {1, 0, 0, 0}},
    {"prs-properties.pptx", {0, 0, 0, 0}},
    {"prs-slide-masters.pptx", {0, 8, 12, 10}},
    {"shp-access-chart.pptx", {2, 2, 4, 0}},
    {"shp-access-ole-object.pptx", {1, 2, 0, 0}},
    {"shp-autoshape-adjustments.pptx", {1, 1, 1, 0}},
    {"shp-autoshape-props.pptx", {1, 1, 2, 10}},
    {"shp-common-props.pptx", {2, 20, 19, 3}},
    {"shp-connector-props.pptx", {2, 3, 0, 0}},
    {"shp-embedded-pptx.pptx", {1, 65, 101, 86}},
    {"shp-freeform.pptx", {1, 0, 0, 0}},
    {"shp-groupshape.pptx", {1, 5, 4, 0}},
    {"shp-movie-props.pptx", {1, 1, 0, 0}},
    {"shp-picture.pptx", {2, 4, 0, 0}},
    {"shp-pos-and-size.pptx", {3, 3, 9, 4}},
    {"shp-shapes.pptx", {2, 22, 28, 19}},
    {"sld-background.pptx", {2, 0, 0, 0}},
    {"sld-blank.pptx", {1, 0, 0, 0}},
    {"sld-notes.pptx", {2, 0, 0, 0}},
    {"sld-slide.pptx", {2, 1, 1, 1}},
    {"sld-slides.pptx", {3, 0, 0, 0}},
    {"tbl-cell.pptx", {3, 4, 54, 20}},
    {"test-image-jpg-mime.pptx", {1, 64, 99, 86}},
    {"test.pptx", {1, 65, 101, 88}},
    {"test_slides.pptx", {1, 74, 109, 94}},
    {"tests-test_files-minimal.pptx", {0, 0, 0, 0}},
    {"tests-test_files-test.pptx", {1, 65, 101, 88}},
    {"txt-fit-text.pptx", {1, 1, 1, 1}},
    {"txt-font-props.pptx", {5, 10, 10, 20}},
    {"txt-font-typeface.pptx", {1, 5, 5, 11}},
    {"txt-paragraph-spacing.pptx", {3, 3, 7, 7}},
    {"txt-text-frame.pptx", {2, 6, 8, 8}},
    {"txt-text.pptx", {2, 3, 8, 15}},
};

TEST(ContentCorpus, EveryDeckLoadsWithItsSlideContent) {
  const std::filesystem::path dir = std::filesystem::path(VELMORA_SHARED_DIR) / "corpus" / "pptx";
  std::map<std::string, Counts> seen;
  std::ostringstream table;  // the rows of a new table, shown when the decks change
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".pptx") continue;
    const std::string name = entry.path().filename().string();
    auto pkg = package::load_pptx_package(velmora::test::read_file_bytes(entry.path()), {});
    ASSERT_TRUE(pkg) << name << ": " << pkg.error().display();
    seen[name] = count_package(*pkg);
    // The package as stored JSON reads back to the same package, with the
    // same counts, and writes the same text again.
    std::string text;
    model::write_package_json(*pkg, text);
    auto back = model::parse_package_json(text);
    ASSERT_TRUE(back) << name << ": " << back.error().display();
    EXPECT_TRUE(*back == *pkg) << name;
    EXPECT_EQ(count_package(*back), seen[name]) << name;
    std::string again;
    model::write_package_json(*back, again);
    EXPECT_TRUE(text == again) << name;
    // Every chart, diagram and picture reference of a slide resolves to a part
    // of the package in these well-formed decks.
    for (const auto& slide : pkg->slides) {
      std::vector<const std::vector<model::ShapeNode>*> lists{&slide.shapes};
      while (!lists.empty()) {
        const auto* list = lists.back();
        lists.pop_back();
        for (const auto& node : *list) {
          if (const auto* g = std::get_if<model::GroupShape>(&node)) lists.push_back(&g->children);
          if (const auto* p = std::get_if<model::Picture>(&node)) {
            ASSERT_TRUE(p->mediaPartPath) << name << " " << p->common.name;
            EXPECT_TRUE(package::find_package_part(pkg->source->sourceParts, *p->mediaPartPath)) << name;
          }
          const auto* f = std::get_if<model::GraphicFrame>(&node);
          if (const auto* chart = f ? std::get_if<model::GraphicChart>(&f->data) : nullptr) {
            ASSERT_TRUE(chart->partPath) << name;
            EXPECT_TRUE(package::find_package_part(pkg->source->sourceParts, *chart->partPath)) << name;
          }
          if (const auto* diagram = f ? std::get_if<model::GraphicDiagram>(&f->data) : nullptr) {
            ASSERT_TRUE(diagram->drawingPartPath) << name;
            bool read = false;
            for (const auto& d : pkg->diagramDrawings) read = read || d.partPath == *diagram->drawingPartPath;
            EXPECT_TRUE(read) << name;
          }
        }
      }
    }
  }
  for (const auto& [name, c] : seen)
    table << "    {\"" << name << "\", {" << c.slides << ", " << c.shapes << ", " << c.paragraphs << ", " << c.runs
          << "}},\n";
  EXPECT_EQ(seen.size(), kExpected.size()) << table.str();
  for (const auto& [name, expected] : kExpected) {
    auto it = seen.find(name);
    ASSERT_NE(it, seen.end()) << name;
    EXPECT_EQ(it->second.slides, expected.slides) << name;
    EXPECT_EQ(it->second.shapes, expected.shapes) << name;
    EXPECT_EQ(it->second.paragraphs, expected.paragraphs) << name;
    EXPECT_EQ(it->second.runs, expected.runs) << name;
  }
}

}  // namespace
