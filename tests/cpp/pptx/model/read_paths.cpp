// Shape-tree nodes and table rows are read straight from the text when they
// have the usual form, and through buffered content otherwise. Whatever the
// form, the outcome must be the one buffered reading gives: the same record,
// or the same message (and, for a failure found in a node's values, the same
// position).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/package_json.hpp"
#include "pptx/model/shape_tree.hpp"

namespace json = velmora::json;
namespace model = velmora::pptx::model;

namespace {

using ShapeList = std::vector<model::ShapeNode>;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string nested_arrays(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
}

model::TextBody paths_body(const std::string& text) {
  model::TextBody b;
  b.paragraphs.emplace_back().runs.emplace_back().text = text;
  return b;
}

model::ShapeNode text_shape() {
  model::Shape shape;
  shape.common.id = 7;
  shape.common.name = "Title";
  shape.text = paths_body("hello");
  return shape;
}

model::ShapeNode table_frame(std::int64_t row_height) {
  model::Table table;
  table.grid = {100, 200};
  for (int r = 0; r < 2; ++r) {
    model::TableRow& row = table.rows.emplace_back();
    row.height = row_height;
    for (int c = 0; c < 2; ++c)
      row.cells.emplace_back().text = paths_body("cell " + std::to_string(r) + std::to_string(c));
  }
  model::GraphicFrame frame;
  frame.common.id = 9;
  frame.common.name = "Table";
  frame.data = std::move(table);
  return frame;
}

// The node's tag and the rest of its members, as written.
struct NodeText {
  std::string tag;      // "kind":"shape"
  std::string members;  // everything after the tag, without the braces
};

NodeText split(const model::ShapeNode& node) {
  const std::string text = json::to_json(node);
  const auto comma = text.find(',');
  return {text.substr(1, comma - 1), text.substr(comma + 1, text.size() - comma - 2)};
}

// Text reading against buffered reading of the same text: both succeed with
// equal lists, or both fail with the same message.
void expect_as_buffered(const std::string& text, bool same_position = true) {
  auto direct = json::parse_json<ShapeList>(text);
  auto content = json::parse_content(text);
  ASSERT_TRUE(content.has_value()) << content.error().display();
  auto buffered = json::from_content<ShapeList>(std::move(*content));
  ASSERT_EQ(direct.has_value(), buffered.has_value())
      << text << "\n"
      << (direct ? buffered.error().display() : direct.error().display());
  if (direct) {
    EXPECT_TRUE(*direct == *buffered) << text;
    return;
  }
  EXPECT_EQ(direct.error().message, buffered.error().message) << text;
  // A failure in the node's values is placed just after the node.
  if (same_position) {
    EXPECT_EQ(direct.error().column, static_cast<std::uint64_t>(text.size() - 1)) << text;
  }
}

// Nesting beyond the limit cannot be buffered as a whole; what the node
// reader buffers is named in each case.
void expect_outcome(const std::string& text, const std::string& message) {
  auto direct = json::parse_json<ShapeList>(text);
  if (message.empty()) {
    EXPECT_TRUE(direct.has_value()) << text << "\n" << direct.error().display();
  } else {
    ASSERT_FALSE(direct.has_value()) << text;
    EXPECT_EQ(direct.error().message, message) << text;
  }
}

}  // namespace

TEST(ModelReadPaths, NodesReadTheSameWhereverTheTagStands) {
  const NodeText shape = split(text_shape());
  const NodeText frame = split(table_frame(370840));
  struct Case {
    NodeText node;
    bool placed_after_node = true;  // false: the text reader places it where it stands
  };
  const Case cases[] = {
      {shape},
      {{shape.tag, replaced(shape.members, R"("geometry":"rect")", R"("geometry":5)")}},
      {{shape.tag, replaced(shape.members, R"("id":7)", R"("id":"7")")}},
      {{shape.tag, shape.members + R"(,"name":"again")"}},
      {{shape.tag, shape.members + R"(,"geometry":"rect")"}},
      {{shape.tag, shape.members + R"(,"kind":"shape")"}, false},
      {{shape.tag, R"("transform":null)"}},
      {{shape.tag, replaced(shape.members, R"("autofit":null)", R"("verticalOverflow":{"clip":{}})")}},
      {{shape.tag, replaced(shape.members, R"("autofit":null)", R"("verticalOverflow":{"clip":null})")}},
      {frame},
      {{frame.tag, replaced(frame.members, R"("type":"table")", R"("type":0)")}},
      {{frame.tag, replaced(frame.members, R"("type":"table")", R"("type":"tables")")}},
      {{frame.tag, replaced(frame.members, R"("rows":[)", R"("rows":[[{"verticalOverflow":{"clip":{}}}],)")}},
      {{frame.tag, replaced(frame.members, R"("rows":[)", R"("rows":[[],[{)" + shape.members + "}],")}},
  };
  for (const Case& c : cases) {
    expect_as_buffered("[{" + c.node.tag + "," + c.node.members + "}]", c.placed_after_node);
    expect_as_buffered("[{" + c.node.members + "," + c.node.tag + "}]", c.placed_after_node);
  }
}

TEST(ModelReadPaths, NestingCountsWhereTheNodeReaderBuffers) {
  // The node reader buffers every member that some kind of node reads and
  // skips the others; buffered levels count against the limit.
  const NodeText shape = split(text_shape());
  const std::string deep = nested_arrays(130);
  const std::string limit = "recursion limit exceeded";
  struct Case {
    std::string members;
    std::string message;
  };
  const Case cases[] = {
      {shape.members + R"(,"unknown":)" + deep, ""},
      {shape.members + R"(,"children":)" + deep, limit},
      {replaced(shape.members, R"("text":{)", R"("text":{"unknown":)" + deep + ","), limit},
      {replaced(shape.members, R"("text":{)", R"("text":{"unknown":)" + nested_arrays(120) + ","), ""},
  };
  for (const Case& c : cases) {
    expect_outcome("[{" + shape.tag + "," + c.members + "}]", c.message);
    expect_outcome("[{" + c.members + "," + shape.tag + "}]", c.message);
  }
}

TEST(ModelReadPaths, TableRowsOfEveryFormReadAsBuffered) {
  const NodeText full = split(table_frame(370840));
  const NodeText text_only = split(table_frame(0));
  ASSERT_NE(text_only.members.find(R"("rows":[[{)"), std::string::npos);
  const std::string cell = json::to_json(paths_body("x"));
  const std::string rows[] = {
      R"("rows":[])",
      R"("rows":[[]])",
      R"("rows":[[],[]])",
      R"("rows":[[120,[{"text":)" + cell + R"(}]],[)" + cell + R"(],{"cells":[],"extra":1},[]])",
      R"("rows":[{"cells":[{"text":)" + cell + R"(,"fill":null}]}])",
      R"("rows":[[120]])",
      R"("rows":[{"height":1.5,"cells":[]}])",
      R"("rows":[[)" + cell + R"(,120]])",
      R"("rows":["row"])",
  };
  const std::string tail = full.members.substr(full.members.find(R"("rows":)"));
  for (const std::string& form : rows)
    expect_as_buffered("[{" + full.tag + "," + replaced(full.members, tail, form + "}") + "}]");
  expect_as_buffered("[{" + text_only.tag + "," + text_only.members + "}]");
  expect_outcome("[{" + full.tag + "," +
                     replaced(full.members, tail, R"("rows":[[{"unknown":)" + nested_arrays(130) + "}]]}") + "}]",
                 "recursion limit exceeded");
}
