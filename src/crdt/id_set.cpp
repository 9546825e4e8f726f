#include "crdt/id_set.hpp"

#include <algorithm>

namespace velmora::crdt {

void IdRanges::insert(std::uint32_t start, std::uint32_t end) {
  if (start >= end) return;
  auto& r = ranges_;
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
  if (s >= e || ranges_.empty()) return;
  auto& r = ranges_;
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
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), clock,
                             [](std::uint32_t c, const IdRange& a) { return c < a.start; });
  if (it == ranges_.begin()) return false;
  --it;
  return clock < it->end;
}

void IdRanges::merge(const IdRanges& other) {
  if (other.ranges_.empty()) return;
  if (ranges_.empty()) {
    ranges_ = other.ranges_;
    return;
  }
  std::vector<IdRange> out;
  out.reserve(ranges_.size() + other.ranges_.size());
  auto push = [&](IdRange x) {
    if (!out.empty() && out.back().end >= x.start)
      out.back().end = std::max(out.back().end, x.end);
    else
      out.push_back(x);
  };
  std::size_t i = 0, j = 0;
  while (i < ranges_.size() || j < other.ranges_.size()) {
    if (j >= other.ranges_.size() || (i < ranges_.size() && ranges_[i].start <= other.ranges_[j].start))
      push(ranges_[i++]);
    else
      push(other.ranges_[j++]);
  }
  ranges_ = std::move(out);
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

}  // namespace velmora::crdt
