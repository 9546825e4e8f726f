#include "pptx/xml/tree.hpp"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <ostream>
#include <span>
#include <tuple>

namespace velmora::pptx::xml {

// ---- arena -----------------------------------------------------------------

namespace {
// The first chunk takes as many bytes as the text, within these bounds; each
// further chunk doubles, up to the last bound (below the size the allocator
// maps from the system one by one).
constexpr std::size_t kFirstChunkMin = 1024;
constexpr std::size_t kFirstChunkMax = 16 * 1024;
constexpr std::size_t kChunkMax = 64 * 1024;

// The first chunk's size for a text of `source_size` bytes. An arena that
// takes its chunks from a pool rounds it up to a power of two, as every
// further chunk then is: the pool holds chunks of a few sizes, and one that a
// part gave back fits the next part of about its size instead of falling a
// few bytes short and leaving the heap to make another.
std::size_t first_chunk_size(std::size_t source_size, bool pooled) {
  const std::size_t size = std::clamp(source_size, kFirstChunkMin, kFirstChunkMax);
  return pooled ? std::bit_ceil(size) : size;
}
}  // namespace

XmlArena::XmlArena(std::string_view source, bool keeps_chunks, XmlChunkPool* pool) noexcept
    : source_(source),
      source_word_starts_(source.size() >= 16 ? source.size() - 15 : 0),
      next_size_(first_chunk_size(source.size(), keeps_chunks && pool)),
      keeps_chunks_(keeps_chunks),
      pool_(keeps_chunks ? pool : nullptr) {}

XmlArena::~XmlArena() {
  if (keeps_chunks_) {
    // The chunks go at once; what still lies in them is gone before.
    const Chunks all(std::exchange(kept_, nullptr), pool_);
  } else if (chunk_) {
    release_chunk_block(chunk_);
  }
}

XmlArena::Chunks::~Chunks() {
  for (XmlChunk* chunk = first_; chunk;) {
    XmlChunk* next = chunk->next;
    if (pool_)
      pool_->give(chunk);
    else
      ::operator delete(chunk);
    chunk = next;
  }
}

XmlChunkPool::~XmlChunkPool() {
  for (std::size_t i = 0; i < count_; ++i) ::operator delete(chunks_[i]);
}

XmlChunk* XmlChunkPool::take(std::size_t size) noexcept {
  // The smallest chunk that is large enough, so that a small request leaves
  // the large chunks for the large ones.
  std::size_t best = count_;
  for (std::size_t i = 0; i < count_; ++i)
    if (chunks_[i]->size >= size && (best == count_ || chunks_[i]->size < chunks_[best]->size)) best = i;
  if (best == count_) return nullptr;
  XmlChunk* chunk = chunks_[best];
  chunks_[best] = chunks_[--count_];
  return chunk;
}

void XmlChunkPool::give(XmlChunk* chunk) noexcept {
  if (count_ == kMostChunks) {
    ::operator delete(chunk);
    return;
  }
  chunks_[count_++] = chunk;
}

XmlChunk* XmlArena::new_chunk(std::size_t size) {
  XmlChunk* chunk = pool_ ? pool_->take(size) : nullptr;
  if (!chunk) {
    chunk = static_cast<XmlChunk*>(::operator new(size));
    chunk->size = size;
  }
  chunk->live = 1;
  chunk->next = nullptr;
  if (keeps_chunks_) chunk->next = std::exchange(kept_, chunk);
  return chunk;
}

void XmlArena::start_chunk(std::size_t bytes) {
  const std::size_t size = std::max(next_size_, sizeof(XmlChunk) + bytes);
  XmlChunk* chunk = new_chunk(size);
  if (chunk_ && !keeps_chunks_) release_chunk_block(chunk_);
  chunk_ = chunk;
  next_ = reinterpret_cast<char*>(chunk + 1);
  // A chunk from the pool may be larger than asked for: all of it is used.
  end_ = reinterpret_cast<char*>(chunk) + chunk->size;
  next_size_ = std::min(next_size_ * 2, kChunkMax);
}

void* XmlArena::allocate_alone(std::size_t bytes, XmlChunk*& chunk) {
  chunk = new_chunk(sizeof(XmlChunk) + bytes);
  ++chunk->live;
  return chunk + 1;
}

// ---- attributes ------------------------------------------------------------

namespace {
// Gives up a block of a list: its chunk's share when it was carved from an
// arena, the heap block itself otherwise.
inline void free_list_block(void* block, XmlChunk* chunk) noexcept {
  if (chunk)
    release_chunk_block(chunk);
  else
    ::operator delete(block);
}

struct EntryLess {
  bool operator()(const XmlAttributes::Entry& e, std::string_view name) const { return e.first < name; }
};
}  // namespace

XmlAttributes::XmlAttributes(const XmlAttributes& other) {
  if (other.empty()) return;
  const std::uint32_t n = other.block_->size;
  block_ = static_cast<Block*>(::operator new(sizeof(Block) + n * sizeof(Entry)));
  block_->size = 0;
  block_->capacity = n;
  block_->chunk = nullptr;
  for (const Entry& e : other) {
    new (data() + block_->size) Entry(e);
    ++block_->size;
  }
}

XmlAttributes& XmlAttributes::operator=(const XmlAttributes& other) {
  if (this != &other) *this = XmlAttributes(other);
  return *this;
}

XmlAttributes& XmlAttributes::operator=(XmlAttributes&& other) noexcept {
  if (this != &other) {
    release();
    block_ = std::exchange(other.block_, nullptr);
  }
  return *this;
}

void XmlAttributes::free_block(Block* block) noexcept { free_list_block(block, block->chunk); }

void XmlAttributes::release() noexcept {
  if (!block_) return;
  Block* block = std::exchange(block_, nullptr);
  std::destroy_n(reinterpret_cast<Entry*>(block + 1), block->size);
  free_block(block);
}

void XmlAttributes::regrow(std::uint32_t capacity) {
  auto* block = static_cast<Block*>(::operator new(sizeof(Block) + capacity * sizeof(Entry)));
  block->size = static_cast<std::uint32_t>(size());
  block->capacity = capacity;
  block->chunk = nullptr;
  if (block_) {
    std::memcpy(static_cast<void*>(block + 1), data(), size() * sizeof(Entry));
    free_block(block_);
  }
  block_ = block;
}

const XmlName* XmlAttributes::find_sorted(std::string_view name) const {
  const std::span<const Entry> entries = this->entries();
  auto it = std::lower_bound(entries.begin(), entries.end(), name, EntryLess{});
  return it != entries.end() && it->first == name ? &it->second : nullptr;
}

bool XmlAttributes::insert(std::string_view name, std::string_view value, bool replace) {
  const std::span<const Entry> entries = this->entries();
  auto it = std::lower_bound(entries.begin(), entries.end(), name, EntryLess{});
  const std::size_t at = static_cast<std::size_t>(it - entries.begin());
  if (it != entries.end() && it->first == name) {
    if (!replace) return false;
    data()[at].second = value;
    return true;
  }
  // Both texts are copied before the block changes: either may view an
  // entry of this list.
  Entry entry(name, value);
  if (!block_ || block_->size == block_->capacity) regrow(block_ ? block_->capacity * 2 : 2);
  // Opens a slot at `at` by moving the tail up one place, bytewise.
  Entry* d = data();
  std::memmove(static_cast<void*>(d + at + 1), d + at, (block_->size - at) * sizeof(Entry));
  new (d + at) Entry(std::move(entry));
  ++block_->size;
  return true;
}

std::optional<std::string> XmlAttributes::erase(std::string_view name) {
  const std::span<const Entry> entries = this->entries();
  auto it = std::lower_bound(entries.begin(), entries.end(), name, EntryLess{});
  if (it == entries.end() || it->first != name) return std::nullopt;
  Entry* d = data();
  const std::size_t at = static_cast<std::size_t>(it - entries.begin());
  std::string value = d[at].second.str();
  std::destroy_at(d + at);
  std::memmove(static_cast<void*>(d + at), d + at + 1, (block_->size - at - 1) * sizeof(Entry));
  if (--block_->size == 0) release();
  return value;
}

void XmlAttributes::assign_sorted(std::span<const View> sorted, XmlArena* arena) {
  // The parser gives every element its attributes once, while it has none.
  if (block_) release();
  if (sorted.empty()) return;
  if (arena) {
    assign_sorted_into_empty(sorted, *arena);
    return;
  }
  const auto n = static_cast<std::uint32_t>(sorted.size());
  block_ = static_cast<Block*>(::operator new(sizeof(Block) + n * sizeof(Entry)));
  block_->size = 0;
  block_->capacity = n;
  block_->chunk = nullptr;
  // As in assign_sorted_into_empty, the count grows with the entries made.
  Block* block = block_;
  Entry* d = data();
  for (const auto& [name, value] : sorted) {
    new (d) Entry(name, value);
    ++d;
    ++block->size;
  }
}

void XmlAttributes::ViewList::grow() {
  auto* const grown = static_cast<View*>(::operator new(2 * capacity_ * sizeof(View)));
  std::uninitialized_copy(data_, data_ + size_, grown);
  if (data_ != in_place()) ::operator delete(data_);
  data_ = grown;
  capacity_ *= 2;
}

void XmlAttributes::ViewList::build_index(std::size_t slots) {
  index_.assign(slots, 0);
  const std::size_t mask = slots - 1;
  for (std::size_t i = 0; i < size_; ++i) {
    std::size_t at = std::hash<std::string_view>{}(data_[i].first) & mask;
    while (index_[at] != 0) at = (at + 1) & mask;
    index_[at] = static_cast<std::uint32_t>(i + 1);
  }
}

bool XmlAttributes::ViewList::insert_indexed(std::string_view name, std::string_view value) {
  // At most half the slots are taken, so that a search ends soon.
  if (2 * (size_ + 1) > index_.size()) build_index(std::bit_ceil(4 * (size_ + 1)));
  const std::size_t mask = index_.size() - 1;
  std::size_t at = std::hash<std::string_view>{}(name)&mask;
  for (; index_[at] != 0; at = (at + 1) & mask)
    if (data_[index_[at] - 1].first == name) return false;
  index_[at] = static_cast<std::uint32_t>(size_ + 1);
  push_back(name, value);
  return true;
}

void XmlAttributes::ViewList::sort_by_name() {
  // The names are distinct, so the order is total.
  std::sort(data_, data_ + size_, [](const View& a, const View& b) { return name_before(a.first, b.first); });
  index_.clear();
}

bool XmlAttributes::insert_before_last(ViewList& views, std::string_view name, std::string_view value) {
  if (views.indexed()) return views.insert_indexed(name, value);
  if (views.size() >= kSortedUpTo) {
    views.build_index(std::bit_ceil(4 * (views.size() + 1)));
    return views.insert_indexed(name, value);
  }
  // A name out of order mostly belongs one or two places from the end: the
  // entries after its place move up one place each, from the last on, as
  // its place is sought. The last entry does not come before the name.
  views.push_back({}, {});
  View* const first = views.data();
  View* hole = first + views.size() - 1;
  do {
    *hole = hole[-1];
    --hole;
  } while (hole != first && !name_before(hole[-1].first, name));
  // The entry above the place is the first that does not come before the
  // name: the same name when it is present (when the name does not come
  // before it either), and then the entries move back down, leaving the
  // list as it was.
  if (!name_before(name, hole[1].first)) {
    std::move(hole + 1, first + views.size(), hole);
    views.pop_back();
    return false;
  }
  *hole = {name, value};
  return true;
}

// ---- names and child lists -------------------------------------------------

std::ostream& operator<<(std::ostream& out, const XmlName& name) { return out << name.view(); }

XmlNode::XmlNode(const XmlNode& other) {
  if (const XmlName* t = other.text()) {
    make_text(*t);
  } else {
    new (&element_) XmlElement(*other.element());
  }
}

XmlNodeList::XmlNodeList(const XmlNodeList& other) {
  reserve(other.size());
  for (const XmlNode& n : other) emplace_back(n);
}

XmlNodeList::XmlNodeList(std::vector<XmlNode>&& nodes) {
  reserve(nodes.size());
  for (XmlNode& n : nodes) emplace_back(std::move(n));
  nodes.clear();
}

XmlNodeList::XmlNodeList(std::initializer_list<XmlNode> nodes) {
  reserve(nodes.size());
  for (const XmlNode& n : nodes) emplace_back(n);
}

XmlNodeList& XmlNodeList::operator=(const XmlNodeList& other) {
  if (this != &other) *this = XmlNodeList(other);
  return *this;
}

XmlNodeList& XmlNodeList::operator=(XmlNodeList&& other) noexcept {
  if (this != &other) {
    clear();
    block_ = std::exchange(other.block_, nullptr);
  }
  return *this;
}

void XmlNodeList::free_block(Block* block) noexcept { free_list_block(block, block->chunk); }

void XmlNodeList::clear() noexcept {
  if (!block_) return;
  // The whole subtree goes in one walk over its nodes, without recursion: a
  // node whose element still has children sends the walk down into them and
  // is destroyed, childless, on the way back; every other node is destroyed
  // where it stands, and each block is freed once its nodes are gone.
  Block* block = std::exchange(block_, nullptr);
  std::size_t next = 0;
  std::vector<std::pair<Block*, std::size_t>> above;
  for (;;) {
    auto* nodes = reinterpret_cast<XmlNode*>(block + 1);
    for (; next < block->size; ++next) {
      XmlElement* e = nodes[next].element();
      if (e && e->children.block_) break;
      std::destroy_at(&nodes[next]);
    }
    if (next < block->size) {
      if (above.empty()) above.reserve(16);
      above.emplace_back(block, next);
      block = std::exchange(nodes[next].element()->children.block_, nullptr);
      next = 0;
      continue;
    }
    free_block(block);
    if (above.empty()) return;
    std::tie(block, next) = above.back();
    above.pop_back();
  }
}

void XmlNodeList::reserve(std::size_t n) {
  if (n <= capacity()) return;
  auto* block = static_cast<Block*>(::operator new(sizeof(Block) + n * sizeof(XmlNode)));
  block->size = static_cast<std::uint32_t>(size());
  block->capacity = static_cast<std::uint32_t>(n);
  block->chunk = nullptr;
  if (block_) {
    std::memcpy(static_cast<void*>(block + 1), data(), size() * sizeof(XmlNode));
    free_block(block_);
  }
  block_ = block;
}

void XmlNodeList::make_room(std::size_t extra) {
  const std::size_t need = size() + extra;
  if (need > capacity()) reserve(std::max(need, capacity() * 2));
}

XmlNode* XmlNodeList::open_gap(std::size_t at, std::size_t n) {
  make_room(n);
  XmlNode* d = data();
  std::memmove(static_cast<void*>(d + at + n), d + at, (block_->size - at) * sizeof(XmlNode));
  block_->size += static_cast<std::uint32_t>(n);
  return d + at;
}

void XmlNodeList::push_back(XmlNode node) { emplace_back(std::move(node)); }

void XmlNodeList::pop_back() noexcept {
  std::destroy_at(&back());
  --block_->size;
}

XmlNode* XmlNodeList::insert(const XmlNode* at, XmlNode node) {
  XmlNode* slot = open_gap(static_cast<std::size_t>(at - begin()), 1);
  new (slot) XmlNode(std::move(node));
  return slot;
}

XmlNode* XmlNodeList::erase(const XmlNode* first, const XmlNode* last) {
  const auto from = static_cast<std::size_t>(first - begin());
  const auto n = static_cast<std::size_t>(last - first);
  if (n == 0) return begin() + from;
  XmlNode* d = data();
  std::destroy_n(d + from, n);
  std::memmove(static_cast<void*>(d + from), d + from + n, (block_->size - from - n) * sizeof(XmlNode));
  block_->size -= static_cast<std::uint32_t>(n);
  return d + from;
}

// ---- element lifetime ------------------------------------------------------

namespace {

// Copies the children of `source` into `target` (whose children are empty),
// level by level through a work list instead of recursion.
void copy_children(const XmlElement& source, XmlElement& target) {
  std::vector<std::pair<const XmlElement*, XmlElement*>> work{{&source, &target}};
  while (!work.empty()) {
    auto [from, to] = work.back();
    work.pop_back();
    to->children.reserve(from->children.size());
    for (const XmlNode& child : from->children) {
      if (const XmlName* t = child.text()) {
        to->children.emplace_back(t->view());
        continue;
      }
      const XmlElement& e = *child.element();
      XmlElement& shallow = *to->children.emplace_back(std::in_place_type<XmlElement>, e.name).element();
      shallow.attributes = e.attributes;
      // The capacity was reserved above, so this pointer stays valid.
      work.emplace_back(&e, to->children.back().element());
    }
  }
}

}  // namespace

XmlElement::XmlElement(const XmlElement& other) : name(other.name), attributes(other.attributes) {
  copy_children(other, *this);
}

XmlElement& XmlElement::operator=(const XmlElement& other) {
  if (this != &other) {
    XmlElement copy(other);
    *this = std::move(copy);
  }
  return *this;
}

XmlElement& XmlElement::operator=(XmlElement&& other) noexcept {
  if (this != &other) {
    // `other` is emptied before the old contents go, so it may lie among
    // them.
    XmlName taken_name(std::move(other.name));
    XmlNodeList taken_children(std::move(other.children));
    XmlAttributes taken_attributes(std::move(other.attributes));
    name = std::move(taken_name);
    children = std::move(taken_children);
    attributes = std::move(taken_attributes);
  }
  return *this;
}

// ---- queries ---------------------------------------------------------------

namespace {

// Depth-first walk over the nodes below `root` in document order; `visit` is
// called for each node (elements before their children).
template <class Visit>
void walk_descendants(const XmlElement& root, Visit&& visit) {
  // The nodes of one list still to visit, as the range between two places.
  struct Frame {
    const XmlNode* next;
    const XmlNode* end;
  };
  // The list being walked is held apart from the stack of the lists above
  // it, so a walk that never goes below the root's children (the text of a
  // run, say) allocates nothing.
  Frame here{root.children.begin(), root.children.end()};
  std::vector<Frame> above;
  for (;;) {
    if (here.next == here.end) {
      if (above.empty()) return;
      here = above.back();
      above.pop_back();
      continue;
    }
    const XmlNode& node = *here.next++;
    if (!visit(node)) return;
    if (const XmlElement* e = node.element(); e && !e->children.empty()) {
      above.push_back(here);
      here = {e->children.begin(), e->children.end()};
    }
  }
}

}  // namespace

void append_element_text(const XmlElement& element, std::string& out) {
  walk_descendants(element, [&](const XmlNode& n) {
    if (const XmlName* t = n.text()) out += t->view();
    return true;
  });
}

std::string element_text_owned(const XmlElement& element) {
  std::string out;
  append_element_text(element, out);
  return out;
}

const XmlName* attribute_by_local_name(const XmlElement& element, std::string_view local) {
  for (const auto& [k, v] : element.attributes)
    if (has_local_name(k, local)) return &v;
  return nullptr;
}

void collect_descendants_by_local_name(const XmlElement& element, std::string_view local,
                                       std::vector<const XmlElement*>& out) {
  walk_descendants(element, [&](const XmlNode& n) {
    if (const XmlElement* e = n.element(); e && has_local_name(e->name, local)) out.push_back(e);
    return true;
  });
}

std::vector<const XmlElement*> descendants_by_local_name_owned(const XmlElement& element, std::string_view local) {
  std::vector<const XmlElement*> out;
  collect_descendants_by_local_name(element, local, out);
  return out;
}

bool has_descendant_with_local_name(const XmlElement& element, std::string_view local) {
  bool found = false;
  walk_descendants(element, [&](const XmlNode& n) {
    const XmlElement* e = n.element();
    found = e && has_local_name(e->name, local);
    return !found;
  });
  return found;
}

bool xml_nodes_eq(std::span<const XmlNode> a, std::span<const XmlNode> b) {
  std::vector<std::pair<std::span<const XmlNode>, std::span<const XmlNode>>> work{{a, b}};
  while (!work.empty()) {
    auto [x, y] = work.back();
    work.pop_back();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const XmlNode& p = x[i];
      const XmlNode& q = y[i];
      if (p.is_text() != q.is_text()) return false;
      if (p.is_text()) {
        if (*p.text() != *q.text()) return false;
        continue;
      }
      const XmlElement& e = *p.element();
      const XmlElement& f = *q.element();
      if (e.name != f.name || !(e.attributes == f.attributes)) return false;
      work.emplace_back(e.children, f.children);
    }
  }
  return true;
}

std::string collect_run_texts(std::span<const XmlNode> nodes) {
  std::string out;
  for (const XmlNode& n : nodes) {
    const XmlElement* e = n.element();
    if (!e) continue;
    std::string_view local = local_name(e->name);
    if (local == "r" || local == "fld") {
      for (const XmlNode& c : e->children)
        if (const XmlElement* t = c.element(); t && has_local_name(t->name, "t")) append_element_text(*t, out);
    } else if (local == "br") {
      out.push_back('\n');
    }
  }
  return out;
}

std::string collect_run_texts_in(std::span<const XmlNode> nodes, std::string_view local) {
  std::string out;
  for (const XmlNode& n : nodes)
    if (const XmlElement* e = n.element(); e && has_local_name(e->name, local)) append_element_text(*e, out);
  return out;
}

// ---- builders --------------------------------------------------------------

void set_attribute(XmlElement& element, std::string_view name, std::string_view value) {
  element.attributes.insert(name, value);
}
void set_attribute_owned(XmlElement& element, std::string_view name, std::string value) {
  set_attribute(element, name, value);
}
XmlElement with_attribute(XmlElement element, std::string_view name, std::string_view value) {
  set_attribute(element, name, value);
  return element;
}
XmlElement with_attribute_owned(XmlElement element, std::string_view name, std::string value) {
  set_attribute(element, name, value);
  return element;
}
std::optional<std::string> remove_attribute(XmlElement& element, std::string_view name) {
  return element.attributes.erase(name);
}
XmlElement with_text(XmlElement element, std::string_view text) {
  element.children.emplace_back(std::string(text));
  return element;
}

}  // namespace velmora::pptx::xml
