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
  struct Entry {
    ClientId client;
    std::uint32_t start;
    std::uint32_t end;  // exclusive
  };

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

}  // namespace velmora::crdt
