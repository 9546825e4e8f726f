#include "crdt/commit.hpp"

#include <algorithm>
#include <unordered_set>

#include "crdt/deleted_ids.hpp"
#include "crdt/item.hpp"
#include "crdt/update.hpp"

namespace velmora::crdt {

namespace {

// The slices of one client's blocks that its ranges (sorted, each with a
// start and an exclusive end) cover.
template <class Ranges>
void collect_client_slices(BlockStore& store, ClientId client, const Ranges& ranges, std::vector<BlockSlice>& out) {
  BlockList* list = store.list(client);
  if (!list) return;
  std::uint32_t next = list->back().end();
  for (const auto& r : ranges) {
    if (r.start >= next) continue;
    auto i = find_block_index(*list, r.start);
    if (i < 0) continue;
    for (std::size_t k = static_cast<std::size_t>(i); k < list->size(); ++k) {
      const Block& b = (*list)[k];
      if (b.clock() >= r.end) break;
      BlockSlice s;
      s.kind = b.kind();
      s.client = client;
      if (b.is_item()) {
        Item* it = b.item;
        s.item = it;
        s.first = r.start > it->id.clock ? r.start - it->id.clock : 0;
        s.last = it->end() > r.end ? it->len - 1 - (it->end() - r.end) : it->len - 1;
      } else {
        s.clock = std::max(b.clock(), r.start);
        s.len = std::min(b.end(), r.end) - s.clock;
      }
      out.push_back(s);
      if (b.end() >= r.end) break;
    }
  }
}

}  // namespace

std::vector<BlockSlice> collect_slices(BlockStore& store, const DeleteSet& set) {
  std::vector<BlockSlice> out;
  for (const auto& [client, ranges] : set.clients()) collect_client_slices(store, client, ranges.ranges(), out);
  return out;
}

std::vector<BlockSlice> collect_slices(BlockStore& store, IdRangeLog& log) {
  std::vector<BlockSlice> out;
  log.for_each_client([&](ClientId client, const IdRangeLog::Entry* first, const IdRangeLog::Entry* last) {
    collect_client_slices(store, client, std::span<const IdRangeLog::Entry>(first, last), out);
  });
  return out;
}

namespace {

bool wholly_deleted(const Block& b) { return b.is_item() ? b.item->deleted() : b.kind() == Block::Kind::GC; }

// The deleted ids of one block: all of it, or the stretches deleted inside
// a live item.
void insert_deleted_ids(const Block& b, IdRanges& ranges) {
  if (wholly_deleted(b)) ranges.insert(b.clock(), b.end());
  if (b.is_item() && b.item->partly_deleted())
    for (const DeletedStretch& d : b.item->content.stretches()) ranges.insert(b.clock() + d.start, b.clock() + d.end);
}

}  // namespace

const DeleteSet& store_deleted_ids(const BlockStore& store) {
  if (!store.deleted_ids) {
    DeleteSet ds;
    for (const auto& [client, list] : store.clients) {
      IdRanges ranges;
      for (const auto& b : list) insert_deleted_ids(b, ranges);
      if (!ranges.empty()) ds.clients().emplace(client, std::move(ranges));
    }
    store.deleted_ids = std::move(ds);
  }
  return *store.deleted_ids;
}

DeleteSet delete_set_from_store(const BlockStore& store) { return store_deleted_ids(store); }

DeleteSet deleted_runs_around(BlockStore& store, const DeleteSet& set) {
  DeleteSet ds;
  for (const auto& [client, wanted] : set.clients()) {
    const BlockList* list = store.list(client);
    if (!list) continue;
    const std::uint32_t next = list->back().end();
    IdRanges ranges;
    // Blocks below `taken` were written by an earlier range's run.
    std::size_t taken = 0;
    for (const IdRange& r : wanted.ranges()) {
      if (r.start >= next) break;
      const auto first = find_block_index(*list, r.start);
      const auto last = find_block_index(*list, std::min(r.end, next) - 1);
      if (first < 0 || last < 0) continue;
      // A run reaches past a block only where the block is deleted to its
      // end: a live item's deleted stretches lie inside it.
      auto lo = static_cast<std::size_t>(first);
      auto hi = static_cast<std::size_t>(last);
      if (wholly_deleted((*list)[lo]))
        while (lo > 0 && wholly_deleted((*list)[lo - 1])) --lo;
      if (wholly_deleted((*list)[hi]))
        while (hi + 1 < list->size() && wholly_deleted((*list)[hi + 1])) ++hi;
      for (std::size_t k = std::max(lo, taken); k <= hi; ++k) insert_deleted_ids((*list)[k], ranges);
      taken = std::max(taken, hi + 1);
    }
    if (!ranges.empty()) ds.clients().emplace(client, std::move(ranges));
  }
  return ds;
}

namespace {

// Emits one document event: the registry leaves the store while its
// callbacks run, so they see a store without one.
template <class Pick, class... Args>
void emit_document_event(BlockStore& store, Pick pick, Args&&... args) {
  std::unique_ptr<DocumentEvents> reg = std::move(store.events);
  if (!reg) return;
  pick(*reg).emit(args...);
  store.events = std::move(reg);
}

std::size_t path_length(const Event& e) {
  std::size_t n = 0;
  Branch* child = e.target;
  while (child && child != e.current_target && child->item) {
    ++n;
    Item* owner = child->item;
    child = owner->parent.kind == ParentRef::Kind::Branch ? owner->parent.branch : nullptr;
  }
  return n;
}

void observer_events(WriteTransaction& txn) {
  std::vector<std::unique_ptr<Event>> events;
  std::unordered_map<Branch*, std::vector<std::size_t>> deep;
  std::vector<Branch*> deep_order;
  for (auto& [branch, keys] : txn.changed_types) {
    if (branch->has_formatting && !txn.local) txn.needs_formatting_cleanup = true;
    switch (branch->kind) {
      case BranchKind::Text:
      case BranchKind::Array:
      case BranchKind::Map:
      case BranchKind::XmlElement:
      case BranchKind::XmlFragment:
      case BranchKind::XmlText:
        break;
      default:
        continue;
    }
    // Events are only built for branches someone observes (the branch, or
    // an ancestor deeply); the ancestor chain is recorded either way.
    bool deep_listener = false;
    for (Branch* b = branch; b;) {
      if (b->observers && b->observers->deep.has_subscribers()) {
        deep_listener = true;
        break;
      }
      Item* owner = b->item;
      b = owner && owner->parent.kind == ParentRef::Kind::Branch ? owner->parent.branch : nullptr;
    }
    std::size_t k = events.size();
    if (branch->observers || deep_listener) {
      // Observers read the items one by one.
      txn.store().cut_all_stretches();
      auto ev = std::make_unique<Event>();
      ev->target = branch;
      ev->current_target = branch;
      keys.distinct();
      ev->keys = keys;
      if (branch->observers) branch->observers->type.emit(txn, *ev);
      events.push_back(std::move(ev));
    }
    // Walk to the root, recording the chain and the deep observers on it.
    Branch* cur = branch;
    while (cur) {
      txn.changed_parent_types.push_back(cur);
      if (cur->observers && cur->observers->deep.has_subscribers()) {
        auto [it, inserted] = deep.try_emplace(cur);
        if (inserted) deep_order.push_back(cur);
        it->second.push_back(k);
      }
      Item* owner = cur->item;
      if (!owner || owner->parent.kind != ParentRef::Kind::Branch) break;
      cur = owner->parent.branch;
    }
  }
  for (Branch* b : deep_order) {
    std::vector<const Event*> list;
    for (std::size_t k : deep[b]) {
      events[k]->current_target = b;
      list.push_back(events[k].get());
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const Event* x, const Event* y) { return path_length(*x) < path_length(*y); });
    b->observers->deep.emit(txn, list);
  }
}

// ---- formatting cleanup -----------------------------------------------------------

using Attrs = std::unordered_map<std::string, AnyValue>;

const AnyValue& get_or_null(const Attrs& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? kNull : it->second;
}

bool is_live_format(const Item* i) { return !i->deleted() && i->content.kind == ContentKind::Format; }

void cleanup_delete(WriteTransaction& txn, Item* item) {
  if (delete_item(txn, item)) txn.cleanup_set.add(item->id.client, item->id.clock, item->len);
}

void update_attrs(Attrs& attrs, const Item* format) {
  if (format->content.value().is_null())
    attrs.erase(*format->content.key());
  else
    attrs[*format->content.key()] = format->content.value();
}

void cleanup_gap(WriteTransaction& txn, Item* gap_start, Item* current, const Attrs& start_attrs,
                 Attrs& current_attrs) {
  Item* scan_end = nullptr;
  std::unordered_map<std::string, Item*> end_formats;
  for (Item* i = gap_start; i; i = i->right) {
    if (i->live_countable()) {
      scan_end = i;
      break;
    }
    if (is_live_format(i)) end_formats[*i->content.key()] = i;
  }
  bool reached = false;
  for (Item* i = gap_start; i && i != scan_end; i = i->right) {
    if (i == current) reached = true;
    if (!is_live_format(i)) continue;
    const std::string& k = *i->content.key();
    const AnyValue& v = i->content.value();
    const AnyValue& s = get_or_null(start_attrs, k);
    auto ef = end_formats.find(k);
    bool stays = ef != end_formats.end() && ef->second == i && !any_value_eq(s, v);
    if (!stays) {
      AnyValue value = v;  // copy: the deletion keeps the content, but be safe
      cleanup_delete(txn, i);
      if (!reached && any_value_eq(get_or_null(current_attrs, k), value) && !any_value_eq(s, value)) {
        if (s.is_null())
          current_attrs.erase(k);
        else
          current_attrs[k] = s;
      }
    } else if (!reached) {
      update_attrs(current_attrs, i);
    }
  }
}

void cleanup_formatting(WriteTransaction& txn) {
  BlockStore& store = txn.store();
  store.cut_all_stretches();
  std::unordered_set<Branch*> full;
  std::vector<Branch*> full_order;
  auto add_full = [&](Branch* b) {
    if (full.insert(b).second) full_order.push_back(b);
  };
  for (const auto& s : collect_slices(store, txn.insert_set)) {
    if (s.kind != Block::Kind::Item) continue;
    Item* it = s.item;
    if (is_live_format(it) && it->parent.kind == ParentRef::Kind::Branch) add_full(it->parent.branch);
  }
  std::vector<Item*> gaps;
  for (const auto& s : collect_slices(store, txn.delete_set)) {
    if (s.kind != Block::Kind::Item) continue;
    Item* it = s.item;
    if (it->parent.kind != ParentRef::Kind::Branch) continue;
    Branch* b = it->parent.branch;
    if (!b->has_formatting || full.count(b)) continue;
    if (it->content.kind == ContentKind::Format) {
      add_full(b);
      continue;
    }
    gaps.push_back(it);
  }
  for (Item* item : gaps) {
    Item* end = item;
    while (end->right && (end->right->deleted() || !end->right->countable())) end = end->right;
    std::unordered_set<std::string> seen;
    for (Item* i = end; i && !i->live_countable(); i = i->left) {
      if (!is_live_format(i)) continue;
      if (!seen.insert(*i->content.key()).second) cleanup_delete(txn, i);
    }
  }
  for (Branch* b : full_order) {
    Attrs start_attrs, current_attrs;
    Item* gap_start = b->start;
    for (Item* i = b->start; i; i = i->right) {
      if (i->deleted()) continue;
      if (i->content.kind == ContentKind::Format) {
        update_attrs(current_attrs, i);
        continue;
      }
      cleanup_gap(txn, gap_start, i, start_attrs, current_attrs);
      start_attrs = current_attrs;
      gap_start = i;
    }
  }
}

// ---- garbage collection and merging ---------------------------------------------------

// The deleted stretches of a partly deleted item within [start, end) (item
// offsets): the first one there and the end of those there.
std::pair<std::vector<DeletedStretch>::iterator, std::vector<DeletedStretch>::iterator> stretches_within(
    Item* item, std::uint32_t start, std::uint32_t end) {
  auto& st = item->content.stretches();
  auto from = std::partition_point(st.begin(), st.end(), [&](const DeletedStretch& d) { return d.start < start; });
  auto to = std::partition_point(from, st.end(), [&](const DeletedStretch& d) { return d.end <= end; });
  return {from, to};
}

// The item offsets of a range of clocks, clipped to the item.
std::pair<std::uint32_t, std::uint32_t> offsets_in(const Item* item, const IdRange& r) {
  return {std::max(r.start, item->id.clock) - item->id.clock, std::min(r.end, item->end()) - item->id.clock};
}

void collect_garbage(WriteTransaction& txn) {
  BlockStore& store = txn.store();
  GcCollector collector;
  for (const auto& [client, ranges] : txn.delete_set.clients()) {
    BlockList* list = store.list(client);
    if (!list) continue;
    const auto& rs = ranges.ranges();
    for (auto r = rs.rbegin(); r != rs.rend(); ++r) {
      auto i = find_block_index(*list, r->start);
      if (i < 0) continue;
      // Stretches deleted inside a live item lose their text like the
      // deleted items do.
      if (Item* it = (*list)[static_cast<std::size_t>(i)].as_item(); it && it->partly_deleted()) {
        if (it->keep()) continue;
        if (store.trial) store.trial->note(it);
        auto [from, to] = offsets_in(it, *r);
        auto [first, last] = stretches_within(it, from, to);
        for (auto d = first; d != last; ++d) d->collected = true;
        continue;
      }
      std::uint64_t running = r->start;
      for (std::size_t k = static_cast<std::size_t>(i); k < list->size(); ++k) {
        Block& b = (*list)[k];
        running += b.len();
        if (running > r->end) break;
        if (b.is_item()) gc_item(store, b.item, collector, false);
      }
    }
  }
  for (auto& [client, clocks] : collector) {
    BlockList* list = store.list(client);
    if (!list) continue;
    for (std::uint32_t clock : clocks) {
      auto i = find_block_index(*list, clock);
      if (i < 0) continue;
      Block& b = (*list)[static_cast<std::size_t>(i)];
      if (!b.is_item() || !b.item->deleted() || b.item->keep()) continue;
      Item* it = b.item;
      if (store.trial) store.trial->note(client, b);
      // Unlink it, so that items kept for undo never point at it.
      if (it->left) it->left->right = it->right;
      if (it->right) it->right->left = it->left;
      b = Block::gc(it->id.clock, it->len);
      if (store.trial)
        store.trial->collect(store, it);
      else
        store.release_item(it);
    }
  }
}

bool mergeable_in_delete_pass(const Block& l, const Block& r) {
  return !(l.kind() == Block::Kind::Skip || r.kind() == Block::Kind::Skip);
}

// Joins the deleted stretches that meet within or at the ends of a range of
// item offsets, where their contents can join (both collected or neither),
// as the deleted items there are joined.
void join_stretches(BlockStore& store, Item* item, std::pair<std::uint32_t, std::uint32_t> range) {
  if (store.trial) store.trial->note(item);
  auto& st = item->content.stretches();
  auto d = std::partition_point(st.begin(), st.end(), [&](const DeletedStretch& x) { return x.end < range.first; });
  auto keep = d;
  if (d == st.end()) return;
  for (auto next = d + 1; next != st.end() && next->start <= range.second; ++next) {
    if (keep->end == next->start && keep->collected == next->collected)
      keep->end = next->end;
    else
      *++keep = *next;
    d = next;
  }
  st.erase(keep + 1, d + 1);
}

void merge_delete_set(WriteTransaction& txn) {
  BlockStore& store = txn.store();
  for (const auto& [client, ranges] : txn.delete_set.clients()) {
    BlockList* list = store.list(client);
    if (!list) continue;
    const auto& rs = ranges.ranges();
    for (auto r = rs.rbegin(); r != rs.rend(); ++r) {
      if (auto at = find_block_index(*list, r->end - 1); at >= 0) {
        if (Item* it = (*list)[static_cast<std::size_t>(at)].as_item(); it && it->partly_deleted())
          join_stretches(store, it, offsets_in(it, *r));
      }
      if (list->size() <= 1) continue;
      auto last = find_block_index(*list, r->end - 1);
      std::size_t s = std::min(list->size() - 1, static_cast<std::size_t>(1 + (last < 0 ? 0 : last)));
      std::vector<std::size_t> merged;
      for (std::size_t i = s; i >= 1 && (*list)[i].clock() >= r->start; --i) {
        const Block& left = (*list)[i - 1];
        const Block& right = (*list)[i];
        if (mergeable_in_delete_pass(left, right) && store.may_merge(*list, i)) merged.push_back(i);
      }
      // Indices are descending: merge and remove the blocks in runs, each
      // run from its left end (so no content is copied more than once).
      std::size_t k = 0;
      while (k < merged.size()) {
        std::size_t hi = merged[k];
        std::size_t lo = hi;
        while (k + 1 < merged.size() && merged[k + 1] == lo - 1) {
          ++k;
          lo = merged[k];
        }
        ++k;
        if (store.trial)
          for (std::size_t j = lo - 1; j <= hi; ++j) store.trial->note(client, (*list)[j]);
        for (std::size_t j = lo; j <= hi; ++j) merge_blocks_into_left(store, (*list)[lo - 1], (*list)[j]);
        for (std::size_t j = lo; j <= hi; ++j)
          if ((*list)[j].is_item()) store.free_merged((*list)[j].item);
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(lo),
                    list->begin() + static_cast<std::ptrdiff_t>(hi + 1));
      }
    }
  }
}

void merge_insert_set(WriteTransaction& txn) {
  BlockStore& store = txn.store();
  txn.insert_set.for_each_client([&](ClientId client, const IdRangeLog::Entry* ranges, const IdRangeLog::Entry*) {
    BlockList* list = store.list(client);
    if (!list) return;
    auto f = find_block_index(*list, ranges->start);
    std::ptrdiff_t first = std::max<std::ptrdiff_t>(1, f < 0 ? 1 : f);
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(list->size()) - 1;
    while (i >= first) {
      // Most blocks join no left neighbour (a transaction mostly writes
      // entries of many keys): those are passed over without a squash.
      const auto at = static_cast<std::size_t>(i);
      const std::size_t n = store.may_merge(*list, at) ? store.squash_left(*list, at, true) : 0;
      i -= static_cast<std::ptrdiff_t>(n) + 1;
    }
  });
}

void merge_split_points(WriteTransaction& txn) {
  BlockStore& store = txn.store();
  if (store.clients.empty()) return;
  txn.merge_blocks.for_each([&](const ItemId& id) {
    BlockList* list = store.list(id.client);
    if (!list) return;
    auto i = find_block_index(*list, id.clock);
    if (i < 0) return;
    std::size_t idx = static_cast<std::size_t>(i);
    if (idx + 1 < list->size())
      store.squash_left(*list, idx + 1);
    else if (idx > 0)
      store.squash_left(*list, idx);
  });
}

void adopt_subdocuments(WriteTransaction& txn) {
  std::unique_ptr<SubdocChanges> changes = std::move(txn.subdoc_changes);
  BlockStore& store = txn.store();
  auto parent_options = txn.document().options();
  for (auto& doc : changes->added) {
    auto nested = doc->transact_mut();
    if (!nested) continue;
    nested->store().client_id = store.client_id;
    auto opts = std::make_shared<DocumentOptions>(*doc->options());
    opts->client_id = store.client_id;
    if (!opts->collection_id) opts->collection_id = parent_options->collection_id;
    doc->replace_options(std::move(opts));
    store.subdocs[doc.get()] = doc;
    nested->end();
  }
  for (auto& doc : changes->removed) store.subdocs.erase(doc.get());
  if (store.events && store.events->subdocs.has_subscribers()) {
    SubdocsEvent ev{changes->added, changes->removed, changes->loaded};
    emit_document_event(store, [](DocumentEvents& e) -> auto& { return e.subdocs; }, txn, ev);
  }
  for (auto& doc : changes->removed) {
    // The destroyed document loses its observers after its destroy event.
    auto nested = doc->transact_mut();
    if (!nested) continue;
    std::unique_ptr<DocumentEvents> reg = std::move(nested->store().events);
    if (reg) reg->destroy.emit(*nested, *doc);
    nested->end();
  }
}

}  // namespace

namespace {

// Adds to the store's kept deleted ids those of every block a transaction
// deleted in: an id only ever becomes deleted inside a transaction's delete
// set (an integrated deletion, a collected block, a local removal), and
// stays deleted.
void note_deleted_ids(WriteTransaction& txn) {
  BlockStore& store = txn.store();
  if (!store.deleted_ids) return;
  for (const auto& [client, wanted] : txn.delete_set.clients()) {
    const BlockList* list = store.list(client);
    if (!list) continue;
    IdRanges* ranges = nullptr;
    for (const IdRange& r : wanted.ranges()) {
      const auto first = find_block_index(*list, r.start);
      if (first < 0) continue;
      for (auto k = static_cast<std::size_t>(first); k < list->size() && (*list)[k].clock() < r.end; ++k) {
        if (!ranges) ranges = &store.deleted_ids->clients()[client];
        insert_deleted_ids((*list)[k], *ranges);
      }
    }
    if (ranges && ranges->empty()) store.deleted_ids->clients().erase(client);
  }
}

// Notes the ids from before a running trial that the transaction deleted
// (a deletion only ever names ids that were live).
void note_trial_deletions(WriteTransaction& txn) {
  TrialLog& trial = *txn.store().trial;
  for (const auto& [client, ranges] : txn.delete_set.clients()) {
    const std::uint32_t floor = trial.floor.get(client);
    for (const IdRange& r : ranges.ranges())
      if (r.start < floor) trial.deleted.insert_range(client, r.start, std::min(r.end, floor));
  }
}

}  // namespace

void commit_transaction(WriteTransaction& txn) {
  if (txn.committed) return;
  txn.committed = true;
  BlockStore& store = txn.store();
  emit_document_event(store, [](DocumentEvents& e) -> auto& { return e.commit_start; }, txn);
  if (!txn.changed_types.empty()) observer_events(txn);
  if (txn.needs_formatting_cleanup && store.cleanup_formatting && !txn.formatting_cleaned) cleanup_formatting(txn);
  emit_document_event(store, [](DocumentEvents& e) -> auto& { return e.after_transaction; }, txn);
  if (!store.skip_gc) collect_garbage(txn);
  merge_delete_set(txn);
  merge_insert_set(txn);
  merge_split_points(txn);
  note_deleted_ids(txn);
  if (store.trial) note_trial_deletions(txn);
  if (store.events && store.events->transaction_cleanup.has_subscribers()) {
    CleanupEvent ev{txn.before_state(), txn.after_state(), txn.delete_set};
    emit_document_event(store, [](DocumentEvents& e) -> auto& { return e.transaction_cleanup; }, txn, ev);
  }
  if (store.events && store.events->update_v1.has_subscribers() && txn.changed_something()) {
    std::vector<std::uint8_t> update = encode_transaction_update_v1(txn);
    emit_document_event(store, [](DocumentEvents& e) -> auto& { return e.update_v1; }, txn, update);
  }
  if (txn.subdoc_changes) adopt_subdocuments(txn);
}

void WriteTransaction::commit() { commit_transaction(*this); }

}  // namespace velmora::crdt
