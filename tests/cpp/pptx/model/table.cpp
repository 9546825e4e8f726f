// Tables, their compact row form, and streaming the rows of a stored table.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pptx/model/package_json.hpp"
#include "support.hpp"

namespace json = velmora::json;
namespace model = velmora::pptx::model;
using model_test::expect_round_trip;

namespace {

model::TextBody cell_body(const std::string& text) {
  model::TextBody b;
  model::TextParagraph paragraph;
  model::TextRun run;
  run.text = text;
  paragraph.runs.push_back(run);
  b.paragraphs.push_back(paragraph);
  return b;
}

model::TableCell cell(const std::string& text) {
  model::TableCell c;
  c.text = cell_body(text);
  return c;
}

model::Table two_by_two() {
  model::Table table;
  table.grid = {100, 200};
  for (int r = 0; r < 2; ++r) {
    model::TableRow row;
    row.cells = {cell("a" + std::to_string(r)), cell("b" + std::to_string(r))};
    table.rows.push_back(row);
  }
  return table;
}

std::string body_json(const std::string& text) { return json::to_json(cell_body(text)); }

json::Result<model::GraphicFrameData> read_table(const std::string& members) {
  return json::from_content<model::GraphicFrameData>(*json::parse_content(R"({"type":"table")" + members + "}"));
}

}  // namespace

TEST(ModelTable, EmptyTableWritesOnlyItsRows) {
  EXPECT_EQ(json::to_json(model::GraphicFrameData(model::Table{})), R"({"type":"table","rows":[]})");
  expect_round_trip(model::GraphicFrameData(model::Table{}));
}

TEST(ModelTable, RowFormFollowsTheWholeTable) {
  model::Table table = two_by_two();
  const std::string compact = json::to_json(model::GraphicFrameData(table));
  EXPECT_EQ(compact, R"({"type":"table","grid":[100,200],"rows":[[)" + body_json("a0") + "," + body_json("b0") + "],[" +
                         body_json("a1") + "," + body_json("b1") + "]]}");
  expect_round_trip(model::GraphicFrameData(table));

  // Any one of these makes every row full.
  std::vector<std::function<void(model::Table&)>> changes = {
      [](model::Table& t) { t.rows[1].cells[0].gridSpan = 2; },
      [](model::Table& t) { t.rows[1].cells[0].rowSpan = 0; },
      [](model::Table& t) { t.rows[1].cells[0].merged = true; },
      [](model::Table& t) { t.rows[1].cells[0].fill = model::shape_fill_of_type("none"); },
      [](model::Table& t) { t.rows[1].cells[0].borders.bottom = model::ShapeOutline{}; },
      [](model::Table& t) { t.rows[1].height = 1; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    model::Table changed = two_by_two();
    changes[i](changed);
    std::string text;
    expect_round_trip(model::GraphicFrameData(changed), &text);
    EXPECT_NE(text.find(R"("rows":[{"height":0,"cells":[{"text":)" + body_json("a0") + "},"), std::string::npos)
        << i << ": " << text;
  }

  model::Table full = two_by_two();
  full.rows[0].cells[1].gridSpan = 0;
  full.rows[0].cells[1].merged = true;
  full.rows[0].cells[1].borders.left = model::ShapeOutline{};
  full.rows[0].cells[1].borders.bottom = model::ShapeOutline{};
  full.properties.bandRow = true;
  const std::string text = json::to_json(model::GraphicFrameData(full));
  EXPECT_NE(
      text.find(
          R"("properties":{"firstRow":false,"lastRow":false,"firstCol":false,"lastCol":false,"bandRow":true,"bandCol":false},"rows")"),
      std::string::npos);
  EXPECT_NE(text.find(R"("gridSpan":0,"merged":true,"borders":{"left":{},"bottom":{}}})"), std::string::npos) << text;
}

TEST(ModelTable, EmptyRowsAndMixedRowForms) {
  model::Table table;
  table.rows.resize(2);
  EXPECT_EQ(json::to_json(model::GraphicFrameData(table)), R"({"type":"table","rows":[[],[]]})");
  expect_round_trip(model::GraphicFrameData(table));

  auto mixed = read_table(R"(,"rows":[[120,[{"text":)" + body_json("x") + R"(}]],[)" + body_json("y") +
                          R"(],{"cells":[],"extra":1},[]])");
  ASSERT_TRUE(mixed.has_value()) << mixed.error().display();
  const auto& rows = std::get<model::Table>(*mixed).rows;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].height, 120);
  EXPECT_EQ(rows[0].cells, std::vector<model::TableCell>{cell("x")});
  EXPECT_EQ(rows[1].height, 0);
  EXPECT_EQ(rows[1].cells, std::vector<model::TableCell>{cell("y")});
  EXPECT_TRUE(rows[2].cells.empty());
  EXPECT_TRUE(rows[3].cells.empty());

  auto null_fill = read_table(R"(,"rows":[{"cells":[{"text":)" + body_json("x") + R"(,"fill":null}]}])");
  ASSERT_TRUE(null_fill.has_value()) << null_fill.error().display();
  EXPECT_FALSE(std::get<model::Table>(*null_fill).rows[0].cells[0].fill.has_value());
}

TEST(ModelTable, Errors) {
  const std::string text = R"("text":)" + body_json("x");
  struct Case {
    std::string members;
    const char* message;
  };
  const std::string untagged = "data did not match any variant of untagged enum Row";
  const Case cases[] = {
      {R"(,"rows":[{"cells":[{)" + text + R"(,"merged":null}]}])", untagged.c_str()},
      {R"(,"rows":[{"cells":[{)" + text + R"(,"gridSpan":-1}]}])", untagged.c_str()},
      {R"(,"rows":[{"cells":[{"gridSpan":2}]}])", untagged.c_str()},
      {R"(,"rows":[{"height":1.5,"cells":[]}])", untagged.c_str()},
      {R"(,"rows":[{"height":1}])", untagged.c_str()},
      {R"(,"rows":[{"cells":[],"cells":[]}])", untagged.c_str()},
      {R"(,"rows":["row"])", untagged.c_str()},
      {R"(,"rows":[[120]])", untagged.c_str()},
      {R"(,"grid":[1.5],"rows":[])", "invalid type: floating point `1.5`, expected i64"},
      {R"(,"grid":null)", "invalid type: null, expected a sequence"},
      {R"(,"rows":null)", "invalid type: null, expected a sequence"},
      {R"(,"properties":{"firstRow":1})", "invalid type: integer `1`, expected a boolean"},
      {R"(,"properties":null)", "invalid type: null, expected struct TableProperties"},
      {R"(,"properties":{},"properties":{})", "duplicate field `properties`"},
      {R"(,"properties":[false,false,false,false,false,false,null,1])",
       "invalid length 8, expected 7 elements in sequence"},
  };
  for (const Case& c : cases) {
    auto result = read_table(c.members);
    ASSERT_FALSE(result.has_value()) << c.members;
    EXPECT_EQ(result.error().message, c.message) << c.members;
  }
  auto short_properties = read_table(R"(,"properties":[true,false,true])");
  ASSERT_TRUE(short_properties.has_value()) << short_properties.error().display();
  const auto& properties = std::get<model::Table>(*short_properties).properties;
  EXPECT_TRUE(properties.firstRow && properties.firstCol && !properties.bandRow && !properties.styleId);
}

namespace {

struct HandlerError {
  std::string text;
};

struct Streamed {
  std::vector<std::int64_t> grid;
  std::uint64_t index = 0;
  model::TableRow row;
};

std::expected<void, json::Error> stream(
    std::string_view text, std::vector<Streamed>& seen, model::StoredRowContext<HandlerError>& context,
    std::function<std::expected<model::RowFlow, HandlerError>(std::size_t)> answer) {
  context.handler = [&](std::span<const std::int64_t> grid, std::uint64_t index, model::TableRow row) {
    seen.push_back({{grid.begin(), grid.end()}, index, std::move(row)});
    return answer(seen.size());
  };
  json::Reader reader(text);
  return model::parse_stored_row_json(reader, context);
}

}  // namespace

TEST(ModelStoredRows, StreamsEveryRowInOrder) {
  model::Table table = two_by_two();
  table.rows[1].height = 5;
  std::string text;
  json::write_json(text, model::GraphicFrameData(table));
  std::vector<Streamed> seen;
  model::StoredRowContext<HandlerError> context;
  auto result = stream(text, seen, context, [](std::size_t) { return model::RowFlow::proceed; });
  ASSERT_TRUE(result.has_value()) << result.error().display();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(context.rows_decoded, 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(seen[i].grid, table.grid);
    EXPECT_EQ(seen[i].index, i);
    EXPECT_EQ(seen[i].row, table.rows[i]);
  }
}

TEST(ModelStoredRows, StopSkipsTheRemainingRows) {
  const std::string text = R"({"type":"table","rows":[[)" + body_json("a") +
                           R"(],{"not":"a row"},"nor this",[1,2]],"grid":[7],"rows":[[]]} trailing)";
  std::vector<Streamed> seen;
  model::StoredRowContext<HandlerError> context;
  auto result = stream(text, seen, context,
                       [](std::size_t n) { return n == 1 ? model::RowFlow::stop : model::RowFlow::proceed; });
  ASSERT_TRUE(result.has_value()) << result.error().display();
  // The first "rows" stops after one row; the second is streamed again from
  // index 0 with the grid read in between.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(context.rows_decoded, 2u);
  EXPECT_TRUE(seen[0].grid.empty());
  EXPECT_EQ(seen[0].row.cells, std::vector<model::TableCell>{cell("a")});
  EXPECT_EQ(seen[1].grid, std::vector<std::int64_t>{7});
  EXPECT_EQ(seen[1].index, 0u);
}

TEST(ModelStoredRows, Failures) {
  std::vector<Streamed> seen;
  model::StoredRowContext<HandlerError> context;
  auto result =
      stream(R"({"rows":[[],[],[]]})", seen, context, [](std::size_t n) -> std::expected<model::RowFlow, HandlerError> {
        if (n == 2) return std::unexpected(HandlerError{"disk full"});
        return model::RowFlow::proceed;
      });
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "the row handler failed");
  EXPECT_TRUE(result.error().has_position());
  ASSERT_TRUE(context.error.has_value());
  EXPECT_EQ(context.error->text, "disk full");
  EXPECT_EQ(context.rows_decoded, 2u);

  struct Case {
    const char* text;
    const char* message;
    std::uint64_t decoded;
  };
  const Case cases[] = {
      {R"([])", "invalid type: sequence, expected a stored table", 0},
      {R"({"rows":{}})", "invalid type: map, expected table rows", 0},
      {R"({"rows":[[],"x"]})", "data did not match any variant of untagged enum StoredRow", 1},
      {R"({"grid":[1.5],"rows":[]})", "invalid type: floating point `1.5`, expected i64", 0},
      {R"({"rows":[[],)", "EOF while parsing a value", 1},
  };
  for (const Case& c : cases) {
    std::vector<Streamed> rows;
    model::StoredRowContext<HandlerError> ctx;
    auto r = stream(c.text, rows, ctx, [](std::size_t) { return model::RowFlow::proceed; });
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
    EXPECT_TRUE(r.error().has_position()) << c.text;
    EXPECT_EQ(ctx.rows_decoded, c.decoded) << c.text;
    EXPECT_FALSE(ctx.error.has_value());
  }
}
