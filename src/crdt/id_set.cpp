#include "crdt/id_set.hpp"

#include <algorithm>

namespace velmora::crdt {

void IdRanges::insert(std::uint32_t start, std::uint32_t end) {
  if (start >= end) return;
  if (many_.empty()) {
    if (one_.start == one_.end) {
      one_ = {start, end};
      return;
    }
    if (start <= one_.end && end >= one_.start) {
      one_ = {std::min(start, one_.start), std::max(end, one_.end)};
      return;
    }
    many_ = start < one_.start ? std::vector<IdRange>{{start, end}, one_} : std::vector<IdRange>{one_, {start, end}};
    one_ = {0, 0};
    return;
  }
  auto& r = many_.get();
  // Appends (the common case) need no search.
  if (!r.empty() && start >= r.back().start) {
    if (start > r.back().end)
      r.push_back({start, end});
    else
      r.back().end = std::max(r.back().end, end);
    return;
  }
  if (r.empty()) {
    r.push_back({start, end});
    return;
  }
  // k = number of ranges whose start is below the new start.
  std::size_t k = static_cast<std::size_t>(
      std::lower_bound(r.begin(), r.end(), start, [](const IdRange& a, std::uint32_t s) { return a.start < s; }) -
      r.begin());
  std::size_t first = (k > 0 && r[k - 1].end >= start) ? k - 1 : k;
  std::size_t last = first;
  while (last < r.size() && r[last].start <= end) ++last;
  if (last == first) {
    r.insert(r.begin() + static_cast<std::ptrdiff_t>(first), IdRange{start, end});
  } else {
    IdRange merged{std::min(start, r[first].start), std::max(end, r[last - 1].end)};
    r[first] = merged;
    r.erase(r.begin() + static_cast<std::ptrdiff_t>(first + 1), r.begin() + static_cast<std::ptrdiff_t>(last));
  }
  // Keep the list minimal for any sorted input.
  if (first + 1 < r.size() && r[first].end >= r[first + 1].start) {
    r[first].end = std::max(r[first].end, r[first + 1].end);
    r.erase(r.begin() + static_cast<std::ptrdiff_t>(first + 1));
  }
  if (first > 0 && r[first - 1].end >= r[first].start) {
    r[first - 1].end = std::max(r[first - 1].end, r[first].end);
    r.erase(r.begin() + static_cast<std::ptrdiff_t>(first));
  }
}

void IdRanges::remove(std::uint32_t s, std::uint32_t e) {
  if (s >= e || empty()) return;
  if (many_.empty()) {
    if (e <= one_.start || s >= one_.end) return;
    if (s > one_.start && e < one_.end) {
      many_ = std::vector<IdRange>{{one_.start, s}, {e, one_.end}};
      one_ = {0, 0};
    } else if (s > one_.start) {
      one_.end = s;
    } else if (e < one_.end) {
      one_.start = e;
    } else {
      one_ = {0, 0};
    }
    return;
  }
  auto& r = many_.get();
  std::size_t i = static_cast<std::size_t>(
      std::upper_bound(r.begin(), r.end(), s, [](std::uint32_t v, const IdRange& a) { return v < a.end; }) - r.begin());
  if (i >= r.size()) return;
  if (r[i].start < s) {
    if (r[i].end > e) {
      IdRange tail{e, r[i].end};
      r[i].end = s;
      r.insert(r.begin() + static_cast<std::ptrdiff_t>(i + 1), tail);
      return;
    }
    r[i].end = s;
    ++i;
  }
  std::size_t j = i;
  while (j < r.size() && r[j].end <= e) ++j;
  r.erase(r.begin() + static_cast<std::ptrdiff_t>(i), r.begin() + static_cast<std::ptrdiff_t>(j));
  if (i < r.size() && r[i].start < e) r[i].start = e;
}

bool IdRanges::contains(std::uint32_t clock) const {
  IdRangeSpan rs = ranges();
  auto it =
      std::upper_bound(rs.begin(), rs.end(), clock, [](std::uint32_t c, const IdRange& a) { return c < a.start; });
  if (it == rs.begin()) return false;
  --it;
  return clock < it->end;
}

void IdRanges::merge(const IdRanges& other) {
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  IdRangeSpan mine = ranges(), theirs = other.ranges();
  std::vector<IdRange> out;
  out.reserve(mine.size() + theirs.size());
  auto push = [&](IdRange x) {
    if (!out.empty() && out.back().end >= x.start)
      out.back().end = std::max(out.back().end, x.end);
    else
      out.push_back(x);
  };
  sweep_union(mine, theirs, push);
  if (out.size() == 1) {
    one_ = out.front();
    many_.reset();
  } else {
    one_ = {0, 0};
    many_ = std::move(out);
  }
}

void DeleteSet::remove_range(ClientId client, std::uint32_t clock, std::uint32_t length) {
  auto it = clients_.find(client);
  if (it == clients_.end()) return;
  it->second.remove(clock, clock + length);
  if (it->second.empty()) clients_.erase(it);
}

void DeleteSet::merge(const DeleteSet& other) {
  for (const auto& [client, ranges] : other.clients_) {
    if (ranges.empty()) continue;
    clients_[client].merge(ranges);
  }
}

void DeleteSet::merge(DeleteSet&& other) {
  std::erase_if(other.clients_, [](const auto& entry) { return entry.second.empty(); });
  if (clients_.empty()) {
    clients_ = std::move(other.clients_);
  } else {
    // Moves the nodes of the clients missing here; the others stay in `other`.
    clients_.merge(other.clients_);
    for (const auto& [client, ranges] : other.clients_) clients_[client].merge(ranges);
  }
  other.clients_.clear();
}

void normalize_entries(std::vector<IdEntry>& entries) {
  const auto before = [](const IdEntry& a, const IdEntry& b) {
    return a.client != b.client ? a.client < b.client : a.start < b.start;
  };
  if (!std::is_sorted(entries.begin(), entries.end(), before)) std::sort(entries.begin(), entries.end(), before);
  std::size_t out = 0;
  for (const IdEntry& e : entries) {
    if (e.start >= e.end) continue;
    if (out > 0 && entries[out - 1].client == e.client && entries[out - 1].end >= e.start)
      entries[out - 1].end = std::max(entries[out - 1].end, e.end);
    else
      entries[out++] = e;
  }
  entries.resize(out);
}

void IdRangeLog::normalize() {
  if (sorted_) return;
  normalize_entries(entries_);
  sorted_ = true;
}

DeleteSet IdRangeLog::to_delete_set() {
  DeleteSet ds;
  for_each_client([&](ClientId client, const Entry* first, const Entry* last) {
    for (const Entry* e = first; e != last; ++e) ds.insert_range(client, e->start, e->end);
  });
  return ds;
}

FlatDeleteSet FlatDeleteSet::from_entries(std::vector<IdEntry> entries) {
  normalize_entries(entries);
  FlatDeleteSet set;
  set.entries_ = std::move(entries);
  return set;
}

std::size_t FlatDeleteSet::client_count() const {
  std::size_t n = 0;
  for_each_client([&](ClientId, const IdEntry*, const IdEntry*) { ++n; });
  return n;
}

std::pair<std::size_t, std::size_t> FlatDeleteSet::client_span(ClientId client) const {
  auto [first, last] = std::equal_range(entries_.begin(), entries_.end(), IdEntry{client, 0, 0},
                                        [](const IdEntry& a, const IdEntry& b) { return a.client < b.client; });
  return {static_cast<std::size_t>(first - entries_.begin()), static_cast<std::size_t>(last - entries_.begin())};
}

std::vector<IdRange> FlatDeleteSet::ranges_of(ClientId client) const {
  std::vector<IdRange> out;
  auto [first, last] = client_span(client);
  for (std::size_t i = first; i < last; ++i)
    if (is_live(entries_[i])) out.push_back({entries_[i].start, entries_[i].end});
  return out;
}

void FlatDeleteSet::drop_dead() {
  if (dead_ == 0) return;
  std::erase_if(entries_, [](const IdEntry& e) { return !is_live(e); });
  dead_ = 0;
}

// Both arrays are sorted by client and, a client's ranges being apart, by end
// as well as by start. One sweep from the back, in descending order of end,
// joining a range with the one after when they overlap or touch, gives the
// minimal union. It writes into this array grown to the size of both: a write
// never passes the next entry still to be read here, so the larger set is not
// copied and no second array is needed. (Dead entries keep their place in
// that order and are passed over.)
void FlatDeleteSet::merge(FlatDeleteSet&& other) {
  if (other.empty()) return;
  if (empty()) {
    *this = std::move(other);
    return;
  }
  if (other.entries_.capacity() > entries_.capacity()) std::swap(*this, other);
  const std::size_t n = entries_.size();
  // Grown to exactly the size of both (a doubling would hold twice a large
  // waiting set for the few ranges of one more update).
  entries_.reserve(n + other.entries_.size());
  entries_.resize(n + other.entries_.size());
  const auto after = [](const IdEntry& a, const IdEntry& b) {
    return a.client != b.client ? a.client > b.client : a.end > b.end;
  };
  std::size_t i = n, j = other.entries_.size(), w = entries_.size();
  // Entries are written at w - 1 downwards; [w, size) holds the result so far.
  while (i > 0 || j > 0) {
    IdEntry e;
    if (j == 0 || (i > 0 && !after(other.entries_[j - 1], entries_[i - 1])))
      e = entries_[--i];
    else
      e = other.entries_[--j];
    if (!is_live(e)) continue;
    if (w < entries_.size() && entries_[w].client == e.client && entries_[w].start <= e.end) {
      entries_[w].start = std::min(entries_[w].start, e.start);
    } else {
      entries_[--w] = e;
    }
  }
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(w));
  dead_ = 0;
  other = FlatDeleteSet();
}

FlatDeleteSet FlatDeleteSet::take(const std::vector<ClientId>& clients) {
  std::vector<IdEntry> out;
  for (ClientId client : clients) {
    auto [first, last] = client_span(client);
    for (std::size_t k = first; k < last; ++k) {
      IdEntry& e = entries_[k];
      if (!is_live(e)) continue;
      out.push_back(e);
      e.end = e.start;
      ++dead_;
    }
  }
  return from_entries(std::move(out));
}

void FlatDeleteSet::put_back(FlatDeleteSet&& taken) {
  FlatDeleteSet rest;
  taken.for_each_client([&](ClientId client, const IdEntry* first, const IdEntry* last) {
    auto [from, to] = client_span(client);
    const auto count = static_cast<std::size_t>(last - first);
    const bool room = to - from >= count && std::none_of(entries_.begin() + static_cast<std::ptrdiff_t>(from),
                                                         entries_.begin() + static_cast<std::ptrdiff_t>(to), is_live);
    if (!room) {
      rest.entries_.insert(rest.entries_.end(), first, last);
      return;
    }
    std::copy(first, last, entries_.begin() + static_cast<std::ptrdiff_t>(from));
    for (std::size_t k = from + count; k < to; ++k) entries_[k] = {client, last[-1].end, last[-1].end};
    dead_ -= count;
  });
  merge(std::move(rest));
  taken = FlatDeleteSet();
  if (dead_ > entries_.size() / 2) drop_dead();
}

bool operator==(const FlatDeleteSet& a, const FlatDeleteSet& b) {
  auto live = [](const FlatDeleteSet& s) {
    std::vector<IdEntry> out;
    std::copy_if(s.entries_.begin(), s.entries_.end(), std::back_inserter(out), FlatDeleteSet::is_live);
    return out;
  };
  return live(a) == live(b);
}

}  // namespace velmora::crdt
