// Over every sample deck: writing a slide's shape tree with every shape kept
// in order gives back the tree unchanged, and writing each paragraph of a
// shape with the text and formatting it already has keeps every run element
// as it was. A reader/writer disagreement on shape
// numbering or on run formatting shows up here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pptx/content/readers.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/queries.hpp"
#include "pptx/writer/paragraph.hpp"
#include "pptx/writer/shape_tree.hpp"
#include "pptx/xml/parser.hpp"
#include "pptx/xml/writer.hpp"
#include "sample_decks.hpp"

namespace {

using namespace velmora;
using namespace velmora::pptx;
using namespace velmora::pptx::writer;

// The paragraph as a rewrite keeps it: the blank text between its children
// goes, and so do runs without text, which the model does not hold and which
// therefore never match a run of it.
xml::XmlElement without_blank_text_and_empty_runs(xml::XmlElement p) {
  p.children.erase_if([](const xml::XmlNode& n) {
    if (const xml::XmlName* text = n.text()) return xml::is_all_white_space(*text);
    const std::string_view local = xml::local_name(n.element()->name);
    if (local != "r" && local != "fld") return false;
    const xml::XmlElement* t = xml::child_by_local_name(*n.element(), "t");
    return !t || xml::element_text_owned(*t).empty();
  });
  return p;
}

TEST(WriterCorpus, UnchangedTreesAndParagraphsStayAsTheyWere) {
  const ParseLimits limits;
  std::size_t slides = 0, paragraphs = 0;
  for (const auto& path : velmora::test::sample_deck_paths()) {
    const std::vector<std::uint8_t> bytes = velmora::test::read_file_bytes(path);
    auto package = package::load_pptx_package(bytes, limits);
    ASSERT_TRUE(package) << path << ": " << package.error().display();
    const SourcePackage source = source_package_of(*package);
    for (const model::Slide& slide : package->slides) {
      SCOPED_TRACE(path.filename().string() + " " + slide.partPath);
      PartStaging staging(source);
      ParseBudget budget(limits);
      auto part = parse_current_part(staging, slide.partPath, budget);
      ASSERT_TRUE(part && *part);
      xml::XmlElement root = std::move(**part);
      NamespacePrefixes prefixes = ensure_standard_prefixes(root);
      xml::XmlElement* tree = nullptr;
      for (auto& node : root.children)
        if (node.element() && xml::local_name(node.element()->name) == "cSld")
          for (auto& child : node.element()->children)
            if (child.element() && xml::local_name(child.element()->name) == "spTree") tree = child.element();
      ASSERT_TRUE(tree);
      const model::Theme theme = package::resolve_slide_chain(*package, slide.partPath, std::nullopt);

      // Every paragraph of a top-level shape, written over itself.
      for (xml::XmlNode& node : tree->children) {
        const xml::XmlElement* sp = node.element();
        const xml::XmlElement* body =
            sp && xml::local_name(sp->name) == "sp" ? xml::child_by_local_name(*sp, "txBody") : nullptr;
        if (!body) continue;
        auto text = content::read_text_body(body->children, slide.partPath, budget);
        ASSERT_TRUE(text);
        std::size_t index = 0;
        for (const xml::XmlNode& child : body->children) {
          const xml::XmlElement* p = child.element();
          if (!p || xml::local_name(p->name) != "p") continue;
          ASSERT_LT(index, text->paragraphs.size());
          ParagraphPatch patch;
          patch.sourceIndex = index;
          patch.changed = true;
          for (const model::TextRun& run : text->paragraphs[index++].runs)
            patch.runs.push_back({run.properties, run.text});
          const xml::XmlElement expected = without_blank_text_and_empty_runs(*p);
          const xml::XmlElement written = write_paragraphs(patch, *p, &theme, prefixes.drawingml);
          EXPECT_EQ(xml::to_xml_fragment(written), xml::to_xml_fragment(expected));
          ++paragraphs;
        }
      }

      const auto& facts = package->source->slideShapeElements.at(slide.partPath);
      std::vector<ShapeWrite> writes;
      for (std::size_t i = 0; i < facts.shapeRecords.size(); ++i) writes.push_back({KeepShape{i}});
      const xml::XmlElement before = *tree;
      std::optional<std::uint32_t> next_id = 1;
      ShapeTreeContext context{
          next_id, &theme, prefixes, slide.partPath, package->shapeElements == model::ShapeElements::withoutConnectors,
          staging, budget};
      ASSERT_TRUE(write_shape_tree(*tree, writes, context));
      EXPECT_TRUE(xml::xml_nodes_eq(tree->children, before.children));
      ++slides;
    }
  }
  EXPECT_GT(slides, 0u);
  EXPECT_GT(paragraphs, 0u);
}

}  // namespace
