// Text records inside the stored package JSON: shape text, table cells in
// both row forms, master text styles and the presentation's default style.
#include <gtest/gtest.h>

#include <string>

#include "pptx/model/package_json.hpp"
#include "pptx/model/text_body.hpp"

using namespace velmora::pptx::model;

namespace {

TextBody rich_body(const std::string& word) {
  TextBody b;
  b.anchor = "b";
  b.autofit = TextAutofitNormal{0.85, 0.1};
  b.verticalOverflow = TextOverflow::clip;
  b.insetLeft = 0;
  b.listStyle = ParagraphPropertiesList(1);
  b.listStyle[0].bullet = BulletCharacter{"-"};
  b.listStyle[0].bulletSize = BulletSizePoints{10};
  TextParagraph p;
  p.properties.level = 1;
  p.properties.lineSpacing = LineSpacingPercent{1.5};
  p.properties.bulletColor = BulletColorFollowText{};
  RunProperties r;
  r.caps = TextCaps::all;
  r.color = ColorValue{};
  r.color->themeColor = "accent2";
  p.runs.push_back(TextRun{word, r, std::nullopt, std::nullopt, false});
  p.runs.push_back(TextRun{"\n", RunProperties{}, std::nullopt, std::nullopt, true});
  b.paragraphs.push_back(p);
  return b;
}

TableRow text_row(const std::string& a, const std::string& b) {
  TableRow row;
  for (const auto& word : {a, b}) {
    TableCell cell;
    cell.text = rich_body(word);
    row.cells.push_back(cell);
  }
  return row;
}

PptxPackage sample_package() {
  PptxPackage package;
  package.presentation.partPath = "ppt/presentation.xml";
  package.presentation.slides.push_back(SlideReference{256, "rId2", "ppt/slides/slide1.xml"});
  package.presentation.defaultTextStyle = ParagraphPropertiesList(2);
  package.presentation.defaultTextStyle[1].level = 1;
  package.presentation.defaultTextStyle[1].defaultRun = RunProperties{};
  package.presentation.defaultTextParagraph = ParagraphProperties{};
  package.presentation.defaultTextParagraph->alignment = "l";

  Slide slide;
  slide.partPath = "ppt/slides/slide1.xml";
  Shape shape;
  shape.text = rich_body("Shape text");
  slide.shapes.push_back(ShapeNode{shape});

  Table text_only;  // every row plain: stored as arrays of text bodies
  text_only.grid = {100, 200};
  text_only.rows = {text_row("a", "b"), text_row("c", "d")};
  GraphicFrame frame1;
  frame1.data = text_only;
  slide.shapes.push_back(ShapeNode{frame1});

  Table full = text_only;  // one spanning cell: every row stored in full
  full.rows[1].cells[0].gridSpan = 2;
  full.rows[1].cells[1].merged = true;
  GraphicFrame frame2;
  frame2.data = full;
  slide.shapes.push_back(ShapeNode{frame2});
  package.slides.push_back(slide);

  SlideMaster master;
  master.partPath = "ppt/slideMasters/slideMaster1.xml";
  master.textStyles.title = ParagraphPropertiesList(1);
  master.textStyles.title[0].alignment = "ctr";
  master.textStyles.other = ParagraphPropertiesList(9);
  package.masters.push_back(master);
  return package;
}

TEST(TextInPackageJson, RoundTripsThroughTheStoredPackage) {
  const PptxPackage package = sample_package();
  std::string text;
  write_package_json(package, text);
  // The plain table's rows are stored as arrays of text bodies.
  EXPECT_NE(text.find(R"("rows":[[{"anchor":"b")"), std::string::npos);
  EXPECT_NE(text.find(R"("rows":[{"height":0,"cells":[{"text":{"anchor":"b")"), std::string::npos);

  auto back = parse_package_json(text);
  ASSERT_TRUE(back.has_value()) << back.error().display();
  ASSERT_EQ(back->slides.size(), 1u);
  ASSERT_EQ(back->slides[0].shapes.size(), 3u);
  EXPECT_TRUE(back->slides[0].shapes == package.slides[0].shapes);
  EXPECT_TRUE(back->masters == package.masters);
  EXPECT_TRUE(back->presentation == package.presentation);
  std::string again;
  write_package_json(*back, again);
  EXPECT_EQ(again, text);
}

TEST(TextInPackageJson, CellTextIsReadInPlaceAndShapeTextAsOwned) {
  // An empty-object unit value is taken in shape text only; in a table cell
  // neither row form reads, and the row fails as a whole.
  PptxPackage package = sample_package();
  std::string text;
  write_package_json(package, text);
  const std::string clip = R"("verticalOverflow":"clip")";
  const std::string empty_unit = R"("verticalOverflow":{"clip":{}})";

  std::string shape_variant = text;
  shape_variant.replace(shape_variant.find(clip), clip.size(), empty_unit);
  auto shape_read = parse_package_json(shape_variant);
  ASSERT_TRUE(shape_read.has_value()) << shape_read.error().display();
  EXPECT_TRUE(shape_read->slides[0].shapes == package.slides[0].shapes);

  std::string cell_variant = text;
  const auto first_row = cell_variant.find(R"("rows":[[)");
  ASSERT_NE(first_row, std::string::npos);
  cell_variant.replace(cell_variant.find(clip, first_row), clip.size(), empty_unit);
  auto cell_read = parse_package_json(cell_variant);
  ASSERT_FALSE(cell_read.has_value());
  EXPECT_EQ(cell_read.error().message, "data did not match any variant of untagged enum Row");
}

}  // namespace
