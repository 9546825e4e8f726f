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
  std::size_t i = 0, j = 0;
  while (i < mine.size() || j < theirs.size()) {
    if (j >= theirs.size() || (i < mine.size() && mine[i].start <= theirs[j].start))
      push(mine[i++]);
    else
      push(theirs[j++]);
  }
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

void IdRangeLog::normalize() {
  if (sorted_) return;
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.client != b.client ? a.client < b.client : a.start < b.start;
  });
  std::size_t out = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (out > 0 && entries_[out - 1].client == e.client && entries_[out - 1].end >= e.start)
      entries_[out - 1].end = std::max(entries_[out - 1].end, e.end);
    else
      entries_[out++] = e;
  }
  entries_.resize(out);
  sorted_ = true;
}

DeleteSet IdRangeLog::to_delete_set() {
  DeleteSet ds;
  for_each_client([&](ClientId client, const Entry* first, const Entry* last) {
    for (const Entry* e = first; e != last; ++e) ds.insert_range(client, e->start, e->end);
  });
  return ds;
}

}  // namespace velmora::crdt
