#include "pptx/writer/shape_tree.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pptx/writer/staging.hpp"
#include "support.hpp"

namespace {

using namespace velmora;
using namespace velmora::pptx;
using namespace velmora::pptx::writer;
using velmora::testing::parse_snippet;
using velmora::testing::reparsed;
using velmora::testing::xml_text;

const NamespacePrefixes kPrefixes{"a", "p", "r"};

// Runs the writer over a parsed container; the result as text, or the
// error's display.
struct Fixture {
  std::string write(xml::XmlElement& container, const std::vector<ShapeWrite>& writes,
                    bool connectors_excluded = true) {
    ShapeTreeContext context{next_id, nullptr, kPrefixes, "ppt/slides/slide1.xml", connectors_excluded,
                             staging, budget};
    auto written = write_shape_tree(container, writes, context);
    if (!written) return written.error().display();
    EXPECT_EQ(reparsed(container), xml_text(container));
    return xml_text(container);
  }

  model::PptxPackage package;
  std::vector<opc::PackagePart> parts;
  PartStaging staging{SourcePackage{&package, &parts, {}}};
  ParseLimits limits;
  ParseBudget budget{limits};
  std::optional<std::uint32_t> next_id = 10;
};

ShapeWrite keep(std::size_t index) { return {KeepShape{index}}; }
ShapeWrite patched_shape(std::size_t index, ShapePatch patch) { return {PatchShape{index, std::move(patch)}}; }
ShapeWrite added() {
  NewShapeSpec new_shape;
  new_shape.name = "New";
  return {NewShape{new_shape}};
}

std::string sp_with_id(int id) {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\"/></p:nvSpPr></p:sp>";
}

// One line per container child: the local name, a shape's id, the branches
// of alternate content.
std::string summary(const xml::XmlElement& container);
std::string summary_of(const xml::XmlNode& node) {
  if (const xml::XmlName* text = node.text()) return "'" + *text + "'";
  const xml::XmlElement& e = *node.element();
  std::string out(xml::local_name(e.name));
  if (auto ids = xml::descendants_by_local_name_owned(e, "cNvPr"); !ids.empty() && is_shape_element(false, out))
    out += "#" + *xml::attribute(*ids.front(), "id");
  if (out == "AlternateContent" || out == "Choice" || out == "Fallback") out += "{" + summary(e) + "}";
  return out;
}
std::string summary(const xml::XmlElement& container) {
  std::string out;
  for (const xml::XmlNode& node : container.children) out += (out.empty() ? "" : " ") + summary_of(node);
  return out;
}

// Slots with connectors excluded: 0 sp#2, 1 pic#4, 2 sp#5 and 3 sp#6 (in the
// chosen fallback branch), 4 sp#7. With connectors: 0 sp#2, 1 cxnSp#3, 2
// pic#4, 3 sp#5, 4 sp#6, 5 sp#7.
const std::string kTree =
    "<p:spTree xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><p:nvGrpSpPr/><p:grpSpPr/>" +
    sp_with_id(2) + "<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"3\"/></p:nvCxnSpPr></p:cxnSp>note" +
    "<p:pic><p:nvPicPr><p:cNvPr id=\"4\"/></p:nvPicPr></p:pic>" + "<mc:AlternateContent><mc:Choice Requires=\"p14\">" +
    sp_with_id(9) + "</mc:Choice><mc:Fallback>" + sp_with_id(5) + sp_with_id(6) +
    "</mc:Fallback></mc:AlternateContent>" + sp_with_id(7) + "<p:extLst/></p:spTree>";

TEST(WriteShapeTree, OrderKeepsNonShapeNodesInPlace) {
  const std::string head = "nvGrpSpPr grpSpPr ";
  const struct {
    std::string name;
    std::vector<ShapeWrite> writes;
    bool connectors_excluded;
    std::string expected;
  } cases[] = {
      {"nothing named: only non-shape nodes stay, the emptied alternate content goes",
       {},
       true,
       head + "cxnSp#3 'note' extLst"},
      {"swapped: nodes between the two go before both",
       {keep(1), keep(0)},
       true,
       head + "cxnSp#3 'note' pic#4 sp#2 extLst"},
      {"one shape of the alternate content removed",
       {keep(0), keep(1), keep(3), keep(4)},
       true,
       head + "sp#2 cxnSp#3 'note' pic#4 AlternateContent{Choice{sp#9} Fallback{sp#6}} sp#7 extLst"},
      {"both alternate shapes named, moved once",
       {keep(3), keep(2)},
       true,
       head + "cxnSp#3 'note' AlternateContent{Choice{sp#9} Fallback{sp#5 sp#6}} extLst"},
      {"a new shape first lands at the bottom",
       {added(), keep(0), keep(1)},
       true,
       head + "sp#10 sp#2 cxnSp#3 'note' pic#4 extLst"},
      {"a new shape last lands before the extension list",
       {keep(0), added()},
       true,
       head + "sp#2 cxnSp#3 'note' sp#10 extLst"},
      {"only new shapes", {added(), added()}, true, head + "cxnSp#3 'note' sp#10 sp#11 extLst"},
      {"connectors counted as shapes", {keep(2), keep(0)}, false, head + "'note' pic#4 sp#2 extLst"},
      {"the same shape twice",
       {keep(0), keep(0)},
       true,
       "could not write ppt/slides/slide1.xml: shape index 0 was already written"},
      {"an alternate shape after a shape that followed it",
       {keep(4), keep(2)},
       true,
       "could not write ppt/slides/slide1.xml: shape index 2 was already written"},
      {"an index past the slots",
       {keep(6)},
       true,
       "could not write ppt/slides/slide1.xml: shape index 6 is not available"},
  };
  for (const auto& c : cases) {
    Fixture f;
    xml::XmlElement tree = parse_snippet(kTree);
    const std::string written = f.write(tree, c.writes, c.connectors_excluded);
    EXPECT_EQ(written.starts_with("could not") ? written : summary(tree), c.expected) << c.name;
  }
}

TEST(WriteShapeTree, ShapesOfNestedAlternateContentAreFoundAfterRemovals) {
  // Slots: 0 sp#5, 1 sp#6 (nested), 2 sp#8 (nested), 3 sp#7.
  const std::string target = "<p:sp><p:nvSpPr><p:cNvPr id=\"8\"/></p:nvSpPr><p:spPr/></p:sp>";
  xml::XmlElement tree = parse_snippet("<p:spTree><mc:AlternateContent><mc:Fallback>" + sp_with_id(5) +
                                       "<mc:AlternateContent><mc:Fallback>" + sp_with_id(6) + target +
                                       "</mc:Fallback></mc:AlternateContent></mc:Fallback></mc:AlternateContent>" +
                                       sp_with_id(7) + "</p:spTree>");
  ShapePatch unfilled;
  unfilled.fill = model::ShapeFill{"none", {}, {}};
  Fixture f;
  ASSERT_FALSE(f.write(tree, {patched_shape(2, unfilled), keep(3)}).starts_with("could not"));
  EXPECT_EQ(summary(tree), "AlternateContent{Fallback{AlternateContent{Fallback{sp#8}}}} sp#7");
  EXPECT_EQ(xml_text(*xml::descendants_by_local_name_owned(tree, "spPr").front()), "<p:spPr><a:noFill/></p:spPr>");
}

// Patches one shape and shows it, or the failure.
std::string patch_one(const std::string& shape, ShapePatch patch) {
  Fixture f;
  xml::XmlElement tree = parse_snippet("<p:spTree>" + shape + "</p:spTree>");
  const std::string written = f.write(tree, {patched_shape(0, std::move(patch))});
  return written.starts_with("could not") ? written : xml_text(*tree.children.front().element());
}

ShapePatch with_transform(std::optional<ShapeOffset> offset, std::optional<ShapeExtent> extent,
                          std::optional<FullTransform> full, bool source_has_transform = false,
                          bool size_inherited = false) {
  ShapePatch p;
  p.offset = offset;
  p.extent = extent;
  p.fullTransform = full;
  p.sourceHasTransform = source_has_transform;
  p.sizeInherited = size_inherited;
  return p;
}

TEST(WriteShapeTree, TransformPatches) {
  const FullTransform turned{1, 2, 3, 4, 90, true, false};
  const FullTransform plain{1, 2, 3, 4, 0, false, false};
  const std::string bare = "<p:sp><p:spPr><a:prstGeom prst=\"rect\"/></p:spPr></p:sp>";
  const std::string placed =
      "<p:sp><p:spPr><a:xfrm rot=\"600\" flipV=\"1\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"5\" cy=\"5\"/></a:xfrm>"
      "</p:spPr></p:sp>";
  const std::string frame = "<p:graphicFrame><p:nvGraphicFramePr/><a:graphic/></p:graphicFrame>";
  const struct {
    std::string name, source;
    ShapePatch patch;
    std::string expected;
  } cases[] = {
      {"half a transform onto none", bare, with_transform({}, ShapeExtent{7, 8}, {}),
       "could not write ppt/slides/slide1.xml: cannot write half a transform onto a shape without one"},
      {"a new transform takes the full one's rotation and flips", bare, with_transform({}, ShapeExtent{7, 8}, turned),
       "<p:sp><p:spPr><a:xfrm flipH=\"1\" rot=\"5400000\"><a:off x=\"1\" y=\"2\"/><a:ext cx=\"7\" cy=\"8\"/>"
       "</a:xfrm><a:prstGeom prst=\"rect\"/></p:spPr></p:sp>"},
      {"a zero rotation writes no rot", bare, with_transform(ShapeOffset{5, 6}, ShapeExtent{7, 8}, plain),
       "<p:sp><p:spPr><a:xfrm><a:off x=\"5\" y=\"6\"/><a:ext cx=\"7\" cy=\"8\"/></a:xfrm>"
       "<a:prstGeom prst=\"rect\"/></p:spPr></p:sp>"},
      {"only a full transform changes nothing", bare, with_transform({}, {}, turned), bare},
      {"an offset onto an existing transform keeps its rotation", placed,
       with_transform(ShapeOffset{-3, 9}, {}, plain, true),
       "<p:sp><p:spPr><a:xfrm flipV=\"1\" rot=\"600\"><a:off x=\"-3\" y=\"9\"/><a:ext cx=\"5\" cy=\"5\"/>"
       "</a:xfrm></p:spPr></p:sp>"},
      {"rotation onto an existing transform when the source had one", placed,
       with_transform({}, ShapeExtent{1, 1}, turned, true),
       "<p:sp><p:spPr><a:xfrm flipH=\"1\" flipV=\"1\" rot=\"5400000\"><a:off x=\"0\" y=\"0\"/>"
       "<a:ext cx=\"1\" cy=\"1\"/></a:xfrm></p:spPr></p:sp>"},
      {"an inherited size adds no extent to a new transform", bare,
       with_transform(ShapeOffset{5, 6}, {}, FullTransform{5, 6, 0, 0, 0, false, false}, false, true),
       "<p:sp><p:spPr><a:xfrm><a:off x=\"5\" y=\"6\"/></a:xfrm><a:prstGeom prst=\"rect\"/></p:spPr></p:sp>"},
      {"an inherited size adds no extent to an existing transform", "<p:sp><p:spPr><a:xfrm/></p:spPr></p:sp>",
       with_transform(ShapeOffset{5, 6}, {}, FullTransform{5, 6, 0, 0, 0, false, false}, true, true),
       "<p:sp><p:spPr><a:xfrm><a:off x=\"5\" y=\"6\"/></a:xfrm></p:spPr></p:sp>"},
      {"a graphic frame gets its own transform after its non-visual part", frame,
       with_transform(ShapeOffset{1, 2}, ShapeExtent{3, 4}, {}),
       "<p:graphicFrame><p:nvGraphicFramePr/><p:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></p:xfrm>"
       "<a:graphic/></p:graphicFrame>"},
      {"no properties element", "<p:sp/>", with_transform(ShapeOffset{1, 2}, ShapeExtent{3, 4}, {}),
       "could not write ppt/slides/slide1.xml: shape has no properties element"},
  };
  for (const auto& c : cases) EXPECT_EQ(patch_one(c.source, c.patch), c.expected) << c.name;
}

TEST(WriteShapeTree, FillOutlineAndAdjustmentPatches) {
  model::ColorValue red;
  red.rgb = "FF0000";
  ShapePatch fill;
  fill.fill = model::ShapeFill{"solid", red, {}};
  ShapePatch bad_fill;
  bad_fill.fill = model::ShapeFill{"pattern", {}, {}};
  ShapePatch wider;
  wider.outline = model::ShapeOutline{};
  wider.outline->width = 25400;
  wider.outline->color = red;
  ShapePatch recoloured = wider;
  recoloured.outline->color->rgb = "00FF00";
  ShapePatch adjust;
  adjust.adjustments = model::AdjustValueMap{{"adj", 0.5}, {"adj2", -0.125}};
  const std::string red_line = "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>";
  const struct {
    std::string name, properties;
    ShapePatch patch;
    std::string expected;
  } cases[] = {
      {"a fill replaces the old one in place", "<a:xfrm/><a:gradFill/><a:ln/>", fill,
       "<a:xfrm/>" + red_line + "<a:ln/>"},
      {"a fill goes before the line", "<a:prstGeom/><a:ln/><a:extLst/>", fill,
       "<a:prstGeom/>" + red_line + "<a:ln/><a:extLst/>"},
      {"a fill failure ends the write", "", bad_fill,
       "could not write ppt/slides/slide1.xml: unsupported fill type pattern"},
      {"only the width differs: the rest of the line stays",
       "<a:ln w=\"12700\" cmpd=\"dbl\">" + red_line + "<a:custDash/></a:ln>", wider,
       "<a:ln cmpd=\"dbl\" w=\"25400\">" + red_line + "<a:custDash/></a:ln>"},
      {"another colour rewrites the line", "<a:ln w=\"12700\">" + red_line + "<a:custDash/></a:ln><a:effectLst/>",
       recoloured, "<a:ln w=\"25400\"><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:ln><a:effectLst/>"},
      {"a new line goes before the effects", "<a:prstGeom/><a:effectLst/>", recoloured,
       "<a:prstGeom/><a:ln w=\"25400\"><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:ln><a:effectLst/>"},
      {"guides: an existing one changes its formula, a new one is appended",
       "<a:prstGeom prst=\"wedgeRectCallout\"><a:avLst><a:gd name=\"adj\" fmla=\"val 1\"/><a:gd name=\"x\" fmla=\"val "
       "2\"/>"
       "</a:avLst></a:prstGeom>",
       adjust,
       "<a:prstGeom prst=\"wedgeRectCallout\"><a:avLst><a:gd fmla=\"val 50000\" name=\"adj\"/>"
       "<a:gd fmla=\"val 2\" name=\"x\"/><a:gd fmla=\"val -12500\" name=\"adj2\"/></a:avLst></a:prstGeom>"},
      {"a guide list is created when missing", "<a:prstGeom prst=\"rect\"><a:extLst/></a:prstGeom>", adjust,
       "<a:prstGeom prst=\"rect\"><a:avLst><a:gd fmla=\"val 50000\" name=\"adj\"/>"
       "<a:gd fmla=\"val -12500\" name=\"adj2\"/></a:avLst><a:extLst/></a:prstGeom>"},
      {"custom geometry takes no adjustments", "<a:custGeom/>", adjust,
       "could not write ppt/slides/slide1.xml: cannot write adjustments onto a shape without preset geometry"},
  };
  for (const auto& c : cases) {
    const std::string written = patch_one("<p:sp><p:spPr>" + c.properties + "</p:spPr></p:sp>", c.patch);
    EXPECT_EQ(written,
              written.starts_with("could not") ? c.expected : "<p:sp><p:spPr>" + c.expected + "</p:spPr></p:sp>")
        << c.name;
  }
  EXPECT_EQ(patch_one("<p:graphicFrame><a:graphic/></p:graphicFrame>", fill),
            "could not write ppt/slides/slide1.xml: shape has no properties element");
}

ParagraphPatch paragraph(std::optional<std::size_t> source, bool changed, std::string text = "") {
  ParagraphPatch p;
  p.sourceIndex = source;
  p.changed = changed;
  if (!text.empty()) p.runs = {{{}, std::move(text)}};
  return p;
}

std::string para(const std::string& text) { return "<a:p><a:r><a:t>" + text + "</a:t></a:r></a:p>"; }

TEST(WriteShapeTree, TextBodiesOfShapesAndTableCells) {
  ShapePatch reorder;
  reorder.textBodies = {{ShapeBodyTarget{}, {paragraph(2, false), paragraph(0, false), paragraph({}, true, "new")}}};
  EXPECT_EQ(
      patch_one("<p:sp><p:txBody>\n  <a:bodyPr/>\n  <a:lstStyle/>" + para("one") + "\n  " + para("two") +
                    para("three") + "</p:txBody></p:sp>",
                reorder),
      "<p:sp><p:txBody><a:bodyPr/><a:lstStyle/>" + para("three") + para("one") + para("new") + "</p:txBody></p:sp>");

  ShapePatch emptied;
  emptied.textBodies = {{ShapeBodyTarget{}, {}}};
  EXPECT_EQ(patch_one("<p:sp><p:txBody><a:bodyPr/>" + para("x") + "</p:txBody></p:sp>", emptied),
            "<p:sp><p:txBody><a:bodyPr/><a:p/></p:txBody></p:sp>");
  ShapePatch twice;
  twice.textBodies = {{ShapeBodyTarget{}, {paragraph(0, false), paragraph(0, false)}}};
  EXPECT_EQ(patch_one("<p:sp><p:txBody>" + para("x") + "</p:txBody></p:sp>", twice),
            "<p:sp><p:txBody>" + para("x") + "<a:p/></p:txBody></p:sp>");

  const auto cell = [](const std::string& text) { return "<a:tc><a:txBody>" + para(text) + "</a:txBody></a:tc>"; };
  const std::string table = "<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tblGrid/>\n<a:tr>" + cell("r0c0") +
                            "</a:tr>\n<a:extLst/><a:tr>x" + cell("r1c0") + "<a:extLst/>" + cell("r1c1") +
                            "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
  ShapePatch in_cell;
  in_cell.textBodies = {{TableCellTarget{1, 1}, {paragraph(0, true, "edited")}}};
  std::string expected = table;
  expected.replace(expected.find("r1c1"), 4, "edited");
  EXPECT_EQ(patch_one(table, in_cell), xml_text(parse_snippet(expected)));
  in_cell.textBodies.front().target = TableCellTarget{0, 1};
  EXPECT_EQ(patch_one(table, in_cell), "could not write ppt/slides/slide1.xml: text target has no body");
  EXPECT_EQ(patch_one("<p:sp/>", reorder), "could not write ppt/slides/slide1.xml: text target has no body");
}

TEST(WriteShapeTree, TableCellWithoutTextBodyGainsOne) {
  // A new body goes ahead of the cell's properties and extension list; the
  // rest of the cell stays as it was.
  const std::string body = "<a:txBody><a:bodyPr/><a:lstStyle/>" + para("new") + "</a:txBody>";
  struct Case {
    std::string cell;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"<a:tc/>", "<a:tc>" + body + "</a:tc>"},
      {"<a:tc><a:tcPr marL=\"1\"><a:noFill/></a:tcPr></a:tc>",
       "<a:tc>" + body + "<a:tcPr marL=\"1\"><a:noFill/></a:tcPr></a:tc>"},
      {"<a:tc hMerge=\"1\">\n<a:tcPr/>\n<a:extLst/></a:tc>",
       "<a:tc hMerge=\"1\">\n" + body + "<a:tcPr/>\n<a:extLst/></a:tc>"},
      {"<a:tc><a:extLst/></a:tc>", "<a:tc>" + body + "<a:extLst/></a:tc>"},
  };
  ShapePatch in_cell;
  in_cell.textBodies = {{TableCellTarget{0, 1}, {paragraph({}, true, "new")}}};
  const auto frame = [](const std::string& cell) {
    return "<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tr><a:tc/>" + cell +
           "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
  };
  for (const Case& c : cases)
    EXPECT_EQ(patch_one(frame(c.cell), in_cell), xml_text(parse_snippet(frame(c.expected)))) << c.cell;
}

TEST(WriteShapeTree, GroupChildrenAreWrittenLikeATree) {
  ShapePatch group;
  group.offset = ShapeOffset{1, 1};
  group.children = {keep(1), added()};
  const std::string source = "<p:grpSp><p:nvGrpSpPr/><p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/></a:xfrm></p:grpSpPr>" +
                             sp_with_id(2) + sp_with_id(3) + "</p:grpSp>";
  Fixture f;
  xml::XmlElement tree = parse_snippet("<p:spTree>" + source + "</p:spTree>");
  ASSERT_EQ(f.write(tree, {patched_shape(0, group)}).substr(0, 9), "<p:spTree");
  EXPECT_EQ(summary(*tree.children.front().element()), "nvGrpSpPr grpSpPr sp#3 sp#10");
  EXPECT_EQ(xml_text(*xml::descendants_by_local_name_owned(tree, "off").front()), "<a:off x=\"1\" y=\"1\"/>");
}

}  // namespace
