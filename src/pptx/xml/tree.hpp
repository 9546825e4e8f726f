#pragma once
// The in-memory element tree of an XML part. Names keep their prefixes and
// namespaces are not resolved: namespace declarations are ordinary
// attributes. Every walk over a tree (copy, teardown, comparison, text and
// descendant gathering, writing) runs on an explicit stack, so a tree of any
// depth is safe to handle.
#include <algorithm>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace velmora::pptx::xml {

struct XmlNode;

// One chunk of an XmlArena: a count of the blocks carved from it that are
// still in use (plus one while the arena still carves from it), then the
// blocks. The chunk is freed with the last of them. An arena that keeps its
// chunks links them through `next` and holds its share of each to the end.
struct XmlChunk {
  std::size_t live;
  XmlChunk* next;
  // The chunk's bytes, its header included.
  std::size_t size;
};

// Chunks given back by the read-only trees of one reader of many parts, for
// the arenas of the next parts to carve from again instead of taking new
// ones from the heap; a few of them, the rest freed. The pool must outlive
// every tree whose arena takes from it.
class XmlChunkPool {
 public:
  XmlChunkPool() = default;
  XmlChunkPool(const XmlChunkPool&) = delete;
  XmlChunkPool& operator=(const XmlChunkPool&) = delete;
  ~XmlChunkPool();

  // A chunk of at least `size` bytes, or null when the pool has none.
  XmlChunk* take(std::size_t size) noexcept;
  // Keeps `chunk` for a later take, or frees it when the pool is full.
  void give(XmlChunk* chunk) noexcept;

 private:
  static constexpr std::size_t kMostChunks = 8;
  XmlChunk* chunks_[kMostChunks];
  std::size_t count_ = 0;
};

// Gives up one block carved from `chunk`.
inline void release_chunk_block(XmlChunk* chunk) noexcept {
  if (--chunk->live == 0) ::operator delete(chunk);
}

// Where the parser places the blocks of one tree (child lists, attribute
// lists, long names and texts): carved from a few large chunks instead of one
// heap block each. Each block remembers its chunk and gives it up when it is
// freed, so a tree, or a subtree moved out of it, may outlive the arena that
// built it, and a chunk costs one heap call whatever the number of blocks it
// held. A block too large for a chunk is a heap block of its own.
class XmlArena {
 public:
  // `source`, the text the tree is built from, sizes the first chunk; a
  // short name or text that lies in it is copied a whole word at a time
  // where the word stays within it. An arena that `keeps_chunks` places
  // every block, however large, in a chunk, and keeps all its chunks until
  // they are taken (see take_chunks) or it goes; its chunks come from
  // `pool`, when given, before the heap, and go back to it.
  explicit XmlArena(std::string_view source, bool keeps_chunks = false, XmlChunkPool* pool = nullptr) noexcept;
  XmlArena(const XmlArena&) = delete;
  XmlArena& operator=(const XmlArena&) = delete;
  ~XmlArena();

  // `bytes` (a multiple of 8) from the current chunk, which `chunk` then
  // names; nothing when the block should be a heap block of its own.
  void* allocate(std::size_t bytes, XmlChunk*& chunk) {
    if (bytes > static_cast<std::size_t>(end_ - next_)) {
      if (bytes > kLargestBlock) return keeps_chunks_ ? allocate_alone(bytes, chunk) : nullptr;
      start_chunk(bytes);
    }
    void* p = next_;
    next_ += bytes;
    ++chunk_->live;
    chunk = chunk_;
    return p;
  }

  static constexpr std::size_t kLargestBlock = 4096;

  // Whether the sixteen bytes from `p` on lie in the source text. The
  // addresses are compared as numbers: `p` may lie in another object.
  bool source_holds_word_at(const char* p) const noexcept {
    return reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(source_.data()) < source_word_starts_;
  }

  // The chunks of an arena that keeps them, handed on: the arena carves no
  // more from them.
  class Chunks {
   public:
    Chunks() = default;
    Chunks(Chunks&& other) noexcept
        : first_(std::exchange(other.first_, nullptr)), pool_(std::exchange(other.pool_, nullptr)) {}
    Chunks& operator=(Chunks&& other) noexcept {
      std::swap(first_, other.first_);
      std::swap(pool_, other.pool_);
      return *this;
    }
    // Gives back every chunk, whatever it still holds: to the pool they came
    // from, if any, else to the heap.
    ~Chunks();

   private:
    friend class XmlArena;
    Chunks(XmlChunk* first, XmlChunkPool* pool) : first_(first), pool_(pool) {}
    XmlChunk* first_ = nullptr;
    XmlChunkPool* pool_ = nullptr;
  };
  Chunks take_chunks() noexcept {
    chunk_ = nullptr;
    next_ = end_ = nullptr;
    return Chunks(std::exchange(kept_, nullptr), pool_);
  }

 private:
  void start_chunk(std::size_t bytes);
  // A chunk of its own for a block too large to share one.
  void* allocate_alone(std::size_t bytes, XmlChunk*& chunk);
  // A new chunk of `size` bytes, held for the arena; kept when it keeps
  // its chunks.
  XmlChunk* new_chunk(std::size_t size);

  std::string_view source_;
  // How many offsets of the source begin sixteen bytes within it.
  std::size_t source_word_starts_;
  XmlChunk* chunk_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t next_size_;
  bool keeps_chunks_;
  XmlChunkPool* pool_;
  // Every chunk made, the last first, when the arena keeps them.
  XmlChunk* kept_ = nullptr;
};

// Marks a name or text of an arena's source from whose start on sixteen
// bytes are known to lie in the source, as the parser knows of a whole tag
// at once: a short one is then copied a whole word at a time without
// asking the arena where it lies.
struct InSourceWord {};

// An element's name, a text node's text, or an attribute's name or value:
// up to fifteen bytes are held in place, a longer one in a heap block of its
// own or in a block of an arena (its chunk's address just before the text).
// Sixteen bytes whatever the length. The last byte holds the in-place length or kHeap (with kArena for
// an arena's block), and leaves its top bit to the node, which marks its
// text form there.
class XmlName {
 public:
  XmlName() noexcept { clear(); }
  XmlName(std::string_view s) { init(s); }
  // A long name or text goes to a block of `arena`; a short one is copied
  // in place without a call.
  XmlName(std::string_view s, XmlArena& arena) {
    if (s.size() > kInPlace) {
      init_long(s, arena);
    } else if (arena.source_holds_word_at(s.data())) {
      init_short_from_word(s);
    } else {
      init_short(s);
    }
  }
  // The same for `s` marked as InSourceWord.
  XmlName(std::string_view s, XmlArena& arena, InSourceWord) {
    if (s.size() > kInPlace) {
      init_long(s, arena);
    } else {
      init_short_from_word(s);
    }
  }
  XmlName(const char* s) { init(s); }
  XmlName(const std::string& s) { init(s); }
  XmlName(const XmlName& other) { init(other.view()); }
  XmlName(XmlName&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    bytes_[15] &= ~kNodeMark;
    other.clear();
  }
  XmlName& operator=(const XmlName& other) { return *this = other.view(); }
  XmlName& operator=(XmlName&& other) noexcept {
    if (this != &other) {
      const char mark = bytes_[15] & kNodeMark;
      release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      bytes_[15] = static_cast<char>((bytes_[15] & ~kNodeMark) | mark);
      other.clear();
    }
    return *this;
  }
  XmlName& operator=(std::string_view s) {
    XmlName copy(s);
    return *this = std::move(copy);
  }
  XmlName& operator=(const char* s) { return *this = std::string_view(s); }
  XmlName& operator=(const std::string& s) { return *this = std::string_view(s); }
  ~XmlName() { release(); }

  const char* data() const noexcept { return on_heap() ? heap_data() : bytes_; }
  std::size_t size() const noexcept { return on_heap() ? heap_size() : static_cast<unsigned char>(bytes_[15] & 0x1F); }
  std::size_t length() const noexcept { return size(); }
  bool empty() const noexcept { return size() == 0; }
  std::string_view view() const noexcept { return {data(), size()}; }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }

  bool starts_with(std::string_view s) const noexcept { return view().starts_with(s); }
  bool starts_with(char c) const noexcept { return view().starts_with(c); }
  bool ends_with(std::string_view s) const noexcept { return view().ends_with(s); }
  std::size_t find(std::string_view s, std::size_t pos = 0) const noexcept { return view().find(s, pos); }
  std::size_t find(char c, std::size_t pos = 0) const noexcept { return view().find(c, pos); }
  std::size_t rfind(char c, std::size_t pos = std::string_view::npos) const noexcept { return view().rfind(c, pos); }
  std::string_view substr(std::size_t pos, std::size_t n = std::string_view::npos) const {
    return view().substr(pos, n);
  }

  // Always inlined, so that a text known where it is called is compared in
  // a few loads: a text of up to fifteen bytes can only be held in place,
  // with its length alone in the last byte.
  [[gnu::always_inline]] bool equals(std::string_view s) const noexcept {
    if (s.size() <= kInPlace)
      return static_cast<unsigned char>(bytes_[15] & ~kNodeMark) == s.size() &&
             std::memcmp(bytes_, s.data(), s.size()) == 0;
    return on_heap() && heap_size() == s.size() && std::memcmp(heap_data(), s.data(), s.size()) == 0;
  }

  friend bool operator==(const XmlName& a, const XmlName& b) noexcept { return a.view() == b.view(); }
  [[gnu::always_inline]] friend bool operator==(const XmlName& a, std::string_view b) noexcept { return a.equals(b); }
  friend auto operator<=>(const XmlName& a, const XmlName& b) noexcept { return a.view() <=> b.view(); }
  friend auto operator<=>(const XmlName& a, std::string_view b) noexcept { return a.view() <=> b; }
  [[gnu::always_inline]] friend bool operator==(const XmlName& a, const char* b) noexcept {
    return a.equals(std::string_view(b));
  }
  friend auto operator<=>(const XmlName& a, const char* b) noexcept { return a.view() <=> b; }
  friend bool operator==(const XmlName& a, const std::string& b) noexcept { return a.equals(b); }
  friend auto operator<=>(const XmlName& a, const std::string& b) noexcept { return a.view() <=> b; }
  friend std::string operator+(std::string_view a, const XmlName& b) { return std::string(a).append(b.view()); }
  friend std::string operator+(const XmlName& a, std::string_view b) { return std::string(a.view()).append(b); }
  friend std::string operator+(const char* a, const XmlName& b) { return std::string(a).append(b.view()); }
  friend std::string operator+(const XmlName& a, const char* b) { return std::string(a.view()).append(b); }
  friend std::ostream& operator<<(std::ostream& out, const XmlName& name);

 private:
  friend struct XmlNode;
  static constexpr char kHeap = 0x40;
  static constexpr char kArena = 0x20;
  static constexpr char kNodeMark = static_cast<char>(0x80);
  static constexpr std::size_t kInPlace = 15;

  bool on_heap() const noexcept { return (bytes_[15] & kHeap) != 0; }
  const char* heap_data() const noexcept {
    const char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  std::uint32_t heap_size() const noexcept {
    std::uint32_t n;
    std::memcpy(&n, bytes_ + 8, sizeof n);
    return n;
  }
  void clear() noexcept { std::memset(bytes_, 0, sizeof bytes_); }
  void init(std::string_view s) {
    clear();
    if (s.size() <= kInPlace) {
      if (!s.empty()) std::memcpy(bytes_, s.data(), s.size());
      bytes_[15] = static_cast<char>(s.size());
      return;
    }
    char* p = static_cast<char*>(::operator new(s.size()));
    std::memcpy(p, s.data(), s.size());
    const auto n = static_cast<std::uint32_t>(s.size());
    std::memcpy(bytes_, &p, sizeof p);
    std::memcpy(bytes_ + 8, &n, sizeof n);
    bytes_[15] = kHeap;
  }
  // Holds `s`, of at most kInPlace bytes, in place: its bytes are copied as
  // two pieces that may overlap, each of a fixed size.
  [[gnu::always_inline]] void init_short(std::string_view s) noexcept {
    clear();
    const char* from = s.data();
    const std::size_t n = s.size();
    if (n >= 8) {
      std::memcpy(bytes_, from, 8);
      std::memcpy(bytes_ + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(bytes_, from, 4);
      std::memcpy(bytes_ + n - 4, from + n - 4, 4);
    } else {
      for (std::size_t i = 0; i < n; ++i) bytes_[i] = from[i];
    }
    bytes_[15] = static_cast<char>(n);
  }
  // Holds `s`, of at most kInPlace bytes with sixteen readable bytes from
  // its start, in place: the sixteen bytes are read at once and those past
  // its end cleared by a mask, without a branch on the length.
  [[gnu::always_inline]] void init_short_from_word(std::string_view s) noexcept {
    // Sixteen set bytes, then sixteen clear ones: the sixteen from
    // kMask + 16 - n on keep the first n bytes of a word.
    static constexpr unsigned char kMask[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::size_t n = s.size();
    std::uint64_t lo, hi, keep_lo, keep_hi;
    std::memcpy(&lo, s.data(), 8);
    std::memcpy(&hi, s.data() + 8, 8);
    std::memcpy(&keep_lo, kMask + 16 - n, 8);
    std::memcpy(&keep_hi, kMask + 24 - n, 8);
    lo &= keep_lo;
    hi &= keep_hi;
    std::memcpy(bytes_, &lo, 8);
    std::memcpy(bytes_ + 8, &hi, 8);
    bytes_[15] = static_cast<char>(n);
  }
  // Holds a long `s` in a block of `arena`, or of the heap when the arena
  // leaves it there.
  void init_long(std::string_view s, XmlArena& arena) {
    if (!init_in(s, arena)) init(s);
  }
  // Places a long `s` in a block of `arena`; false when the arena leaves it
  // to the heap.
  bool init_in(std::string_view s, XmlArena& arena) {
    XmlChunk* chunk;
    void* block = arena.allocate((sizeof(XmlChunk*) + s.size() + 7) & ~std::size_t{7}, chunk);
    if (!block) return false;
    std::memcpy(block, &chunk, sizeof chunk);
    char* p = static_cast<char*>(block) + sizeof chunk;
    std::memcpy(p, s.data(), s.size());
    const auto n = static_cast<std::uint32_t>(s.size());
    std::memcpy(bytes_, &p, sizeof p);
    std::memcpy(bytes_ + 8, &n, sizeof n);
    std::memset(bytes_ + 12, 0, 3);
    bytes_[15] = kHeap | kArena;
    return true;
  }
  void release() noexcept {
    if (!on_heap()) return;
    if (bytes_[15] & kArena) {
      XmlChunk* chunk;
      std::memcpy(&chunk, heap_data() - sizeof chunk, sizeof chunk);
      release_chunk_block(chunk);
    } else {
      ::operator delete(const_cast<char*>(heap_data()));
    }
  }

  char bytes_[16];
};

// The child list of an element: one pointer, null when empty, to a block
// holding the count, the capacity, the arena chunk it was carved from (none
// for a heap block) and the nodes, so a childless element spends eight bytes
// on it. Nodes own their contents only through pointers and never
// point into themselves, so the list moves them bytewise when it grows or
// shifts.
class XmlNodeList {
 public:
  using value_type = XmlNode;
  using iterator = XmlNode*;
  using const_iterator = const XmlNode*;
  using size_type = std::size_t;

  XmlNodeList() noexcept = default;
  XmlNodeList(const XmlNodeList& other);
  XmlNodeList(XmlNodeList&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  XmlNodeList(std::vector<XmlNode>&& nodes);
  XmlNodeList(std::initializer_list<XmlNode> nodes);
  XmlNodeList& operator=(const XmlNodeList& other);
  XmlNodeList& operator=(XmlNodeList&& other) noexcept;
  XmlNodeList& operator=(std::vector<XmlNode>&& nodes) { return *this = XmlNodeList(std::move(nodes)); }
  ~XmlNodeList() {
    if (block_) clear();
  }

  std::size_t size() const noexcept { return block_ ? block_->size : 0; }
  std::size_t capacity() const noexcept { return block_ ? block_->capacity : 0; }
  bool empty() const noexcept { return size() == 0; }
  XmlNode* data() noexcept;
  const XmlNode* data() const noexcept;
  XmlNode* begin() noexcept { return data(); }
  XmlNode* end() noexcept;
  const XmlNode* begin() const noexcept { return data(); }
  const XmlNode* end() const noexcept;
  XmlNode& operator[](std::size_t i) noexcept;
  const XmlNode& operator[](std::size_t i) const noexcept;
  // Defined once XmlNode is complete: instantiating the reverse iterator
  // earlier would settle the pointer's iterator concepts on an incomplete
  // type, which some compilers then remember.
  std::reverse_iterator<XmlNode*> rbegin() noexcept;
  std::reverse_iterator<XmlNode*> rend() noexcept;
  std::reverse_iterator<const XmlNode*> rbegin() const noexcept;
  std::reverse_iterator<const XmlNode*> rend() const noexcept;
  XmlNode& front() noexcept { return (*this)[0]; }
  const XmlNode& front() const noexcept { return (*this)[0]; }
  XmlNode& back() noexcept { return (*this)[size() - 1]; }
  const XmlNode& back() const noexcept { return (*this)[size() - 1]; }

  void reserve(std::size_t n);
  void clear() noexcept;
  void push_back(XmlNode node);
  template <class... Args>
  XmlNode& emplace_back(Args&&... args);
  void pop_back() noexcept;
  // Inserts before `at`; returns the inserted node's place.
  XmlNode* insert(const XmlNode* at, XmlNode node);
  template <class It>
  XmlNode* insert(const XmlNode* at, It first, It last);
  template <class... Args>
  XmlNode* emplace(const XmlNode* at, Args&&... args);
  // Removes every node that `pred` holds; returns how many.
  template <class Pred>
  std::size_t erase_if(Pred pred);
  XmlNode* erase(const XmlNode* at);
  XmlNode* erase(const XmlNode* first, const XmlNode* last);
  // Empties the list and gives it room for exactly `n` nodes, counted as
  // present, which the caller fills at once by moving nodes in bytewise
  // (their old place then holds bytes the list owns, neither to be used nor
  // destroyed). The room is carved from `arena` when one is given. Returns
  // the first slot. Inline: a parser gives every element with children its
  // list this way.
  XmlNode* assign_uninitialized(std::size_t n, XmlArena* arena = nullptr);

 private:
  struct Block {
    std::uint32_t size;
    std::uint32_t capacity;
    XmlChunk* chunk;
  };
  // Frees the block alone (its nodes are gone or moved elsewhere).
  static void free_block(Block* block) noexcept;
  // Room for one more node at the end, growing the block when it is full.
  void make_room(std::size_t extra);
  // Opens `n` uninitialised slots at index `at`, moving the tail up.
  XmlNode* open_gap(std::size_t at, std::size_t n);

  Block* block_ = nullptr;
};

// Attributes sorted by name in ascending byte order, names unique. Most
// elements carry none: the list is one pointer, null when empty, to a single
// block holding the count, the capacity, the arena chunk it was carved from
// (none for a heap block) and the entries, so an element without attributes
// spends eight bytes on them and one with attributes one block. An entry is
// two XmlNames, 32 bytes: names and values of up to fifteen bytes are held in
// place, longer ones in the arena that parsed them (or in a heap block each
// when set later). Entries own their texts only through pointers, so the
// list moves them bytewise.
class XmlAttributes {
 public:
  using Entry = std::pair<XmlName, XmlName>;

  XmlAttributes() = default;
  XmlAttributes(const XmlAttributes& other);
  XmlAttributes(XmlAttributes&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  XmlAttributes& operator=(const XmlAttributes& other);
  XmlAttributes& operator=(XmlAttributes&& other) noexcept;
  ~XmlAttributes() {
    if (block_) release();
  }

  // Always inlined, so that a name known where it is called is compared
  // without a call.
  [[gnu::always_inline]] const XmlName* find(std::string_view name) const {
    if (!block_) return nullptr;
    const Entry* entries = data();
    const std::size_t n = block_->size;
    // Few attributes per element: a linear scan beats a binary search there.
    if (n > 8) return find_sorted(name);
    for (std::size_t i = 0; i < n; ++i)
      if (entries[i].first.equals(name)) return &entries[i].second;
    return nullptr;
  }
  // Inserts or replaces; returns false (and changes nothing) when `name` is
  // present and `replace` is false.
  bool insert(std::string_view name, std::string_view value, bool replace = true);
  // Removes the attribute of exactly that name; returns its value.
  std::optional<std::string> erase(std::string_view name);

  // A name and value not yet stored, as a parser gathers them.
  using View = std::pair<std::string_view, std::string_view>;
  // The views of one start tag's attributes, as a parser gathers them. Room
  // for sixteen lies in place, which nearly every tag keeps within, so that
  // adding one is a store and a count, without a call; more go to the heap.
  class ViewList {
   public:
    ViewList() = default;
    ViewList(const ViewList&) = delete;
    ViewList& operator=(const ViewList&) = delete;
    ~ViewList() {
      if (data_ != in_place()) ::operator delete(data_);
    }

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    View* data() { return data_; }
    const View* data() const { return data_; }
    const View* begin() const { return data_; }
    const View* end() const { return data_ + size_; }
    const View& back() const { return data_[size_ - 1]; }
    operator std::span<const View>() const { return {data_, size_}; }

    void clear() {
      size_ = 0;
      if (!index_.empty()) index_.clear();
    }
    void push_back(std::string_view name, std::string_view value) {
      if (size_ == capacity_) grow();
      new (data_ + size_) View(name, value);
      ++size_;
    }
    void pop_back() { --size_; }
    // Sorts a list that holds many views in the order they came (see
    // insert_into): readers of the list find it sorted by name.
    void settle() {
      if (!index_.empty()) sort_by_name();
    }

   private:
    friend class XmlAttributes;
    static constexpr std::size_t kInPlace = 16;
    View* in_place() { return reinterpret_cast<View*>(room_); }
    // Twice the room, on the heap.
    void grow();
    // A list past kSortedUpTo views whose names came out of order keeps
    // them in the order they come, with a hash index of their names that
    // finds a repeated one; settle() sorts them once the tag is read.
    bool indexed() const { return !index_.empty(); }
    // Adds the view unless its name is listed; false when it is.
    bool insert_indexed(std::string_view name, std::string_view value);
    void build_index(std::size_t slots);
    void sort_by_name();

    // Slots of the open-addressed index: 1 + the position of a view, 0 free.
    std::vector<std::uint32_t> index_;

    alignas(View) std::byte room_[kInPlace * sizeof(View)];
    View* data_ = in_place();
    std::size_t size_ = 0;
    std::size_t capacity_ = kInPlace;
  };
  // Replaces the attributes with copies of `sorted` (ascending, unique
  // names), each text copied once, in place or, with the block, carved
  // from `arena` when one is given.
  void assign_sorted(std::span<const View> sorted, XmlArena* arena = nullptr);
  // The same with `arena`, for a list that holds nothing yet. Always
  // inlined: a parser gives most elements their attributes this way, and
  // the call would cost about as much as copying them.
  // With InSourceWord, every name and value is marked as such.
  template <class... InSource>
  [[gnu::always_inline]] void assign_sorted_into_empty(std::span<const View> sorted, XmlArena& arena,
                                                       InSource... in_source) {
    const auto n = static_cast<std::uint32_t>(sorted.size());
    const std::size_t bytes = sizeof(Block) + n * sizeof(Entry);
    XmlChunk* chunk = nullptr;
    void* carved = arena.allocate(bytes, chunk);
    Block* block = static_cast<Block*>(carved ? carved : ::operator new(bytes));
    block_ = block;
    block->size = 0;
    block->capacity = n;
    block->chunk = carved ? chunk : nullptr;
    // The count is kept in the block as each entry is made, so that a failed
    // allocation leaves a list that frees exactly what it holds.
    Entry* d = data();
    for (const auto& [name, value] : sorted) {
      new (d) Entry(std::piecewise_construct, std::forward_as_tuple(name, arena, in_source...),
                    std::forward_as_tuple(value, arena, in_source...));
      ++d;
      ++block->size;
    }
  }
  // Inserts into a sorted view list; false when the name is present. Always
  // inlined: most names come after the last one listed, which takes one
  // comparison and an append.
  // A list grown past kSortedUpTo views whose names come out of order is
  // checked through a hash index instead, and sorted by ViewList::settle.
  [[gnu::always_inline]] static bool insert_into(ViewList& views, std::string_view name, std::string_view value) {
    if (views.empty() || (name_before(views.back().first, name) && !views.indexed())) {
      views.push_back(name, value);
      return true;
    }
    return insert_before_last(views, name, value);
  }

  std::size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return size() == 0; }
  const Entry* begin() const { return block_ ? data() : nullptr; }
  const Entry* end() const { return block_ ? data() + block_->size : nullptr; }
  std::span<const Entry> entries() const { return {begin(), size()}; }

  friend bool operator==(const XmlAttributes& a, const XmlAttributes& b) {
    return std::ranges::equal(a.entries(), b.entries());
  }

 private:
  // The block's header; the entries follow it.
  struct Block {
    std::uint32_t size;
    std::uint32_t capacity;
    XmlChunk* chunk;
  };
  static_assert(sizeof(Block) % alignof(Entry) == 0);
  static_assert(sizeof(Entry) == 32);

  Entry* data() const { return reinterpret_cast<Entry*>(block_ + 1); }
  const XmlName* find_sorted(std::string_view name) const;
  // Byte order of two names, as std::string_view orders them; names are
  // short and mostly differ in their first bytes, so a plain loop beats a
  // call.
  static bool name_before(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return a.size() < b.size();
  }
  // Views a list keeps sorted by moving each one out of order to its place;
  // past this many, a name out of order is checked through a hash index.
  static constexpr std::size_t kSortedUpTo = 64;
  // insert_into for a name that does not come after the last one listed, or
  // for a list that is indexed.
  static bool insert_before_last(ViewList& views, std::string_view name, std::string_view value);
  // Replaces the block with a heap block of room for `capacity` entries,
  // moving the entries over bytewise.
  void regrow(std::uint32_t capacity);
  // Frees the block alone (its entries are gone or moved elsewhere).
  static void free_block(Block* block) noexcept;
  void release() noexcept;

  Block* block_ = nullptr;
};

// 32 bytes: the name, the child list and the attributes.
struct XmlElement {
  XmlName name;
  XmlNodeList children;
  XmlAttributes attributes;

  XmlElement() = default;
  explicit XmlElement(XmlName element_name) : name(std::move(element_name)) {}
  // The name made in place, a long one placed in `arena`.
  XmlElement(std::string_view element_name, XmlArena& arena) : name(element_name, arena) {}
  XmlElement(std::string_view element_name, XmlArena& arena, InSourceWord in_source)
      : name(element_name, arena, in_source) {}
  explicit XmlElement(std::string_view element_name) : name(element_name) {}
  explicit XmlElement(const char* element_name) : name(element_name) {}
  explicit XmlElement(const std::string& element_name) : name(element_name) {}
  XmlElement(const XmlElement& other);
  XmlElement(XmlElement&&) noexcept = default;
  XmlElement& operator=(const XmlElement& other);
  XmlElement& operator=(XmlElement&& other) noexcept;
  // The child list takes the subtree apart, however deep.
  ~XmlElement() = default;
};

// An element or a run of text, in 32 bytes. A text node keeps its text where
// an element keeps its name, with the name's spare top bit set as the mark.
struct XmlNode {
  XmlNode(XmlElement e) noexcept { new (&element_) XmlElement(std::move(e)); }
  // An element of that name and nothing else, made in place.
  XmlNode(std::in_place_type_t<XmlElement>, std::string_view name) { new (&element_) XmlElement(name); }
  // The same with a long name or text placed in `arena`.
  XmlNode(std::in_place_type_t<XmlElement>, std::string_view name, XmlArena& arena) {
    new (&element_) XmlElement(name, arena);
  }
  XmlNode(std::in_place_type_t<XmlElement>, std::string_view name, XmlArena& arena, InSourceWord in_source) {
    new (&element_) XmlElement(name, arena, in_source);
  }
  XmlNode(std::string_view text, XmlArena& arena) {
    new (&text_) Text{XmlName(text, arena), {}};
    text_.value.bytes_[15] |= XmlName::kNodeMark;
  }
  XmlNode(std::string_view text) { make_text(text); }
  XmlNode(const std::string& text) { make_text(text); }
  XmlNode(const char* text) { make_text(text); }
  XmlNode(const XmlNode& other);
  XmlNode(XmlNode&& other) noexcept {
    std::memcpy(static_cast<void*>(this), &other, sizeof(XmlNode));
    std::memset(static_cast<void*>(&other), 0, sizeof(XmlNode));
  }
  XmlNode& operator=(const XmlNode& other) {
    if (this != &other) *this = XmlNode(other);
    return *this;
  }
  XmlNode& operator=(XmlNode&& other) noexcept {
    if (this != &other) {
      destroy();
      std::memcpy(static_cast<void*>(this), &other, sizeof(XmlNode));
      std::memset(static_cast<void*>(&other), 0, sizeof(XmlNode));
    }
    return *this;
  }
  ~XmlNode() { destroy(); }

  bool is_text() const noexcept { return (reinterpret_cast<const char*>(this)[15] & XmlName::kNodeMark) != 0; }
  bool is_element() const noexcept { return !is_text(); }
  const XmlElement* element() const noexcept { return is_text() ? nullptr : &element_; }
  XmlElement* element() noexcept { return is_text() ? nullptr : &element_; }
  const XmlName* text() const noexcept { return is_text() ? &text_.value : nullptr; }

 private:
  struct Text {
    XmlName value;
    void* unused[2];
  };
  void make_text(std::string_view text) {
    new (&text_) Text{XmlName(text), {}};
    text_.value.bytes_[15] |= XmlName::kNodeMark;
  }
  void destroy() noexcept {
    if (is_text()) {
      text_.~Text();
    } else {
      element_.~XmlElement();
    }
  }

  union {
    XmlElement element_;
    Text text_;
  };
};
static_assert(sizeof(XmlNode) == 32);

inline XmlNode* XmlNodeList::data() noexcept { return block_ ? reinterpret_cast<XmlNode*>(block_ + 1) : nullptr; }
inline const XmlNode* XmlNodeList::data() const noexcept {
  return block_ ? reinterpret_cast<const XmlNode*>(block_ + 1) : nullptr;
}
inline XmlNode* XmlNodeList::end() noexcept { return data() + size(); }
inline const XmlNode* XmlNodeList::end() const noexcept { return data() + size(); }
inline XmlNode* XmlNodeList::erase(const XmlNode* at) { return erase(at, at + 1); }
inline std::reverse_iterator<XmlNode*> XmlNodeList::rbegin() noexcept { return std::reverse_iterator(end()); }
inline std::reverse_iterator<XmlNode*> XmlNodeList::rend() noexcept { return std::reverse_iterator(begin()); }
inline std::reverse_iterator<const XmlNode*> XmlNodeList::rbegin() const noexcept {
  return std::reverse_iterator(end());
}
inline std::reverse_iterator<const XmlNode*> XmlNodeList::rend() const noexcept {
  return std::reverse_iterator(begin());
}
inline XmlNode& XmlNodeList::operator[](std::size_t i) noexcept { return data()[i]; }
inline XmlNode* XmlNodeList::assign_uninitialized(std::size_t n, XmlArena* arena) {
  if (block_) clear();
  if (n == 0) return nullptr;
  const std::size_t bytes = sizeof(Block) + n * sizeof(XmlNode);
  XmlChunk* chunk = nullptr;
  void* carved = arena ? arena->allocate(bytes, chunk) : nullptr;
  auto* block = static_cast<Block*>(carved ? carved : ::operator new(bytes));
  block->size = static_cast<std::uint32_t>(n);
  block->capacity = static_cast<std::uint32_t>(n);
  block->chunk = carved ? chunk : nullptr;
  block_ = block;
  return reinterpret_cast<XmlNode*>(block + 1);
}
inline const XmlNode& XmlNodeList::operator[](std::size_t i) const noexcept { return data()[i]; }

template <class... Args>
XmlNode& XmlNodeList::emplace_back(Args&&... args) {
  make_room(1);
  XmlNode* slot = data() + block_->size;
  new (slot) XmlNode(std::forward<Args>(args)...);
  ++block_->size;
  return *slot;
}

template <class... Args>
XmlNode* XmlNodeList::emplace(const XmlNode* at, Args&&... args) {
  return insert(at, XmlNode(std::forward<Args>(args)...));
}

template <class Pred>
std::size_t XmlNodeList::erase_if(Pred pred) {
  XmlNode* kept = begin();
  for (XmlNode& n : *this) {
    if (pred(std::as_const(n))) continue;
    if (&n != kept) *kept = std::move(n);
    ++kept;
  }
  const auto removed = static_cast<std::size_t>(end() - kept);
  erase(kept, end());
  return removed;
}

template <class It>
XmlNode* XmlNodeList::insert(const XmlNode* at, It first, It last) {
  const std::size_t index = static_cast<std::size_t>(at - begin());
  std::vector<XmlNode> nodes(first, last);
  XmlNode* gap = open_gap(index, nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) new (gap + i) XmlNode(std::move(nodes[i]));
  return gap;
}

// ---- queries -------------------------------------------------------------

namespace detail {
// How many bytes of `word`, read little-endian, come up to and through its
// last ':', or 0 when it holds none. A byte is a colon where it XORs to
// zero; the test adds within each byte only, so no carry crosses into the
// next one and every mark is exact.
template <class Word>
[[gnu::always_inline]] inline std::size_t through_last_colon(Word word) {
  constexpr Word kOnes = static_cast<Word>(0x0101010101010101ull);
  const Word x = word ^ static_cast<Word>(kOnes * ':');
  const Word colons = static_cast<Word>(~(((x & (kOnes * 0x7F)) + kOnes * 0x7F) | x) & (kOnes * 0x80));
  // The highest mark stands at bit 8k+7 for a colon at byte k; with none,
  // the added low bit counts as no byte.
  return static_cast<std::size_t>(std::bit_width(static_cast<Word>(colons | 1))) / 8;
}

// How many bytes of the `n` at `p` (4 <= n <= 2 * sizeof(Word)) come up to
// and through the last ':', or 0: the first and the last word, which
// overlap, are looked at together, without a branch on where the colon
// lies.
template <class Word>
[[gnu::always_inline]] inline std::size_t through_last_colon_in_two(const char* p, std::size_t n) {
  Word head, tail;
  std::memcpy(&head, p, sizeof head);
  std::memcpy(&tail, p + n - sizeof tail, sizeof tail);
  const std::size_t in_tail = through_last_colon(tail);
  const std::size_t in_head = through_last_colon(head);
  return in_tail ? n - sizeof tail + in_tail : in_head;
}
}  // namespace detail

// The text after the last ':' of a qualified name, or the whole name.
// Always inlined: names are short, and a look at them in place costs less
// than a call. A name of four to sixteen bytes is looked at as two words
// (a byte at a time, the loop's exit would be mispredicted as often as the
// prefix's length changes), a longer one a word at a time from its end.
[[gnu::always_inline]] inline std::string_view local_name(std::string_view qualified) {
  const char* const p = qualified.data();
  const std::size_t n = qualified.size();
  if constexpr (std::endian::native == std::endian::little) {
    std::size_t after = 0;
    if (n >= 8 && n <= 16) {
      after = detail::through_last_colon_in_two<std::uint64_t>(p, n);
    } else if (n >= 4 && n < 8) {
      after = detail::through_last_colon_in_two<std::uint32_t>(p, n);
    } else if (n > 16) {
      for (std::size_t at = n - 8;; at = at >= 8 ? at - 8 : 0) {
        std::uint64_t word;
        std::memcpy(&word, p + at, sizeof word);
        if (const std::size_t k = detail::through_last_colon(word)) {
          after = at + k;
          break;
        }
        if (at == 0) break;
      }
    } else {
      for (std::size_t i = n; i > 0; --i)
        if (p[i - 1] == ':') {
          after = i;
          break;
        }
    }
    return {p + after, n - after};
  } else {
    for (std::size_t i = n; i > 0; --i)
      if (p[i - 1] == ':') return {p + i, n - i};
    return qualified;
  }
}

// Whether local_name(qualified) == local, decided from the name's end
// without searching it for its colon. Always inlined, so that a local name
// known where it is called is compared in a few loads, without a call.
[[gnu::always_inline]] inline bool has_local_name(std::string_view qualified, std::string_view local) {
  // The end compared in place: with `local` known where this is inlined,
  // the comparison is a few loads instead of a call; where it is not, the
  // last bytes, which tell most names apart, are compared first.
  if (qualified.size() < local.size()) return false;
  const std::size_t prefix = qualified.size() - local.size();
  if (!local.empty() && qualified.back() != local.back()) return false;
  if (std::memcmp(qualified.data() + prefix, local.data(), local.size()) != 0) return false;
  return (prefix == 0 || qualified[prefix - 1] == ':') && local.find(':') == std::string_view::npos;
}

// All text below the element, depth first, concatenated.
std::string element_text_owned(const XmlElement& element);
void append_element_text(const XmlElement& element, std::string& out);

// The value stored under exactly `name`.
[[gnu::always_inline]] inline const XmlName* attribute(const XmlElement& element, std::string_view name) {
  return element.attributes.find(name);
}
// The value of the first attribute, in name order, whose local name matches.
const XmlName* attribute_by_local_name(const XmlElement& element, std::string_view local);

// Always inlined, so that a local name known where they are called is
// compared without a call.
[[gnu::always_inline]] inline const XmlElement* child_by_local_name_in(std::span<const XmlNode> nodes,
                                                                       std::string_view local) {
  for (const XmlNode& n : nodes)
    if (const XmlElement* e = n.element(); e && has_local_name(e->name, local)) return e;
  return nullptr;
}
[[gnu::always_inline]] inline const XmlElement* child_by_local_name(const XmlElement& element, std::string_view local) {
  return child_by_local_name_in(element.children, local);
}

// Every descendant element (not the element itself) whose local name
// matches, in document order.
std::vector<const XmlElement*> descendants_by_local_name_owned(const XmlElement& element, std::string_view local);
void collect_descendants_by_local_name(const XmlElement& element, std::string_view local,
                                       std::vector<const XmlElement*>& out);
// Whether any descendant has that local name (stops at the first one).
bool has_descendant_with_local_name(const XmlElement& element, std::string_view local);

bool xml_nodes_eq(std::span<const XmlNode> a, std::span<const XmlNode> b);

// The plain text of a paragraph's children: the "t" children of runs and
// fields, and a line feed for each line break.
std::string collect_run_texts(std::span<const XmlNode> nodes);
// The whole text of each element of `nodes` whose local name matches.
std::string collect_run_texts_in(std::span<const XmlNode> nodes, std::string_view local);

// A read-only view of an element and its descendants, bounded in size and
// depth; every node carries the caller's context value. The children of a
// view lie side by side in the storage of the XmlElementRefTree it belongs
// to.
template <class Context>
struct XmlElementRef {
  std::span<const XmlElementRef> children;
  const XmlElement* element = nullptr;
  Context context{};
};

inline constexpr std::size_t kElementRefMaxDepth = 256;

// The views of one element and its descendants, held in one list: each
// view's children follow one another there, so the whole view costs two
// heap blocks, however many elements it shows, and is freed at once.
template <class Context>
class XmlElementRefTree {
 public:
  // Views `element` with its element children down to 256 levels below
  // `depth`; `remaining` (shared by the whole walk) bounds how many child
  // views are made, given out in document order. Elements beyond either
  // bound are left out.
  XmlElementRefTree(const XmlElement& element, const Context& context, std::size_t& remaining, std::size_t depth)
      : context_(context) {
    // The first walk notes each view's child count in document order and
    // the second lays the views out, so that the list of views is made at
    // its exact size.
    std::vector<std::uint32_t> counts;
    count(element, depth, remaining, counts);
    nodes_.resize(counts.size());
    const std::uint32_t* next_count = counts.data();
    std::size_t next_free = 1;
    place(element, 0, next_count, next_free);
  }

  // The views point into one another: a copy would point into the
  // original, so there is none; a move keeps the list where it is.
  XmlElementRefTree(const XmlElementRefTree&) = delete;
  XmlElementRefTree& operator=(const XmlElementRefTree&) = delete;
  XmlElementRefTree(XmlElementRefTree&&) noexcept = default;
  XmlElementRefTree& operator=(XmlElementRefTree&&) noexcept = default;

  const XmlElementRef<Context>& root() const { return nodes_.front(); }

 private:
  using Ref = XmlElementRef<Context>;

  static void count(const XmlElement& element, std::size_t depth, std::size_t& remaining,
                    std::vector<std::uint32_t>& counts) {
    const std::size_t at = counts.size();
    counts.push_back(0);
    if (depth >= kElementRefMaxDepth) return;
    std::uint32_t shown = 0;
    for (const XmlNode& child : element.children) {
      const XmlElement* e = child.element();
      if (!e) continue;
      if (remaining == 0) break;
      --remaining;
      ++shown;
      count(*e, depth + 1, remaining, counts);
    }
    counts[at] = shown;
  }

  // Fills the view at `slot` and, below it, the views of its shown children,
  // which take the next `*next_count` free slots.
  void place(const XmlElement& element, std::size_t slot, const std::uint32_t*& next_count, std::size_t& next_free) {
    const std::uint32_t shown = *next_count++;
    const std::size_t first = next_free;
    next_free += shown;
    nodes_[slot] = Ref{std::span<const Ref>(nodes_.data() + first, shown), &element, context_};
    std::size_t i = 0;
    for (const XmlNode& child : element.children) {
      if (i == shown) break;
      if (const XmlElement* e = child.element()) place(*e, first + i++, next_count, next_free);
    }
  }

  Context context_;
  std::vector<Ref> nodes_;
};

template <class Context>
XmlElementRefTree<Context> collect_element_tree_refs(const XmlElement& element, const Context& context,
                                                     std::size_t& remaining, std::size_t depth) {
  return XmlElementRefTree<Context>(element, context, remaining, depth);
}

// ---- builders ------------------------------------------------------------

void set_attribute(XmlElement& element, std::string_view name, std::string_view value);
// Take a value the caller gives up; it is copied all the same, into the
// attribute's compact text.
void set_attribute_owned(XmlElement& element, std::string_view name, std::string value);
XmlElement with_attribute(XmlElement element, std::string_view name, std::string_view value);
XmlElement with_attribute_owned(XmlElement element, std::string_view name, std::string value);
XmlElement with_text(XmlElement element, std::string_view text);
// Removes the attribute of exactly that name; returns its value.
std::optional<std::string> remove_attribute(XmlElement& element, std::string_view name);

}  // namespace velmora::pptx::xml
