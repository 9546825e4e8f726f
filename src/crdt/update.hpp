#pragma once
// The update format (version 1): encoding a store's content, decoding
// updates, state vectors, merging updates and integrating them.

#include <cstdint>
#include <string>
#include <vector>

#include "crdt/deleted_ids.hpp"
#include "crdt/doc.hpp"

namespace velmora::crdt {

void write_item_id(ByteWriter& w, const ItemId& id);
ReadResult<ItemId> read_item_id(ByteReader& r);

// One item from an offset to its last unit.
void encode_item_v1(const Item& item, std::uint32_t offset, ByteWriter& w);
// The blocks part of everything the store holds beyond the vector.
void encode_store_blocks_v1(const BlockStore& store, const StateVector& sv, ByteWriter& w);
// With `also`, writes the union of both sets (what merging them would hold).
void encode_delete_set_v1(const DeleteSet& ds, ByteWriter& w, const DeleteSet* also = nullptr);
void encode_delete_set_v1(const FlatDeleteSet& ds, ByteWriter& w, const FlatDeleteSet* also = nullptr);
std::vector<std::uint8_t> encode_diff_v1(const BlockStore& store, const StateVector& sv);
std::vector<std::uint8_t> encode_state_as_update_v1(const BlockStore& store, const StateVector& sv);
// The blocks a transaction integrated and its own deletions.
std::vector<std::uint8_t> encode_transaction_update_v1(WriteTransaction& txn);
// What a committed transaction added, as encode_state_as_update_v1 against
// the state before it would write it for a store with nothing waiting: the
// blocks it integrated, and for each of its deletions the whole run of
// deleted ids around it (the runs it did not touch are left out).
std::vector<std::uint8_t> encode_transaction_runs_v1(WriteTransaction& txn);

std::vector<std::uint8_t> encode_state_vector(const StateVector& sv);
ReadResult<StateVector> decode_state_vector(ByteReader& r);
Result<StateVector> decode_state_vector(const std::vector<std::uint8_t>& bytes);

// Decodes one whole update; the error is the read error's text or "update
// contains trailing bytes".
std::expected<Update, std::string> decode_update_v1(const std::uint8_t* data, std::size_t size);
inline std::expected<Update, std::string> decode_update_v1(const std::vector<std::uint8_t>& bytes) {
  return decode_update_v1(bytes.data(), bytes.size());
}

// With `also`, the update's delete set is written joined with that set.
std::vector<std::uint8_t> encode_update_v1(const Update& update, const FlatDeleteSet* also = nullptr);
Update merge_updates(std::vector<Update> updates);
// Joins many updates into one at a cost linear in their blocks: a client's
// queues move over as they are when they do not overlap (a skip range fills
// a gap between them); overlapping ones are merged with merge_updates.
Update join_updates(std::vector<Update> updates);

}  // namespace velmora::crdt
