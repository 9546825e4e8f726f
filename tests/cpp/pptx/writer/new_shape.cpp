#include "pptx/writer/new_shape.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "pptx/writer/staging.hpp"
#include "support.hpp"

namespace {

using namespace velmora;
using namespace velmora::pptx;
using namespace velmora::pptx::writer;
using velmora::testing::xml_text;

const NamespacePrefixes kNewShapePrefixes{"a", "p", "r"};
constexpr std::string_view kSlide = "ppt/slides/slide1.xml";
constexpr std::string_view kSlideRels = "ppt/slides/_rels/slide1.xml.rels";

opc::PackagePart part(std::string name, std::string_view text) {
  return {std::move(name), std::vector<std::uint8_t>(text.begin(), text.end())};
}

std::string bytes_text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "(none)";
}

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// A source package of the given parts and the staging over it.
struct NewShapeFixture {
  explicit NewShapeFixture(std::vector<opc::PackagePart> source_parts)
      : parts(std::move(source_parts)), staging(SourcePackage{&package, &parts, {}}) {}

  std::expected<xml::XmlElement, PackageError> build(const NewShapeSpec& new_shape) {
    return build_new_shape(new_shape, next_id, kNewShapePrefixes, kSlide, staging, budget);
  }
  std::string built(const NewShapeSpec& new_shape) {
    auto shape = build(new_shape);
    return shape ? xml_text(*shape) : shape.error().display();
  }
  std::string current(std::string_view name) const { return bytes_text(read_current_part_bytes(staging, name)); }

  model::PptxPackage package;
  std::vector<opc::PackagePart> parts;
  PartStaging staging;
  ParseLimits limits;
  ParseBudget budget{limits};
  std::optional<std::uint32_t> next_id = 7;
};

NewShapeSpec shape(std::string geometry) {
  NewShapeSpec new_shape;
  new_shape.name = "Box";
  new_shape.geometry = std::move(geometry);
  new_shape.x = 10;
  new_shape.y = -20;
  new_shape.cx = 300;
  new_shape.cy = 400;
  return new_shape;
}

TEST(BuildNewShape, PresetShapeWithFillOutlineAndText) {
  NewShapeFixture f({});
  NewShapeSpec new_shape = shape("roundRect");
  new_shape.adjustments = {{"adj", 0.25}};
  new_shape.fill = model::ShapeFill{"none", {}, {}};
  new_shape.outline = model::ShapeOutline{};
  ParagraphPatch paragraph;
  paragraph.runs = {{{}, "Hi"}};
  new_shape.paragraphs = std::vector{paragraph};
  EXPECT_EQ(f.built(new_shape),
            "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"Box\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>"
            "<a:xfrm><a:off x=\"10\" y=\"-20\"/><a:ext cx=\"300\" cy=\"400\"/></a:xfrm>"
            "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd fmla=\"val 25000\" name=\"adj\"/></a:avLst></a:prstGeom>"
            "<a:noFill/><a:ln><a:noFill/></a:ln></p:spPr>"
            "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>Hi</a:t></a:r></a:p></p:txBody></p:sp>");
  EXPECT_EQ(f.next_id, 8u);

  new_shape = shape("rect");
  new_shape.paragraphs = std::vector<ParagraphPatch>{};
  EXPECT_EQ(f.built(new_shape),
            "<p:sp><p:nvSpPr><p:cNvPr id=\"8\" name=\"Box\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>"
            "<a:xfrm><a:off x=\"10\" y=\"-20\"/><a:ext cx=\"300\" cy=\"400\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>"
            "<p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody></p:sp>");
  EXPECT_TRUE(f.staging.added().empty() && f.staging.rewrites().empty());
}

TEST(BuildNewShape, FailuresAndTheShapeIdSpace) {
  const std::string exhausted = "could not write ppt/slides/slide1.xml: the shape id space is exhausted";
  NewShapeSpec unfillable = shape("rect");
  unfillable.fill = model::ShapeFill{"pattern", {}, {}};
  const struct {
    NewShapeSpec new_shape;
    std::optional<std::uint32_t> next_id;
    std::string expected;
    std::optional<std::uint32_t> next_after;
  } cases[] = {
      {shape("custom"), 5, "could not write ppt/slides/slide1.xml: unsupported geometry custom for a new shape", 5},
      {shape("group"), 5, "could not write ppt/slides/slide1.xml: unsupported geometry group for a new shape", 5},
      {unfillable, 5, "could not write ppt/slides/slide1.xml: unsupported fill type pattern", 6},
      {shape("rect"), 0, exhausted, 0},
      {shape("rect"), std::nullopt, exhausted, std::nullopt},
  };
  for (const auto& c : cases) {
    NewShapeFixture f({});
    f.next_id = c.next_id;
    EXPECT_EQ(f.built(c.new_shape), c.expected);
    EXPECT_EQ(f.next_id, c.next_after) << c.expected;
  }
  NewShapeFixture last({});
  last.next_id = std::numeric_limits<std::uint32_t>::max();
  ASSERT_TRUE(last.build(shape("rect")));
  EXPECT_EQ(last.next_id, std::nullopt);
  EXPECT_EQ(last.built(shape("rect")), exhausted);
}

NewShapeSpec picture(std::string content_type) {
  NewShapeSpec new_shape = shape("ignored");
  new_shape.name = "Pic";
  new_shape.fill = model::ShapeFill{"none", {}, {}};
  new_shape.image = NewImage{{1, 2, 3}, std::move(content_type)};
  return new_shape;
}

std::string picture_xml(std::uint32_t id, std::string_view rid) {
  return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + std::to_string(id) +
         "\" name=\"Pic\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>"
         "<p:blipFill><a:blip r:embed=\"" +
         std::string(rid) +
         "\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x=\"10\" y=\"-20\"/>"
         "<a:ext cx=\"300\" cy=\"400\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
}

const std::string kTypesStart = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
const std::string kRelsStart = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
const std::string kImageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

TEST(BuildNewShape, PicturesStageMediaContentTypesAndRelationships) {
  const std::string types = kTypesStart + "<Default Extension=\"PNG\" ContentType=\"image/png\"/></Types>";
  NewShapeFixture f(
      {part("[Content_Types].xml", types), part("ppt/media/image1.png", "old"),
       part(std::string(kSlideRels), kRelsStart + "<Relationship Id=\"rId2\" Type=\"t\" Target=\"a\"/>" +
                                         "<Relationship Id=\"rId7\" Type=\"t\" Target=\"b\"/></Relationships>")});
  EXPECT_EQ(f.built(picture("image/png")), picture_xml(7, "rId1"));
  EXPECT_EQ(f.built(picture("image/png")), picture_xml(8, "rId3"));
  ASSERT_EQ(f.staging.added().size(), 2u);
  EXPECT_EQ(f.staging.added()[0].name, "ppt/media/image2.png");
  EXPECT_EQ(f.staging.added()[1].name, "ppt/media/image3.png");
  EXPECT_EQ(f.staging.added()[1].data, (std::vector<std::uint8_t>{1, 2, 3}));
  // An upper-case Default of the same type already covers the extension.
  EXPECT_EQ(f.current("[Content_Types].xml"), types);
  EXPECT_EQ(f.current(kSlideRels), kDeclaration + kRelsStart +
                                       "<Relationship Id=\"rId2\" Target=\"a\" Type=\"t\"/>"
                                       "<Relationship Id=\"rId7\" Target=\"b\" Type=\"t\"/>"
                                       "<Relationship Id=\"rId1\" Target=\"../media/image2.png\" Type=\"" +
                                       kImageType +
                                       "\"/>"
                                       "<Relationship Id=\"rId3\" Target=\"../media/image3.png\" Type=\"" +
                                       kImageType + "\"/></Relationships>");
}

TEST(BuildNewShape, ContentTypesFollowTheImageKind) {
  const struct {
    std::string types, content_type, expected_types;
  } cases[] = {
      // a new Default carries the content type as given
      {kTypesStart + "</Types>", "image/jpg",
       kDeclaration + kTypesStart + "<Default ContentType=\"image/jpg\" Extension=\"jpeg\"/></Types>"},
      // a Default naming another type gets an Override for the part instead
      {kTypesStart + "<Default Extension=\"png\" ContentType=\"image/x-png\"/></Types>", "image/png",
       kDeclaration + kTypesStart +
           "<Default ContentType=\"image/x-png\" Extension=\"png\"/>"
           "<Override ContentType=\"image/png\" PartName=\"/ppt/media/image1.png\"/></Types>"},
      {"<ct:Types xmlns:ct=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>", "image/svg+xml",
       kDeclaration + "<ct:Types xmlns:ct=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<ct:Default ContentType=\"image/svg+xml\" Extension=\"svg\"/></ct:Types>"},
  };
  for (const auto& c : cases) {
    NewShapeFixture f({part("[Content_Types].xml", c.types)});
    EXPECT_EQ(f.built(picture(c.content_type)), picture_xml(7, "rId1"));
    EXPECT_EQ(f.current("[Content_Types].xml"), c.expected_types) << c.content_type;
    // The slide had no relationships part: it gets one with only the image.
    EXPECT_EQ(f.current(kSlideRels), kDeclaration + kRelsStart + "<Relationship Id=\"rId1\" Target=\"../media/" +
                                         f.staging.added().front().name.substr(10) + "\" Type=\"" + kImageType +
                                         "\"/></Relationships>");
  }

  NewShapeFixture unsupported({part("[Content_Types].xml", kTypesStart + "</Types>")});
  EXPECT_EQ(unsupported.built(picture("image/heic")), "could not write media: unsupported image type image/heic");
  NewShapeFixture no_types({});
  EXPECT_EQ(no_types.built(picture("image/png")), "missing required PPTX part [Content_Types].xml");
}

}  // namespace
