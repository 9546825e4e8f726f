// The update format: decoding, encoding, state vectors, diffs and merging.
#include <gtest/gtest.h>

#include "crdt/crdt.hpp"
#include "crdt/integrate.hpp"
#include "hex.hpp"
#include "remote.hpp"

using namespace velmora::crdt;

namespace {

using Bytes = std::vector<std::uint8_t>;

using velmora::crdt::testing::hex;

Bytes unhex(const std::string& text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size() + 1; i += 3)
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

using velmora::crdt::testing::decode_error;

using velmora::crdt::testing::new_doc;

using velmora::crdt::testing::state_of;

Result<void> apply_bytes(Document& doc, const Bytes& bytes) {
  auto u = decode_update_v1(bytes);
  if (!u) return fail(ErrorKind::Decode, u.error());
  auto txn = doc.transact_mut(std::string("pptx:remote"));
  return integrate_update(*txn, std::move(*u));
}

std::string text_of(const Document& doc, const char* name = "t") {
  auto r = doc.transact();
  Branch* b = r->store_mut().get_root(name);
  return b ? SharedText(b).to_string() : "";
}

}  // namespace

TEST(UpdateDecode, FixedVectors) {
  EXPECT_EQ(decode_error({}),
            "while trying to read more data (expected: 1 bytes), an unexpected end of buffer was reached");
  EXPECT_EQ(decode_error({0, 0}), "ok");
  EXPECT_EQ(decode_error({0, 0, 0}), "update contains trailing bytes");

  auto u = decode_update_v1(unhex("01 01 05 00 04 01 01 61 02 68 69 00"));
  ASSERT_TRUE(u);
  ASSERT_EQ(u->blocks.size(), 1u);
  const auto& q = u->blocks.at(5);
  ASSERT_EQ(q.size(), 1u);
  Item* item = q[0].item;
  EXPECT_EQ(item->id, (ItemId{5, 0}));
  EXPECT_EQ(item->content.kind, ContentKind::String);
  EXPECT_EQ(item->content.text, "hi");
  EXPECT_EQ(item->len, 2u);
  EXPECT_EQ(item->parent.kind, ParentRef::Kind::RootName);
  EXPECT_EQ(*item->parent.name, "a");
  EXPECT_TRUE(u->delete_set.empty());

  auto empty = decode_update_v1(unhex("01 01 05 00 04 01 01 61 00 00"));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->has_blocks());
}

TEST(UpdateDecode, RefusesMalformedInput) {
  struct Case {
    const char* name;
    const char* bytes;
    const char* error;
  };
  const char* unexpected = "while reading, an unexpected value was found";
  for (const auto& c : std::vector<Case>{
           {"content kind 0 after its parent fields", "01 01 05 00 20 01 01 61 01 6b 00", unexpected},
           {"nested type byte 7", "01 01 05 00 07 01 01 61 07 00", unexpected},
           {"empty section", "01 00 05 00 00", unexpected},
           {"client listed twice with a gap", "02 01 05 00 00 02 01 05 05 00 01 00", unexpected},
           {"client listed twice overlapping", "02 01 05 00 00 02 01 05 01 00 01 00", unexpected},
           {"client listed twice with a gap after a section that queued nothing",
            "02 01 05 00 04 01 01 61 00 01 05 01 00 02 00", unexpected},
           {"block clock past 2^32", "01 01 05 ff ff ff ff 0f 00 02 00", unexpected},
           {"deletion past 2^32", "00 01 05 01 ff ff ff ff 0f 02", unexpected},
           {"root name not UTF-8", "01 01 05 00 04 01 01 ff 01 68 00", unexpected},
           {"truncated string", "01 01 05 00 04 01 01 61 05 68",
            "while trying to read more data (expected: 5 bytes), an unexpected end of buffer was reached"},
           {"bad JSON embed", "01 01 05 00 05 01 01 61 02 5b 78 00",
            "JSON parsing error: expected value at line 1 column 2"},
       }) {
    EXPECT_EQ(decode_error(unhex(c.bytes)), c.error) << c.name;
  }
  // A client listed twice without a gap is one queue.
  auto two = decode_update_v1(unhex("02 01 05 00 00 02 01 05 02 00 01 00"));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->blocks.at(5).size(), 2u);
  // A section of only empty content queues nothing; the next one goes on
  // from where it began.
  auto after_empty = decode_update_v1(unhex("02 01 05 00 04 01 01 61 00 01 05 00 00 02 00"));
  ASSERT_TRUE(after_empty);
  EXPECT_EQ(after_empty->blocks.at(5).size(), 1u);
  // Delete ranges come out sorted and merged; a repeated client's list is
  // replaced.
  auto ds = decode_update_v1(unhex("00 02 04 01 00 01 04 02 03 02 01 02"));
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->delete_set.ranges_of(4), (std::vector<IdRange>{{1, 5}}));
}

// A delete-set part is read as its clients' last lists, each sorted and
// joined, and written back lowest client first, whatever order it came in.
TEST(UpdateDecode, DeleteSetPartReadsAsLastListsSortedAndJoined) {
  struct Case {
    const char* name;
    const char* bytes;
    const char* written;
  };
  for (const Case& c : std::vector<Case>{
           {"clients descending", "00 02 05 01 00 01 03 01 02 01", "00 02 03 01 02 01 05 01 00 01"},
           {"a client again after another", "00 03 05 01 00 01 03 01 02 01 05 01 04 02",
            "00 02 03 01 02 01 05 01 04 02"},
           {"a client again right after itself", "00 02 04 01 00 01 04 01 05 01", "00 01 04 01 05 01"},
           {"a later empty list", "00 03 05 01 00 01 03 01 02 01 05 00", "00 01 03 01 02 01"},
           {"an earlier empty list", "00 03 05 00 03 01 02 01 05 01 07 01", "00 02 03 01 02 01 05 01 07 01"},
           {"unsorted, overlapping and touching ranges", "00 01 04 04 06 02 00 02 02 01 07 03",
            "00 01 04 02 00 03 06 04"},
           {"empty ranges", "00 02 04 01 03 00 06 01 01 01", "00 01 06 01 01 01"},
       }) {
    auto u = decode_update_v1(unhex(c.bytes));
    ASSERT_TRUE(u) << c.name;
    EXPECT_EQ(hex(encode_update_v1(*u)), c.written) << c.name;
  }
}

TEST(UpdateEncode, StateVectorsAndDiffs) {
  auto doc = new_doc(5);
  {
    auto txn = doc.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 0, "abc");
  }
  {
    auto r = doc.transact();
    EXPECT_EQ(hex(encode_state_vector(r->store().state_vector())), "01 05 03");
  }
  auto empty = new_doc(1);
  {
    auto r = empty.transact();
    StateVector sv;
    sv.clocks[3] = 7;
    EXPECT_EQ(hex(encode_diff_v1(r->store(), sv)), "00 00");
  }

  auto seven = new_doc(7);
  {
    auto txn = seven.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 0, "hello");
  }
  {
    auto r = seven.transact();
    StateVector sv;
    sv.clocks[7] = 2;
    EXPECT_EQ(hex(encode_diff_v1(r->store(), sv)), "01 01 07 02 84 07 01 03 6c 6c 6f 00");
    EXPECT_EQ(encode_state_as_update_v1(r->store(), sv), encode_diff_v1(r->store(), sv));
  }

  auto m = new_doc(1);
  {
    auto txn = m.transact_mut();
    get_or_insert_map(*txn, "m").insert_str(*txn, "k", "v");
  }
  EXPECT_EQ(hex(state_of(m)), "01 01 01 00 28 01 01 6d 01 6b 01 77 01 76 00");

  BlockStore gc;
  gc.push_block(8, Block::gc(0, 10));
  StateVector four;
  four.clocks[8] = 4;
  EXPECT_EQ(hex(encode_diff_v1(gc, four)), "01 01 08 04 00 06 01 08 01 00 0a");

  auto del = new_doc(5);
  {
    auto txn = del.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 0, "abcd");
  }
  {
    auto txn = del.transact_mut();
    get_or_insert_text(*txn, "t").remove_range(*txn, 2, 2);
  }
  auto bytes = state_of(del);
  EXPECT_EQ(hex(Bytes(bytes.end() - 5, bytes.end())), "01 05 01 02 02");
}

TEST(UpdateEncode, ClientsHighestFirstAndOnlyWhatThePeerLacks) {
  BlockStore s;
  s.push_block(3, Block::gc(0, 2));
  s.push_block(9, Block::gc(0, 2));
  s.push_block(4, Block::gc(0, 2));
  StateVector sv;
  sv.clocks[4] = 2;
  ByteWriter w;
  encode_store_blocks_v1(s, sv, w);
  EXPECT_EQ(hex(w.bytes()), "02 01 09 00 00 02 01 03 00 00 02");
}

TEST(UpdateMerge, Cases) {
  auto queue_layout = [](const Update& u, ClientId c) {
    std::string s;
    for (const Block& b : u.blocks.at(c)) {
      if (!s.empty()) s.push_back(' ');
      s.push_back(b.is_item() ? 'i' : b.kind() == Block::Kind::GC ? 'g' : 's');
      s.append(std::to_string(b.clock()));
      s.push_back('-');
      s.append(std::to_string(b.end()));
    }
    return s;
  };
  auto gc_update = [](ClientId c, std::uint32_t clock, std::uint32_t len) {
    Update u;
    u.blocks[c].push_back(Block::gc(clock, len));
    return u;
  };
  auto text_update = [](ClientId c, std::uint32_t clock, const char* text) {
    Update u;
    Item* i = new_item({c, clock}, nullptr, std::nullopt, nullptr, std::nullopt,
                       ParentRef::root(make_shared_string("t")), nullptr, Content::string(text));
    u.blocks[c].push_back(Block::of(i));
    return u;
  };
  {
    std::vector<Update> in;
    in.push_back(gc_update(1, 0, 5));
    in.push_back(gc_update(1, 10, 2));
    EXPECT_EQ(queue_layout(merge_updates(std::move(in)), 1), "g0-5 s5-10 g10-12");
  }
  {
    std::vector<Update> in;
    in.push_back(text_update(1, 0, "abcde"));
    in.push_back(text_update(1, 3, "defgh"));
    auto out = merge_updates(std::move(in));
    EXPECT_EQ(queue_layout(out, 1), "i0-5 i5-8");
    EXPECT_EQ(out.blocks.at(1)[1].item->content.text, "fgh");
  }
  {
    std::vector<Update> in;
    in.push_back(gc_update(1, 0, 10));
    in.push_back(text_update(1, 2, "ab"));
    in.push_back(gc_update(1, 10, 4));
    EXPECT_EQ(queue_layout(merge_updates(std::move(in)), 1), "g0-14");
  }
  {
    auto doc = new_doc(2);
    {
      auto txn = doc.transact_mut();
      get_or_insert_text(*txn, "t").insert(*txn, 0, "xyz");
      get_or_insert_text(*txn, "t").remove_range(*txn, 0, 1);
    }
    auto bytes = state_of(doc);
    std::vector<Update> in;
    in.push_back(*decode_update_v1(bytes));
    in.push_back(*decode_update_v1(bytes));
    EXPECT_EQ(encode_update_v1(merge_updates(std::move(in))), bytes);
  }
  {
    // A queue starting with a skip range is written from its first block.
    Update u;
    u.blocks[4].push_back(Block::skip(0, 3));
    u.blocks[4].push_back(Block::gc(3, 1));
    u.blocks[6].push_back(Block::skip(0, 3));
    EXPECT_EQ(hex(encode_update_v1(u)), "01 01 04 03 00 01 00");
  }
}

TEST(Integration, ConvergesWhateverTheOrder) {
  auto a = new_doc(1);
  {
    auto txn = a.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 0, "hello");
  }
  Bytes first = state_of(a);
  StateVector after_first;
  {
    auto r = a.transact();
    after_first = r->store().state_vector();
  }
  {
    auto txn = a.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 5, " world");
    get_or_insert_text(*txn, "t").remove_range(*txn, 0, 1);
  }
  Bytes second;
  {
    auto r = a.transact();
    second = encode_diff_v1(r->store(), after_first);
  }
  // The second part first: it waits, then the first part releases it.
  auto b = new_doc(2);
  ASSERT_TRUE(apply_bytes(b, second));
  {
    auto r = b.transact();
    ASSERT_TRUE(r->store().pending_update);
    EXPECT_EQ(r->store().pending_update->missing.get(1), 0u);
    EXPECT_TRUE(r->store().pending_delete_set);
    // A full-state encoding carries the waiting blocks too.
    auto full = decode_update_v1(encode_state_as_update_v1(r->store(), {}));
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->has_blocks());
  }
  ASSERT_TRUE(apply_bytes(b, first));
  EXPECT_EQ(text_of(b), "ello world");
  {
    auto r = b.transact();
    EXPECT_FALSE(r->store().pending_update);
    EXPECT_FALSE(r->store().pending_delete_set);
  }
  // Applying everything again changes nothing and records no insertion.
  auto txn = b.transact_mut();
  ASSERT_TRUE(integrate_update(*txn, *decode_update_v1(state_of(a))));
  EXPECT_TRUE(txn->insert_set.empty());
  txn->end();
  EXPECT_EQ(state_of(a), state_of(b));
}

TEST(Integration, HolesAreFilledLater) {
  auto a = new_doc(3);
  {
    auto txn = a.transact_mut();
    auto m = get_or_insert_map(*txn, "m");
    for (int i = 0; i < 12; ++i) {
      std::string key(1, 'k');
      key += std::to_string(i);
      m.insert_number(*txn, key, i);
    }
  }
  StateVector five, ten;
  five.clocks[3] = 5;
  ten.clocks[3] = 10;
  Bytes upto5, from10, all;
  {
    auto r = a.transact();
    all = encode_diff_v1(r->store(), {});
    from10 = encode_diff_v1(r->store(), ten);
  }
  auto b = new_doc(4);
  // Clocks 0..4, then 10.., leaving a hole [5, 10).
  {
    auto u = decode_update_v1(all);
    // Keep only [0, 5) of the full state.
    auto txn = b.transact_mut();
    auto blocks = std::move(u->blocks.at(3));
    u->blocks.at(3).clear();
    for (auto& blk : blocks) {
      if (blk.clock() < 5)
        u->blocks.at(3).push_back(blk);
      else
        delete blk.item;
    }
    ASSERT_TRUE(integrate_update(*txn, std::move(*u)));
  }
  // Blocks from clock 10 wait for 5..9: a hole would be invisible in the
  // state vector, and no peer would ever send what fills it.
  ASSERT_TRUE(apply_bytes(b, from10));
  {
    auto r = b.transact();
    EXPECT_EQ(r->store().next_clock(3), 5u);
    EXPECT_TRUE(r->store().holes.empty());
    ASSERT_TRUE(r->store().pending_update);
    EXPECT_EQ(r->store().pending_update->missing.get(3), 5u);
  }
  ASSERT_TRUE(apply_bytes(b, all));
  {
    auto r = b.transact();
    EXPECT_TRUE(r->store().holes.empty());
    EXPECT_EQ(SharedMap(r->store_mut().get_root("m")).size(), 12u);
  }
}

TEST(Integration, DeletionsWaitAndSplitItems) {
  auto a = new_doc(1);
  {
    auto txn = a.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 0, "abcdef");
  }
  Bytes base = state_of(a);
  {
    auto txn = a.transact_mut();
    get_or_insert_text(*txn, "t").remove_range(*txn, 2, 2);
  }
  // Only the deletion (the blocks part is empty).
  Bytes deletion;
  {
    auto r = a.transact();
    ByteWriter w;
    w.write_var(0);
    encode_delete_set_v1(delete_set_from_store(r->store()), w);
    deletion = w.take();
  }
  auto b = new_doc(2);
  ASSERT_TRUE(apply_bytes(b, deletion));
  {
    auto r = b.transact();
    ASSERT_TRUE(r->store().pending_delete_set);
  }
  ASSERT_TRUE(apply_bytes(b, base));
  EXPECT_EQ(text_of(b), "abef");
  auto c = new_doc(3);
  ASSERT_TRUE(apply_bytes(c, base));
  {
    auto txn = c.transact_mut(std::string("pptx:remote"));
    ASSERT_TRUE(integrate_update(*txn, *decode_update_v1(deletion)));
    // The deleted range stays inside the item: nothing is cut.
    EXPECT_EQ(txn->store().list(1)->size(), 1u);
    EXPECT_TRUE(txn->merge_blocks.empty());
  }
  EXPECT_EQ(text_of(c), "abef");
  // It is written as the three items the writer holds.
  EXPECT_EQ(state_of(c), state_of(a));
}

TEST(Integration, InvalidParentChangesNothing) {
  auto doc = new_doc(7);
  {
    auto txn = doc.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 0, "abcd");
  }
  // Client 9 waits on client 8, then an item names (7, 3), a string, as
  // its parent.
  ASSERT_TRUE(apply_bytes(doc, unhex("01 01 09 00 84 08 00 01 78 00")));
  Bytes before = state_of(doc);
  auto r = apply_bytes(doc, unhex("01 01 0a 00 04 00 07 03 01 78 00"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "block parent <7#3> must be deleted or shared ref type. Type: 4");
  EXPECT_EQ(state_of(doc), before);
  {
    auto rt = doc.transact();
    ASSERT_TRUE(rt->store().pending_update);
  }
  // A parent whose content was deleted stores the item as a GC range.
  auto d2 = new_doc(7);
  {
    auto txn = d2.transact_mut();
    auto m = get_or_insert_map(*txn, "m");
    m.insert_new_map(*txn, "x");
  }
  {
    auto txn = d2.transact_mut();
    get_or_insert_map(*txn, "m").remove(*txn, "x");
  }
  ASSERT_TRUE(apply_bytes(d2, unhex("01 01 0a 00 04 00 07 00 01 78 00")));
  auto rt = d2.transact();
  EXPECT_EQ(rt->store().clients.at(10)[0].kind(), Block::Kind::GC);
}

TEST(Integration, ItemsAnchoredAcrossSequencesAreGarbage) {
  // Origin in a text, right origin a map entry: no writer makes this; it
  // must neither land in the text nor replace the map value.
  auto doc = new_doc(1);
  {
    auto txn = doc.transact_mut();
    get_or_insert_map(*txn, "m").insert_str(*txn, "k", "v");  // clock 0
    get_or_insert_text(*txn, "t").insert(*txn, 0, "ab");      // clocks 1, 2
  }
  ASSERT_TRUE(apply_bytes(doc, unhex("01 01 09 00 c4 01 01 01 00 01 78 00")));
  EXPECT_EQ(text_of(doc), "ab");
  auto txn = doc.transact_mut();
  EXPECT_EQ(get_or_insert_map(*txn, "m").get("k")->value.as_string(), "v");
  EXPECT_EQ(txn->store().clients.at(9)[0].kind(), Block::Kind::GC);
}

TEST(Integration, PartsPastHeldContentTakeTheirNeighboursParent) {
  // The document holds 9#0, "x" in the array "a"; the peer says 9#0..9#1 is
  // the text "yz". Its unheld part, "z", is anchored after 9#0, and an
  // anchored item's parent is its neighbour's (the byte form carries no
  // other): it joins the array, the same in a replica rebuilt from the state.
  auto doc = new_doc(1);
  ASSERT_TRUE(apply_bytes(doc, unhex("01 01 09 00 08 01 01 61 01 77 01 78 00")));
  ASSERT_TRUE(apply_bytes(doc, unhex("01 01 09 00 04 01 01 74 02 79 7a 00")));
  auto copy = new_doc(2);
  ASSERT_TRUE(apply_bytes(copy, state_of(doc)));
  for (Document* d : {&doc, &copy}) {
    EXPECT_EQ(text_of(*d), "");
    auto txn = d->transact_mut();
    auto items = get_or_insert_array(*txn, "a").to_vector();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].value.as_string(), "x");
    EXPECT_EQ(items[1].value.as_string(), "z");
  }
}

TEST(Integration, WaitingBlocksGoOnOnceTheirOwnClientsArrive) {
  // "z" (3#0); then a peer sends "x" (5#0, after 2#2) together with "abc"
  // (2#0..2#2) whose origin was damaged to 9#0, which never comes: both wait
  // as one group. The sound "abc" (after 3#0) then arrives by itself: the
  // group's copy of client 2 is now held content, and "x" has everything it
  // needs. The replica places it, as does one rebuilt from its full state.
  auto doc = new_doc(1);
  ASSERT_TRUE(apply_bytes(doc, unhex("01 01 03 00 04 01 01 74 01 7a 00")));
  ASSERT_TRUE(apply_bytes(doc, unhex("02 01 05 00 84 02 02 01 78 01 02 00 84 09 00 03 61 62 63 00")));
  EXPECT_EQ(text_of(doc), "z");
  ASSERT_TRUE(apply_bytes(doc, unhex("01 01 02 00 84 03 00 03 61 62 63 00")));
  EXPECT_EQ(text_of(doc), "zabcx");
  {
    auto r = doc.transact();
    EXPECT_FALSE(r->store().pending_update);
  }
  auto copy = new_doc(4);
  ASSERT_TRUE(apply_bytes(copy, state_of(doc)));
  EXPECT_EQ(text_of(copy), "zabcx");
  EXPECT_EQ(state_of(copy), state_of(doc));
}

TEST(Integration, BlocksWaitForWhatTheyLackNotForWhatAnotherClientLacks) {
  // "a" (1#0); a peer types "c" after it (3#0); the first writer then types
  // "b" (1#1) and "d" after "c" (1#2). A replica is sent "d" with "c" but
  // not 1#0 and 1#1: "c" lacks 1#0, "d" lacks 1#1. When "a" arrives, "c"
  // has all it needs and is placed, while "d" still waits; a replica built
  // from the full state reads the same.
  auto a = new_doc(1);
  auto c = new_doc(3);
  {
    auto txn = a.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 0, "a");
  }
  const Bytes first = state_of(a);
  ASSERT_TRUE(apply_bytes(c, first));
  {
    auto txn = c.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 1, "c");
  }
  ASSERT_TRUE(apply_bytes(a, state_of(c)));
  {
    auto txn = a.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 0, "b");
  }
  {
    auto txn = a.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 3, "d");
  }
  ASSERT_EQ(text_of(a), "bacd");
  Bytes late;
  {
    auto r = a.transact();
    StateVector known;
    known.set_max(1, 2);
    late = encode_diff_v1(r->store(), known);
  }
  auto doc = new_doc(9);
  ASSERT_TRUE(apply_bytes(doc, late));
  EXPECT_EQ(text_of(doc), "");
  ASSERT_TRUE(apply_bytes(doc, first));
  EXPECT_EQ(text_of(doc), "ac");
  auto copy = new_doc(10);
  ASSERT_TRUE(apply_bytes(copy, state_of(doc)));
  EXPECT_EQ(text_of(copy), "ac");
  EXPECT_EQ(state_of(copy), state_of(doc));
  ASSERT_TRUE(apply_bytes(doc, state_of(a)));
  EXPECT_EQ(text_of(doc), "bacd");
  auto r = doc.transact();
  EXPECT_FALSE(r->store().pending_update);
}
