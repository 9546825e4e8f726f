// Shared maps, arrays and texts, and the placement of concurrent inserts.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "crdt/crdt.hpp"
#include "crdt/integrate.hpp"
#include "heap_count.hpp"
#include "remote.hpp"

using namespace velmora::crdt;
using velmora::crdt::testing::integrate_remote;

namespace {

std::string str(const std::optional<SharedValue>& v) { return v ? v->value.as_string() : "<none>"; }

std::vector<std::string> strings(const SharedArray& a) {
  std::vector<std::string> out;
  for (const auto& v : a.to_vector()) out.push_back(v.value.as_string());
  return out;
}

// The items of a sequence, as texts (deleted ones in brackets).
std::string layout(const Branch* b) {
  std::string s;
  for (Item* i = b->start; i; i = i->right) {
    if (!s.empty()) s += "|";
    std::string t;
    if (i->content.kind == ContentKind::String)
      t = i->content.text;
    else if (i->content.kind == ContentKind::Format)
      t = *i->content.key() + "=" + any_to_json(i->content.value());
    else
      t = "#";
    s += i->deleted() ? "[" + t + "]" : t;
  }
  return s;
}

using velmora::crdt::testing::new_doc;
using velmora::crdt::testing::state_of;

}  // namespace

TEST(Maps, InsertReplaceRemove) {
  auto doc = new_doc(1);
  auto txn = doc.transact_mut();
  auto m = get_or_insert_map(*txn, "m");
  ASSERT_TRUE(m.insert_str(*txn, "k", "a"));
  Item* first = m.branch()->map.find("k");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(m.insert_str(*txn, "k", "b"));
  EXPECT_EQ(str(m.get("k")), "b");
  EXPECT_TRUE(first->deleted());
  EXPECT_TRUE(m.contains_key("k"));
  EXPECT_EQ(m.remove(*txn, "none"), std::nullopt);
  EXPECT_EQ(str(m.remove(*txn, "k")), "b");
  EXPECT_FALSE(m.contains_key("k"));
  EXPECT_EQ(m.remove(*txn, "k"), std::nullopt);

  auto nested = m.insert_new_map(*txn, "rec");
  ASSERT_TRUE(nested);
  ASSERT_TRUE(nested->insert_number(*txn, "x", 2));
  EXPECT_EQ(nested->get("x")->value.as_number(), 2);
  auto list = m.insert_new_array(*txn, "shapes");
  ASSERT_TRUE(list);
  EXPECT_EQ(m.get("shapes")->kind, SharedValue::Kind::Array);
  auto text = m.insert_new_text(*txn, "t", std::string("hello"));
  EXPECT_EQ(text->to_string(), "hello");
}

// A map entry holds its value (here a number, or a string whose text it
// shares) and a nested type's handle in its item; beside the item it costs its
// key's shared text and a slot of the map's key table.
TEST(Maps, AnEntryCostsLittleBeyondItsItem) {
  struct Case {
    const char* name;
    AnyValue value;
    double allocations;  // per entry beside the item's own, at most
  };
  const Case cases[] = {
      {"number", AnyValue::number(1.5), 1.5},
      {"short string", AnyValue::string("ab"), 2.5},
  };
  constexpr std::size_t kRecords = 50, kKeys = 40;
  std::vector<std::string> keys;
  for (std::size_t k = 0; k < kKeys; ++k) keys.push_back("key" + std::to_string(k));
  for (const Case& c : cases) {
    auto doc = new_doc(1);
    auto txn = doc.transact_mut();
    auto root = get_or_insert_map(*txn, "m");
    std::vector<SharedMap> records;
    for (std::size_t r = 0; r < kRecords; ++r) records.push_back(*root.insert_new_map(*txn, "r" + std::to_string(r)));
    const auto use = velmora::testing::heap_use([&] {
      for (const std::string& key : keys)
        for (SharedMap& record : records) ASSERT_TRUE(record.insert(*txn, key, c.value));
    });
    const double entries = kRecords * kKeys;
    // The items themselves come from a pool that may have to grow, or one by
    // one from the heap in a sanitized build: one allocation and an item's
    // size per entry are allowed for them.
    EXPECT_LE(use.allocations / entries, c.allocations + 1) << c.name;
    EXPECT_LE(use.held / entries, 160 + sizeof(Item)) << c.name;
    EXPECT_EQ(records[7].get("key3")->value.kind(), c.value.kind()) << c.name;
  }
}

// A key given as a shared string is the key its new entries carry (no copy of
// the text each); the document is the one the same writes with text keys make,
// new entries, replaced ones and nested types alike.
TEST(Maps, ASharedKeyWritesTheDocumentATextKeyWrites) {
  const SharedString name = make_shared_string("name");
  const SharedString list = make_shared_string("list");
  auto write = [&](bool shared) {
    auto doc = new_doc(3);
    auto txn = doc.transact_mut();
    auto root = get_or_insert_map(*txn, "m");
    for (int r = 0; r < 3; ++r) {
      auto record = root.insert_new_map(*txn, "r" + std::to_string(r));
      EXPECT_TRUE(shared ? record->insert_str(*txn, name, "a") : record->insert_str(*txn, "name", "a"));
      EXPECT_TRUE(shared ? record->insert_number(*txn, name, r) : record->insert_number(*txn, "name", r));
      EXPECT_TRUE(shared ? record->insert_new_array(*txn, list) : record->insert_new_array(*txn, "list"));
      EXPECT_EQ(record->branch()->map.find("name")->key == name, shared);
      EXPECT_EQ(record->branch()->map.find("list")->key == list, shared);
    }
    txn->end();
    return encode_state_as_update_v1(doc.transact()->store(), StateVector{});
  };
  EXPECT_EQ(write(true), write(false));
}

// A map grown through many table sizes lists its entries in one order and
// finds each of them, whether its keys were shared strings, texts or a mix,
// and so does a document that took the same writes as an update.
TEST(Maps, EntriesKeepOneTableOrderWhateverMadeTheirKeys) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back((i % 7 ? "k" : "a longer member name ") + std::to_string(i));
  std::vector<SharedString> shared;
  for (const std::string& name : names) shared.push_back(make_shared_string(name));
  struct Listing {
    std::vector<std::string> order;
    std::vector<std::uint8_t> update;
  };
  auto list = [&](const Document& doc) {
    auto txn = doc.transact();
    const SharedMap root(txn->store().get_root("m"));
    std::vector<std::string> order;
    for (const auto& [key, value] : root.entries()) order.push_back(key);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto value = root.get(names[i]);
      EXPECT_TRUE(value && value->value.as_number() == static_cast<double>(i)) << names[i];
    }
    return order;
  };
  auto write = [&](int mode) {
    auto doc = new_doc(3);
    {
      auto txn = doc.transact_mut();
      auto root = get_or_insert_map(*txn, "m");
      for (std::size_t i = 0; i < names.size(); ++i) {
        const bool by_shared = mode == 1 || (mode == 2 && i % 2 == 0);
        const auto value = static_cast<double>(i);
        EXPECT_TRUE(by_shared ? root.insert_number(*txn, shared[i], value) : root.insert_number(*txn, names[i], value));
      }
    }
    return Listing{list(doc), state_of(doc)};
  };
  const Listing text = write(0);
  EXPECT_EQ(text.order.size(), names.size());
  for (int mode : {1, 2}) {
    const Listing other = write(mode);
    EXPECT_EQ(other.order, text.order) << mode;
    EXPECT_EQ(other.update, text.update) << mode;
  }
  auto copy = new_doc(4);
  {
    auto txn = copy.transact_mut();
    auto decoded = decode_update_v1(text.update);
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(integrate_update(*txn, std::move(*decoded)));
  }
  EXPECT_EQ(list(copy), text.order);
}

TEST(Maps, LastWriterWinsByClientId) {
  // Clients 5 and 20 replace the same value concurrently; the larger id wins
  // whichever arrives first.
  for (bool twenty_first : {false, true}) {
    auto doc = new_doc(10);
    auto txn = doc.transact_mut();
    auto m = get_or_insert_map(*txn, "m");
    m.insert_str(*txn, "k", "base");
    ItemId base{10, 0};
    auto key = make_shared_string("k");
    auto put = [&](ClientId c, const char* v) {
      integrate_remote(*txn, {c, 0}, base, std::nullopt, m.branch(), Content::value_list({AnyValue::string(v)}), key);
    };
    if (twenty_first) {
      put(20, "twenty");
      put(5, "five");
    } else {
      put(5, "five");
      put(20, "twenty");
    }
    EXPECT_EQ(str(m.get("k")), "twenty");
    EXPECT_EQ(m.size(), 1u);
  }
}

TEST(Sequences, ConcurrentInsertsOrderBySmallerClientLeft) {
  // O is at the end; B (client 5) types y then z after O, A (client 20) types
  // x after O at the same time. Every arrival order gives O, y, z, x.
  for (int order = 0; order < 3; ++order) {
    auto doc = new_doc(1);
    auto txn = doc.transact_mut();
    auto t = get_or_insert_text(*txn, "t");
    t.insert(*txn, 0, "O");
    ItemId o{1, 0};
    auto x = [&] { integrate_remote(*txn, {20, 0}, o, std::nullopt, t.branch(), Content::string("x")); };
    auto y = [&] { integrate_remote(*txn, {5, 0}, o, std::nullopt, t.branch(), Content::string("y")); };
    auto z = [&] { integrate_remote(*txn, {5, 1}, ItemId{5, 0}, std::nullopt, t.branch(), Content::string("z")); };
    if (order == 0) x(), y(), z();
    if (order == 1) y(), z(), x();
    if (order == 2) y(), x(), z();
    EXPECT_EQ(t.to_string(), "Oyzx") << order;
  }
}

TEST(Arrays, InsertPushRemoveAndIterate) {
  auto doc = new_doc(1);
  auto txn = doc.transact_mut();
  auto a = get_or_insert_array(*txn, "a");
  ASSERT_TRUE(a.insert_str(*txn, 0, "s2"));
  ASSERT_TRUE(a.push_back_str(*txn, "s3"));
  ASSERT_TRUE(a.insert_str(*txn, 0, "s1"));
  EXPECT_EQ(strings(a), (std::vector<std::string>{"s1", "s2", "s3"}));
  EXPECT_EQ(layout(a.branch()), "#|#|#");
  ASSERT_TRUE(a.remove_at(*txn, 0));
  ASSERT_TRUE(a.push_back_str(*txn, "s4"));
  txn->end();

  // After the commit the appended values are one item; an insert inside
  // splits it.
  auto t2 = doc.transact_mut();
  EXPECT_EQ(layout(a.branch()), "[#]|#|#");  // s2 and s3 merged; s4 follows s1's clock
  ASSERT_TRUE(a.insert_str(*t2, 1, "mid"));
  EXPECT_EQ(strings(a), (std::vector<std::string>{"s2", "mid", "s3", "s4"}));
  EXPECT_EQ(layout(a.branch()), "[#]|#|#|#|#");
  ASSERT_TRUE(a.remove_at(*t2, 3));
  ASSERT_TRUE(a.remove_at(*t2, 0));
  EXPECT_EQ(strings(a), (std::vector<std::string>{"mid", "s3"}));
  auto err = a.remove_at(*t2, 2);
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().message, "Length exceeded");
  auto out = a.insert_str(*t2, 5, "x");
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message, "Index 5 is outside of the range of an array");
  EXPECT_EQ(a.len(), 2u);
}

TEST(Text, PositionsSplitOnUtf16Offsets) {
  auto doc = new_doc(1);
  auto txn = doc.transact_mut();
  auto t = get_or_insert_text(*txn, "t");
  t.insert(*txn, 0,
           "a\xC3\xA9\xF0\x9F\x98\x80"
           "b");  // a é U+1F600 b
  EXPECT_EQ(t.len(), 5u);
  auto pos = *t.find_position(*txn, 2);
  ASSERT_NE(pos.left, nullptr);
  EXPECT_EQ(pos.left->content.text, "a\xC3\xA9");
  EXPECT_EQ(pos.left->len, 2u);
  EXPECT_EQ(pos.right->content.text,
            "\xF0\x9F\x98\x80"
            "b");
  EXPECT_EQ(pos.right->len, 3u);
  // Finding the same index again splits nothing.
  auto again = *t.find_position(*txn, 2);
  EXPECT_EQ(again.left, pos.left);
  EXPECT_EQ(txn->store().clients.at(1).size(), 2u);
  // Index 0 and past the end.
  EXPECT_EQ(t.find_position(*txn, 0)->left, nullptr);
  EXPECT_EQ(t.find_position(*txn, 99)->index, 5u);
  ASSERT_TRUE(t.insert(*txn, 4, "|"));
  EXPECT_EQ(t.to_string(), "a\xC3\xA9\xF0\x9F\x98\x80|b");
  ASSERT_TRUE(t.remove_range(*txn, 1, 1));
  EXPECT_EQ(t.to_string(), "a\xF0\x9F\x98\x80|b");
}

// A cut between the two units of a character above U+FFFF is an argument
// error for every operation, found before anything changes; cuts beside the
// pair work.
TEST(Text, CutsInsideASurrogatePairAreRefused) {
  struct Case {
    const char* what;
    std::function<Result<void>(SharedText&, WriteTransaction&)> op;
    std::optional<std::uint32_t> refused;  // the index the error names
  };
  const AttributeMap bold{{"bold", AnyValue::boolean(true)}};
  // "a", U+1F600 (units 1 and 2), "b" after a bold "x" that puts formatting
  // into the text, so that both ways of finding a position are taken.
  const std::vector<Case> cases{
      {"insert at 2", [](SharedText& t, WriteTransaction& w) { return t.insert(w, 2, "-"); }, 2},
      {"insert at 1", [](SharedText& t, WriteTransaction& w) { return t.insert(w, 1, "-"); }, std::nullopt},
      {"insert at 3", [](SharedText& t, WriteTransaction& w) { return t.insert(w, 3, "-"); }, std::nullopt},
      {"styled insert at 2",
       [&](SharedText& t, WriteTransaction& w) { return t.insert_with_attributes(w, 2, "-", bold); }, 2},
      {"embed at 2",
       [&](SharedText& t, WriteTransaction& w) -> Result<void> {
         auto r = t.insert_embed_with_attributes(w, 2, PrelimValue::new_map({}), {});
         if (!r) return std::unexpected(r.error());
         return {};
       },
       2},
      {"remove from 2", [](SharedText& t, WriteTransaction& w) { return t.remove_range(w, 2, 1); }, 2},
      {"remove up to 2", [](SharedText& t, WriteTransaction& w) { return t.remove_range(w, 0, 2); }, 2},
      {"remove the pair", [](SharedText& t, WriteTransaction& w) { return t.remove_range(w, 1, 2); }, std::nullopt},
      {"format from 2", [&](SharedText& t, WriteTransaction& w) { return t.format(w, 2, 1, bold); }, 2},
      {"format up to 2", [&](SharedText& t, WriteTransaction& w) { return t.format(w, 0, 2, bold); }, 2},
      {"format the pair", [&](SharedText& t, WriteTransaction& w) { return t.format(w, 1, 2, bold); }, std::nullopt},
  };
  for (bool formatted : {false, true}) {
    for (const Case& c : cases) {
      auto doc = new_doc(1);
      auto txn = doc.transact_mut();
      auto t = get_or_insert_text(*txn, "t");
      ASSERT_TRUE(t.insert(*txn, 0,
                           "a\xF0\x9F\x98\x80"
                           "b"));
      if (formatted) {
        ASSERT_TRUE(t.insert_with_attributes(*txn, 4, "x", bold));
      }
      const std::string before = layout(t.branch());
      const Result<void> r = c.op(t, *txn);
      if (!c.refused) {
        EXPECT_TRUE(r) << c.what;
        continue;
      }
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().kind, ErrorKind::Argument) << c.what;
      EXPECT_EQ(r.error().message, "Index " + std::to_string(*c.refused) + " splits a surrogate pair.") << c.what;
      EXPECT_EQ(layout(t.branch()), before) << c.what << (formatted ? " (formatted)" : "");
    }
  }
}

TEST(Text, InsertWithAttributes) {
  auto doc = new_doc(1);
  auto txn = doc.transact_mut();
  auto t = get_or_insert_text(*txn, "t");
  ASSERT_TRUE(t.insert_with_attributes(*txn, 0, "ab", {{"bold", AnyValue::boolean(true)}}));
  EXPECT_EQ(layout(t.branch()), "bold=true|ab|bold=null");
  // Inserting with the attributes already in force adds no mark.
  ASSERT_TRUE(t.insert_with_attributes(*txn, 1, "c", {{"bold", AnyValue::boolean(true)}}));
  EXPECT_EQ(layout(t.branch()), "bold=true|a|c|b|bold=null");
  // An empty map where bold is in force is surrounded by null and true.
  ASSERT_TRUE(t.insert_with_attributes(*txn, 1, "d", {}));
  EXPECT_EQ(layout(t.branch()), "bold=true|a|bold=null|d|bold=true|c|b|bold=null");
  auto delta = t.to_delta();
  ASSERT_EQ(delta.size(), 3u);
  EXPECT_EQ(delta[0].insert.value.as_string(), "a");
  EXPECT_TRUE(delta[0].attributes->at("bold").as_bool());
  EXPECT_FALSE(delta[1].attributes);
  EXPECT_EQ(delta[2].insert.value.as_string(), "cb");
}

TEST(Text, FormatRangesReuseMarks) {
  auto doc = new_doc(1);
  auto txn = doc.transact_mut();
  auto t = get_or_insert_text(*txn, "t");
  t.insert(*txn, 0, "abcdef");
  ASSERT_TRUE(t.format(*txn, 1, 3, {{"bold", AnyValue::boolean(true)}}));
  ASSERT_TRUE(t.format(*txn, 2, 4, {{"bold", AnyValue::boolean(true)}}));
  std::string live;
  for (Item* i = t.branch()->start; i; i = i->right) {
    if (i->deleted()) continue;
    if (!live.empty()) live += "|";
    live += i->content.kind == ContentKind::String ? i->content.text
                                                   : *i->content.key() + "=" + any_to_json(i->content.value());
  }
  EXPECT_EQ(live, "a|bold=true|b|cd|ef|bold=null");
  // Formatting with the value in force adds nothing.
  std::size_t before = txn->store().clients.at(1).size();
  ASSERT_TRUE(t.format(*txn, 2, 2, {{"bold", AnyValue::boolean(true)}}));
  std::size_t marks = 0;
  for (Item* i = t.branch()->start; i; i = i->right)
    if (!i->deleted() && i->content.kind == ContentKind::Format) ++marks;
  EXPECT_EQ(marks, 2u);
  EXPECT_GE(txn->store().clients.at(1).size(), before);
}

TEST(Text, RemoveCleansMarksAroundTheGap) {
  // A bold run removed where italic is in force: both bold marks go.
  auto doc = new_doc(1);
  auto txn = doc.transact_mut();
  auto t = get_or_insert_text(*txn, "t");
  t.insert_with_attributes(*txn, 0, "xx", {{"italic", AnyValue::boolean(true)}});
  t.insert_with_attributes(*txn, 1, "BB", {{"italic", AnyValue::boolean(true)}, {"bold", AnyValue::boolean(true)}});
  ASSERT_EQ(t.to_string(), "xBBx");
  ASSERT_TRUE(t.remove_range(*txn, 1, 2));
  std::size_t bold_marks = 0;
  for (Item* i = t.branch()->start; i; i = i->right)
    if (!i->deleted() && i->content.kind == ContentKind::Format && *i->content.key() == "bold") ++bold_marks;
  EXPECT_EQ(bold_marks, 0u);
  EXPECT_EQ(t.to_string(), "xx");

  // Without any attribute in force at the removal point the marks stay.
  auto doc2 = new_doc(1);
  auto txn2 = doc2.transact_mut();
  auto t2 = get_or_insert_text(*txn2, "t");
  t2.insert(*txn2, 0, "xx");
  t2.insert_with_attributes(*txn2, 1, "BB", {{"bold", AnyValue::boolean(true)}});
  ASSERT_TRUE(t2.remove_range(*txn2, 1, 2));
  EXPECT_EQ(layout(t2.branch()), "x|bold=true|[BB]|bold=null|x");

  auto over = t2.remove_range(*txn2, 1, 5);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message,
            "Couldn't remove 5 elements from an array. Only 1 of them were successfully removed.");
}

TEST(Text, EmbedsAreChunksOfTheirOwn) {
  auto doc = new_doc(1);
  auto txn = doc.transact_mut();
  auto t = get_or_insert_text(*txn, "t");
  t.insert(*txn, 0, "ab");
  auto mark = t.insert_embed_with_attributes(*txn, 2, PrelimValue::new_map(), {});
  ASSERT_TRUE(mark);
  ASSERT_TRUE(mark->insert_str(*txn, "id", "para:1:0"));
  auto delta = t.to_delta();
  ASSERT_EQ(delta.size(), 2u);
  EXPECT_EQ(delta[0].insert.value.as_string(), "ab");
  EXPECT_EQ(delta[1].insert.kind, SharedValue::Kind::Map);
  EXPECT_EQ(t.len(), 3u);
  // Two runs separated by a mark that changes nothing give two chunks.
  auto doc2 = new_doc(1);
  auto txn2 = doc2.transact_mut();
  auto t2 = get_or_insert_text(*txn2, "t");
  t2.insert_with_attributes(*txn2, 0, "a", {{"b", AnyValue::boolean(true)}});
  integrate_remote(*txn2, {9, 0}, ItemId{1, 1}, ItemId{1, 2}, t2.branch(),
                   Content::format(make_shared_string("b"), AnyValue::boolean(true)));
  integrate_remote(*txn2, {9, 1}, ItemId{9, 0}, ItemId{1, 2}, t2.branch(), Content::string("c"));
  auto d2 = t2.to_delta();
  ASSERT_EQ(d2.size(), 2u);
  EXPECT_TRUE(any_value_eq(AnyValue::map(AnyValue::Map(d2[0].attributes->begin(), d2[0].attributes->end())),
                           AnyValue::map(AnyValue::Map(d2[1].attributes->begin(), d2[1].attributes->end()))));
}

TEST(Text, CachedPositionsMatchAFreshWalk) {
  // A long edit sequence through the cached lookup reads back like a plain
  // string edited the same way.
  auto doc = new_doc(1);
  std::string model;
  std::uint64_t seed = 42;
  auto rnd = [&](std::uint64_t n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (seed >> 33) % n;
  };
  for (int round = 0; round < 60; ++round) {
    auto txn = doc.transact_mut();
    auto t = get_or_insert_text(*txn, "t");
    for (int k = 0; k < 20; ++k) {
      if (model.empty() || rnd(3) != 0) {
        auto at = static_cast<std::uint32_t>(rnd(model.size() + 1));
        std::string s(1 + rnd(3), static_cast<char>('a' + rnd(26)));
        ASSERT_TRUE(t.insert(*txn, at, s));
        model.insert(at, s);
      } else {
        auto at = static_cast<std::uint32_t>(rnd(model.size()));
        auto n = static_cast<std::uint32_t>(1 + rnd(std::min<std::size_t>(4, model.size() - at)));
        ASSERT_TRUE(t.remove_range(*txn, at, n));
        model.erase(at, n);
      }
      ASSERT_EQ(t.to_string(), model);
      ASSERT_EQ(t.len(), model.size());
    }
  }
}

TEST(Text, FormattedLookupsFromTheCacheWriteWhatWalksFromTheStartWrite) {
  // The same edits to a formatted text, once through the position cache and
  // once with it dropped before each edit (every lookup then walks from the
  // start), with a peer's edits arriving between transactions: both
  // documents encode alike, items, ids and the order of format items alike.
  auto apply = [](Document& to, const Document& from) {
    StateVector sv;
    {
      auto r = to.transact();
      sv = r->store().state_vector();
    }
    std::vector<std::uint8_t> bytes;
    {
      auto r = from.transact();
      bytes = encode_state_as_update_v1(r->store(), sv);
    }
    auto u = decode_update_v1(bytes);
    ASSERT_TRUE(u) << u.error();
    auto txn = to.transact_mut(std::string("remote"));
    ASSERT_TRUE(integrate_update(*txn, std::move(*u)));
  };
  for (const std::uint64_t start : {7u, 11u, 23u}) {
    std::vector<std::vector<std::uint8_t>> states;
    std::vector<std::string> texts;
    for (bool drop : {false, true}) {
      auto doc = new_doc(1);
      auto peer = new_doc(2);
      std::uint64_t seed = start;
      auto rnd = [&](std::uint64_t n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>((seed >> 33) % n);
      };
      auto attributes = [&] {
        return AttributeMap{{rnd(2) ? "bold" : "italic", rnd(3) ? AnyValue::boolean(rnd(2) == 1) : AnyValue::null()}};
      };
      for (int round = 0; round < 40; ++round) {
        {
          auto txn = doc.transact_mut();
          auto t = get_or_insert_text(*txn, "t");
          for (int k = 0; k < 25; ++k) {
            if (drop) t.branch()->invalidate_cache();
            const std::uint32_t len = t.len();
            const std::uint32_t op = rnd(10);
            if (op < 4 || len == 0) {
              // A run appended and then formatted, as opening a deck writes.
              const std::string run(1 + rnd(2), static_cast<char>('a' + rnd(26)));
              ASSERT_TRUE(t.insert(*txn, len, run));
              ASSERT_TRUE(t.format(*txn, len, static_cast<std::uint32_t>(run.size()), attributes()));
            } else if (op < 6) {
              ASSERT_TRUE(t.insert_embed_with_attributes(*txn, rnd(len + 1), std::span<const MapEntry>{}, {}));
            } else if (op < 8) {
              const std::uint32_t at = rnd(len);
              ASSERT_TRUE(t.format(*txn, at, 1 + rnd(std::min(5u, len - at)), attributes()));
            } else if (op == 8) {
              ASSERT_TRUE(t.insert_with_attributes(*txn, rnd(len + 1), "xy", attributes()));
            } else {
              const std::uint32_t at = rnd(len);
              ASSERT_TRUE(t.remove_range(*txn, at, 1 + rnd(std::min(3u, len - at))));
            }
          }
        }
        if (round % 4 == 3) {
          apply(peer, doc);
          {
            auto txn = peer.transact_mut();
            auto t = get_or_insert_text(*txn, "t");
            const std::uint32_t at = rnd(t.len());
            ASSERT_TRUE(t.format(*txn, at, 1 + rnd(std::min(4u, t.len() - at)), attributes()));
            ASSERT_TRUE(t.insert(*txn, rnd(t.len() + 1), "p"));
          }
          apply(doc, peer);
        }
      }
      states.push_back(state_of(doc));
      auto txn = doc.transact_mut();
      texts.push_back(get_or_insert_text(*txn, "t").to_string());
    }
    EXPECT_GT(texts[0].size(), 500u);
    EXPECT_EQ(texts[0], texts[1]) << "seed " << start;
    EXPECT_EQ(states[0], states[1]) << "seed " << start;
  }
}

TEST(Items, ValuesLengthsAndLiveElements) {
  // Empty contents make no item.
  EXPECT_EQ(new_item({1, 0}, nullptr, std::nullopt, nullptr, std::nullopt, {}, nullptr, Content::string("")), nullptr);
  EXPECT_EQ(new_item({1, 0}, nullptr, std::nullopt, nullptr, std::nullopt, {}, nullptr, Content::value_list({})),
            nullptr);
  EXPECT_EQ(item_content_value(Content::json({"1", "{\"a\":2}"}))->value.as_string(), "{\"a\":2}");
  EXPECT_FALSE(item_content_value(Content::value_list({})));
  EXPECT_FALSE(item_content_value(Content::format(make_shared_string("b"), AnyValue::boolean(true))));
  EXPECT_EQ(format_item_id({7, 12}), "<7#12>");

  auto doc = new_doc(1);
  auto txn = doc.transact_mut();
  auto t = get_or_insert_text(*txn, "t");
  t.insert(*txn, 0, "abc");
  EXPECT_TRUE(find_item_at(txn->store(), 1, 1));
  t.remove_range(*txn, 1, 1);
  EXPECT_FALSE(find_item_at(txn->store(), 1, 1));
  EXPECT_TRUE(find_item_at(txn->store(), 1, 2));
  EXPECT_FALSE(find_item_at(txn->store(), 1, 3));
  EXPECT_FALSE(find_item_at(txn->store(), 2, 0));

  // Deleting a nested map deletes every entry inside it.
  auto m = get_or_insert_map(*txn, "m");
  auto rec = m.insert_new_map(*txn, "rec");
  rec->insert_str(*txn, "a", "1");
  auto inner = rec->insert_new_array(*txn, "list");
  inner->push_back_str(*txn, "x");
  Item* x = inner->branch()->start;
  m.remove(*txn, "rec");
  EXPECT_TRUE(x->deleted());
  const Item* a = rec->branch()->map.find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->deleted());
  EXPECT_EQ(inner->len(), 0u);
}

TEST(Text, MarksOfPlainEntriesMatchMarksFromPrelims) {
  // The same marks written both ways give the same document, with attributes
  // in force around the mark or not.
  for (const bool bold : {false, true}) {
    for (const std::uint32_t at : {0u, 1u, 2u}) {
      std::vector<std::uint8_t> updates[2];
      for (int form = 0; form < 2; ++form) {
        auto doc = new_doc(1);
        {
          auto txn = doc.transact_mut();
          auto t = get_or_insert_text(*txn, "t");
          ASSERT_TRUE(t.insert(*txn, 0, "ab"));
          if (bold) {
            ASSERT_TRUE(t.format(*txn, 0, 2, {{"bold", AnyValue::boolean(true)}}));
          }
          const SharedString level = make_shared_string("level");
          if (form == 0) {
            std::vector<std::pair<std::string, PrelimValue>> entries;
            entries.emplace_back("_kind", PrelimValue::of(AnyValue::string("pilcrow")));
            entries.emplace_back("level", PrelimValue::of(AnyValue::number(2)));
            ASSERT_TRUE(t.insert_embed_with_attributes(*txn, at, PrelimValue::new_map(std::move(entries)), {}));
          } else {
            const MapEntry entries[] = {{"_kind", AnyValue::string("pilcrow")}, {level, AnyValue::number(2)}};
            ASSERT_TRUE(t.insert_embed_with_attributes(*txn, at, entries, {}));
          }
        }
        auto read = doc.transact();
        updates[form] = encode_state_as_update_v1(read->store(), {});
      }
      EXPECT_EQ(updates[0], updates[1]) << "bold " << bold << " at " << at;
    }
  }
}

TEST(Text, VisitedChunksAreTheDelta) {
  auto doc = new_doc(1);
  auto txn = doc.transact_mut();
  auto t = get_or_insert_text(*txn, "t");
  ASSERT_TRUE(t.insert(*txn, 0, "abcdef"));
  ASSERT_TRUE(t.format(*txn, 1, 2, {{"bold", AnyValue::boolean(true)}}));
  ASSERT_TRUE(t.insert_embed_with_attributes(*txn, 2, PrelimValue::new_map(), {}));
  ASSERT_TRUE(t.format(*txn, 4, 2, {{"size", AnyValue::number(12)}}));
  ASSERT_TRUE(t.remove_range(*txn, 5, 1));
  const auto delta = t.to_delta();
  std::size_t n = 0;
  t.visit_delta([&](const SharedValue& insert, const AttributeMap* attributes) {
    ASSERT_LT(n, delta.size());
    const TextDeltaChunk& chunk = delta[n++];
    EXPECT_EQ(insert.kind, chunk.insert.kind);
    EXPECT_EQ(insert.branch, chunk.insert.branch);
    EXPECT_TRUE(any_value_eq(insert.value, chunk.insert.value));
    ASSERT_EQ(attributes != nullptr, chunk.attributes.has_value());
    if (!attributes) return;
    ASSERT_EQ(attributes->size(), chunk.attributes->size());
    for (const auto& [key, value] : *attributes) {
      ASSERT_TRUE(chunk.attributes->contains(key)) << key;
      EXPECT_TRUE(any_value_eq(value, chunk.attributes->at(key))) << key;
    }
  });
  EXPECT_EQ(n, delta.size());
  EXPECT_GE(delta.size(), 4u);
  // Handed over as strings, the runs of text are the delta's text chunks, in
  // its order among the other chunks and under the same attributes, whether
  // the reader takes each one or leaves it.
  for (const bool take : {true, false}) {
    n = 0;
    const auto check = [&](const AnyValue& insert, const AttributeMap* attributes) {
      ASSERT_LT(n, delta.size());
      const TextDeltaChunk& chunk = delta[n++];
      EXPECT_TRUE(any_value_eq(insert, chunk.insert.value)) << n;
      ASSERT_EQ(attributes != nullptr, chunk.attributes.has_value()) << n;
      if (attributes) {
        EXPECT_EQ(attributes->size(), chunk.attributes->size()) << n;
      }
    };
    t.visit_delta(
        [&](std::string& run, const AttributeMap* attributes) {
          check(AnyValue::string(run), attributes);
          if (take) std::string(std::move(run));
        },
        [&](const SharedValue& insert, const AttributeMap* attributes) {
          EXPECT_NE(insert.kind, SharedValue::Kind::Any) << n;
          check(insert.value, attributes);
        });
    EXPECT_EQ(n, delta.size()) << take;
  }
}

TEST(Maps, ReadValueSeesWhatGetGives) {
  auto doc = new_doc(1);
  auto txn = doc.transact_mut();
  auto m = get_or_insert_map(*txn, "m");
  ASSERT_TRUE(m.insert_str(*txn, "text", "hello"));
  ASSERT_TRUE(m.insert_number(*txn, "number", 1.5));
  ASSERT_TRUE(m.insert_str(*txn, "replaced", "old"));
  ASSERT_TRUE(m.insert_str(*txn, "replaced", "new"));
  ASSERT_TRUE(m.insert_str(*txn, "removed", "gone"));
  m.remove(*txn, "removed");
  ASSERT_TRUE(m.insert_new_map(*txn, "nested"));
  for (const char* key : {"text", "number", "replaced", "removed", "nested", "absent"}) {
    const auto copied = m.get(key);
    const AnyValue* expected = copied && copied->is_any() ? &copied->value : nullptr;
    m.read_value(key, [&](const AnyValue* value) {
      ASSERT_EQ(value != nullptr, expected != nullptr) << key;
      if (value) {
        EXPECT_TRUE(any_value_eq(*value, *expected)) << key;
      }
    });
  }
}

// An entry is found by its key's text whatever string carries the key: the
// text, the shared string the entry holds, or another shared string of the
// same text (matched by its bytes, not its address). A second write through
// any of them replaces the entry.
TEST(Maps, AKeyIsFoundThroughAnyStringOfItsText) {
  const SharedString held = make_shared_string("member");
  const SharedString other = make_shared_string("member");
  const SharedString absent = make_shared_string("membes");
  const std::string text = "member";
  const std::vector<std::pair<const char*, MapKey>> keys = {{"text", text}, {"held", held}, {"other", other}};
  for (const auto& [write_name, write_key] : keys) {
    for (const auto& [read_name, read_key] : keys) {
      auto doc = new_doc(1);
      auto txn = doc.transact_mut();
      auto m = get_or_insert_map(*txn, "m");
      for (int i = 0; i < 40; ++i) ASSERT_TRUE(m.insert_number(*txn, "k" + std::to_string(i), i));
      ASSERT_TRUE(m.insert_number(*txn, write_key, 1));
      ASSERT_TRUE(m.insert_number(*txn, read_key, 2));
      EXPECT_EQ(m.size(), 41u) << write_name << " " << read_name;
      const auto value = m.get(read_key);
      ASSERT_TRUE(value) << write_name << " " << read_name;
      EXPECT_EQ(value->value.as_number(), 2) << write_name << " " << read_name;
      EXPECT_TRUE(m.contains_key(write_key)) << write_name << " " << read_name;
      EXPECT_FALSE(m.contains_key(absent)) << write_name << " " << read_name;
      m.read_value(read_key, [&](const AnyValue* v) { EXPECT_TRUE(v && v->as_number() == 2); });
    }
  }
}

TEST(Maps, KeysFoundAfterTheIndexGrows) {
  // Entries added one by one (each placed by the hash its lookup made) stay
  // found through every growth of the index, and a second write to a key
  // replaces its entry.
  auto doc = new_doc(1);
  auto txn = doc.transact_mut();
  auto m = get_or_insert_map(*txn, "m");
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(m.insert_number(*txn, "k" + std::to_string(i), i));
  for (int i = 0; i < 100; i += 7) ASSERT_TRUE(m.insert_number(*txn, "k" + std::to_string(i), -i));
  EXPECT_EQ(m.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    const auto v = m.get("k" + std::to_string(i));
    ASSERT_TRUE(v) << i;
    EXPECT_EQ(v->value.as_number(), i % 7 == 0 ? -i : i) << i;
  }
}
