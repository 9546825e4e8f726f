#pragma once
// Sets of element ids held as merged clock ranges per client. The same type
// holds deletions, a transaction's insertions and the store's holes.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace velmora::crdt {

using ClientId = std::uint64_t;  // 53-bit writer id; 0 means none
inline constexpr ClientId kClientMask = (ClientId{1} << 53) - 1;

struct IdRange {
  std::uint32_t start;
  std::uint32_t end;  // exclusive
  bool operator==(const IdRange&) const = default;
};

// Sorted, non-empty, non-touching ranges of one client.
class IdRanges {
 public:
  void insert(std::uint32_t start, std::uint32_t end);
  void remove(std::uint32_t start, std::uint32_t end);
  bool contains(std::uint32_t clock) const;
  bool empty() const { return ranges_.empty(); }
  const std::vector<IdRange>& ranges() const { return ranges_; }
  void merge(const IdRanges& other);
  bool operator==(const IdRanges&) const = default;

 private:
  std::vector<IdRange> ranges_;
};

class DeleteSet {
 public:
  using Map = std::map<ClientId, IdRanges>;

  void add(ClientId client, std::uint32_t clock, std::uint32_t length) {
    if (length == 0) return;
    clients_[client].insert(clock, clock + length);
  }
  void insert_range(ClientId client, std::uint32_t start, std::uint32_t end) {
    if (start >= end) return;
    clients_[client].insert(start, end);
  }
  bool contains(ClientId client, std::uint32_t clock) const {
    auto it = clients_.find(client);
    return it != clients_.end() && it->second.contains(clock);
  }
  void remove_range(ClientId client, std::uint32_t clock, std::uint32_t length);
  // Adds every range of `other`.
  void merge(const DeleteSet& other);
  bool empty() const { return clients_.empty(); }
  const Map& clients() const { return clients_; }
  Map& clients() { return clients_; }
  const IdRanges* find(ClientId client) const {
    auto it = clients_.find(client);
    return it == clients_.end() ? nullptr : &it->second;
  }
  bool operator==(const DeleteSet&) const = default;

 private:
  Map clients_;
};

}  // namespace velmora::crdt
