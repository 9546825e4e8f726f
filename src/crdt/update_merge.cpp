#include <algorithm>
#include <map>

#include "crdt/item.hpp"
#include "crdt/update.hpp"

namespace velmora::crdt {

namespace {

// A block of some client, moved between updates.
struct Owned {
  ClientId client = 0;
  Block block;
};

void release(Block& b) {
  if (b.is_item()) delete b.item;
  b = Block::gc(0, 0);
}

struct Reader {
  std::vector<std::pair<ClientId, BlockQueue*>> queues;  // client descending
  std::size_t q = 0;
  std::size_t i = 0;
  bool has = false;

  void settle() {
    has = false;
    while (q < queues.size()) {
      auto& queue = *queues[q].second;
      while (i < queue.size() && queue[i].kind() == Block::Kind::Skip) ++i;
      if (i < queue.size()) {
        has = true;
        return;
      }
      ++q;
      i = 0;
    }
  }
  Block& cur() { return (*queues[q].second)[i]; }
  const Block& cur() const { return (*queues[q].second)[i]; }
  ClientId client() const { return queues[q].first; }
  // Moves past the current block, releasing it unless it was taken.
  void advance() {
    release(cur());
    ++i;
    settle();
  }
  Block take() {
    Block b = cur();
    cur() = Block::gc(0, 0);
    ++i;
    settle();
    return b;
  }
};

void push_block(Update& out, ClientId client, Block b) { out.blocks[client].push_back(b); }

}  // namespace

Update merge_updates(std::vector<Update> updates) {
  Update out;
  for (auto& u : updates) out.delete_set.merge(std::move(u.delete_set));
  std::vector<Reader> readers;
  for (auto& u : updates) {
    if (u.blocks.empty()) continue;
    Reader r;
    for (auto& [client, queue] : u.blocks) r.queues.emplace_back(client, &queue);
    std::sort(r.queues.begin(), r.queues.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    r.settle();
    readers.push_back(std::move(r));
  }
  std::optional<Owned> w;
  auto write = [&](Owned& o) { push_block(out, o.client, o.block); };
  while (true) {
    readers.erase(std::remove_if(readers.begin(), readers.end(), [](const Reader& r) { return !r.has; }),
                  readers.end());
    if (readers.empty()) break;
    std::stable_sort(readers.begin(), readers.end(), [](const Reader& a, const Reader& b) {
      if (a.client() != b.client()) return a.client() > b.client();
      return a.cur().clock() < b.cur().clock();
    });
    Reader& r = readers.front();
    ClientId first = r.client();
    if (w) {
      bool passed = false;
      while (r.has && r.cur().end() <= w->block.end() && r.client() >= w->client) {
        r.advance();
        passed = true;
      }
      if (!r.has || r.client() != first || (passed && r.cur().clock() > w->block.end())) continue;
      if (w->client != first) {
        write(*w);
        w = Owned{first, r.take()};
      } else if (w->block.end() < r.cur().clock()) {
        if (w->block.kind() == Block::Kind::Skip) {
          w->block.r_len = r.cur().clock() - w->block.r_clock;
        } else {
          std::uint32_t end = w->block.end();
          write(*w);
          w = Owned{first, Block::skip(end, r.cur().clock() - end)};
        }
      } else {
        std::uint32_t diff = w->block.end() - r.cur().clock();
        std::optional<Block> cut;
        if (diff > 0 && w->block.kind() == Block::Kind::Skip && diff >= w->block.r_len) {
          // The skip range is wholly covered: the current block replaces it.
          w = Owned{first, r.take()};
          continue;
        }
        if (diff > 0) {
          if (w->block.kind() == Block::Kind::Skip) {
            w->block.r_len -= diff;
          } else if (r.cur().is_item()) {
            Item* right = split_item_content(r.cur().item, diff);
            if (!right) {
              // The overlap ends inside a character: the current block adds
              // nothing that the write block does not already carry.
              r.advance();
              continue;
            }
            cut = Block::of(right);
          } else {
            cut = Block::gc(r.cur().r_clock + diff, r.cur().r_len - diff);
          }
        }
        Block& candidate = cut ? *cut : r.cur();
        // Two GC ranges join; decoded items are never linked, so items
        // from different inputs stay separate blocks.
        bool joined = false;
        if (w->block.kind() == Block::Kind::GC && candidate.kind() == Block::Kind::GC) {
          w->block.r_len += candidate.r_len;
          joined = true;
        }
        if (joined) {
          if (cut) release(*cut);
        } else {
          write(*w);
          if (cut) {
            w = Owned{first, *cut};
            r.advance();
          } else {
            w = Owned{first, r.take()};
          }
        }
      }
    } else {
      w = Owned{first, r.take()};
    }
    while (r.has && r.client() == first && r.cur().clock() == w->block.end()) {
      write(*w);
      w = Owned{first, r.take()};
    }
  }
  if (w) write(*w);
  // The inputs' queues now hold only released placeholders.
  for (auto& u : updates)
    for (auto& [c, q] : u.blocks) q.clear();
  return out;
}

Update join_updates(std::vector<Update> updates) {
  if (updates.size() == 1) return std::move(updates.front());
  Update out;
  std::map<ClientId, std::vector<BlockQueue>> queues;
  for (auto& u : updates) {
    out.delete_set.merge(std::move(u.delete_set));
    for (auto& [c, q] : u.blocks)
      if (!q.empty()) queues[c].push_back(std::move(q));
    u.blocks.clear();
  }
  for (auto& [c, parts] : queues) {
    std::sort(parts.begin(), parts.end(),
              [](const BlockQueue& a, const BlockQueue& b) { return a.front().clock() < b.front().clock(); });
    BlockQueue& acc = out.blocks[c];
    for (BlockQueue& q : parts) {
      if (acc.empty()) {
        acc = std::move(q);
      } else if (q.front().clock() >= acc.back().end()) {
        std::uint32_t end = acc.back().end();
        if (q.front().clock() > end) acc.push_back(Block::skip(end, q.front().clock() - end));
        for (const Block& b : q) acc.push_back(b);
      } else {
        std::vector<Update> pair(2);
        pair[0].blocks[c] = std::move(acc);
        pair[1].blocks[c] = std::move(q);
        Update m = merge_updates(std::move(pair));
        acc = std::move(m.blocks[c]);
        m.blocks.clear();
      }
      q = BlockQueue();
    }
    if (acc.empty()) out.blocks.erase(c);
  }
  return out;
}

// Counted first, then written into a buffer of exactly its size: a growing
// buffer would hold up to three times a large update while it is copied.
std::vector<std::uint8_t> encode_update_v1(const Update& update, const FlatDeleteSet* also) {
  std::vector<std::pair<ClientId, std::size_t>> clients;  // client, first written index
  for (const auto& [client, queue] : update.blocks) {
    for (std::size_t i = 0; i < queue.size(); ++i) {
      if (queue[i].kind() != Block::Kind::Skip && queue[i].end() > 0) {
        clients.emplace_back(client, i);
        break;
      }
    }
  }
  std::sort(clients.begin(), clients.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  auto write = [&](ByteWriter& w) {
    w.write_var(clients.size());
    for (const auto& [client, first] : clients) {
      const auto& queue = update.blocks.at(client);
      w.write_var(queue.size() - first);
      w.write_var(client & kClientMask);
      w.write_var(queue[first].clock());
      for (std::size_t i = first; i < queue.size(); ++i) {
        const Block& b = queue[i];
        if (b.is_item()) {
          encode_item_v1(*b.item, 0, w);
        } else {
          w.write_u8(b.kind() == Block::Kind::GC ? 0 : 10);
          w.write_var(b.len());
        }
      }
    }
    encode_delete_set_v1(update.delete_set, w, also);
  };
  ByteWriter counter = ByteWriter::counting();
  write(counter);
  ByteWriter w(counter.size());
  write(w);
  return w.take();
}

std::vector<std::uint8_t> encode_state_as_update_v1(const BlockStore& store, const StateVector& sv) {
  std::vector<std::uint8_t> a = encode_diff_v1(store, sv);
  if (!store.pending_update && !store.pending_delete_set) return a;
  // Our own bytes: they always decode.
  auto decoded = [](const std::vector<std::uint8_t>& bytes) {
    auto u = decode_update_v1(bytes);
    if (!u) std::abort();
    return std::move(*u);
  };
  std::vector<Update> waiting;
  if (store.pending_update)
    for (const auto& group : store.pending_update->groups)
      if (group.size) {
        const std::uint8_t* at = store.pending_update->bytes.data() + group.offset;
        waiting.push_back(decoded({at, at + group.size}));
      }
  std::vector<Update> updates;
  updates.push_back(decoded(a));
  if (!waiting.empty()) updates.push_back(join_updates(std::move(waiting)));
  // The waiting deletions are written from where they are, not copied.
  return encode_update_v1(merge_updates(std::move(updates)),
                          store.pending_delete_set ? &*store.pending_delete_set : nullptr);
}

}  // namespace velmora::crdt
