// Shape trees: slides' common data, shapes, pictures, groups, alternate
// content, graphic frames and tables, under the shape limit.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "heap_count.hpp"
#include "pptx/content/readers.hpp"

namespace {

using namespace velmora::pptx;
using namespace velmora::pptx::content;
using velmora::testing::parse_snippet;

const std::string kPart = "ppt/slides/slide1.xml";
const std::string kMc = R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")";
const std::string kA = R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")";

struct Reader {
  ParseLimits limits;
  ParseBudget budget{limits};
  RelationshipList rels;
  xml::XmlElement root;

  Read<ShapeTreePart> part(const std::string& c_sld_inner) {
    root = parse_snippet("<p:sld " + kMc + " " + kA + "><p:cSld>" + c_sld_inner + "</p:cSld></p:sld>");
    return read_shape_tree_part(root.children, rels, kPart, budget);
  }
  Read<std::vector<model::ShapeNode>> tree(const std::string& inner) {
    root = parse_snippet("<p:spTree " + kMc + " " + kA + ">" + inner + "</p:spTree>");
    return read_shape_tree(root, rels, kPart, budget);
  }
};

std::string sp(const std::string& id, const std::string& sp_pr_inner = "", const std::string& extra = "") {
  return R"(<p:sp><p:nvSpPr><p:cNvPr id=")" + id + R"(" name="Shape )" + id +
         R"("/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>)" + sp_pr_inner + "</p:spPr>" + extra + "</p:sp>";
}

std::string pic(const std::string& id, const std::string& embed = "rId1") {
  return R"(<p:pic><p:nvPicPr><p:cNvPr id=")" + id + R"(" name="Picture"/></p:nvPicPr><p:blipFill><a:blip r:embed=")" +
         embed + R"("/></p:blipFill><p:spPr/></p:pic>)";
}

std::string group(const std::string& fill, const std::string& members) {
  return R"(<p:grpSp><p:nvGrpSpPr><p:cNvPr id="90" name="Group"/></p:nvGrpSpPr><p:grpSpPr>)" + fill +
         R"(<a:xfrm><a:off x="1" y="2"/><a:ext cx="3" cy="4"/><a:chOff x="5" y="6"/><a:chExt cx="7" cy="8"/></a:xfrm>)"
         R"(</p:grpSpPr>)" +
         members + "</p:grpSp>";
}

const model::Shape& shape_at(const std::vector<model::ShapeNode>& list, std::size_t i) {
  return std::get<model::Shape>(list.at(i));
}

TEST(ContentShapeTree, WalkSkipsNonShapeChildren) {
  Reader r;
  auto shapes = r.tree(R"(<p:nvGrpSpPr/><p:grpSpPr/>)" + sp("2") + "<p:extLst/><p:contentPart r:id=\"x\"/>");
  ASSERT_TRUE(shapes);
  ASSERT_EQ(shapes->size(), 1u);
  EXPECT_EQ(shape_at(*shapes, 0).common.name, "Shape 2");
  EXPECT_EQ(r.budget.shapes, 1u);
}

TEST(ContentShapeTree, AlternateContentBranches) {
  Reader r;
  r.rels = {{"rId1", "image", "../media/a.png", model::TargetMode::internal, "ppt/media/a.png"}};
  auto shapes = r.tree(
      sp("1") +
      R"(<mc:AlternateContent><mc:Choice xmlns:p14="http://schemas.microsoft.com/office/powerpoint/2010/main" Requires="p14">)" +
      sp("2") + "</mc:Choice><mc:Fallback>" + pic("3") + "</mc:Fallback></mc:AlternateContent>" +
      R"(<mc:AlternateContent><mc:Choice xmlns:a2=")" + "http://schemas.openxmlformats.org/drawingml/2006/main" +
      R"(" Requires="a2">)" + sp("4") + sp("5") + "</mc:Choice></mc:AlternateContent>" +
      R"(<mc:AlternateContent><mc:Choice Requires="zz">)" + sp("6") + "</mc:Choice></mc:AlternateContent>" + sp("7"));
  ASSERT_TRUE(shapes);
  std::vector<std::uint32_t> ids;
  for (const auto& node : *shapes) ids.push_back(node.common().id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 3, 4, 5, 7}));
  const auto& picture = std::get<model::Picture>(shapes->at(1));
  EXPECT_EQ(picture.relationshipId, "rId1");
  EXPECT_EQ(picture.mediaPartPath, "ppt/media/a.png");
}

TEST(ContentShapeTree, CommonMembersAndTransform) {
  struct Case {
    const char* xfrm;
    double rotation;
    bool flip_h;
    std::int64_t x;
    std::optional<std::int64_t> child_x;
  } cases[] = {
      {R"(<a:xfrm rot="5400000" flipH="on"><a:off x="1000000000000000" y="1"/></a:xfrm>)", 90.0, true, 1000000000000000,
       std::nullopt},
      {R"(<a:xfrm rot="x" flipH="TRUE"><a:off x="2000000000000000" y="1"/><a:chOff y="4"/></a:xfrm>)", 0.0, false, 0,
       std::nullopt},
      {R"(<a:xfrm rot="-1e400"><a:off x="-7"/><a:chOff x="3"/></a:xfrm>)", 0.0, false, -7, 3},
  };
  for (const auto& c : cases) {
    auto xfrm = parse_snippet(c.xfrm);
    auto common = read_nonvisual_and_transform(nullptr, &xfrm);
    EXPECT_EQ(common.transform.rotationDeg, c.rotation) << c.xfrm;
    EXPECT_EQ(common.transform.flipH, c.flip_h) << c.xfrm;
    EXPECT_EQ(common.transform.x, c.x) << c.xfrm;
    EXPECT_EQ(common.transform.childX, c.child_x) << c.xfrm;
  }

  auto nv = parse_snippet(
      R"(<p:nvSpPr><p:cNvPr descr="d" hidden="1"/><p:nvPr><p:ph idx="-1" type="body"/></p:nvPr></p:nvSpPr>)");
  auto common = read_nonvisual_and_transform(&nv, nullptr);
  EXPECT_EQ(common.id, 0u);
  EXPECT_EQ(common.name, "");
  EXPECT_EQ(common.description, "d");
  EXPECT_TRUE(common.hidden);
  EXPECT_EQ(common.placeholder, (model::Placeholder{"body", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(common.transform, model::ShapeTransform{});
  auto bare_ph = parse_snippet(R"(<p:nvSpPr><p:nvPr><p:ph/></p:nvPr></p:nvSpPr>)");
  EXPECT_EQ(read_nonvisual_and_transform(&bare_ph, nullptr).placeholder, model::Placeholder{});
}

TEST(ContentShapeTree, ShapeMembers) {
  Reader r;
  const std::string cxn =
      R"(<p:cxnSp><p:nvCxnSpPr><p:cNvPr id="8" name="Connector"/></p:nvCxnSpPr><p:spPr>)"
      R"(<a:xfrm><a:off x="10" y="20"/><a:ext cx="400" cy="200"/></a:xfrm><a:prstGeom prst="line">)"
      R"(<a:avLst><a:gd name="adj" fmla="*/ w 1 4"/></a:avLst></a:prstGeom><a:ln w="9525"><a:solidFill>)"
      R"(<a:srgbClr val="FF0000"/></a:solidFill></a:ln></p:spPr></p:cxnSp>)";
  auto shapes = r.tree(cxn +
                       sp("2",
                          R"(<a:pattFill/><a:solidFill><a:srgbClr val="00FF00"/></a:solidFill>)"
                          R"(<a:ln><a:noFill/></a:ln><a:effectLst/>)",
                          "<p:txBody><a:bodyPr/><a:p/></p:txBody>") +
                       sp("3", R"(<a:xfrm><a:ext cx="100" cy="100"/></a:xfrm><a:custGeom><a:pathLst><a:path>)"
                               R"(<a:moveTo><a:pt x="100" y="0"/></a:moveTo></a:path></a:pathLst></a:custGeom>)"
                               R"(<a:blipFill><a:blip r:embed="rId4"/></a:blipFill>)"));
  ASSERT_TRUE(shapes);
  const auto& c = shape_at(*shapes, 0);
  EXPECT_EQ(c.common.id, 8u);
  EXPECT_EQ(c.common.transform.width, 400);
  EXPECT_EQ(c.geometry, "line");
  EXPECT_TRUE(c.hasPresetGeometry);
  EXPECT_EQ(c.adjustValues, (model::AdjustValueMap{{"adj", 0.5}}));
  EXPECT_EQ(c.outline->width, 9525.0);
  EXPECT_FALSE(c.style);
  EXPECT_FALSE(c.text);

  const auto& s = shape_at(*shapes, 1);
  EXPECT_EQ(s.fill->color->rgb, "00FF00");
  EXPECT_FALSE(s.outline);
  EXPECT_TRUE(s.style->fillDisabled && s.style->lineDisabled);
  EXPECT_TRUE(s.effects);
  EXPECT_EQ(s.text->paragraphs.size(), 1u);
  EXPECT_FALSE(s.hasPresetGeometry);
  EXPECT_EQ(s.geometry, "rect");

  const auto& custom = shape_at(*shapes, 2);
  EXPECT_EQ(custom.geometry, "custom");
  EXPECT_EQ(custom.paths.at(0).commands.at(0), model::GeometryPathCommand(model::PathMove{1.0, 0.0}));
  EXPECT_EQ(custom.fill->type, "picture");
  EXPECT_EQ(custom.pictureFill->relationshipId, "rId4");
  EXPECT_FALSE(custom.pictureFill->mediaPartPath);
  EXPECT_EQ(r.budget.paragraphs, 1u);
}

TEST(ContentShapeTree, PictureMembers) {
  Reader r;
  r.rels = {{"rId1", "image", "http://example.com/x.png", model::TargetMode::external, std::nullopt}};
  auto shapes = r.tree(
      R"(<p:pic><p:nvPicPr><p:cNvPr id="4" name="P"/></p:nvPicPr><p:blipFill><a:blip r:embed="rId1"><a:grayscl/>)"
      R"(<a:extLst/><a:lum bright="20000"/></a:blip><a:srcRect l="25000" t="10.5"/></p:blipFill><p:spPr>)"
      R"(<a:prstGeom prst="ellipse"/><a:grpFill/><a:ln w="1"/></p:spPr></p:pic>)");
  const auto& p = std::get<model::Picture>(shapes->at(0));
  EXPECT_EQ(p.relationshipId, "rId1");
  EXPECT_FALSE(p.mediaPartPath);
  EXPECT_EQ(p.crop, (model::PictureCrop{25000, 0, 0, 0}));
  ASSERT_EQ(p.effects.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<model::BlipGrayscale>(p.effects[0]));
  EXPECT_EQ(p.geometry, "ellipse");
  EXPECT_EQ(p.fill->type, "group");  // resolved only by an enclosing group or the part
  EXPECT_EQ(p.outline->width, 1.0);
}

TEST(ContentShapeTree, GroupFills) {
  Reader r;
  const std::string solid = R"(<a:solidFill><a:srgbClr val="ABCDEF"/></a:solidFill>)";
  auto part =
      r.part("<p:spTree>" + group(solid, sp("1", "<a:grpFill/>") + group("<a:grpFill/>", sp("2", "<a:grpFill/>"))) +
             group("", sp("3", "<a:grpFill/>")) + sp("4", "<a:grpFill/>") + "</p:spTree>");
  ASSERT_TRUE(part);
  const auto& outer = std::get<model::GroupShape>(part->shapes.at(0));
  EXPECT_EQ(outer.common.transform.childHeight, 8);
  EXPECT_EQ(outer.common.transform.x, 1);
  EXPECT_EQ(shape_at(outer.children, 0).fill->color->rgb, "ABCDEF");
  const auto& inner = std::get<model::GroupShape>(outer.children.at(1));
  EXPECT_EQ(shape_at(inner.children, 0).fill->color->rgb, "ABCDEF");
  const auto& unfilled = std::get<model::GroupShape>(part->shapes.at(1));
  EXPECT_FALSE(shape_at(unfilled.children, 0).fill);
  EXPECT_FALSE(shape_at(part->shapes, 2).fill);
  EXPECT_EQ(r.budget.shapes, 7u);

  // Members that reach a group through a chosen branch, and members of an
  // unfilled group inside it, take the group's fill too.
  auto branch = r.tree(group(solid, sp("1") + "<mc:AlternateContent><mc:Fallback>" + sp("2", "<a:grpFill/>") +
                                        group("", sp("3", "<a:grpFill/>") + sp("4")) +
                                        "</mc:Fallback></mc:AlternateContent>" + sp("5", "<a:grpFill/>")));
  const auto& members = std::get<model::GroupShape>(branch->at(0)).children;
  ASSERT_EQ(members.size(), 4u);
  EXPECT_FALSE(shape_at(members, 0).fill);
  EXPECT_EQ(shape_at(members, 1).fill->color->rgb, "ABCDEF");
  EXPECT_EQ(shape_at(std::get<model::GroupShape>(members[2]).children, 0).fill->color->rgb, "ABCDEF");
  EXPECT_FALSE(shape_at(std::get<model::GroupShape>(members[2]).children, 1).fill);
  EXPECT_EQ(shape_at(members, 3).fill->color->rgb, "ABCDEF");
  // The walk of one shape tree leaves unresolved group fills in place.
  auto top = r.tree(sp("1", "<a:grpFill/>"));
  EXPECT_EQ(shape_at(*top, 0).fill->type, "group");
}

TEST(ContentShapeTree, NameAndBackgrounds) {
  Reader r;
  r.rels = {{"rId2", "image", "../media/bg.png", model::TargetMode::internal, "ppt/media/bg.png"}};
  auto grp = r.part(R"(<p:bg><p:bgPr><a:grpFill/><a:solidFill/></p:bgPr></p:bg>)");
  EXPECT_FALSE(grp->background);
  EXPECT_FALSE(grp->name);
  EXPECT_FALSE(grp->backgroundPicture);

  auto ref = r.part(R"(<p:bg><p:bgRef idx="1001"><a:schemeClr val="bg2"/></p:bgRef></p:bg>)");
  EXPECT_EQ(ref->background->type, "theme");
  EXPECT_EQ(ref->background->color->themeColor, "background2");
  EXPECT_EQ(ref->backgroundReference->index, 1001u);
  EXPECT_EQ(ref->backgroundReference->color->themeColor, "background2");

  auto picture = r.part(R"(<p:bg><p:bgPr><a:blipFill><a:blip r:embed="rId2"/><a:tile/></a:blipFill></p:bgPr>)"
                        R"(<p:bgRef idx="x"/></p:bg>)");
  EXPECT_EQ(picture->background->type, "picture");
  EXPECT_EQ(picture->backgroundPicture->mediaPartPath, "ppt/media/bg.png");
  EXPECT_EQ(picture->backgroundReference->index, 0u);

  r.root = parse_snippet(R"(<p:sld><p:cSld name="Title"><p:spTree>)" + sp("1") + "</p:spTree></p:cSld></p:sld>");
  auto named = read_shape_tree_part(r.root.children, r.rels, kPart, r.budget);
  EXPECT_EQ(named->name, "Title");
  EXPECT_EQ(named->shapes.size(), 1u);
  r.root = parse_snippet("<p:sld/>");
  auto empty = read_shape_tree_part(r.root.children, r.rels, kPart, r.budget);
  EXPECT_TRUE(empty->shapes.empty() && !empty->name && !empty->background && !empty->backgroundReference);
}

// A list of shapes past the cap is refused without first moving the shapes
// read so far to a larger block: the room made for the list holds the shape
// the cap refuses too.
TEST(ContentShapeTree, AListPastTheShapeCapIsRefusedWithoutMovingIt) {
  constexpr std::size_t kCap = 2000;
  std::string shapes;
  for (std::size_t i = 0; i <= kCap; ++i) shapes += sp(std::to_string(i + 1));
  Reader r;
  r.limits.max_shapes = kCap;
  r.root = parse_snippet("<p:spTree " + kMc + " " + kA + ">" + shapes + "</p:spTree>");
  const auto use = velmora::testing::heap_use([&] {
    auto read = read_shape_tree(r.root, r.rels, kPart, r.budget);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().limit(), "shapes");
  });
  EXPECT_LT(use.peak, 2 * (kCap + 1) * sizeof(model::ShapeNode));
}

TEST(ContentShapeTree, ShapeLimitCountsTheGroupFirst) {
  Reader r;
  r.limits.max_shapes = 2;
  auto shapes = r.tree(group("", sp("1") + sp("2")));
  ASSERT_FALSE(shapes);
  EXPECT_EQ(shapes.error().display(), "PPTX resource limit shapes exceeded in ppt/slides/slide1.xml");
  EXPECT_EQ(r.budget.shapes, 3u);

  Reader text;
  text.limits.max_runs = 1;
  auto in_group = text.tree(group("", sp("1", "", "<p:txBody><a:p><a:r/><a:r/></a:p></p:txBody>")));
  ASSERT_FALSE(in_group);
  EXPECT_EQ(in_group.error().limit(), "runs");
}

TEST(ContentShapeTree, DeepNestingIsWalkedWithoutRecursion) {
  constexpr int kDepth = 20000;
  xml::XmlElement inner = parse_snippet(sp("7"));
  for (int i = 0; i < kDepth; ++i) {
    xml::XmlElement g("p:grpSp");
    g.children.emplace_back(std::move(inner));
    inner = std::move(g);
  }
  xml::XmlElement tree("p:spTree");
  tree.children.emplace_back(std::move(inner));
  ParseLimits limits;
  ParseBudget budget(limits);
  auto shapes = read_shape_tree(tree, {}, kPart, budget);
  ASSERT_TRUE(shapes);
  int depth = 0;
  const model::ShapeNode* node = &shapes->at(0);
  while (const auto* g = std::get_if<model::GroupShape>(node)) {
    ++depth;
    node = &g->children.at(0);
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(node->common().id, 7u);
  EXPECT_EQ(budget.shapes, static_cast<std::uint64_t>(kDepth + 1));
}

std::string frame(const std::string& graphic_data_inner, const std::string& uri = "urn:x") {
  return R"(<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="5" name="Frame"/></p:nvGraphicFramePr>)"
         R"(<p:xfrm><a:off x="11" y="12"/><a:ext cx="13" cy="14"/></p:xfrm><a:graphic><a:graphicData uri=")" +
         uri + "\">" + graphic_data_inner + "</a:graphicData></a:graphic></p:graphicFrame>";
}

const model::GraphicFrameData& data_of(const Read<std::vector<model::ShapeNode>>& shapes) {
  return std::get<model::GraphicFrame>(shapes->at(0)).data;
}

TEST(ContentGraphicFrame, ChartsDiagramsAndOtherContent) {
  Reader r;
  r.rels = {
      {"rId1", "http://x/chart", "../charts/chart1.xml", model::TargetMode::internal, "ppt/charts/chart1.xml"},
      {"rId2", "http://x/diagramData", "../diagrams/data3.xml", model::TargetMode::internal, "ppt/diagrams/data3.xml"},
      {"rId3", "http://x/diagramDrawing", "../diagrams/drawing30.xml", model::TargetMode::internal,
       "ppt/diagrams/drawing30.xml"},
      {"rId4", "http://x/diagramDrawing", "../diagrams/drawing3.xml", model::TargetMode::internal,
       "ppt/diagrams/drawing3.xml"},
  };
  auto table_wins = r.tree(frame(R"(<a:tbl><a:tr><a:tc><c:chart r:id="rId1"/></a:tc></a:tr></a:tbl>)"));
  EXPECT_TRUE(std::holds_alternative<model::Table>(data_of(table_wins)));

  auto chart = r.tree(frame(R"(<c:wrap><c:chart xmlns:rel="urn:r" rel:id="rId1"/></c:wrap>)"));
  const auto& c = std::get<model::GraphicChart>(data_of(chart));
  EXPECT_EQ(c.relationshipId, "rId1");
  EXPECT_EQ(c.partPath, "ppt/charts/chart1.xml");
  const auto& frame_common = std::get<model::GraphicFrame>(chart->at(0)).common;
  EXPECT_EQ(frame_common.id, 5u);
  EXPECT_EQ(frame_common.transform.height, 14);
  auto no_id = r.tree(frame("<c:chart/>"));
  EXPECT_EQ(std::get<model::GraphicChart>(data_of(no_id)), (model::GraphicChart{"", std::nullopt}));

  auto diagram = r.tree(frame(R"(<dgm:relIds r:qs="rId9" r:dm="rId2" r:lo="rId7" r:cs="rId8"/>)"));
  const auto& d = std::get<model::GraphicDiagram>(data_of(diagram));
  EXPECT_EQ(d.relationshipIds, (std::vector<std::string>{"rId8", "rId2", "rId7", "rId9"}));
  EXPECT_EQ(d.drawingPartPath, "ppt/diagrams/drawing3.xml");
  EXPECT_EQ(find_diagram_drawing_path(r.rels, "rId9"), std::nullopt);

  auto unknown = r.tree(frame("<x:thing/>", "urn:other"));
  EXPECT_EQ(std::get<model::GraphicUnknown>(data_of(unknown)), (model::GraphicUnknown{"urn:other", std::nullopt}));
  auto bare = r.tree(R"(<p:graphicFrame><p:nvGraphicFramePr/></p:graphicFrame>)");
  EXPECT_EQ(std::get<model::GraphicUnknown>(data_of(bare)), model::GraphicUnknown{});
}

TEST(ContentGraphicFrame, EmbeddedObjectFallbackPictureCountsAsAShape) {
  const std::string ole = "http://schemas.openxmlformats.org/presentationml/2006/ole";
  const std::string inner = R"(<mc:AlternateContent><mc:Choice Requires="v"><p:oleObj>)" + pic("1", "rIdChoice") +
                            R"(</p:oleObj></mc:Choice><mc:Fallback><p:oleObj progId="Excel">)" +
                            pic("2", "rIdFallback") + "</p:oleObj></mc:Fallback></mc:AlternateContent>";
  Reader r;
  auto shapes = r.tree(frame(inner, ole));
  const auto& unknown = std::get<model::GraphicUnknown>(data_of(shapes));
  EXPECT_EQ(unknown.uri, ole);
  EXPECT_EQ(unknown.picture->relationshipId, "rIdFallback");
  EXPECT_EQ(r.budget.shapes, 2u);

  Reader limited;
  limited.limits.max_shapes = 1;
  EXPECT_EQ(limited.tree(frame(inner, ole)).error().limit(), "shapes");
  Reader other_uri;
  EXPECT_FALSE(std::get<model::GraphicUnknown>(data_of(other_uri.tree(frame(inner, ole + "x")))).picture);
}

TEST(ContentGraphicFrame, Tables) {
  Reader r;
  auto shapes = r.tree(frame(
      R"(<a:tbl><a:tblPr firstRow="1" bandRow="on" lastCol="TRUE"><a:tableStyleId>{5C22544A}</a:tableStyleId></a:tblPr>)"
      R"(<a:tblGrid><a:gridCol w="100"/><a:gridCol/><a:gridCol w="-3"/></a:tblGrid>)"
      R"(<a:tr h="-5"><a:tc gridSpan="0" rowSpan="2" vMerge="true"><a:txBody><a:bodyPr anchor="b" lIns="5"/><a:p><a:r><a:t>x</a:t></a:r></a:p></a:txBody>)"
      R"(<a:tcPr anchor="ctr" marL="7" marT="y"><a:lnL w="1"><a:noFill/></a:lnL><a:lnB w="2"/><a:solidFill><a:srgbClr val="1"/></a:solidFill></a:tcPr></a:tc>)"
      R"(<a:extLst/><a:tc hMerge="0"><a:tcPr anchor="ctr"/></a:tc></a:tr><a:tr h="370840"/></a:tbl>)"));
  const auto& t = std::get<model::Table>(data_of(shapes));
  EXPECT_EQ(t.grid, (std::vector<std::int64_t>{100, 0, 0}));
  EXPECT_TRUE(t.properties.firstRow && t.properties.bandRow);
  EXPECT_FALSE(t.properties.lastCol);
  EXPECT_EQ(t.properties.styleId, "{5C22544A}");
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].height, 0);
  EXPECT_EQ(t.rows[1].height, 370840);
  ASSERT_EQ(t.rows[0].cells.size(), 2u);
  const auto& a = t.rows[0].cells[0];
  EXPECT_EQ(a.gridSpan, 1u);
  EXPECT_EQ(a.rowSpan, 2u);
  EXPECT_TRUE(a.merged);
  EXPECT_EQ(a.text.anchor, "ctr");
  EXPECT_EQ(a.text.insetLeft, 7);
  EXPECT_FALSE(a.text.insetTop);
  EXPECT_EQ(a.text.paragraphs.at(0).runs.at(0).text, "x");
  EXPECT_EQ(a.fill->color->rgb, "1");
  EXPECT_EQ(a.borders.left, model::ShapeOutline{});
  EXPECT_EQ(a.borders.bottom->width, 2.0);
  EXPECT_FALSE(a.borders.top);
  const auto& b = t.rows[0].cells[1];
  EXPECT_FALSE(b.merged);
  EXPECT_TRUE(b.text.paragraphs.empty());
  EXPECT_EQ(b.text.anchor, "ctr");
  EXPECT_FALSE(b.fill);

  auto empty_style = r.tree(frame(R"(<a:tbl><a:tblPr><a:tableStyleId></a:tableStyleId></a:tblPr></a:tbl>)"));
  EXPECT_FALSE(std::get<model::Table>(data_of(empty_style)).properties.styleId);
}

}  // namespace
