// Example records exercising every rule of the record description in all
// writing and reading flavours.
#include "json/record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace json = velmora::json;
using json::Content;

// ----------------------------------------------------------------------------
// Example records
// ----------------------------------------------------------------------------
namespace ex {

enum class TargetMode { internal, external };

struct Relationship {
  std::string id;
  std::string relationshipType;
  std::string target;
  TargetMode targetMode = TargetMode::internal;
  std::optional<std::string> resolvedTarget;  // null when absent
  bool operator==(const Relationship&) const = default;
};

// Presence and default rules side by side.
struct Cell {
  std::string text;                 // required
  std::uint32_t gridSpan = 1;       // left out when 1, 1 when missing
  bool merged = false;              // left out unless true
  bool useAlpha = true;             // left out unless false, true when missing
  std::optional<std::string> fill;  // left out when absent
  std::vector<std::int64_t> grid;   // left out when empty
  std::optional<double> angle;      // null when absent
  bool operator==(const Cell&) const = default;
};

struct Widths {
  std::uint8_t a = 0;
  std::uint32_t b = 0;
  std::uint64_t c = 0;
  std::int32_t d = 0;
  std::int64_t e = 0;
  double f = 0;
  bool g = false;
  bool operator==(const Widths&) const = default;
};

struct One {
  std::int32_t only = 0;
  bool operator==(const One&) const = default;
};

struct Maps {
  std::map<std::string, double, std::less<>> adjust;        // key-ordered
  std::vector<std::pair<std::string, std::string>> colors;  // insertion-ordered
  bool operator==(const Maps&) const = default;
};

// An insertion-ordered map held in a wrapper type.
struct ColorMap {
  std::vector<std::pair<std::string, std::string>> entries;
  bool operator==(const ColorMap&) const = default;
};

struct Master {
  std::string partPath;
  ColorMap colorMap;
  bool operator==(const Master&) const = default;
};

struct Media {
  std::string partPath;
  std::vector<std::uint8_t> bytes;
  bool operator==(const Media&) const = default;
};

// Tagged on "type"; variant index = declaration order.
struct BiLevel {
  double threshold = 0;
  bool operator==(const BiLevel&) const = default;
};
struct Grayscale {
  bool operator==(const Grayscale&) const = default;
};
struct Alpha {
  double amount = 0;
  bool operator==(const Alpha&) const = default;
};
struct Duotone {
  std::optional<std::string> shadow;
  std::optional<std::string> highlight;
  bool operator==(const Duotone&) const = default;
};
using Effect = std::variant<BiLevel, Grayscale, Alpha, Duotone>;

struct Picture {
  std::string name;
  std::vector<Effect> effects;
  bool operator==(const Picture&) const = default;
};

// Shape tree: every node carries the flattened common members after its tag.
struct Common {
  std::uint32_t id = 0;
  std::string name;
  bool hidden = false;
  bool operator==(const Common&) const = default;
};
struct Node;
struct Shape {
  Common common;
  std::string geometry;
  bool operator==(const Shape&) const = default;
};
struct Group {
  Common common;
  std::vector<Node> children;
  bool operator==(const Group&) const;
};
struct Node {
  std::variant<Shape, Group> v;
  bool operator==(const Node&) const = default;
};
inline bool Group::operator==(const Group& o) const { return common == o.common && children == o.children; }

// A request record: unknown members are refused.
struct Target {
  std::string slideId;
  std::optional<std::string> shapeId;
  bool operator==(const Target&) const = default;
};
struct Empty {
  bool operator==(const Empty&) const = default;
};
struct SetText {
  std::string text;
  bool operator==(const SetText&) const = default;
};
using Step = std::variant<Empty, SetText>;

struct Tree {
  std::vector<Tree> kids;
  bool operator==(const Tree&) const = default;
};

// A row list element: a full row or the short form (an array of texts).
struct Row {
  std::int64_t height = 0;
  std::vector<std::string> cells;
  bool operator==(const Row&) const = default;
};
}  // namespace ex

template <>
struct json::enum_traits<ex::TargetMode> {
  static constexpr std::string_view name = "TargetMode";
  static constexpr std::array<std::string_view, 2> variants{"internal", "external"};
};
template <>
struct json::record_traits<ex::Relationship> {
  static constexpr std::string_view name = "Relationship";
  static constexpr auto members = std::tuple{
      json::member("id", &ex::Relationship::id),
      json::member("relationshipType", &ex::Relationship::relationshipType),
      json::member("target", &ex::Relationship::target),
      json::member("targetMode", &ex::Relationship::targetMode),
      json::member("resolvedTarget", &ex::Relationship::resolvedTarget),
  };
};
template <>
struct json::record_traits<ex::Cell> {
  static constexpr std::string_view name = "Cell";
  static constexpr auto members = std::tuple{
      json::member("text", &ex::Cell::text),
      json::member("gridSpan", &ex::Cell::gridSpan).omit_if_equal<1u>().defaulted(),
      json::member("merged", &ex::Cell::merged).omit_if_equal<false>().defaulted(),
      json::member("useAlpha", &ex::Cell::useAlpha).omit_if_equal<true>().defaulted(),
      json::member("fill", &ex::Cell::fill).omit_absent().defaulted(),
      json::member("grid", &ex::Cell::grid).omit_empty().defaulted(),
      json::member("angle", &ex::Cell::angle).defaulted(),
  };
};
template <>
struct json::record_traits<ex::Widths> {
  static constexpr std::string_view name = "Widths";
  static constexpr auto members = std::tuple{
      json::member("a", &ex::Widths::a).defaulted(), json::member("b", &ex::Widths::b).defaulted(),
      json::member("c", &ex::Widths::c).defaulted(), json::member("d", &ex::Widths::d).defaulted(),
      json::member("e", &ex::Widths::e).defaulted(), json::member("f", &ex::Widths::f).defaulted(),
      json::member("g", &ex::Widths::g).defaulted(),
  };
};
template <>
struct json::record_traits<ex::One> {
  static constexpr std::string_view name = "One";
  static constexpr auto members = std::tuple{json::member("only", &ex::One::only)};
};
template <>
struct json::record_traits<ex::Maps> {
  static constexpr std::string_view name = "Maps";
  static constexpr auto members = std::tuple{
      json::member("adjust", &ex::Maps::adjust),
      json::member("colors", &ex::Maps::colors),
  };
};
template <>
struct json::codec<ex::ColorMap> : json::entries_map_codec<ex::ColorMap, &ex::ColorMap::entries> {};
template <>
struct json::record_traits<ex::Master> {
  static constexpr std::string_view name = "Master";
  static constexpr auto members = std::tuple{
      json::member("partPath", &ex::Master::partPath),
      json::member("colorMap", &ex::Master::colorMap),
  };
};
template <>
struct json::record_traits<ex::Media> {
  static constexpr std::string_view name = "Media";
  static constexpr auto members = std::tuple{
      json::member("partPath", &ex::Media::partPath),
      json::member("bytes", &ex::Media::bytes),
  };
};
template <>
struct json::record_traits<ex::BiLevel> {
  static constexpr std::string_view name = "BiLevel";
  static constexpr auto members = std::tuple{json::member("threshold", &ex::BiLevel::threshold)};
};
template <>
struct json::record_traits<ex::Grayscale> {
  static constexpr std::string_view name = "Grayscale";
  static constexpr auto members = std::tuple{};
};
template <>
struct json::record_traits<ex::Alpha> {
  static constexpr std::string_view name = "Alpha";
  static constexpr std::string_view expecting = "struct variant BlipEffect::Alpha";
  static constexpr auto members = std::tuple{json::member("amount", &ex::Alpha::amount)};
};
template <>
struct json::record_traits<ex::Duotone> {
  static constexpr std::string_view name = "Duotone";
  static constexpr auto members = std::tuple{
      json::member("shadow", &ex::Duotone::shadow).defaulted(),
      json::member("highlight", &ex::Duotone::highlight).defaulted(),
  };
};
template <>
struct json::tagged_traits<ex::Effect> {
  static constexpr std::string_view name = "BlipEffect";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 4> variants{"biLevel", "grayscale", "alpha", "duotone"};
};
template <>
struct json::record_traits<ex::Picture> {
  static constexpr std::string_view name = "Picture";
  static constexpr auto members = std::tuple{
      json::member("name", &ex::Picture::name),
      json::member("effects", &ex::Picture::effects).omit_empty().defaulted(),
  };
};
template <>
struct json::record_traits<ex::Common> {
  static constexpr std::string_view name = "ShapeCommon";
  static constexpr auto members = std::tuple{
      json::member("id", &ex::Common::id),
      json::member("name", &ex::Common::name),
      json::member("hidden", &ex::Common::hidden).omit_if_equal<false>().defaulted(),
  };
};
template <>
struct json::record_traits<ex::Shape> {
  static constexpr std::string_view name = "Shape";
  static constexpr auto members = std::tuple{
      json::flatten(&ex::Shape::common),
      json::member("geometry", &ex::Shape::geometry),
  };
};
template <>
struct json::record_traits<ex::Group> {
  static constexpr std::string_view name = "GroupShape";
  static constexpr auto members = std::tuple{
      json::flatten(&ex::Group::common),
      json::member("children", &ex::Group::children),
  };
};
template <>
struct json::tagged_traits<ex::Node> {
  static constexpr std::string_view name = "ShapeNode";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 2> variants{"shape", "group"};
  static auto& as_variant(ex::Node& n) { return n.v; }
  static const auto& as_variant(const ex::Node& n) { return n.v; }
};
template <>
struct json::record_traits<ex::Target> {
  static constexpr std::string_view name = "Target";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{
      json::member("slideId", &ex::Target::slideId),
      json::member("shapeId", &ex::Target::shapeId),
  };
};
template <>
struct json::record_traits<ex::Empty> {
  static constexpr std::string_view name = "Empty";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{};
};
template <>
struct json::record_traits<ex::SetText> {
  static constexpr std::string_view name = "SetText";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("text", &ex::SetText::text)};
};
template <>
struct json::tagged_traits<ex::Step> {
  static constexpr std::string_view name = "Step";
  static constexpr std::string_view tag = "op";
  static constexpr std::array<std::string_view, 2> variants{"noop", "setText"};
};
template <>
struct json::record_traits<ex::Tree> {
  static constexpr std::string_view name = "Tree";
  static constexpr auto members = std::tuple{json::member("kids", &ex::Tree::kids).defaulted()};
};
template <>
struct json::record_traits<ex::Row> {
  static constexpr std::string_view name = "TableRow";
  static constexpr auto members = std::tuple{
      json::member("height", &ex::Row::height).defaulted(),
      json::member("cells", &ex::Row::cells),
  };
};
namespace ex {
struct RowCodec {
  template <class Sink>
  static void write(Sink& s, const Row& r) {
    json::codec<Row>::write(s, r);
  }
  static bool read(const Content& c, Row& out, json::Error& err) {
    return json::read_untagged(
        c, out, err, "Row",
        [](const Content& v, Row& r) {
          json::Error ignored;
          return json::codec<Row>::read(v, r, ignored);
        },
        json::untagged_alternative<std::vector<std::string>, Row>(
            [](std::vector<std::string> cells) { return Row{0, std::move(cells)}; }));
  }
  static bool read(json::Reader& r, Row& out) { return json::read_via_content<RowCodec>(r, out); }
};
struct Table {
  std::vector<Row> rows;
  bool operator==(const Table&) const = default;
};

}  // namespace ex

template <>
struct json::record_traits<ex::Table> {
  static constexpr std::string_view name = "Table";
  static constexpr auto members = std::tuple{
      json::member("rows", &ex::Table::rows).with_codec<json::list_codec<ex::Row, ex::RowCodec>>(),
  };
};

// ----------------------------------------------------------------------------
// Helpers
// ----------------------------------------------------------------------------
namespace {

template <class T>
std::string err(std::string_view text) {
  auto r = json::parse_json<T>(text);
  if (r) return "ok";
  return r.error().display();
}

template <class T>
std::string content_err(std::string_view text) {
  auto c = json::parse_content(text);
  EXPECT_TRUE(c) << text;
  auto r = json::from_content<T>(*c);
  if (r) return "ok";
  return r.error().display();
}

// Writes the record in every flavour, checks that the flavours agree with
// each other, and reads the text back through text and content.
template <class T>
std::string round_trip(const T& v) {
  std::string text = json::to_json(v);
  std::string snapshot;
  json::write_snapshot_json(snapshot, v);
  EXPECT_EQ(snapshot, text);

  json::Budget budget{static_cast<std::int64_t>(text.size())};
  EXPECT_TRUE(json::measure_json(budget, v));
  EXPECT_EQ(budget.remaining, 0);
  json::Budget short_budget{static_cast<std::int64_t>(text.size()) - 1};
  auto over = json::measure_json(short_budget, v);
  EXPECT_FALSE(over);
  if (!over) {
    EXPECT_EQ(over.error().message, "over budget");
  }

  json::Value value = json::to_json_value(v);
  EXPECT_EQ(value.to_json().size(), text.size());
  EXPECT_EQ(json::to_answer_json(v), value.to_json());

  auto from_text = json::parse_json<T>(text);
  EXPECT_TRUE(from_text) << (from_text ? "" : from_text.error().display());
  if (from_text) {
    EXPECT_TRUE(*from_text == v) << text;
  }
  auto content = json::parse_content(text);
  EXPECT_TRUE(content);
  if (content) {
    auto from_content = json::from_content<T>(*content);
    EXPECT_TRUE(from_content) << (from_content ? "" : from_content.error().display());
    if (from_content) {
      EXPECT_TRUE(*from_content == v) << text;
    }
  }
  return text;
}

ex::Node shape_node(std::uint32_t id, std::string name, std::string geometry) {
  return ex::Node{ex::Shape{ex::Common{id, std::move(name), false}, std::move(geometry)}};
}

}  // namespace

// ----------------------------------------------------------------------------
// Writing
// ----------------------------------------------------------------------------

TEST(RecordWrite, DeclarationOrderAndNullForAbsentOptional) {
  ex::Relationship external{"rId1", "http://t/hyperlink", "https://example.com/a b", ex::TargetMode::external, {}};
  EXPECT_EQ(
      round_trip(external),
      R"({"id":"rId1","relationshipType":"http://t/hyperlink","target":"https://example.com/a b","targetMode":"external","resolvedTarget":null})");
  EXPECT_EQ(
      json::to_json_value(external).to_json(),
      R"({"id":"rId1","relationshipType":"http://t/hyperlink","resolvedTarget":null,"target":"https://example.com/a b","targetMode":"external"})");
}

TEST(RecordWrite, PresenceRules) {
  struct Case {
    ex::Cell cell;
    const char* text;
  } cases[] = {
      {ex::Cell{"a", 1, false, true, {}, {}, {}}, R"({"text":"a","angle":null})"},
      {ex::Cell{"a", 0, true, false, "solid", {-5, 7}, 90.0},
       R"({"text":"a","gridSpan":0,"merged":true,"useAlpha":false,"fill":"solid","grid":[-5,7],"angle":90.0})"},
      {ex::Cell{"q\"\\\t\x1f/\x7f\xc3\xa9", 2, false, true, {}, {}, 0.5},
       "{\"text\":\"q\\\"\\\\\\t\\u001f/\x7f\xc3\xa9\",\"gridSpan\":2,\"angle\":0.5}"},
  };
  for (const auto& c : cases) EXPECT_EQ(round_trip(c.cell), c.text);
}

TEST(RecordWrite, NonFiniteDoubleIsNullInEveryFlavourAndChargedFourBytes) {
  ex::Cell c{"x", 1, false, true, {}, {}, std::numeric_limits<double>::quiet_NaN()};
  EXPECT_EQ(json::to_json(c), R"({"text":"x","angle":null})");
  EXPECT_EQ(json::to_json_value(c).to_json(), R"({"angle":null,"text":"x"})");
  json::Budget b{100};
  ASSERT_TRUE(json::measure_json(b, c));
  EXPECT_EQ(100 - b.remaining, 25);
  // Written as null, it reads back as absent: no value is lost silently in a
  // required double either, because the edit path refuses it first.
  EXPECT_FALSE(json::finite_double(*c.angle, "angle"));
}

TEST(RecordWrite, KeyOrderedAndInsertionOrderedMaps) {
  ex::Maps m;
  for (const char* k : {"b", "a", "B"}) {
    m.adjust[k] = 0.25;
    m.colors.emplace_back(k, "x");
  }
  EXPECT_EQ(round_trip(m), R"({"adjust":{"B":0.25,"a":0.25,"b":0.25},"colors":{"b":"x","a":"x","B":"x"}})");
  ex::Master master{"ppt/slideMasters/slideMaster1.xml", {{{"bg1", "lt1"}, {"tx1", "dk1"}}}};
  EXPECT_EQ(round_trip(master),
            R"({"partPath":"ppt/slideMasters/slideMaster1.xml","colorMap":{"bg1":"lt1","tx1":"dk1"}})");
}

// The answer writer prints what the value builder builds where the two
// differ from the text writer: numbers formatted under another rule, JSON
// text written as it is, and maps whose entries are not in key order.
TEST(RecordWrite, AnswerTextIsThePrintedValueTree) {
  const auto both = [](auto&& calls) {
    json::ValueBuilder b;
    calls(b);
    std::string out;
    json::AnswerWriter w(out);
    calls(w);
    EXPECT_EQ(out, b.take().to_json());
    return out;
  };
  EXPECT_EQ(both([](auto& s) {
              s.begin_array();
              for (const char* n : {"1", "1e+13", "null", "0.50", "-0"}) s.raw_number(n);
              s.end_array();
            }),
            "[1.0,10000000000000.0,null,0.5,-0.0]");
  EXPECT_EQ(both([](auto& s) {
              s.begin_object();
              s.plain_key("a");
              s.raw_value(R"({"z":1,"b":[2.50,{"y":null,"x":true}],"z":3})");
              s.plain_key("b");
              s.raw_value("{not json");
              s.end_object();
            }),
            R"({"a":{"b":[2.5,{"x":true,"y":null}],"z":3},"b":null})");
  const ex::Maps maps{{{"b", 1.0}, {"a", 2.0}}, {{"b", "1"}, {"B", "2"}, {"b", "3"}, {"a", "4"}}};
  EXPECT_EQ(json::to_answer_json(maps), json::to_json_value(maps).to_json());
  EXPECT_EQ(json::to_answer_json(maps), R"({"adjust":{"a":2.0,"b":1.0},"colors":{"B":"2","a":"4","b":"3"}})");
}

TEST(RecordWrite, TaggedWithFlattenedMembersAfterTheTag) {
  ex::Group g{ex::Common{4, "Group 3", true}, {shape_node(5, "Box", "rect")}};
  ex::Node node{g};
  EXPECT_EQ(
      round_trip(node),
      R"({"kind":"group","id":4,"name":"Group 3","hidden":true,"children":[{"kind":"shape","id":5,"name":"Box","geometry":"rect"}]})");
  // The value tree sorts the tag like any other key.
  EXPECT_EQ(json::to_json_value(shape_node(1, "A", "ellipse")).to_json(),
            R"({"geometry":"ellipse","id":1,"kind":"shape","name":"A"})");
}

TEST(RecordWrite, TaggedUnitVariantAndEffects) {
  ex::Picture p{"pic", {ex::BiLevel{0.5}, ex::Grayscale{}, ex::Duotone{"#000000", {}}}};
  EXPECT_EQ(
      round_trip(p),
      R"({"name":"pic","effects":[{"type":"biLevel","threshold":0.5},{"type":"grayscale"},{"type":"duotone","shadow":"#000000","highlight":null}]})");
}

TEST(RecordWrite, BytesAsBase64) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* text;
  } cases[] = {
      {{1, 2, 3}, R"({"partPath":"m","bytes":"AQID"})"},
      {{1, 2}, R"({"partPath":"m","bytes":"AQI="})"},
      {{255}, R"({"partPath":"m","bytes":"/w=="})"},
      {{}, R"({"partPath":"m","bytes":""})"},
  };
  for (const auto& c : cases) EXPECT_EQ(round_trip(ex::Media{"m", c.bytes}), c.text);
}

// ----------------------------------------------------------------------------
// Reading
// ----------------------------------------------------------------------------

TEST(RecordRead, UnknownMembersWithAnyValueAreIgnored) {
  std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  std::string text = R"({"x":{"y":[1,{"z":null}]},"id":"r","relationshipType":"t","deep":)" + deep +
                     R"(,"target":"a","targetMode":"internal","resolvedTarget":"p","zz":-1.5e300})";
  auto r = json::parse_json<ex::Relationship>(text);
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->resolvedTarget, "p");
}

TEST(RecordRead, UnknownMembersOfBufferedRecordsAreSkippedNotBuffered) {
  // Inside a tagged node (buffered until its tag is known) and among the
  // flattened members, a member that no variant knows is skipped, so its
  // nesting does not count against the limit; known members are buffered.
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto n =
      json::parse_json<ex::Node>(R"({"id":1,"extra":)" + deep + R"(,"name":"A","geometry":"rect","kind":"shape"})");
  ASSERT_TRUE(n) << n.error().display();
  EXPECT_TRUE(*n == shape_node(1, "A", "rect"));
  auto p = json::parse_json<ex::Picture>(R"({"name":"p","effects":[{"unknown":)" + deep + R"(,"type":"grayscale"}]})");
  ASSERT_TRUE(p) << p.error().display();
  EXPECT_EQ(err<ex::Node>(R"({"kind":"shape","id":1,"name":)" + std::string(200, '[') + "]"),
            "recursion limit exceeded at line 1 column 157");
}

TEST(RecordRead, MessagesOfAFailedRead) {
  struct Case {
    const char* text;
    const char* display;
  } cases[] = {
      {R"({"id":"r","id":"s"})", "duplicate field `id` at line 1 column 15"},
      {R"({"id":"r","relationshipType":"t","target":"x"})", "missing field `targetMode` at line 1 column 46"},
      {R"({"id":null})", "invalid type: null, expected a string at line 1 column 10"},
      {R"(["r","t","x","internal"])",
       "invalid length 4, expected struct Relationship with 5 elements at line 1 column 24"},
      {R"(["r","t","x","internal",null,1])", "trailing characters at line 1 column 30"},
      {R"(["r","t","x","internal",null,])", "trailing comma at line 1 column 30"},
      {R"({"id":"r","relationshipType":"t","target":"x","targetMode":"External"})",
       "unknown variant `External`, expected `internal` or `external` at line 1 column 69"},
      {"5", "invalid type: integer `5`, expected struct Relationship at line 1 column 1"},
      {"\"s\"", "invalid type: string \"s\", expected struct Relationship at line 1 column 3"},
      {R"({"id":"r",})", "trailing comma at line 1 column 11"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<ex::Relationship>(c.text), c.display) << c.text;
}

TEST(RecordRead, PayloadlessEnumerationForms) {
  auto r = json::parse_json<ex::Relationship>(
      R"({"id":"r","relationshipType":"t","target":"x","targetMode":{"internal":null}})");
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->targetMode, ex::TargetMode::internal);
  EXPECT_FALSE(r->resolvedTarget);
  EXPECT_EQ(content_err<ex::Relationship>(R"(["r","t","x",{"external":null},null])"), "ok");
  EXPECT_EQ(content_err<ex::Relationship>(R"(["r","t","x",{"external":null,"internal":null},null])"),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(content_err<ex::Relationship>(R"(["r","t","x",3,null])"),
            "invalid type: integer `3`, expected string or map");
  // An empty object stands for the unit value only in owned content.
  EXPECT_EQ(content_err<ex::Relationship>(R"(["r","t","x",{"external":{}},null])"), "invalid type: map, expected unit");
  auto owned = json::from_content<ex::Relationship>(*json::parse_content(R"(["r","t","x",{"external":{}},null])"));
  ASSERT_TRUE(owned) << owned.error().display();
  EXPECT_EQ(owned->targetMode, ex::TargetMode::external);
  EXPECT_EQ(err<ex::Relationship>(R"(["r","t","x",{},null])"), "expected value at line 1 column 15");
  EXPECT_EQ(content_err<ex::Relationship>(R"(["r","t","x",{"external":1},null])"),
            "invalid type: integer `1`, expected unit");
  EXPECT_EQ(err<ex::Relationship>(R"(["r","t","x",{"external":1},null])"),
            "invalid type: integer `1`, expected unit at line 1 column 26");
  EXPECT_EQ(err<ex::Relationship>(R"(["r","t","x",{"external":null,"internal":null},null])"),
            "expected value at line 1 column 30");
}

TEST(RecordRead, ArrayFormDefaultsAndLengths) {
  auto cell = json::parse_json<ex::Cell>(R"(["a"])");
  ASSERT_TRUE(cell) << cell.error().display();
  EXPECT_EQ(cell->gridSpan, 1u);
  EXPECT_TRUE(cell->useAlpha);
  auto full = json::parse_json<ex::Cell>(R"(["a",3,true,false,"f",[1],2])");
  ASSERT_TRUE(full) << full.error().display();
  EXPECT_EQ(full->angle, 2.0);
  EXPECT_EQ(err<ex::One>("[]"), "invalid length 0, expected struct One with 1 element at line 1 column 2");
  EXPECT_EQ(err<ex::One>("[1,2]"), "trailing characters at line 1 column 4");
  EXPECT_EQ(content_err<ex::One>("[1,2]"), "invalid length 2, expected 1 element in sequence");
  EXPECT_EQ(content_err<ex::Relationship>(R"(["r","t","x","internal",null,1])"),
            "invalid length 6, expected 5 elements in sequence");
  EXPECT_EQ(content_err<ex::Relationship>(R"(["r","t","x","internal"])"),
            "invalid length 4, expected struct Relationship with 5 elements");
}

TEST(RecordRead, NullReadsAsAbsentOnlyForOptionals) {
  auto c = json::parse_json<ex::Cell>(R"({"text":"a","fill":null,"angle":null})");
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->fill);
  EXPECT_FALSE(c->angle);
  EXPECT_EQ(err<ex::Cell>(R"({"text":"a","gridSpan":null})"), "invalid type: null, expected u32 at line 1 column 27");
  EXPECT_EQ(err<ex::Cell>(R"({"text":"a","merged":null})"),
            "invalid type: null, expected a boolean at line 1 column 25");
  EXPECT_EQ(err<ex::Cell>(R"({"text":"a","grid":null})"),
            "invalid type: null, expected a sequence at line 1 column 23");
  // Repeated even when the first value was null.
  EXPECT_EQ(err<ex::Cell>(R"({"text":"a","fill":null,"fill":"x"})"), "duplicate field `fill` at line 1 column 31");
}

TEST(RecordRead, IntegerWidthsAndKinds) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"b":1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"b":-0})", "invalid type: floating point `-0.0`, expected u32"},
      {R"({"b":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"b":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"b":1e2})", "invalid type: floating point `100.0`, expected u32"},
      {R"({"a":256})", "invalid value: integer `256`, expected u8"},
      {R"({"c":18446744073709551616})", "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {R"({"d":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"d":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
      {R"({"e":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"e":"1"})", "invalid type: string \"1\", expected i64"},
      {R"({"f":true})", "invalid type: boolean `true`, expected f64"},
      {R"({"g":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"g":[]})", "invalid type: sequence, expected a boolean"},
      {R"({"g":{}})", "invalid type: map, expected a boolean"},
  };
  for (const auto& c : cases) {
    auto r = json::parse_json<ex::Widths>(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
    EXPECT_EQ(content_err<ex::Widths>(c.text), c.message) << c.text;
  }
  auto ok = json::parse_json<ex::Widths>(
      R"({"a":255,"b":4294967295,"c":18446744073709551615,"d":-2147483648,"e":-9223372036854775808,"f":7,"g":false})");
  ASSERT_TRUE(ok) << ok.error().display();
  EXPECT_EQ(ok->c, 18446744073709551615u);
  EXPECT_EQ(ok->e, INT64_MIN);
  EXPECT_EQ(ok->f, 7.0);
  EXPECT_EQ(
      round_trip(*ok),
      R"({"a":255,"b":4294967295,"c":18446744073709551615,"d":-2147483648,"e":-9223372036854775808,"f":7.0,"g":false})");
}

TEST(RecordRead, RepeatedMapKeys) {
  auto m = json::parse_json<ex::Maps>(R"({"adjust":{"b":1,"a":2,"b":3},"colors":{"b":"1","a":"2","b":"3"}})");
  ASSERT_TRUE(m) << m.error().display();
  EXPECT_EQ(m->adjust.at("b"), 3.0);
  ASSERT_EQ(m->colors.size(), 2u);
  EXPECT_EQ(m->colors[0], (std::pair<std::string, std::string>{"b", "3"}));
  EXPECT_EQ(m->colors[1], (std::pair<std::string, std::string>{"a", "2"}));
  EXPECT_EQ(err<ex::Maps>(R"({"adjust":[],"colors":{}})"),
            "invalid type: sequence, expected a map at line 1 column 10");
  EXPECT_EQ(err<ex::Maps>(R"({"adjust":{"a":"x"},"colors":{}})"),
            "invalid type: string \"x\", expected f64 at line 1 column 18");

  // Many repeated keys stay in first-insertion order.
  std::string many = R"({"adjust":{},"colors":{)";
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i) + "\":\"" + std::to_string(round) + "\",";
  many.back() = '}';
  many += '}';
  auto big = json::parse_json<ex::Maps>(many);
  ASSERT_TRUE(big) << big.error().display();
  ASSERT_EQ(big->colors.size(), 40u);
  EXPECT_EQ(big->colors[39].first, "k39");
  EXPECT_EQ(big->colors[39].second, "1");
}

TEST(RecordRead, TaggedTagAnywhereAndMessages) {
  auto first = json::parse_json<ex::Node>(R"({"kind":"shape","id":1,"name":"A","geometry":"rect"})");
  auto last = json::parse_json<ex::Node>(R"({"id":1,"name":"A","geometry":"rect","kind":"shape"})");
  ASSERT_TRUE(first) << first.error().display();
  ASSERT_TRUE(last) << last.error().display();
  EXPECT_TRUE(*first == *last);

  struct Case {
    const char* text;
    const char* display;
  } cases[] = {
      {R"({"kind":"line","id":1})", "unknown variant `line`, expected `shape` or `group` at line 1 column 14"},
      {R"({"id":1,"name":"A"})", "missing field `kind` at line 1 column 19"},
      {R"({"kind":"shape","kind":"shape"})", "duplicate field `kind` at line 1 column 23"},
      {R"({"kind":0,"id":1})", "invalid type: integer `0`, expected variant identifier at line 1 column 9"},
      // Failures found in the buffered members: bare when the value was the whole text.
      {R"({"kind":"shape","name":"A"})", "missing field `geometry`"},
      {R"({"kind":"shape","geometry":"rect","name":"A"})", "missing field `id`"},
      {R"({"kind":"shape","id":1,"name":"A","geometry":"rect","id":2})", "duplicate field `id`"},
      {R"(["shape",1,"A","rect"])", "invalid type: sequence, expected struct Shape"},
      {"true", "invalid type: boolean `true`, expected internally tagged enum ShapeNode at line 1 column 4"},
      // A failure deep inside the buffered node is still bare: the whole
      // node was buffered before its variant was read.
      {R"({"kind":"group","id":1,"name":"G","children":[{"kind":"shape","id":2}]})", "missing field `geometry`"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<ex::Node>(c.text), c.display) << c.text;

  struct EffectCase {
    const char* text;
    const char* display;
  } effects[] = {
      {R"({"name":"p","effects":[{"type":"glow"}]})",
       "unknown variant `glow`, expected one of `biLevel`, `grayscale`, `alpha`, `duotone` at line 1 column 37"},
      {R"({"name":"p","effects":[{"type":"alpha"}]})", "missing field `amount` at line 1 column 39"},
      {R"({"name":"p","effects":[["alpha",0.5,1]]})",
       "invalid length 2, expected 1 element in sequence at line 1 column 38"},
      {R"({"name":"p","effects":[["alpha"]]})",
       "invalid length 0, expected struct variant BlipEffect::Alpha with 1 element at line 1 column 32"},
  };
  for (const auto& c : effects) EXPECT_EQ(err<ex::Picture>(c.text), c.display) << c.text;
  auto arr =
      json::parse_json<ex::Picture>(R"({"name":"p","effects":[["alpha",0.5],["grayscale"],{"type":"duotone"}]})");
  ASSERT_TRUE(arr) << arr.error().display();
  EXPECT_TRUE((arr->effects == std::vector<ex::Effect>{ex::Alpha{0.5}, ex::Grayscale{}, ex::Duotone{}}));
}

TEST(RecordRead, TaggedVariantIndexOnlyFromBufferedContent) {
  // Inside buffered content (the node's children are buffered with it) an
  // integer tag names the variant by index.
  auto ok = json::parse_json<ex::Node>(
      R"({"kind":"group","id":1,"name":"G","children":[{"kind":0,"id":2,"name":"B","geometry":"rect"}]})");
  ASSERT_TRUE(ok) << ok.error().display();
  const auto& g = std::get<ex::Group>(ok->v);
  EXPECT_TRUE(g.children[0] == shape_node(2, "B", "rect"));
  EXPECT_EQ(err<ex::Node>(R"({"kind":"group","id":1,"name":"G","children":[{"kind":2,"id":2}]})"),
            "invalid value: integer `2`, expected variant index 0 <= i < 2");
  EXPECT_EQ(content_err<ex::Picture>(R"({"name":"p","effects":[{"type":9}]})"),
            "invalid value: integer `9`, expected variant index 0 <= i < 4");
  EXPECT_EQ(content_err<ex::Picture>(R"({"name":"p","effects":[[2,0.5]]})"), "ok");
}

TEST(RecordRead, FlattenedMembersOwnMissingFirst) {
  EXPECT_EQ(err<ex::Node>(R"({"kind":"shape"})"), "missing field `geometry`");
  auto unknown_kept_out =
      json::parse_json<ex::Node>(R"({"kind":"shape","x":[1,2],"id":7,"name":"N","geometry":"g","hidden":true})");
  ASSERT_TRUE(unknown_kept_out) << unknown_kept_out.error().display();
  const auto& s = std::get<ex::Shape>(unknown_kept_out->v);
  EXPECT_EQ(s.common.id, 7u);
  EXPECT_TRUE(s.common.hidden);
}

TEST(RecordRead, BytesAlternatives) {
  struct Case {
    const char* text;
    const char* display;
  } cases[] = {
      {R"({"partPath":"m","bytes":"AQID"})", "ok"},
      {R"({"partPath":"m","bytes":[1,2,3]})", "ok"},
      {R"({"partPath":"m","bytes":"AQI"})", "Invalid padding at line 1 column 29"},
      {R"({"partPath":"m","bytes":"A*ID"})", "Invalid symbol 42, offset 1. at line 1 column 30"},
      {R"({"partPath":"m","bytes":[1,256]})",
       "data did not match any variant of untagged enum Bytes at line 1 column 31"},
      {R"({"partPath":"m","bytes":null})", "data did not match any variant of untagged enum Bytes at line 1 column 28"},
      {R"({"partPath":"m","bytes":[1,-1]})",
       "data did not match any variant of untagged enum Bytes at line 1 column 30"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<ex::Media>(c.text), c.display) << c.text;
  auto a = json::parse_json<ex::Media>(R"({"partPath":"m","bytes":"AQID"})");
  auto b = json::parse_json<ex::Media>(R"({"partPath":"m","bytes":[1,2,3]})");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->bytes, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(*a == *b);
}

TEST(RecordRead, UntaggedAlternativesInOrder) {
  auto t = json::parse_json<ex::Table>(R"({"rows":[{"height":5,"cells":["a"]},[120,["b"]],["c","d"],[]]})");
  ASSERT_TRUE(t) << t.error().display();
  ASSERT_EQ(t->rows.size(), 4u);
  EXPECT_EQ(t->rows[1], (ex::Row{120, {"b"}}));
  EXPECT_EQ(t->rows[2], (ex::Row{0, {"c", "d"}}));
  EXPECT_EQ(t->rows[3], (ex::Row{0, {}}));
  for (const char* bad : {R"({"rows":["x"]})", R"({"rows":[{"height":1.5,"cells":[]}]})",
                          R"({"rows":[{"cells":[],"cells":[]}]})", R"({"rows":[[1]]})"}) {
    auto r = json::parse_json<ex::Table>(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().message, "data did not match any variant of untagged enum Row") << bad;
  }
}

TEST(RecordRead, NestingLimitCountsRecordLevels) {
  // Each tree level opens an object and an array.
  auto tree_text = [](int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += R"({"kids":[)";
    s += "{}";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s;
  };
  EXPECT_EQ(err<ex::Tree>(tree_text(63)), "ok");  // 127 open
  EXPECT_EQ(err<std::vector<ex::Tree>>("[" + tree_text(63) + "]"),
            "recursion limit exceeded at line 1 column 569");  // 128 open
}

TEST(RecordRead, ReadsFromBorrowedContentRepeatedly) {
  auto c = json::parse_content(R"({"kind":"shape","id":3,"name":"S","geometry":"rect"})");
  ASSERT_TRUE(c);
  for (int i = 0; i < 2; ++i) {
    auto n = json::from_content<ex::Node>(*c);
    ASSERT_TRUE(n);
    EXPECT_TRUE(*n == shape_node(3, "S", "rect"));
  }
  // Owned content reads the same record (its strings are moved out).
  auto owned = json::from_content<ex::Node>(std::move(*c));
  ASSERT_TRUE(owned);
  EXPECT_TRUE(*owned == shape_node(3, "S", "rect"));
}

TEST(RecordRead, TextWithWhitespaceAfterwards) {
  EXPECT_EQ(err<ex::One>("{\"only\":1} \n"), "ok");
  EXPECT_EQ(err<ex::One>("{\"only\":1} x"), "trailing characters at line 1 column 12");
}

TEST(RecordRead, RequestRecordsRefuseUnknownMembers) {
  EXPECT_EQ(err<ex::Target>(R"({"slideId":"s","shapeId":null})"), "ok");
  EXPECT_EQ(err<ex::Target>(R"({"slideId":"s","slide":1})"),
            "unknown field `slide`, expected `slideId` or `shapeId` at line 1 column 23");
  EXPECT_EQ(content_err<ex::Target>(R"({"slideId":"s","slide":1})"),
            "unknown field `slide`, expected `slideId` or `shapeId`");
  // Inside a tagged step the tag is not an unknown member, every other key is.
  EXPECT_EQ(err<ex::Step>(R"({"text":"x","op":"setText"})"), "ok");
  EXPECT_EQ(err<ex::Step>(R"({"op":"setText","text":"x","shapeId":"y"})"), "unknown field `shapeId`, expected `text`");
  EXPECT_EQ(err<ex::Step>(R"({"op":"noop","deep":[[[]]]})"), "unknown field `deep`, there are no fields");
}
