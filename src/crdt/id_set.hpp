#pragma once
// Sets of element ids held as merged clock ranges per client. The same type
// holds deletions, a transaction's insertions and the store's holes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

// One range of one client's ids, 16 bytes: the element of the flat sets.
struct IdEntry {
  ClientId client;
  std::uint32_t start;
  std::uint32_t end;  // exclusive
  bool operator==(const IdEntry&) const = default;
};

// Sorts entries by client and start, joins each client's overlapping or
// touching ranges and drops empty ones, in place (no allocation).
void normalize_entries(std::vector<IdEntry>& entries);

// Calls push(range) with the ranges of two sorted lists in ascending order of
// start; the caller joins a range with the one before when they overlap or
// touch, which leaves the minimal list of the union.
template <class A, class B, class Push>
void sweep_union(const A& a, const B& b, Push&& push) {
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j >= b.size() || (i < a.size() && a[i].start <= b[j].start))
      push(a[i++]);
    else
      push(b[j++]);
  }
}

// A read-only run of ranges.
class IdRangeSpan {
 public:
  IdRangeSpan(const IdRange* data, std::size_t size) : data_(data), size_(size) {}
  const IdRange* begin() const { return data_; }
  const IdRange* end() const { return data_ + size_; }
  std::reverse_iterator<const IdRange*> rbegin() const { return std::reverse_iterator<const IdRange*>(end()); }
  std::reverse_iterator<const IdRange*> rend() const { return std::reverse_iterator<const IdRange*>(begin()); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const IdRange& front() const { return data_[0]; }
  const IdRange& back() const { return data_[size_ - 1]; }
  const IdRange& operator[](std::size_t i) const { return data_[i]; }
  operator std::vector<IdRange>() const { return {begin(), end()}; }
  friend bool operator==(const IdRangeSpan& a, const IdRangeSpan& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const IdRangeSpan& a, const std::vector<IdRange>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  const IdRange* data_;
  std::size_t size_;
};

// Sorted, non-empty, non-touching ranges of one client. A single range (the
// usual case for a client in a transaction's sets) is held inline: a client
// costs no heap block beyond its map entry.
class IdRanges {
 public:
  void insert(std::uint32_t start, std::uint32_t end);
  void remove(std::uint32_t start, std::uint32_t end);
  bool contains(std::uint32_t clock) const;
  bool empty() const { return many_.empty() && one_.start == one_.end; }
  IdRangeSpan ranges() const {
    if (!many_.empty()) return {many_.data(), many_.size()};
    return {&one_, one_.start == one_.end ? 0u : 1u};
  }
  void merge(const IdRanges& other);
  bool operator==(const IdRanges& o) const { return ranges() == o.ranges(); }

 private:
  // A vector behind one pointer (none until ranges are many): a set costs
  // 16 bytes, so a map entry per client stays in a small allocation.
  class Many {
   public:
    Many() = default;
    Many(const Many& o) : v_(o.empty() ? nullptr : new std::vector<IdRange>(*o.v_)) {}
    Many(Many&& o) noexcept : v_(std::exchange(o.v_, nullptr)) {}
    Many& operator=(Many o) noexcept {
      std::swap(v_, o.v_);
      return *this;
    }
    Many& operator=(std::vector<IdRange> v) {
      if (v_)
        *v_ = std::move(v);
      else
        v_ = new std::vector<IdRange>(std::move(v));
      return *this;
    }
    ~Many() { delete v_; }
    bool empty() const { return !v_ || v_->empty(); }
    std::size_t size() const { return v_ ? v_->size() : 0; }
    const IdRange* data() const { return v_ ? v_->data() : nullptr; }
    std::vector<IdRange>& get() {
      if (!v_) v_ = new std::vector<IdRange>;
      return *v_;
    }
    void reset() {
      delete v_;
      v_ = nullptr;
    }

   private:
    std::vector<IdRange>* v_ = nullptr;
  };

  // Either many_ holds every range (one_ is then empty), or one_ holds the
  // one range there is, or both are empty.
  IdRange one_{0, 0};
  Many many_;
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
  // The same, taking over the entries of the clients this set lacks as they
  // are (no copy); `other` is left empty.
  void merge(DeleteSet&& other);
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

// Ranges of ids in the order they were added, 16 bytes each: a transaction
// records its insertions here (a std::map entry per client costs four times
// that, and a transaction of one item from each of many writers would pay it
// per writer). The ranges are sorted and merged in place when first read.
class IdRangeLog {
 public:
  using Entry = IdEntry;

  void add(ClientId client, std::uint32_t clock, std::uint32_t length) {
    if (length == 0) return;
    if (!entries_.empty()) {
      Entry& last = entries_.back();
      if (last.client == client && last.end == clock) {
        last.end = clock + length;
        return;
      }
      if (last.client > client || (last.client == client && clock < last.end)) sorted_ = false;
    }
    entries_.push_back({client, clock, clock + length});
  }
  bool empty() const { return entries_.empty(); }

  // Calls fn(client, first, last) for each client in ascending order, with
  // its sorted, merged ranges as [first, last) entries.
  template <class Fn>
  void for_each_client(Fn&& fn) {
    normalize();
    for (std::size_t i = 0; i < entries_.size();) {
      std::size_t j = i + 1;
      while (j < entries_.size() && entries_[j].client == entries_[i].client) ++j;
      fn(entries_[i].client, entries_.data() + i, entries_.data() + j);
      i = j;
    }
  }
  // The same ranges as a delete set.
  DeleteSet to_delete_set();

 private:
  void normalize();
  std::vector<Entry> entries_;
  bool sorted_ = true;  // ascending by client and start, merged
};

// A set of deletions held as one flat array of entries sorted by client and
// start, each client's ranges minimal: 16 bytes a range whatever the number
// of clients. An update's deletions and the store's waiting deletions are
// held this way, since a peer can name a range for each of a million writers
// (a map entry and a list per writer would cost several times what named it).
//
// Taking a client's ranges out leaves dead entries (start == end) in their
// place, so that taking and putting back a few clients of a large set costs
// a search, not a move of the whole array; every reader passes dead entries
// over, and they are dropped once they make up half of the array.
class FlatDeleteSet {
 public:
  FlatDeleteSet() = default;
  FlatDeleteSet(const FlatDeleteSet&) = default;
  FlatDeleteSet& operator=(const FlatDeleteSet&) = default;
  FlatDeleteSet(FlatDeleteSet&& o) noexcept
      : entries_(std::exchange(o.entries_, {})), dead_(std::exchange(o.dead_, 0)) {}
  FlatDeleteSet& operator=(FlatDeleteSet&& o) noexcept {
    entries_ = std::exchange(o.entries_, {});
    dead_ = std::exchange(o.dead_, 0);
    return *this;
  }
  // From entries in any order: sorted, joined, empty ranges dropped.
  static FlatDeleteSet from_entries(std::vector<IdEntry> entries);

  bool empty() const { return entries_.size() == dead_; }
  // The entries, dead ones included.
  const std::vector<IdEntry>& entries() const { return entries_; }
  std::size_t client_count() const;
  // The ranges of one client (none when it has none).
  std::vector<IdRange> ranges_of(ClientId client) const;

  // Calls fn(client, first, last) for each client with live ranges, in
  // ascending order; [first, last) may hold dead entries, which the caller
  // passes over.
  template <class Fn>
  void for_each_client(Fn&& fn) const {
    for (std::size_t i = 0; i < entries_.size();) {
      std::size_t j = i + 1;
      bool live = is_live(entries_[i]);
      for (; j < entries_.size() && entries_[j].client == entries_[i].client; ++j) live = live || is_live(entries_[j]);
      if (live) fn(entries_[i].client, entries_.data() + i, entries_.data() + j);
      i = j;
    }
  }
  // Keeps the live entries for which keep(entry) is true, in order; keep is
  // called once for each live entry, in ascending order.
  template <class Keep>
  void retain(Keep&& keep) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (is_live(entries_[i]) && keep(std::as_const(entries_[i]))) entries_[out++] = entries_[i];
    entries_.resize(out);
    dead_ = 0;
  }

  // Adds every range of `other` in one sweep over both; `other` is left
  // empty.
  void merge(FlatDeleteSet&& other);
  // Moves out the ranges of the given clients.
  FlatDeleteSet take(const std::vector<ClientId>& clients);
  // Adds ranges of clients whose ranges were all taken out: each client's
  // go into its dead entries when there is room, the others are merged.
  void put_back(FlatDeleteSet&& taken);

  static bool is_live(const IdEntry& e) { return e.start < e.end; }
  friend bool operator==(const FlatDeleteSet& a, const FlatDeleteSet& b);

 private:
  // The entries of a client: [first, second).
  std::pair<std::size_t, std::size_t> client_span(ClientId client) const;
  void drop_dead();

  std::vector<IdEntry> entries_;
  std::size_t dead_ = 0;
};

}  // namespace velmora::crdt
