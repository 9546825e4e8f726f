// Typed member access, root and record lookup, and the placeholder identity
// rule shared with the package writer.
#include "edit/records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "deck_fixture.hpp"
#include "edit/schema.hpp"
#include "pptx/model/shape_search.hpp"

using namespace velmora;
using namespace velmora::edit;
using crdt::AnyValue;

namespace {

struct MemberDoc {
  crdt::Document doc{crdt::DocumentOptions::with_client(1)};
  void set(const std::string& key, AnyValue value) {
    auto txn = doc.transact_mut();
    crdt::get_or_insert_map(*txn, "m").insert(*txn, key, std::move(value));
  }
  crdt::SharedMap map() {
    auto txn = doc.transact_mut();
    return crdt::get_or_insert_map(*txn, "m");
  }
};

std::string error_of(const auto& result) { return result ? std::string("ok") : result.error().display(); }

}  // namespace

TEST(RecordAccess, RequiredIntegers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    AnyValue value;
    std::string expected;  // the value, or the failure display
  };
  const std::vector<Case> cases = {
      {AnyValue::bigint(7), "7"},
      {AnyValue::number(12.0), "12"},
      {AnyValue::number(-1e15), "-1000000000000000"},
      {AnyValue::number(1e15 + 2), "invalid deck state: invalid integer width"},
      {AnyValue::number(2.5), "invalid deck state: invalid integer width"},
      {AnyValue::number(nan), "invalid deck state: missing number width"},
      {AnyValue::number(INFINITY), "invalid deck state: missing number width"},
      {AnyValue::string("12"), "invalid deck state: missing number width"},
  };
  for (const Case& c : cases) {
    MemberDoc d;
    d.set("width", c.value);
    auto r = get_required_integer(d.map(), "width");
    EXPECT_EQ(r ? std::to_string(*r) : r.error().display(), c.expected);
  }
  MemberDoc d;
  d.set("n", AnyValue::bigint(7));
  d.set("nan", AnyValue::number(nan));
  EXPECT_EQ(get_map_finite_number(d.map(), "n"), 7.0);
  EXPECT_EQ(get_map_finite_number(d.map(), "nan"), std::nullopt);
}

TEST(RecordAccess, SourceIdRange) {
  for (const auto& [value, expected] : std::vector<std::pair<double, std::string>>{
           {-1, "invalid deck state: sourceId value -1 is outside the u32 range"},
           {4294967295.0, "ok"},
           {4294967296.0, "invalid deck state: sourceId value 4294967296 is outside the u32 range"}}) {
    MemberDoc d;
    d.set("sourceId", AnyValue::number(value));
    EXPECT_EQ(error_of(read_source_id(d.map())), expected);
  }
}

TEST(RecordAccess, ListsAndKinds) {
  MemberDoc d;
  d.set("list", AnyValue::array({AnyValue::string("a"), AnyValue::number(5), AnyValue::string("b")}));
  d.set("text", AnyValue::string("a"));
  d.set("kind", AnyValue::string("picture"));
  EXPECT_EQ(*get_map_string_array(d.map(), "list"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(get_map_string_array(d.map(), "absent")->empty());
  EXPECT_EQ(error_of(get_map_string_array(d.map(), "text")), "invalid deck state: text is not an array");
  EXPECT_EQ(error_of(require_shape_kind(d.map())), "invalid shape geometry: only preset shapes support shape styling");
  EXPECT_EQ(error_of(parse_shape_kind("Shape")), "invalid deck state: unknown shape kind Shape");
  MemberDoc empty;
  EXPECT_EQ(error_of(require_shape_kind(empty.map())), "invalid deck state: missing string kind");
  EXPECT_EQ(get_map_bool(d.map(), "text"), std::nullopt);

  EXPECT_EQ(skip_none_fill(pptx::model::shape_fill_of_type("none")), std::nullopt);
  EXPECT_TRUE(skip_none_fill(pptx::model::shape_fill_of_type("None")));

  SeenSet seen;
  EXPECT_FALSE(insert_unique_id(seen, "a"));
  EXPECT_TRUE(insert_unique_id(seen, "a"));
  EXPECT_FALSE(insert_unique_id(seen, "A"));
}

TEST(RecordAccess, RecordsAndSlideShapes) {
  auto package = deck_test::one_slide_package({deck_test::text_shape(2, "x")});
  pptx::model::GroupShape group;
  group.common.id = 3;
  group.children.push_back(deck_test::text_shape(4, "child"));
  package.slides[0].shapes.push_back(group);
  auto doc = deck_test::bootstrapped(package);
  const std::string slide = "slide:0:256";
  deck_test::edit(doc, [&](crdt::WriteTransaction& txn) {
    deck_test::root(txn, kSlidesRoot).insert_str(txn, "slide:text", "not a record");
    auto order = deck_test::record(txn, kSlidesRoot, slide).insert_new_array(txn, "spare");
    order->push_back_str(txn, "a");
    order->push_back(txn, crdt::PrelimValue::of(AnyValue::number(3)));
    order->push_back_str(txn, "b");
    EXPECT_EQ(find_array_string_index(*order, "b"), 2u);
    auto listed = deck_test::record(txn, kSlidesRoot, slide);
    listed.insert(txn, "listShapes", AnyValue::array({}));
  });
  auto txn = doc.transact();
  const auto& store = txn->store();
  EXPECT_EQ(error_of(get_slide_map(store, "slide:text")), "slide \"slide:text\" was not found");
  EXPECT_EQ(error_of(check_shape_on_slide(store, slide, slide + ":shape:0")), "ok");
  EXPECT_EQ(error_of(check_shape_on_slide(store, slide, slide + ":shape:1.0")),
            "shape \"slide:0:256:shape:1.0\" was not found");
  EXPECT_TRUE(get_shape_map(store, slide + ":shape:1.0"));
  EXPECT_EQ(error_of(get_root_map(store, "pptx:nothing")), "invalid deck state: missing pptx:nothing");
}

// The strings of an array in order, whatever else it holds: single and
// many-valued items, a removed element, values of other kinds and a nested
// type.
TEST(RecordAccess, ListedArrayStrings) {
  crdt::Document doc(crdt::DocumentOptions::with_client(1));
  auto txn = doc.transact_mut();
  crdt::SharedArray values = crdt::get_or_insert_array(*txn, "values");
  values.push_back_str(*txn, "a");
  values.push_back(*txn, crdt::PrelimValue::of(AnyValue::number(3)));
  values.push_back_str(*txn, "b");
  crdt::array_insert_prelim(
      *txn, values.branch(),
      {crdt::PrelimValue::of(AnyValue::string("c")), crdt::PrelimValue::of(AnyValue::boolean(true)),
       crdt::PrelimValue::of(AnyValue::string("d"))});
  values.remove_at(*txn, 2);
  EXPECT_EQ(list_array_strings(values), (std::vector<std::string>{"a", "c", "d"}));

  crdt::SharedArray mixed = crdt::get_or_insert_array(*txn, "mixed");
  mixed.push_back_str(*txn, "x");
  mixed.push_back(*txn, crdt::PrelimValue::new_map());
  mixed.push_back_str(*txn, "y");
  EXPECT_EQ(list_array_strings(mixed), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(list_array_strings(crdt::get_or_insert_array(*txn, "empty")).empty());
}

TEST(PlaceholderMatches, IdentityRule) {
  using pptx::model::Placeholder;
  const auto ph = [](std::optional<std::string> type, std::optional<std::uint32_t> index) {
    return Placeholder{std::move(type), index, std::nullopt, std::nullopt};
  };
  struct Case {
    Placeholder a, b;
    bool matches;
  };
  const std::vector<Case> cases = {
      {ph(std::nullopt, std::nullopt), ph("obj", std::nullopt), true},
      {ph(std::nullopt, 1), ph("obj", 2), false},
      {ph("ctrTitle", 1), ph("title", 7), true},
      {ph("title", 1), ph("body", 1), false},
      {ph("pic", 3), ph("pic", 3), true},
      {ph("pic", 3), ph("pic", 4), false},
      {ph("pic", 3), ph("pic", std::nullopt), true},
      {ph("body", 1), ph("pic", 1), true},
      {ph("sldNum", 1), ph("body", 1), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pptx::model::placeholder_matches(c.a, c.b), c.matches);
    EXPECT_EQ(pptx::model::placeholder_matches(c.b, c.a), c.matches);
  }
}

TEST(ShapeSearch, FindsByIdInTreeOrder) {
  pptx::model::GroupShape group;
  group.common.id = 3;
  group.children.push_back(deck_test::text_shape(4, "inner"));
  std::vector<pptx::model::ShapeNode> shapes{deck_test::text_shape(2, "a"), group, deck_test::text_shape(4, "later")};
  const auto* found = pptx::model::find_shape_by_id(shapes, 4);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, &std::get<pptx::model::GroupShape>(shapes[1].as_variant()).children[0]);
  EXPECT_EQ(pptx::model::find_shape_by_id(shapes, 9), nullptr);
}

TEST(RecordAccess, StringMembersReadInPlace) {
  struct Case {
    std::optional<AnyValue> value;  // none: the member is absent
    std::string required;           // require_string's outcome
    bool equals_shape;              // map_string_equals(..., "shape")
    std::string kind;               // read_shape_kind's outcome
  };
  const std::vector<Case> cases = {
      {AnyValue::string("shape"), "ok", true, "ok"},
      {AnyValue::string("group"), "ok", false, "ok"},
      {AnyValue::string("shapes"), "ok", false, "invalid deck state: unknown shape kind shapes"},
      {AnyValue::string(""), "ok", false, "invalid deck state: unknown shape kind "},
      {AnyValue::number(1), "invalid deck state: missing string kind", false,
       "invalid deck state: missing string kind"},
      {AnyValue::null(), "invalid deck state: missing string kind", false, "invalid deck state: missing string kind"},
      {std::nullopt, "invalid deck state: missing string kind", false, "invalid deck state: missing string kind"},
  };
  for (const Case& c : cases) {
    MemberDoc d;
    d.set("other", AnyValue::string("shape"));
    if (c.value) d.set("kind", *c.value);
    const crdt::SharedMap map = d.map();
    EXPECT_EQ(error_of(require_string(map, "kind")), c.required);
    EXPECT_EQ(map_string_equals(map, "kind", "shape"), c.equals_shape);
    EXPECT_EQ(error_of(read_shape_kind(map)), c.kind);
    // The in-place readers agree with the copying one.
    EXPECT_EQ(error_of(get_required_string(map, "kind")), c.required);
  }
}
