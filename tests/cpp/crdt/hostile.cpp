// Updates a hostile peer can send: refusals at the edges of the clock range,
// and bounds on the memory and work that long or many blocks cost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crdt/crdt.hpp"
#include "crdt/integrate.hpp"
#include "heap_count.hpp"
#include "hostile_inputs.hpp"
#include "json/base64.hpp"
#include "remote.hpp"

using namespace velmora::crdt;

using velmora::testing::heap_use;

namespace {

using namespace velmora::crdt::hostile;

Bytes from_base64(std::string_view text) {
  auto raw = velmora::json::base64_decode(text);
  EXPECT_TRUE(raw);
  return Bytes(raw->begin(), raw->end());
}

using velmora::crdt::testing::decode_error;

Result<void> apply_update(Document& doc, const Bytes& bytes) {
  auto u = decode_update_v1(bytes);
  if (!u) return fail(ErrorKind::Decode, u.error());
  auto txn = doc.transact_mut(std::string("remote"));
  return integrate_update(*txn, std::move(*u));
}

using velmora::crdt::testing::state_of;

const char* kUnexpected = "while reading, an unexpected value was found";

}  // namespace

// Blocks whose end would be 2^32 or more, whatever their kind, are refused
// when the update is read: nothing reaches the store.
TEST(HostileUpdate, ClockRangeEdges) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  };
  Writer deleted_then_string;  // a Deleted run of 2^32-1, then one character
  deleted_then_string.var(1).var(2).var(5).var(0).root_item(1).var(0xFFFFFFFFu).root_item(4).str("h").var(0);
  Writer string_at_last_clock;
  string_at_last_clock.var(1).var(1).var(5).var(0xFFFFFFFFu).root_item(4).str("h").var(0);
  Writer gc_to_last_clock;  // ends at 2^32 - 1: the largest end there is
  gc_to_last_clock.var(1).var(1).var(5).var(0).u8(0).var(0xFFFFFFFEu).var(0);
  Writer deletion_to_2_32;
  deletion_to_2_32.var(0).var(1).var(5).var(1).var(1).var(0xFFFFFFFFu);
  for (auto& c : std::vector<Case>{
           {"deleted run then a character at 2^32-1", deleted_then_string.take(), kUnexpected},
           {"character at 2^32-1", string_at_last_clock.take(), kUnexpected},
           {"skip of 2^35-1 at clock 1 (folds to 2^32-1)", from_base64("AQEBAQD/////fwA="), kUnexpected},
           {"item near clock 2^63 into a hole", from_base64("AQEBgQAA/////////50ABAIBAQEBAf8tLwCBAAQCaQA="),
            kUnexpected},
           {"deletion ending at 2^32", deletion_to_2_32.take(), kUnexpected},
           {"garbage ending at 2^32-1", gc_to_last_clock.take(), "ok"},
       }) {
    EXPECT_EQ(decode_error(c.bytes), c.error) << c.name;
  }
}

// Whatever decodes merges with itself into bytes that decode, also at the
// end of the clock range.
TEST(HostileUpdate, SelfMergeAtTheClockEdge) {
  Writer w;
  w.var(2).var(1).var(5).var(1).u8(10).var(0xFFFFFFFDu).var(1).var(6).var(0xFFFFFFFEu).root_item(4).str("h").var(0);
  Bytes bytes = w.take();
  ASSERT_EQ(decode_error(bytes), "ok");
  std::vector<Update> twice;
  twice.push_back(*decode_update_v1(bytes));
  twice.push_back(*decode_update_v1(bytes));
  Bytes merged = encode_update_v1(merge_updates(std::move(twice)));
  EXPECT_EQ(decode_error(merged), "ok");
  // Applied, the character waits for client 6's earlier clocks; the
  // document's state still encodes to bytes that decode.
  Document doc(DocumentOptions::with_client(1));
  ASSERT_TRUE(apply_update(doc, bytes));
  EXPECT_EQ(decode_error(state_of(doc)), "ok");
}

// An update that gives the document's own ids other content: the part of an
// item past what the document holds is anchored on an array element but
// names a nested map as its parent, and a deletion then covers everything.
// The document must stay whole (under ASan: nothing freed is read) and
// replicate.
TEST(HostileUpdate, OwnIdsGivenOtherContent) {
  Document doc = seeded_document();
  ASSERT_TRUE(apply_update(
      doc,
      from_base64("AQoBAAAKAQEBAQEBAQEBASH/////////AQEBAQALAcABAQFIAAEBAQkBAQAAegEBAQEBIf////////8BAQEBAAsBwAEBAUgAAQEB"
                  "CQEBAAB6AQEBAQQAtgEIAwAAHNYA")));
  Document copy(DocumentOptions::with_client(2));
  ASSERT_TRUE(apply_update(copy, state_of(doc)));
  for (Document* d : {&doc, &copy}) {
    auto r = d->transact();
    BlockStore& s = r->store_mut();
    EXPECT_TRUE(SharedArray(s.get_root("a")).to_vector().empty());
    EXPECT_EQ(SharedText(s.get_root("t")).to_string(), "");
    EXPECT_TRUE(SharedMap(s.get_root("m")).entries().empty());
  }
}

// Updates on which a replica that applies them and one rebuilt from its
// full state once read differently.
TEST(HostileUpdate, ReplicasRebuiltFromTheStateAgree) {
  struct Case {
    const char* name;
    const char* update;
    const char* reads;
  };
  const char* seeded = "k=\"v\",rec=<type>,|h{}\xC3\xA9ll{bold=true,}o \xF0\x9F\x98\x80{}|\"x\"\"y\"|";
  const char* map_at_end = "k=\"v\",rec=<type>,|h{}\xC3\xA9ll{bold=true,}o \xF0\x9F\x98\x80{}<embed>{}|\"x\"\"y\"|";
  for (const Case& c : std::vector<Case>{
           // A map item of another client anchored after 1#5 and before 1#5,
           // before 1#4 (one item "\u00e9ll" in the document) or after 1#7
           // and before 1#5 (two items): a right neighbour not after the left
           // one bounds nothing, and the item runs on to the end of the text.
           {"right origin is the origin", "AQH3BADXAQUBBQEA", map_at_end},
           {"right origin before the origin in one item", "AQH3BADXAQUBBAEA", map_at_end},
           {"right origin before the origin in another item", "AQGw///7BADXAQcBBQEBAAA=", map_at_end},
           // Client 1's clocks 10 on, naming as parent an item that never
           // comes; the part past what the document holds is anchored on
           // 1#14, so it takes that neighbour's parent (in both replicas)
           // and a deleted item after it, anchored on 1#0, replaces "k".
           {"part past held content sent on",
            "AQoBAAAKAQEBAQEB/wH3//8B/wH/AaEBAAsBwAEBAUgAAQEBCQEBAAB6AQEBAQEh/////////wEB/"
            "xEBAAEJAQEAAHq1AAAABAC2AAEBAAsBCQA=",
            seeded + 6},
       }) {
    Document doc = seeded_document();
    ASSERT_TRUE(apply_update(doc, from_base64(c.update))) << c.name;
    Document copy(DocumentOptions::with_client(2));
    ASSERT_TRUE(apply_update(copy, state_of(doc))) << c.name;
    EXPECT_EQ(render_document(doc), c.reads) << c.name;
    EXPECT_EQ(render_document(copy), c.reads) << c.name;
  }
}

namespace {

// Heap bytes a document newly holds at its peak while the updates are
// applied one by one.
std::size_t peak_bytes_applying(const std::vector<Bytes>& updates) {
  Document doc(DocumentOptions::with_client(1u << 30));
  return heap_use([&] {
           for (const auto& bytes : updates) EXPECT_TRUE(apply_update(doc, bytes));
         })
      .peak;
}

}  // namespace

// Many one-character deletions spread over one long text item: the item
// records them as deleted stretches instead of being cut into items (one
// item is well over a hundred bytes), and shares its text.
TEST(HostileUpdate, ManyCutsInOneLongText) {
  constexpr std::uint32_t chars = 200'000, ranges = 20'000;
  std::vector<Bytes> updates = long_text_many_deletions(chars, ranges);
  std::size_t peak = peak_bytes_applying(updates);
  // The text once or twice (decoded, stored) and a few dozen bytes per
  // deletion (the stretch, the decoded and the transaction's delete sets).
  EXPECT_LE(peak, 2 * chars + ranges * std::size_t{64});
}

// A chain of one-character items, each anchored after the previous one, is
// joined into one item as it is read, without copying the joined text once
// per item.
TEST(HostileUpdate, ChainOfOneCharacterItems) {
  constexpr std::uint32_t n = 20'000;
  const Bytes chain = origin_chain(n).front();
  Document doc(DocumentOptions::with_client(9));
  const std::size_t peak = heap_use([&] { ASSERT_TRUE(apply_update(doc, chain)); }).peak;
  EXPECT_LE(peak, n * std::size_t{1024});
  EXPECT_LE(peak, 20 * chain.size());
  EXPECT_EQ(decode_update_v1(chain)->blocks.at(1).size(), 1u);
  auto r = doc.transact();
  EXPECT_EQ(SharedText(r->store_mut().get_root("t")).to_string(), std::string(n, 'a'));
  EXPECT_EQ(r->store_mut().list(1)->size(), 1u);
}

// Decoded values cost a small constant per encoded byte: empty arrays and
// maps hold no heap block of their own, in the byte form and in JSON.
TEST(HostileUpdate, ManyEmptyContainers) {
  constexpr std::uint32_t n = 200'000;
  // A value list of n empty maps, one embedded JSON array of n empty
  // objects, and one of n zeros (16 bytes per value, two bytes of input).
  for (Bytes bytes : {empty_maps(n).front(), json_array(n, "{}").front(), json_array(n, "0").front()}) {
    std::size_t peak = peak_bytes_applying({bytes});
    EXPECT_LE(peak, 24 * bytes.size());
  }
}

// Updates that wait for clocks that never come: each arrival costs about its
// own size however many wait already (work counted as heap allocations).
TEST(HostileUpdate, ManyPendingUpdates) {
  constexpr std::uint32_t n = 3'000;
  std::vector<Bytes> updates = never_resolved(n);  // new clients whose first block is at clock 1
  Document doc(DocumentOptions::with_client(1));
  const std::size_t allocations = heap_use([&] {
                                    for (const auto& bytes : updates) ASSERT_TRUE(apply_update(doc, bytes));
                                  }).allocations;
  EXPECT_LE(allocations / n, 100u);
  // Then a chain: each client's item anchored on the previous client's,
  // sent last to first; the first one resolves them all.
  Document chained(DocumentOptions::with_client(1));
  const std::vector<Bytes> chain = chained_pending(n, "b");
  const std::size_t resolved = heap_use([&] {
                                 for (const Bytes& bytes : chain) ASSERT_TRUE(apply_update(chained, bytes));
                               }).allocations;
  EXPECT_LE(resolved / n, 200u);
  auto r = chained.transact();
  EXPECT_EQ(SharedText(r->store_mut().get_root("t")).to_string(), std::string(n + 1, 'b'));
}

// One update naming many clients whose first clocks never arrive, and a
// chain of pending updates resolved by the last one: the peak is a small
// constant per client (its item, its entry in the update and in the store,
// its waiting bytes and their index), whichever of the two holds it.
TEST(HostileUpdate, WaitingAndChainedClientsHeldPerClient) {
  constexpr std::uint32_t n = 5'000;
  for (bool chain : {false, true}) {
    // About 260 bytes each (with no item slot free to reuse), of 11 or 12
    // bytes of input: a waiting group is also found by where each of its
    // clients' blocks begins, so that it is retried when that block arrives.
    const std::size_t peak = peak_bytes_applying(chain ? chained_pending(n) : many_waiting_clients(n));
    EXPECT_LE(peak, n * std::size_t{275}) << (chain ? "chained" : "waiting");
  }
}

// What each of many clients costs at the least: one block in a list or a
// queue and one range in a set are held inline, in 16 bytes.
TEST(HostileUpdate, OneBlockAndOneRangeHoldNoHeapBlock) {
  EXPECT_EQ(sizeof(BlockList), 16u);
  EXPECT_EQ(sizeof(BlockQueue), 16u);
  EXPECT_EQ(sizeof(IdRanges), 16u);
  EXPECT_EQ(sizeof(SharedString), 8u);
  EXPECT_EQ(sizeof(ParentRef), 16u);
  EXPECT_LE(sizeof(Item), 128u);
  BlockList list;
  BlockQueue queue;
  IdRanges ranges;
  const auto use = heap_use([&] {
    list.push_back(Block::gc(0, 4));
    queue.push_front(Block::skip(4, 2));
    ranges.insert(3, 9);
    ranges.insert(9, 12);
  });
  EXPECT_EQ(use.allocations, 0u);
  EXPECT_EQ(list.size() + queue.size(), 2u);
  EXPECT_EQ(ranges.ranges(), (std::vector<IdRange>{{3, 12}}));
}

// Waiting blocks are held in about their encoded size, and an arrival that
// releases one of many waiting updates retries that one only.
TEST(HostileUpdate, WaitingUpdatesHeldEncodedAndReleasedAlone) {
  constexpr std::uint32_t n = 3'000;
  std::vector<Bytes> updates = never_resolved(n);  // client i + 2 waits for its clock 0
  std::size_t input = 0;
  for (const Bytes& u : updates) input += u.size();
  Document doc(DocumentOptions::with_client(1));
  const auto waiting = heap_use([&] {
    for (const Bytes& bytes : updates) ASSERT_TRUE(apply_update(doc, bytes));
  });
  EXPECT_LE(waiting.peak, 12 * input);
  EXPECT_LE(waiting.held, 12 * input);

  // Clock 0 of one waiting client arrives: its item and the waiting one
  // are placed, the others go on waiting untouched.
  constexpr ClientId released = 1'000;
  Writer w;
  w.var(1).var(1).var(released).var(0).root_item(4).str("b").var(0);
  const Bytes arrival = w.take();
  EXPECT_LE(heap_use([&] { ASSERT_TRUE(apply_update(doc, arrival)); }).allocations, 200u);
  auto r = doc.transact();
  EXPECT_EQ(r->store().next_clock(released), 2u);
  ASSERT_TRUE(r->store().pending_update);
  EXPECT_EQ(r->store().pending_update->missing.get(released), 0u);
  EXPECT_EQ(r->store().pending_update->missing.get(released + 1), 0u);
  EXPECT_EQ(r->store().next_clock(released + 1), 0u);
  EXPECT_EQ(SharedText(r->store_mut().get_root("t")).to_string().size(), 2u);
}

// The deletions of writers the store has never seen wait as they arrived:
// the decoded entries move into the waiting set as they are, and the state
// is written from that set without copying it.
TEST(HostileUpdate, WaitingDeletionsAreMovedNotCopied) {
  constexpr std::uint32_t n = 3'000;
  Writer w;
  w.var(0).var(n);
  for (std::uint32_t i = 0; i < n; ++i) w.var(i + 2).var(1).var(0).var(1);  // clock 0 of client i + 2
  const Bytes update = w.take();
  Document doc(DocumentOptions::with_client(1));
  EXPECT_LE(heap_use([&] { ASSERT_TRUE(apply_update(doc, update)); }).allocations, n + 200);
  Bytes state;
  EXPECT_LE(heap_use([&] { state = state_of(doc); }).allocations, 200u);
  EXPECT_EQ(state, update);
}

// Deletions of content that never arrives wait too; an arrival tries again
// only the deletions of the clients it brings.
TEST(HostileUpdate, WaitingDeletionsRetriedOnlyForArrivals) {
  constexpr std::uint32_t n = 3'000;
  Document doc(DocumentOptions::with_client(1));
  for (std::uint32_t i = 0; i < n; ++i) {
    Writer w;
    w.var(0).var(1).var(i + 2).var(1).var(0).var(1);  // deletes clock 0 of client i + 2
    ASSERT_TRUE(apply_update(doc, w.take()));
  }
  // Client 1'000's character arrives and is deleted at once; the other
  // deletions go on waiting untouched.
  constexpr ClientId arriving = 1'000;
  Writer w;
  w.var(1).var(1).var(arriving).var(0).root_item(4).str("b").var(0);
  const Bytes arrival = w.take();
  EXPECT_LE(heap_use([&] { ASSERT_TRUE(apply_update(doc, arrival)); }).allocations, 200u);
  auto r = doc.transact();
  EXPECT_EQ(SharedText(r->store_mut().get_root("t")).to_string(), "");
  ASSERT_TRUE(r->store().pending_delete_set);
  EXPECT_TRUE(r->store().pending_delete_set->ranges_of(arriving).empty());
  EXPECT_EQ(r->store().pending_delete_set->client_count(), n - 1);
}

// The deletions of many writers cost 16 bytes a range, from decoding to
// waiting in the store, and writing the state from them costs the bytes
// written.
TEST(HostileUpdate, WaitingDeletionsOfManyWritersHeldFlat) {
  constexpr std::uint32_t n = 20'000;
  Writer w;
  w.var(0).var(n);
  for (std::uint32_t i = 0; i < n; ++i) w.var(100'000 + i).var(1).var(0).var(1);
  const Bytes update = w.take();
  Document doc(DocumentOptions::with_client(1));
  const auto applying = heap_use([&] { ASSERT_TRUE(apply_update(doc, update)); });
  EXPECT_LE(applying.peak, 16 * n + 16'384);
  EXPECT_LE(applying.held, 16 * n + 4'096);
  Bytes state;
  EXPECT_LE(heap_use([&] { state = state_of(doc); }).peak, update.size() + 16'384);
  EXPECT_EQ(state, update);
}

// Waiting deletions retried when their writer arrives: what is still missing
// goes on waiting, in place or beside the others, and the other writers'
// deletions are untouched.
TEST(HostileUpdate, WaitingDeletionsRetriedAsTheirWriterArrives) {
  struct Case {
    const char* name;
    std::vector<IdRange> deletions;  // of writer 7, beside one each of writers 6 and 8
    bool gap;  // writer 7 sends "ab", skips clocks 2 and 3, then "ef" (which waits for them); else "abcdef"
    std::string text;
    std::vector<IdRange> waiting;  // of writer 7 afterwards
  };
  for (const Case& c : std::vector<Case>{
           {"applied whole", {{0, 2}, {3, 4}}, false, "cef", {}},
           {"past the writer's end, in place", {{0, 2}, {3, 4}, {10, 12}}, true, "", {{3, 4}, {10, 12}}},
           {"cut at the writer's end", {{0, 10}}, true, "", {{2, 10}}},
           {"inside one item", {{1, 2}, {4, 5}}, false, "acdf", {}},
       }) {
    Document doc(DocumentOptions::with_client(1));
    Writer deletions;
    deletions.var(0).var(3).var(6).var(1).var(0).var(1).var(7).var(c.deletions.size());
    for (const IdRange& r : c.deletions) deletions.var(r.start).var(r.end - r.start);
    deletions.var(8).var(1).var(5).var(1);
    ASSERT_TRUE(apply_update(doc, deletions.take())) << c.name;
    Writer arrival;
    if (c.gap)
      arrival.var(1).var(3).var(7).var(0).root_item(4).str("ab").u8(10).var(2).u8(0x84).var(7).var(1).str("ef");
    else
      arrival.var(1).var(1).var(7).var(0).root_item(4).str("abcdef");
    ASSERT_TRUE(apply_update(doc, arrival.var(0).take())) << c.name;
    auto r = doc.transact();
    EXPECT_EQ(SharedText(r->store_mut().get_root("t")).to_string(), c.text) << c.name;
    ASSERT_TRUE(r->store().pending_delete_set) << c.name;
    const FlatDeleteSet& waiting = *r->store().pending_delete_set;
    EXPECT_EQ(waiting.ranges_of(6), (std::vector<IdRange>{{0, 1}})) << c.name;
    EXPECT_EQ(waiting.ranges_of(7), c.waiting) << c.name;
    EXPECT_EQ(waiting.ranges_of(8), (std::vector<IdRange>{{5, 6}})) << c.name;
  }
}

// Updates that wait and are released again and again, beside one that waits
// for good, leave nothing behind.
TEST(HostileUpdate, ReleasedWaitsLeaveNothingBehind) {
  Document doc(DocumentOptions::with_client(1));
  ASSERT_TRUE(apply_update(doc, never_resolved(1).front()));  // client 2 waits for good
  for (std::uint32_t k = 3; k < 3'000; ++k) {
    Writer late, first;
    late.var(1).var(1).var(k).var(1).root_item(4).str("b").var(0);
    first.var(1).var(1).var(k).var(0).root_item(4).str("a").var(0);
    ASSERT_TRUE(apply_update(doc, late.take()));
    ASSERT_TRUE(apply_update(doc, first.take()));
  }
  auto r = doc.transact();
  ASSERT_TRUE(r->store().pending_update);
  EXPECT_EQ(r->store().pending_update->missing.entries.size(), 1u);
  EXPECT_LE(r->store().pending_update->groups.size(), 100u);
  EXPECT_EQ(SharedText(r->store_mut().get_root("t")).to_string().size(), 2u * (3'000 - 3));
}

// A large group released beside a small one that waits for good: the
// released bytes are not kept.
TEST(HostileUpdate, ReleasedBytesAreNotKept) {
  Document doc(DocumentOptions::with_client(1));
  ASSERT_TRUE(apply_update(doc, never_resolved(1).front()));  // client 2 waits for good
  Writer late, first;
  late.var(1).var(1).var(3).var(1).root_item(4).str(std::string(200'000, 'b')).var(0);
  first.var(1).var(1).var(3).var(0).root_item(4).str("a").var(0);
  ASSERT_TRUE(apply_update(doc, late.take()));
  ASSERT_TRUE(apply_update(doc, first.take()));
  auto r = doc.transact();
  ASSERT_TRUE(r->store().pending_update);
  EXPECT_EQ(r->store().pending_update->missing.entries.size(), 1u);
  EXPECT_LE(r->store().pending_update->bytes.size(), 100u);
  EXPECT_EQ(r->store().next_clock(3), 200'001u);
}
