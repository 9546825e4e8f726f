// Table-style lists in the package JSON: omission rules, defaults, the tagged
// border with its inline outline, messages and round trips.
#include "color_harness.hpp"
#include "pptx/model/table_style.hpp"

using namespace velmora::pptx::model;
using colour_test::text_read;
namespace json = velmora::json;

namespace {
using colour_test::rgb;
}  // namespace

TEST(TableStyleJson, EmptyPartIsWrittenWithTextAndCell) {
  EXPECT_EQ(json::to_json(TableStylePart{}), R"({"text":{},"cell":{"borders":{}}})");
  EXPECT_EQ(text_read<TableStylePart>("{}"), R"({"text":{},"cell":{"borders":{}}})");
  EXPECT_EQ(text_read<TableStylePart>("[]"), R"({"text":{},"cell":{"borders":{}}})");
  EXPECT_EQ(json::to_json(TableStyleList{}), "{}");
  EXPECT_TRUE(TableStyleList{}.empty());
}

TEST(TableStyleJson, FullStyleRoundTripsByteForByte) {
  TableStyle style;
  style.styleId = "{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}";
  style.styleName = "Medium Style 2 - Accent 1";
  TableStylePart whole;
  whole.text.color = rgb("000000");
  whole.cell.fill = ShapeFill{"solid", rgb("E9EBF5"), {}};
  ShapeOutline line;
  line.width = 12700;
  line.color = rgb("FFFFFF");
  whole.cell.borders.left = TableCellBorder(line);
  whole.cell.borders.insideVertical = TableCellBorder::none();
  TableStylePart header;
  header.text.bold = true;
  header.text.italic = false;
  header.cell.borders.bottom = TableCellBorder(ShapeOutline{});
  style.wholeTable = whole;
  style.firstRow = header;
  style.lastColumn = TableStylePart{};
  TableStyleList list{"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}",
                      {style, TableStyle{"{other}", {}, {}, {}, {}, {}, {}, {}, {}}}};

  const std::string text =
      R"({"defaultStyleId":"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}","styles":[)"
      R"({"styleId":"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}","styleName":"Medium Style 2 - Accent 1",)"
      R"("wholeTable":{"text":{"color":{"rgb":"000000"}},"cell":{"fill":{"type":"solid","color":{"rgb":"E9EBF5"}},)"
      R"("borders":{"left":{"type":"line","width":12700.0,"color":{"rgb":"FFFFFF"}},"insideVertical":{"type":"none"}}}},)"
      R"("firstRow":{"text":{"bold":true,"italic":false},"cell":{"borders":{"bottom":{"type":"line"}}}},)"
      R"("lastColumn":{"text":{},"cell":{"borders":{}}}},{"styleId":"{other}"}]})";
  EXPECT_EQ(json::to_json(list), text);
  auto back = json::parse_json<TableStyleList>(text);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_TRUE(*back == list);
  EXPECT_EQ(json::to_json(*back), text);
  std::string one;
  json::write_json(one, list.styles[1]);
  EXPECT_EQ(one, R"({"styleId":"{other}"})");
}

TEST(TableStyleJson, ListReadingRules) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {R"({"defaultStyleId":null})", "{}"},
      {"[]", "{}"},
      {R"(["{a}"])", R"({"defaultStyleId":"{a}"})"},
      {R"([null,[["{b}"]]])", R"({"styles":[{"styleId":"{b}"}]})"},
      {R"([null,[],1])", "error: trailing characters"},
      {R"({"styles":[{}]})", "error: missing field `styleId`"},
      {R"({"styles":[[]]})", "error: invalid length 0, expected struct TableStyle with 9 elements"},
      {R"({"styles":[null]})", "error: invalid type: null, expected struct TableStyle"},
      {R"({"styles":{}})", "error: invalid type: map, expected a sequence"},
      {R"({"styles":null})", "error: invalid type: null, expected a sequence"},
      {R"({"styles":[{"styleId":"a","styleId":"a"}]})", "error: duplicate field `styleId`"},
      {R"({"styles":[{"styleId":"a","wholeTable":null,"styleName":null}]})", R"({"styles":[{"styleId":"a"}]})"},
      {R"({"styles":[{"styleId":"a","wholeTable":{}}]})",
       R"({"styles":[{"styleId":"a","wholeTable":{"text":{},"cell":{"borders":{}}}}]})"},
      {R"({"styles":[{"styleId":"a","band1Row":{"text":null}}]})",
       "error: invalid type: null, expected struct TableTextStyle"},
      {R"({"styles":[{"styleId":"a","band1Row":{"cell":null}}]})",
       "error: invalid type: null, expected struct TableCellStyle"},
      {R"({"styles":[{"styleId":"a","band1Row":{"cell":{"borders":null}}}]})",
       "error: invalid type: null, expected struct TableCellBorders"},
      {R"({"styles":[{"styleId":"a","band2Row":{"text":{"bold":null}}}]})",
       R"({"styles":[{"styleId":"a","band2Row":{"text":{},"cell":{"borders":{}}}}]})"},
      {R"({"styles":[{"styleId":"a","band2Row":{"text":{"bold":"on"}}}]})",
       R"(error: invalid type: string "on", expected a boolean)"},
      {R"({"styles":[{"styleId":"a","lastRow":[[true,null,{"rgb":"1"}],[{"type":"none"},[null,null,null,null,null,{"type":"none"}]]]}]})",
       R"({"styles":[{"styleId":"a","lastRow":{"text":{"bold":true,"color":{"rgb":"1"}},"cell":{"fill":{"type":"none"},"borders":{"insideVertical":{"type":"none"}}}}}]})"},
      {"null", "error: invalid type: null, expected struct TableStyleList"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_read<TableStyleList>(c.input), c.expected) << c.input;
}

TEST(TableStyleJson, BorderTagAndInlineOutline) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {R"({"left":{"width":12700.0,"type":"line"}})", R"({"left":{"type":"line","width":12700.0}})"},
      {R"({"left":{"type":"none","width":5}})", R"({"left":{"type":"none"}})"},
      {R"({"left":{"type":"line","cap":"sq","x":[1],"tailEnd":{"type":"none"}}})",
       R"({"left":{"type":"line","cap":"sq","tailEnd":{"type":"none","width":null,"length":null}}})"},
      {R"({"top":["none"]})", R"({"top":{"type":"none"}})"},
      {R"({"top":["line",9525,null,null,null,null,null,null,null]})", R"({"top":{"type":"line","width":9525.0}})"},
      {R"({"top":null})", "{}"},
      {R"({"top":["none",1]})", "error: invalid length 1, expected 0 elements in sequence"},
      {R"({"top":["line",1,null]})", "error: invalid length 3, expected struct ShapeOutline with 8 elements"},
      {R"({"top":["line",1,null,null,null,null,null,null,null,null]})",
       "error: invalid length 9, expected 8 elements in sequence"},
      {R"({"top":[]})", "error: missing field `type`"},
      {R"({"top":{"type":"dotted"}})", "error: unknown variant `dotted`, expected `none` or `line`"},
      {R"({"top":{"type":5}})", "error: invalid type: integer `5`, expected variant identifier"},
      {R"({"top":{}})", "error: missing field `type`"},
      {R"({"top":{"type":"none","type":"none"}})", "error: duplicate field `type`"},
      {R"({"top":"none"})", R"(error: invalid type: string "none", expected internally tagged enum TableCellBorder)"},
      {R"({"top":{"type":"line","width":"1"}})", R"(error: invalid type: string "1", expected f64)"},
      {R"({"top":{"type":"line","width":1,"width":2}})", "error: duplicate field `width`"},
      {R"({"top":{},"top":{}})", "error: missing field `type`"},
      {R"({"top":{"type":"none"},"top":{"type":"none"}})", "error: duplicate field `top`"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_read<TableCellBorders>(c.input), c.expected) << c.input;

  auto positioned = json::parse_json<TableCellBorders>("{\"top\":{\"type\":\"line\",\n\"width\":true}}");
  ASSERT_FALSE(positioned);
  EXPECT_TRUE(positioned.error().display().starts_with("invalid type: boolean `true`, expected f64 at line 2 column "))
      << positioned.error().display();
}

TEST(TableStyleJson, BordersCopyDeeplyAndCompare) {
  ShapeOutline thin;
  thin.width = 1;
  TableCellBorder a(thin);
  TableCellBorder b = a;
  b.line()->width = 2;
  EXPECT_EQ(*a.line()->width, 1.0);
  EXPECT_FALSE(a == b);
  b = a;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == TableCellBorder::none());
  EXPECT_TRUE(TableCellBorder::none() == TableCellBorder{});
  EXPECT_EQ(TableCellBorder::none().line(), nullptr);
}

TEST(TableStyleJson, LookupFindsTheFirstStyleWithAnId) {
  TableStyleList list;
  list.styles = {TableStyle{"{a}", "first", {}, {}, {}, {}, {}, {}, {}},
                 TableStyle{"{a}", "second", {}, {}, {}, {}, {}, {}, {}}};
  auto back = json::parse_json<TableStyleList>(json::to_json(list));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->styles.size(), 2u);
  ASSERT_NE(back->find("{a}"), nullptr);
  EXPECT_EQ(*back->find("{a}")->styleName, "first");
  EXPECT_EQ(back->find("{A}"), nullptr);
}
