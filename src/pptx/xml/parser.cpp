#include "pptx/xml/parser.hpp"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <forward_list>
#include <functional>
#include <memory>
#include <memory_resource>
#include <new>
#include <optional>
#include <string>

#include "json/try.hpp"
#include "json/utf8.hpp"
#include "pptx/xml/byte_scan.hpp"
#include "pptx/xml/returned_pages.hpp"

namespace velmora::pptx::xml {

namespace {

using namespace byte_scan;

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string encoding_failure(std::string_view encoding) { return "cannot decode input using " + std::string(encoding); }

// Transcodes `in` from the named encoding to UTF-8. On failure returns the
// offset in `in` where decoding stopped.
std::expected<std::string, std::size_t> transcode_to_utf8(std::string_view in, const char* encoding) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> source(ucnv_open(encoding, &status), ucnv_close);
  if (U_FAILURE(status)) return std::unexpected(std::size_t{0});
  std::unique_ptr<UConverter, void (*)(UConverter*)> target(ucnv_open("UTF-8", &status), ucnv_close);
  if (U_FAILURE(status)) return std::unexpected(std::size_t{0});
  ucnv_setToUCallBack(source.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  std::string out;
  out.resize(in.size() * 2 + 16);
  char* dst = out.data();
  const char* src = in.data();
  UChar pivot[1024];
  UChar* pivot_source = pivot;
  UChar* pivot_target = pivot;
  for (;;) {
    status = U_ZERO_ERROR;
    ucnv_convertEx(target.get(), source.get(), &dst, out.data() + out.size(), &src, in.data() + in.size(), pivot,
                   &pivot_source, &pivot_target, pivot + 1024, false, true, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      std::size_t used = static_cast<std::size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      continue;
    }
    if (U_FAILURE(status)) return std::unexpected(static_cast<std::size_t>(src - in.data()));
    break;
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

// How nearly every part's XML declaration begins. It names UTF-8 as the
// first encoding in the declaration, and holds no "?>" that would end the
// declaration before it, so declared_encoding would find UTF-8 in it (or,
// with the declaration unclosed, no encoding at all): either way the bytes
// are read as they are.
constexpr std::string_view kUsualDeclaration = R"(<?xml version="1.0" encoding="UTF-8")";

// The encoding named in a leading XML declaration, or empty.
std::string_view declared_encoding(std::string_view s) {
  if (s.substr(0, 5) != "<?xml") return {};
  std::size_t end = s.find("?>");
  if (end == std::string_view::npos) return {};
  std::string_view decl = s.substr(0, end);
  std::size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  at += 8;
  while (at < decl.size() && is_ascii_space(decl[at])) ++at;
  if (at >= decl.size() || decl[at] != '=') return {};
  ++at;
  while (at < decl.size() && is_ascii_space(decl[at])) ++at;
  if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return {};
  char quote = decl[at++];
  std::size_t close = decl.find(quote, at);
  if (close == std::string_view::npos) return {};
  return decl.substr(at, close - at);
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Parses the number of a character reference ("#65", "#x41"); the error is
// the description of what is wrong with it.
std::expected<char32_t, std::string> parse_char_ref(std::string_view name) {
  std::string_view digits = name.substr(1);
  int base = 10;
  if (!digits.empty() && digits[0] == 'x') {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::unexpected("invalid character reference &" + std::string(name) + ";");
  std::uint32_t value = 0;
  for (char ch : digits) {
    int d;
    if (ch >= '0' && ch <= '9') {
      d = ch - '0';
    } else if (base == 16 && ch >= 'a' && ch <= 'f') {
      d = ch - 'a' + 10;
    } else if (base == 16 && ch >= 'A' && ch <= 'F') {
      d = ch - 'A' + 10;
    } else {
      return std::unexpected("invalid character reference &" + std::string(name) + ";");
    }
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    if (value > 0x10FFFF) return std::unexpected("character reference &" + std::string(name) + "; is out of range");
  }
  if (value == 0) return std::unexpected("character reference &" + std::string(name) + "; names U+0000");
  if (value >= 0xD800 && value <= 0xDFFF)
    return std::unexpected("character reference &" + std::string(name) + "; names a surrogate");
  return static_cast<char32_t>(value);
}

// The character of a predefined entity, or 0.
char predefined_entity(std::string_view name) {
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "amp") return '&';
  if (name == "apos") return '\'';
  if (name == "quot") return '"';
  return 0;
}

bool allowed_in_content(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

// Whether the bytes at `p` are those of `name`, compared in place a word
// at a time: names are short, and a library call costs more than the
// comparison. A name of four bytes or more is compared as whole words of
// eight or four, the last one ending with it (and overlapping the one
// before), so no byte outside either text is read.
[[gnu::always_inline]] inline bool same_bytes(const char* p, std::string_view name) {
  const char* q = name.data();
  const std::size_t n = name.size();
  const auto same = [p, q]<class Word>(std::size_t at, Word) {
    Word a, b;
    std::memcpy(&a, p + at, sizeof a);
    std::memcpy(&b, q + at, sizeof b);
    return a == b;
  };
  if (n >= 8) {
    for (std::size_t at = 0; at + 8 < n; at += 8)
      if (!same(at, std::uint64_t{})) return false;
    return same(n - 8, std::uint64_t{});
  }
  if (n >= 4) return same(0, std::uint32_t{}) && same(n - 4, std::uint32_t{});
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != q[i]) return false;
  return true;
}

std::expected<std::string, std::string> normalize_value(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    switch (c) {
      case '\r':
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        out.push_back(' ');
        break;
      case '\t':
      case '\n':
        out.push_back(' ');
        break;
      case '<':
        return std::unexpected(std::string("'<' is not allowed in an attribute value"));
      case '&': {
        std::size_t semi = raw.find(';', i + 1);
        if (semi == std::string_view::npos || semi == i + 1)
          return std::unexpected(std::string("unterminated reference in attribute value"));
        std::string_view name = raw.substr(i + 1, semi - i - 1);
        if (name[0] == '#') {
          auto ch = parse_char_ref(name);
          if (!ch) return std::unexpected(ch.error());
          json::append_utf8(out, *ch);
        } else if (char p = predefined_entity(name)) {
          out.push_back(p);
        } else {
          return std::unexpected("unknown entity &" + std::string(name) + "; in attribute value");
        }
        i = semi;
        break;
      }
      default:
        out.push_back(c);
    }
  }
  return out;
}

// The nodes made for elements that are still open, in document order: the
// children of every open element lie together at the end, above those of its
// ancestors. The nodes are kept in chunks that are never moved, so gathering
// a long child list costs no copying and at most one chunk of spare room; a
// closing element takes its children over, moved bytewise, in one block of
// exactly their number. The first chunk is held in place, so a part whose
// open elements never have more than its number of pending nodes takes no
// chunk from the heap. Each further chunk is twice the size of the one
// before, up to a largest size, so a usual part takes a few of them. A chunk
// of the largest size is given back as soon as its nodes have moved into
// their block (its pages go back at once: returned_pages.hpp): a long child list is then never held twice, pending and
// in its block, however long it is.
class PendingNodes {
 public:
  // `scratch` holds the list of chunks.
  explicit PendingNodes(std::pmr::memory_resource* scratch) : chunks_(scratch) {
    chunks_.push_back(reinterpret_cast<XmlNode*>(first_chunk_));
  }
  PendingNodes(const PendingNodes&) = delete;
  PendingNodes& operator=(const PendingNodes&) = delete;
  ~PendingNodes() {
    for (std::size_t i = 0; i < size_; ++i) std::destroy_at(at(i));
    for (std::size_t k = 1; k < chunks_.size(); ++k) give_back(k);
  }

  std::size_t size() const { return size_; }
  // The node at index `i`, which stays in place until it is handed on or
  // dropped.
  XmlNode& operator[](std::size_t i) const { return *at(i); }
  template <class... Args>
  XmlNode& emplace_back(Args&&... args) {
    if (next_ == chunk_end_) enter_chunk(chunk_of(size_));
    XmlNode* slot = new (next_) XmlNode(std::forward<Args>(args)...);
    ++next_;
    ++size_;
    return *slot;
  }
  // Drops the last node. The node before it, if any, lies just before it
  // in the same chunk, so the next node goes where it was.
  void pop_back() {
    --size_;
    std::destroy_at(--next_);
  }
  // The end of the chunk that holds the last node.
  XmlNode* last_chunk_end() const { return chunk_end_; }
  // Hands the nodes after the element `node`, at index `parent`, on to it
  // as its children; the next node then goes right after the element, in
  // its chunk, which ends at `parent_chunk_end` (a full chunk sends it on).
  // The chunks of the largest size that held the children go back as their
  // nodes move.
  void hand_children_to(std::size_t parent, XmlNode* node, XmlNode* parent_chunk_end, XmlArena& arena) {
    const std::size_t first = parent + 1;
    XmlNode* to = node->element()->children.assign_uninitialized(size_ - first, &arena);
    if (first == size_) {
      // No children: nothing to copy (an empty list has no storage).
    } else if (parent_chunk_end == chunk_end_) {
      // The children lie in the element's chunk, right after it.
      move_nodes(to, node + 1, size_ - first);
    } else {
      const std::size_t parent_chunk = chunk_of(parent);
      for (std::size_t i = first; i < size_;) {
        const std::size_t k = chunk_of(i);
        const std::size_t n = std::min(chunk_start(k) + chunk_size(k) - i, size_ - i);
        std::memcpy(static_cast<void*>(to), static_cast<const void*>(at(i)), n * sizeof(XmlNode));
        to += n;
        i += n;
        if (k != parent_chunk && chunk_size(k) == kLargest) give_back(k);
      }
    }
    size_ = first;
    next_ = node + 1;
    chunk_end_ = parent_chunk_end;
  }

 private:
  // The nodes of the first two chunks and of the largest ones (1 MiB).
  static constexpr std::size_t kFirst = 64;
  static constexpr std::size_t kLargest = 32768;
  static constexpr std::size_t kFirstShift = std::countr_zero(kFirst);
  // The first chunk of the largest size.
  static constexpr std::size_t kFirstLargest = std::countr_zero(kLargest) - kFirstShift + 1;
  static_assert(std::has_single_bit(kFirst) && std::has_single_bit(kLargest) && kFirst < kLargest);

  // Chunk k >= 1 holds the nodes from kFirst << (k - 1) on, up to the
  // largest size; past it every chunk holds kLargest.
  static std::size_t chunk_of(std::size_t i) {
    if (i >= kLargest) return i / kLargest + (kFirstLargest - 1);
    return i < kFirst ? 0 : static_cast<std::size_t>(std::bit_width(i)) - kFirstShift;
  }
  static std::size_t chunk_start(std::size_t k) {
    if (k >= kFirstLargest) return (k - (kFirstLargest - 1)) * kLargest;
    return k == 0 ? 0 : kFirst << (k - 1);
  }
  static std::size_t chunk_size(std::size_t k) {
    if (k >= kFirstLargest) return kLargest;
    return k == 0 ? kFirst : kFirst << (k - 1);
  }
  XmlNode* at(std::size_t i) const {
    const std::size_t k = chunk_of(i);
    return chunks_[k] + (i - chunk_start(k));
  }
  // Moves `n` nodes bytewise. Most elements have up to four children, whose
  // bytes are copied in place, as a copy of a known size is; a library call
  // costs more than they do.
  static void move_nodes(XmlNode* to, const XmlNode* from, std::size_t n) {
    void* const target = static_cast<void*>(to);
    const void* const source = static_cast<const void*>(from);
    switch (n) {
      case 1:
        std::memcpy(target, source, sizeof(XmlNode));
        break;
      case 2:
        std::memcpy(target, source, 2 * sizeof(XmlNode));
        break;
      case 3:
        std::memcpy(target, source, 3 * sizeof(XmlNode));
        break;
      case 4:
        std::memcpy(target, source, 4 * sizeof(XmlNode));
        break;
      default:
        std::memcpy(target, source, n * sizeof(XmlNode));
    }
  }
  // Makes chunk `k` the one the next node goes to, from its start; a chunk
  // not yet taken, or given back, is taken again.
  void enter_chunk(std::size_t k) {
    if (k == chunks_.size()) chunks_.push_back(nullptr);
    if (!chunks_[k]) chunks_[k] = take(k);
    next_ = chunks_[k];
    chunk_end_ = next_ + chunk_size(k);
  }
  static XmlNode* take(std::size_t k) {
    if (k >= kFirstLargest) return static_cast<XmlNode*>(take_returned_pages(kLargest * sizeof(XmlNode)));
    return static_cast<XmlNode*>(::operator new(chunk_size(k) * sizeof(XmlNode)));
  }
  // Gives chunk `k` (not the one in place) back, if it is held.
  void give_back(std::size_t k) {
    XmlNode* const chunk = std::exchange(chunks_[k], nullptr);
    if (!chunk) return;
    if (k >= kFirstLargest)
      give_back_returned_pages(chunk, kLargest * sizeof(XmlNode));
    else
      ::operator delete(chunk);
  }

  alignas(XmlNode) std::byte first_chunk_[kFirst * sizeof(XmlNode)];
  std::pmr::vector<XmlNode*> chunks_;
  std::size_t size_ = 0;
  // Where the next node goes, and the end of its chunk.
  XmlNode* next_ = reinterpret_cast<XmlNode*>(first_chunk_);
  XmlNode* chunk_end_ = reinterpret_cast<XmlNode*>(first_chunk_) + kFirst;
};

// Builds the element tree of a part. Every element is made in place among
// the pending nodes, after the pending children of its parent, with its
// attributes stored in one block; when its end tag comes, the children
// gathered after it move, bytewise, into one block of exactly their number,
// and it stays where it is as a pending child of its parent. The blocks, and
// the long names and texts, are carved from one arena for the part.
class TreeBuilder {
 public:
  using Result = XmlElement;

  // Room for the open elements of a usual part, taken at once from the
  // builder's scratch room. A tree for an XmlPart is built in an arena that
  // keeps its chunks.
  explicit TreeBuilder(std::string_view input, bool for_part = false, XmlChunkPool* pool = nullptr)
      : arena_(input, for_part, pool) {
    open_.reserve(32);
  }

  bool has_open() const { return !open_.empty(); }
  std::string_view open_name() const { return open_.back().node->element()->name; }
  // How many elements are open: the depth of the next one opened.
  std::size_t open_count() const { return open_.size(); }
  bool has_root() const { return root_.has_value(); }
  std::string_view failure() const { return "multiple root elements"; }

  void begin_attributes() { attributes_.clear(); }
  bool add_attribute(std::string_view name, std::string_view value) {
    return XmlAttributes::insert_into(attributes_, name, value);
  }
  // With InSourceWord, the name and every attribute lie in the input with
  // sixteen bytes readable from each.
  template <class... InSource>
  bool open(std::string_view name, bool empty, InSource... in_source) {
    const std::size_t at = pending_.size();
    XmlNode& node = pending_.emplace_back(std::in_place_type<XmlElement>, name, arena_, in_source...);
    if (!attributes_.empty()) {
      attributes_.settle();
      node.element()->attributes.assign_sorted_into_empty(attributes_, arena_, in_source...);
    }
    if (!empty) {
      open_.push_back({&node, at, pending_.last_chunk_end()});
      return true;
    }
    return open_.empty() ? take_root() : true;
  }
  bool close() {
    const OpenElement top = open_.back();
    open_.pop_back();
    pending_.hand_children_to(top.index, top.node, top.chunk_end, arena_);
    return open_.empty() ? take_root() : true;
  }
  bool text(std::string_view text) {
    pending_.emplace_back(text, arena_);
    return true;
  }
  bool comment(std::string_view) { return true; }
  bool instruction(std::string_view) { return true; }
  // Where the element just opened or closed lies in the part's bytes; only
  // the spanning builder keeps it.
  void opened_at(std::size_t, std::size_t, bool) {}
  void closed_at(std::size_t, std::size_t) {}
  Result finish() { return std::move(*root_); }
  // The tree as a part, with the chunks of an arena that keeps them.
  XmlPart finish_part() { return XmlPart(std::move(*root_), arena_.take_chunks()); }

 protected:
  // The room in place that the working lists take their blocks from first.
  std::pmr::memory_resource* scratch() { return &scratch_; }

 private:
  // An element whose end tag is still to come: its node, which stays in
  // place while it is pending, and its index among the pending nodes.
  struct OpenElement {
    XmlNode* node;
    std::size_t index;
    // The end of the pending chunk that holds the node.
    XmlNode* chunk_end;
  };

  // Makes the complete top-level element, the only pending node, the root.
  // A second root fails once it is complete, so that the faults inside it
  // are met first.
  bool take_root() {
    if (root_) return false;
    root_.emplace(std::move(*pending_[0].element()));
    pending_.pop_back();
    return true;
  }

  // Room in place for the working lists below, so that a usual part takes
  // none of them from the heap; a larger one goes on to the heap.
  alignas(std::max_align_t) std::byte scratch_room_[2048];
  std::pmr::monotonic_buffer_resource scratch_{scratch_room_, sizeof scratch_room_};
  XmlArena arena_;
  // The elements whose end tag is still to come, outermost first.
  std::pmr::vector<OpenElement> open_{&scratch_};
  PendingNodes pending_{&scratch_};
  // The start tag's attributes, sorted by name, viewing the part's bytes or
  // the parser's normalized values until the element is made.
  XmlAttributes::ViewList attributes_;
  std::optional<XmlElement> root_;
};

// Builds the element tree of a read-only part.
class PartTreeBuilder : public TreeBuilder {
 public:
  using Result = XmlPart;

  PartTreeBuilder(std::string_view input, XmlChunkPool* pool) : TreeBuilder(input, true, pool) {}
  Result finish() { return finish_part(); }
};

// Builds the element tree of a read-only part less what `Rule` leaves out.
// An element left out, and everything inside it, is read as the tree
// builder reads it (its attributes still checked for repeated names) but
// makes no node; only its name is kept while it is open, for its end tag to
// be matched. The rule is asked, for each element whose parent is kept,
// keeps(depth, name, empty) (the root, at depth 0, is always kept); it hears
// closed(depth) for each kept element whose end tag comes, and is asked
// keeps_text(open), with the number of elements open, for text inside a
// kept element.
template <class Rule>
class LeavingOutTreeBuilder : public TreeBuilder {
 public:
  using Result = XmlPart;

  LeavingOutTreeBuilder(std::string_view input, Rule rule, XmlChunkPool* pool)
      : TreeBuilder(input, true, pool), rule_(std::move(rule)) {
    left_out_.reserve(16);
  }

  bool has_open() const { return !left_out_.empty() || TreeBuilder::has_open(); }
  std::string_view open_name() const { return left_out_.empty() ? TreeBuilder::open_name() : left_out_.back(); }

  template <class... InSource>
  bool open(std::string_view name, bool empty, InSource... in_source) {
    if (left_out_.empty()) {
      const std::size_t depth = open_count();
      if (depth == 0 || rule_.keeps(depth, name, empty)) return TreeBuilder::open(name, empty, in_source...);
    }
    if (!empty) left_out_.push_back(name);
    return true;
  }
  bool close() {
    if (!left_out_.empty()) {
      left_out_.pop_back();
      return true;
    }
    rule_.closed(open_count() - 1);
    return TreeBuilder::close();
  }
  bool text(std::string_view text) {
    return left_out_.empty() && rule_.keeps_text(open_count()) ? TreeBuilder::text(text) : true;
  }
  Result finish() { return finish_part(); }

 private:
  Rule rule_;
  // The names of the open elements left out, outermost first; they view the
  // parsed text. Held in the builder's scratch room, as its other working
  // lists are, so that a usual part takes no heap block for them.
  std::pmr::vector<std::string_view> left_out_{scratch()};
};

// Leaves out the branches a KeepRule gives nothing of; below an element
// kept with its whole subtree, nothing is asked.
class KeptBranches {
 public:
  explicit KeptBranches(KeepRule keep) : keep_(keep) {}

  bool keeps(std::size_t depth, std::string_view name, bool empty) {
    if (depth > whole_below_) return true;
    const Kept kept = keep_(depth, name);
    if (kept == Kept::subtree && !empty) whole_below_ = depth;
    return kept != Kept::nothing;
  }
  void closed(std::size_t depth) {
    if (depth == whole_below_) whole_below_ = kNone;
  }
  bool keeps_text(std::size_t) const { return true; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  KeepRule keep_;
  // The depth of the open element kept with its whole subtree, below which
  // nothing is asked; kNone when there is none.
  std::size_t whole_below_ = kNone;
};

// Leaves out the tail of the child list that a ChildBound bounds: the
// counted child that passes the bound is kept bare, and nothing after it in
// that list is kept.
class BoundedChildren {
 public:
  explicit BoundedChildren(const ChildBound& bound)
      : path_(bound.path), counted_(bound.counted), most_(bound.most), levels_(bound.path.size()) {}

  bool keeps(std::size_t depth, std::string_view name, bool empty) {
    // Nearly every element lies below the next level the path or the list
    // could take: it is kept unless its list has passed the bound (only
    // then inside the bare child that passed it).
    if (depth > matched_ + 1) return !past_;
    if (matched_ < levels_) {
      // The first element of the next name on the path, below the path's
      // elements open so far, is the next one; later ones of that name are
      // not on the path.
      if (depth == matched_ + 1 && matched_ == seen_ && has_local_name(name, path_[matched_])) {
        ++seen_;
        if (!empty) ++matched_;
      }
      return true;
    }
    if (depth <= levels_) return true;
    // A child of the bounded list.
    if (past_) return false;
    if (counted(name) && ++count_ > most_) past_ = true;
    return true;
  }
  void closed(std::size_t depth) {
    if (depth == matched_ && matched_ > 0) {
      --matched_;
      past_ = false;
    }
  }
  // Text inside the bounded list, or inside its child that passed the
  // bound, goes once that child has come.
  bool keeps_text(std::size_t open) const { return !past_ || open <= levels_; }

 private:
  bool counted(std::string_view name) const {
    const std::string_view local = local_name(name);
    return std::ranges::find(counted_, local) != counted_.end();
  }

  std::span<const std::string_view> path_;
  std::span<const std::string_view> counted_;
  std::uint64_t most_;
  std::size_t levels_;
  // How many elements of the path are open, outermost first, and how many
  // of its names have been met: a path element that closes is not met again.
  std::size_t matched_ = 0;
  std::size_t seen_ = 0;
  std::uint64_t count_ = 0;
  // Whether the bounded list's counted children have passed the bound.
  bool past_ = false;
};

// Builds the element tree and records the byte span of every element, its
// children's spans pairing one to one with its element children.
class SpanningTreeBuilder : public TreeBuilder {
 public:
  using Result = XmlPartWithSpans;
  using TreeBuilder::TreeBuilder;

  void opened_at(std::size_t start, std::size_t content_start, bool empty) {
    if (empty) {
      attach_span({start, content_start, content_start, content_start, {}});
    } else {
      open_.push_back({start, content_start, 0, 0, {}});
    }
  }
  void closed_at(std::size_t content_end, std::size_t end) {
    XmlElementSpan span = std::move(open_.back());
    open_.pop_back();
    span.content_end = content_end;
    span.end = end;
    attach_span(std::move(span));
  }
  // Offsets into transcoded text are not offsets into the part's bytes.
  void input_was_transcoded() { transcoded_ = true; }
  Result finish() {
    if (transcoded_) root_span_.reset();
    return {TreeBuilder::finish(), std::move(root_span_)};
  }

 private:
  void attach_span(XmlElementSpan span) {
    if (open_.empty()) {
      root_span_.emplace(std::move(span));
    } else {
      open_.back().children.push_back(std::move(span));
    }
  }

  std::vector<XmlElementSpan> open_;
  std::optional<XmlElementSpan> root_span_;
  bool transcoded_ = false;
};

// Builds the flat document: every node in document order with its parent,
// attributes in document order, and prefixes resolved to namespace URIs
// (namespace declarations are consumed, not kept as attributes). Adjacent
// pieces of character data (text, references, CDATA) form one text node.
class DocumentBuilder {
 public:
  using Result = XmlDocument;

  DocumentBuilder(std::string_view s, std::uint32_t max_nodes) : max_nodes_(max_nodes) {
    doc_.text_length = s.size();
    doc_.nodes.push_back(XmlDocumentNode{XmlNodeKind::document, kNoNode, kNoNamespace, {}, 0, 0, kNoNode, kNoNode});
    last_child_.push_back(kNoNode);
  }

  bool has_open() const { return open_.size() > 1; }
  std::string_view open_name() const { return open_.back().qualified; }
  bool has_root() const { return doc_.root_element != kNoNode; }
  std::string_view failure() const { return failure_; }

  void begin_attributes() {
    pending_.clear();
    names_.clear();
  }
  bool add_attribute(std::string_view name, std::string_view value) {
    if (!XmlAttributes::insert_into(names_, name, value)) return false;
    pending_.emplace_back(std::string(name), std::string(value));
    return true;
  }
  bool open(std::string_view name, bool empty);
  bool close() {
    scopes_.resize(open_.back().scope_size);
    open_.pop_back();
    last_child_.pop_back();
    return true;
  }
  bool text(std::string_view text) {
    const std::uint32_t last = last_child_.back();
    if (last != kNoNode && doc_.nodes[last].kind == XmlNodeKind::text) {
      doc_.nodes[last].name += text;
      return true;
    }
    return add_node(XmlNodeKind::text, std::string(text)) != kNoNode;
  }
  bool comment(std::string_view body) { return add_node(XmlNodeKind::comment, std::string(body)) != kNoNode; }
  bool instruction(std::string_view body) { return add_node(XmlNodeKind::instruction, std::string(body)) != kNoNode; }
  void opened_at(std::size_t, std::size_t, bool) {}
  void closed_at(std::size_t, std::size_t) {}
  Result finish() { return std::move(doc_); }

 private:
  std::uint32_t add_node(XmlNodeKind kind, std::string name) {
    if (doc_.nodes.size() > max_nodes_) {
      failure_ = "too many nodes";
      return kNoNode;
    }
    const std::uint32_t index = static_cast<std::uint32_t>(doc_.nodes.size());
    const std::uint32_t parent = open_.empty() ? 0 : open_.back().node;
    doc_.nodes.push_back(XmlDocumentNode{kind, parent, kNoNamespace, std::move(name), 0, 0, kNoNode, kNoNode});
    std::uint32_t& last = last_child_.back();
    if (last == kNoNode)
      doc_.nodes[parent].first_child = index;
    else
      doc_.nodes[last].next_sibling = index;
    last = index;
    return index;
  }
  // The URI bound to `prefix` (empty: the default namespace), or nothing.
  std::optional<std::uint32_t> lookup(std::string_view prefix) const {
    for (std::size_t i = scopes_.size(); i-- > 0;)
      if (scopes_[i].first == prefix) return scopes_[i].second;
    if (prefix.empty()) return kNoNamespace;
    if (prefix == "xml") return intern(kXmlNamespaceUri);
    return std::nullopt;
  }
  std::uint32_t intern(std::string_view uri) const {
    for (std::size_t i = 0; i < doc_.namespaces.size(); ++i)
      if (doc_.namespaces[i] == uri) return static_cast<std::uint32_t>(i);
    doc_.namespaces.emplace_back(uri);
    return static_cast<std::uint32_t>(doc_.namespaces.size() - 1);
  }

  struct OpenNode {
    std::string qualified;
    std::size_t scope_size;
    std::uint32_t node;
  };

  // The open elements, the document node first.
  std::vector<OpenNode> open_{OpenNode{{}, 0, 0}};
  // The last child added under each open node.
  std::vector<std::uint32_t> last_child_;
  // Prefix bindings in scope, innermost last; kNoNamespace undeclares.
  std::vector<std::pair<std::string, std::uint32_t>> scopes_;
  std::vector<std::pair<std::string, std::string>> pending_;
  // The names of pending_, for the check that none repeats.
  XmlAttributes::ViewList names_;
  mutable XmlDocument doc_;
  std::uint32_t max_nodes_;
  std::string_view failure_;
};

bool DocumentBuilder::open(std::string_view name, bool empty) {
  const std::size_t scope_size = scopes_.size();
  for (auto& [qualified, value] : pending_) {
    std::string_view q = qualified;
    if (q == "xmlns") {
      scopes_.emplace_back(std::string(), value.empty() ? kNoNamespace : intern(value));
    } else if (q.starts_with("xmlns:")) {
      if (q.size() == 6 || q.find(':', 6) != std::string_view::npos) {
        failure_ = "malformed qualified name";
        return false;
      }
      if (value.empty()) {
        failure_ = "a prefix cannot be undeclared";
        return false;
      }
      scopes_.emplace_back(std::string(q.substr(6)), intern(value));
    }
  }
  // A qualified name is a local name alone or "prefix:local" with both parts
  // present and one colon: ":x", "p:" and "a:b:c" are refused, so no two
  // spellings can stand for the same name.
  auto split = [](std::string_view q) -> std::optional<std::pair<std::string_view, std::string_view>> {
    const std::size_t colon = q.find(':');
    if (colon == std::string_view::npos) return std::pair<std::string_view, std::string_view>{{}, q};
    if (colon == 0 || colon + 1 == q.size() || q.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    return std::pair{q.substr(0, colon), q.substr(colon + 1)};
  };
  const auto qualified_name = split(name);
  if (!qualified_name) {
    failure_ = "malformed qualified name";
    return false;
  }
  const auto [prefix, local] = *qualified_name;
  const auto ns = lookup(prefix);
  if (!ns) {
    failure_ = "unbound prefix";
    return false;
  }
  const std::uint32_t node = add_node(XmlNodeKind::element, std::string(local));
  if (node == kNoNode) return false;
  if (open_.size() == 1) {
    if (doc_.root_element != kNoNode) {
      failure_ = "multiple root elements";
      return false;
    }
    doc_.root_element = node;
  }
  XmlDocumentNode& element = doc_.nodes[node];
  element.ns = *ns;
  element.first_attribute = static_cast<std::uint32_t>(doc_.attributes.size());
  for (auto& [qualified, value] : pending_) {
    std::string_view q = qualified;
    if (q == "xmlns" || q.starts_with("xmlns:")) continue;
    const auto attribute_name = split(q);
    if (!attribute_name) {
      failure_ = "malformed qualified name";
      return false;
    }
    const auto [a_prefix, a_local] = *attribute_name;
    std::uint32_t a_ns = kNoNamespace;
    if (!a_prefix.empty()) {
      const auto bound = lookup(a_prefix);
      if (!bound || *bound == kNoNamespace) {
        failure_ = "unbound attribute prefix";
        return false;
      }
      a_ns = *bound;
      // Two prefixes bound to one namespace name the same attribute.
      for (std::size_t i = element.first_attribute; i < doc_.attributes.size(); ++i)
        if (doc_.attributes[i].ns == a_ns && doc_.attributes[i].local == a_local) {
          failure_ = "duplicate attribute";
          return false;
        }
    }
    doc_.attributes.push_back(XmlDocumentAttribute{std::string(a_local), a_ns, std::move(value)});
  }
  doc_.nodes[node].attribute_count = static_cast<std::uint32_t>(doc_.attributes.size()) - element.first_attribute;
  if (empty) {
    scopes_.resize(scope_size);
  } else {
    open_.push_back(OpenNode{std::string(name), scope_size, node});
    last_child_.push_back(kNoNode);
  }
  return true;
}

// Builds nothing: keeps only what the parse needs to check the part as the
// tree builder does (the open element names, the one root, unique
// attribute names). The builders below hand elements to a visitor as their
// start tags are read.
class CheckingBuilder {
 public:
  struct Result {};

  CheckingBuilder() { open_.reserve(8); }

  bool has_open() const { return !open_.empty(); }
  std::string_view open_name() const { return open_.back(); }
  bool has_root() const { return has_root_; }
  std::string_view failure() const { return "multiple root elements"; }

  void begin_attributes() { attributes_.clear(); }
  bool add_attribute(std::string_view name, std::string_view value) {
    return XmlAttributes::insert_into(attributes_, name, value);
  }
  bool close() {
    open_.pop_back();
    return open_.empty() ? take_root() : true;
  }
  bool text(std::string_view) { return true; }
  bool comment(std::string_view) { return true; }
  bool instruction(std::string_view) { return true; }
  void opened_at(std::size_t, std::size_t, bool) {}
  void closed_at(std::size_t, std::size_t) {}
  Result finish() { return {}; }

 protected:
  // What the tree builder does with a start tag, less the element.
  bool open(std::string_view name, bool empty) {
    if (!empty) {
      open_.push_back(name);
      return true;
    }
    return open_.empty() ? take_root() : true;
  }

  // Room in place for the list of open elements below, so that a usual part
  // takes none of it from the heap; a larger one goes on to the heap.
  alignas(std::max_align_t) std::byte scratch_room_[512];
  std::pmr::monotonic_buffer_resource scratch_{scratch_room_, sizeof scratch_room_};
  // The names of the elements whose end tag is still to come, outermost
  // first; they view the parsed text.
  std::pmr::vector<std::string_view> open_{&scratch_};
  XmlAttributes::ViewList attributes_;

 private:
  // As in the tree builder, a second root fails once it is complete.
  bool take_root() { return !std::exchange(has_root_, true); }

  bool has_root_ = false;
};

// Hands every element child of the root, with its attributes, to a visitor.
class RootChildrenBuilder : public CheckingBuilder {
 public:
  RootChildrenBuilder(std::string_view, const RootChildVisitor& visit) : visit_(visit) {}

  bool open(std::string_view name, bool empty) {
    if (open_.size() == 1) {
      attributes_.settle();
      visit_(name, attributes_);
    }
    return CheckingBuilder::open(name, empty);
  }

 private:
  const RootChildVisitor& visit_;
};

// Hands every element's name, with the number of elements open around it,
// to a visitor.
class ElementsBuilder : public CheckingBuilder {
 public:
  ElementsBuilder(std::string_view, const ElementVisitor& visit) : visit_(visit) {}

  bool open(std::string_view name, bool empty) {
    visit_(name, open_.size());
    return CheckingBuilder::open(name, empty);
  }

 private:
  const ElementVisitor& visit_;
};

template <class Builder>
class Parser {
 public:
  Parser(std::string_view input, std::size_t base_offset, std::string_view part, ParseBudget& budget, Builder& builder)
      : s_(input),
        base_(base_offset),
        part_(part),
        budget_(budget),
        b_(builder),
        valid_utf8_(json::is_valid_utf8(input)),
        totals_roomy_(budget.xml_events + input.size() < budget.limits.max_xml_events &&
                      budget.xml_text_bytes + input.size() < budget.limits.max_xml_text_bytes) {}

  std::expected<typename Builder::Result, PackageError> run();

 private:
  // ---- failures ----
  std::unexpected<PackageError> malformed(std::string message, std::size_t at) const {
    return std::unexpected(PackageError::malformed_xml(std::string(part_), std::move(message), base_ + at));
  }
  std::unexpected<PackageError> limit(std::string_view name) const {
    return std::unexpected(resource_limit_error(part_, name));
  }
  std::unexpected<PackageError> unsafe(std::string_view reason) const {
    return std::unexpected(PackageError::unsafe_xml(std::string(part_), reason));
  }
  std::unexpected<PackageError> refused() const {
    return std::unexpected(PackageError::malformed_xml(std::string(part_), std::string(b_.failure()), 0));
  }

  // The offset of the first invalid UTF-8 byte of a piece of the input, or
  // npos. A piece always begins and ends at markup, which is ASCII, so when
  // the whole input is valid, so is every piece.
  std::size_t invalid_utf8_at(std::string_view piece) const {
    return valid_utf8_ ? std::string_view::npos : json::invalid_utf8_at(piece);
  }

  bool count_event() { return count_item(budget_.xml_events, budget_.limits.max_xml_events); }
  bool add_text_bytes(std::uint64_t n) {
    return add_bytes(budget_.xml_text_bytes, n, budget_.limits.max_xml_text_bytes);
  }

  // The offset just past the start tag at `lt` (its first '>' outside quoted
  // values), or nothing when the tag is not closed.
  std::optional<std::size_t> tag_end(std::size_t lt) const;
  // A failure within the start tag at `lt`, with `message` or the limit
  // `name`: the tag is first made sure to be closed at all, since an
  // unclosed tag is the error a reader meets first.
  [[gnu::cold]] std::unexpected<PackageError> tag_failure(std::size_t lt, std::string message) const;
  [[gnu::cold]] std::unexpected<PackageError> tag_limit(std::size_t lt, std::string_view name) const;

  // Always inlined, as end_tag is: most runs of text lie inside the root.
  [[gnu::always_inline]] std::expected<void, PackageError> add_text(std::string_view text, std::size_t end);
  // Each handles the markup at the given offset and returns the offset just
  // past it. start_tag reads a start tag that usual_start_tag leaves to it.
  std::expected<std::size_t, PackageError> start_tag(std::size_t lt);
  // A start tag read up to the making of its element.
  struct StartTag {
    std::string_view name;
    // The offset just past the tag.
    std::size_t end = 0;
    bool empty = false;
  };
  // Whether the builder makes the elements of usual tags from names and
  // values marked as InSourceWord.
  static constexpr bool kReadsWords = requires(Builder& b) { b.open(std::string_view(), false, InSourceWord{}); };
  // Reads the start tag at `lt` in the shape nearly every tag has (each
  // attribute name followed at once by '=' and a quote, no value to
  // normalise, no name repeated, valid UTF-8, no limit reached, and for a
  // builder that reads words, at least fourteen bytes of input after it),
  // with the limits checked once for the whole tag. Then counts the tag as
  // read_start_tag would and returns true; otherwise returns false, leaving
  // the budget as it was, and the tag is for read_start_tag to read from its
  // start.
  bool read_usual_start_tag(std::size_t lt, StartTag& tag);
  // Handles the start tag at `lt` when it has the usual shape: returns the
  // offset just past it, kRefused when the builder refuses its element, or 0
  // when the tag is for read_start_tag. A function of its own, with the
  // builder's work on the element inlined: the run loop around it keeps its
  // registers, and the element is made without a call.
  static constexpr std::size_t kRefused = static_cast<std::size_t>(-1);
  std::size_t usual_start_tag(std::size_t lt);
  // Makes the element of a tag read at `lt`; false when the builder refuses
  // it. With InSourceWord, every name and value of the tag lies in the input
  // with sixteen bytes readable from it.
  template <class... InSource>
  bool make_element(std::size_t lt, const StartTag& tag, InSource... in_source);
  // Reads any start tag, each check in its place, and reports the first
  // fault.
  std::expected<StartTag, PackageError> read_start_tag(std::size_t lt);
  // Always inlined into the run loop, which meets an end tag about as often
  // as a start tag: as a call it would hand its result back through memory.
  [[gnu::always_inline]] std::expected<std::size_t, PackageError> end_tag(std::size_t lt);
  std::expected<std::size_t, PackageError> reference(std::size_t amp);

  std::string_view s_;
  std::size_t base_;
  std::string_view part_;
  ParseBudget& budget_;
  Builder& b_;
  const bool valid_utf8_;
  // Whether neither running total of the budget can reach its cap within
  // the input, whatever it holds: an event takes up at least one byte of it
  // (the input's end, counted last, aside), and no text, name or value
  // counts more bytes than it takes up. A start tag of the usual shape then
  // need not look at them.
  const bool totals_roomy_;
  std::size_t depth_ = 0;
  // The normalized attribute values of the start tag being read, which the
  // builder views until the tag's element is made; a value never moves once
  // stored.
  std::forward_list<std::string> normalized_;
};

template <class Builder>
std::optional<std::size_t> Parser<Builder>::tag_end(std::size_t lt) const {
  char quote = 0;
  for (std::size_t i = lt + 1; i < s_.size(); ++i) {
    const char c = s_[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::nullopt;
}

template <class Builder>
std::unexpected<PackageError> Parser<Builder>::tag_failure(std::size_t lt, std::string message) const {
  auto end = tag_end(lt);
  if (!end) return malformed("unclosed start tag", s_.size());
  return malformed(std::move(message), *end);
}

template <class Builder>
std::unexpected<PackageError> Parser<Builder>::tag_limit(std::size_t lt, std::string_view name) const {
  if (!tag_end(lt)) return malformed("unclosed start tag", s_.size());
  return limit(name);
}

template <class Builder>
inline std::expected<void, PackageError> Parser<Builder>::add_text(std::string_view text, std::size_t end) {
  if (b_.has_open()) {
    if (!b_.text(text)) return refused();
    return {};
  }
  if (!is_all_white_space(text)) return malformed("text outside root element", end);
  return {};
}

template <class Builder>
std::expected<std::size_t, PackageError> Parser<Builder>::start_tag(std::size_t lt) {
  const StartTag tag = VELMORA_TRY(read_start_tag(lt));
  if (!make_element(lt, tag)) return refused();
  return tag.end;
}

template <class Builder>
[[gnu::flatten, gnu::noinline]] std::size_t Parser<Builder>::usual_start_tag(std::size_t lt) {
  StartTag tag;
  if (!read_usual_start_tag(lt, tag)) return 0;
  if constexpr (kReadsWords) {
    return make_element(lt, tag, InSourceWord{}) ? tag.end : kRefused;
  } else {
    return make_element(lt, tag) ? tag.end : kRefused;
  }
}

template <class Builder>
template <class... InSource>
bool Parser<Builder>::make_element(std::size_t lt, const StartTag& tag, InSource... in_source) {
  if (!b_.open(tag.name, tag.empty, in_source...)) return false;
  b_.opened_at(base_ + lt, base_ + tag.end, tag.empty);
  if (!tag.empty) ++depth_;
  return true;
}

template <class Builder>
bool Parser<Builder>::read_usual_start_tag(std::size_t lt, StartTag& tag) {
  if (!valid_utf8_) return false;
  // The input as a local, which the stores to the builder's list cannot
  // change.
  const std::string_view text = s_;
  const std::size_t n = text.size();
  const char* const s = text.data();
  std::size_t p = name_end(text, lt + 1);
  if (p == lt + 1) return false;
  tag.name = std::string_view(s + lt + 1, p - lt - 1);
  b_.begin_attributes();
  std::uint64_t count = 0, bytes = 0;
  for (;;) {
    // A tag of the usual shape lies well before the input's end: with
    // sixteen bytes left at each step, the bytes looked at one by one below
    // need no bound check of their own, and the last of them is for the
    // white space run alone.
    if (n - p < 16) return false;
    const std::size_t before = p;
    // Nearly always one space, or none, before what comes next.
    if (s[p] == ' ') ++p;
    while (is_ascii_space(s[p]))
      if (++p == n) return false;
    if (s[p] == '>') {
      tag.end = p + 1;
      break;
    }
    if (s[p] == '/') {
      if (p + 1 >= n || s[p + 1] != '>') return false;
      tag.empty = true;
      tag.end = p + 2;
      break;
    }
    if (p == before) return false;
    const std::size_t name_start = p;
    auto attribute = usual_attribute(text, p);
    if (!attribute) {
      p = name_end(text, p);
      if (p == name_start || p + 1 >= n || s[p] != '=' || (s[p + 1] != '"' && s[p + 1] != '\'')) return false;
      const QuotedValue quoted = scan_quoted_value(text, p + 1);
      if (quoted.close == std::string_view::npos || quoted.needs_normalizing) return false;
      attribute.emplace(p, quoted.close);
    }
    const std::string_view name(s + name_start, attribute->equals - name_start);
    const std::string_view value(s + attribute->equals + 2, attribute->close - attribute->equals - 2);
    // One too many is left to the checked reading, which names the limit.
    if (++count > budget_.limits.max_attributes_per_element) return false;
    bytes += name.size() + value.size();
    if (!b_.add_attribute(name, value)) return false;
    p = attribute->close + 1;
  }
  // Every name and value of the tag begins before its last two bytes: with
  // fourteen bytes of input after the tag, sixteen are readable from each,
  // for a builder that reads them so.
  if (kReadsWords && n - tag.end < 14) return false;
  // Every running total only grows within the tag, so its total within its
  // cap means each step of it was.
  const ParseLimits& limits = budget_.limits;
  const std::uint64_t events = budget_.xml_events;
  const std::uint64_t text_bytes = budget_.xml_text_bytes;
  if (depth_ >= limits.max_xml_depth || count > limits.max_attributes_per_element ||
      bytes > limits.max_attribute_bytes ||
      (!totals_roomy_ && (events >= limits.max_xml_events || text_bytes > limits.max_xml_text_bytes ||
                          bytes > limits.max_xml_text_bytes - text_bytes)))
    return false;
  budget_.xml_events = events + 1;
  budget_.xml_text_bytes = text_bytes + bytes;
  return true;
}

template <class Builder>
auto Parser<Builder>::read_start_tag(std::size_t lt) -> std::expected<StartTag, PackageError> {
  // One pass over the tag; each failure is reported by tag_failure or
  // tag_limit.
  const std::size_t n = s_.size();
  auto fail = [this, lt](std::string message) { return tag_failure(lt, std::move(message)); };
  auto fail_limit = [this, lt](std::string_view name) { return tag_limit(lt, name); };

  std::size_t p = name_end(s_, lt + 1);
  std::string_view name(s_.data() + lt + 1, p - lt - 1);
  if (name.empty()) {
    if (!tag_end(lt)) return malformed("unclosed start tag", n);
    return malformed("empty element name", lt + 1);
  }
  if (!count_event()) return fail_limit("xmlEvents");
  if (depth_ >= budget_.limits.max_xml_depth) return fail_limit("xmlDepth");
  if (invalid_utf8_at(name) != std::string_view::npos)
    return fail(encoding_failure("UTF-8: invalid byte sequence in a name"));

  b_.begin_attributes();
  // Most start tags have no value to normalise: the list is seldom cleared.
  if (!normalized_.empty()) normalized_.clear();
  std::uint64_t count = 0, attribute_bytes = 0;
  bool empty = false;
  std::size_t end = 0;
  for (;;) {
    const std::size_t before = p;
    while (p < n && is_ascii_space(s_[p])) ++p;
    if (p >= n) return malformed("unclosed start tag", n);
    if (s_[p] == '>') {
      end = p + 1;
      break;
    }
    if (s_[p] == '/') {
      if (p + 1 < n && s_[p + 1] == '>') {
        empty = true;
        end = p + 2;
        break;
      }
      return fail("malformed attribute");
    }
    if (!count_item(count, budget_.limits.max_attributes_per_element)) return fail_limit("attributesPerElement");
    if (p == before) return fail("attributes must be separated by white space");
    const std::size_t name_start = p;
    p = name_end(s_, p);
    std::string_view attr_name(s_.data() + name_start, p - name_start);
    if (attr_name.empty()) return fail("malformed attribute");
    // Nearly every name is followed by '=' and the quote at once: white
    // space is looked for only when they are not.
    if (p >= n || s_[p] != '=') {
      while (p < n && is_ascii_space(s_[p])) ++p;
      if (p >= n || s_[p] != '=') return fail("attribute " + std::string(attr_name) + " has no value");
    }
    ++p;
    if (p >= n || (s_[p] != '"' && s_[p] != '\'')) {
      while (p < n && is_ascii_space(s_[p])) ++p;
      if (p >= n || (s_[p] != '"' && s_[p] != '\''))
        return fail("attribute " + std::string(attr_name) + " has an unquoted value");
    }
    const QuotedValue quoted = scan_quoted_value(s_, p);
    if (quoted.close == std::string_view::npos) return malformed("unclosed start tag", n);
    const std::size_t value_start = p + 1;
    const std::size_t value_end = quoted.close;
    std::string_view raw(s_.data() + value_start, value_end - value_start);
    p = value_end + 1;
    if (invalid_utf8_at(attr_name) != std::string_view::npos || invalid_utf8_at(raw) != std::string_view::npos)
      return fail(encoding_failure("UTF-8: invalid byte sequence in an attribute"));
    std::string_view value = raw;
    if (quoted.needs_normalizing) {
      auto normalized = normalize_value(raw);
      if (!normalized) return fail(std::move(normalized.error()));
      value = normalized_.emplace_front(std::move(*normalized));
    }
    const std::uint64_t bytes = attr_name.size() + value.size();
    if (!add_bytes(attribute_bytes, bytes, budget_.limits.max_attribute_bytes)) return fail_limit("attributeBytes");
    if (!add_text_bytes(bytes)) return fail_limit("xmlTextBytes");
    if (!b_.add_attribute(attr_name, value)) return fail("duplicate attribute " + std::string(attr_name));
  }
  return StartTag{name, end, empty};
}

template <class Builder>
inline std::expected<std::size_t, PackageError> Parser<Builder>::end_tag(std::size_t lt) {
  const std::size_t n = s_.size();
  // Nearly every end tag is the open element's name and a '>' right after
  // it: a name holds no '>', so that '>' is the first one, and the tag is
  // taken without a search.
  if (b_.has_open()) {
    const std::string_view open = b_.open_name();
    const std::size_t gt = lt + 2 + open.size();
    if (gt < n && s_[gt] == '>' && same_bytes(s_.data() + lt + 2, open)) {
      if (!count_event()) return limit("xmlEvents");
      if (!b_.close()) return refused();
      b_.closed_at(base_ + lt, base_ + gt + 1);
      --depth_;
      return gt + 1;
    }
  }
  const std::size_t gt = s_.find('>', lt + 2);
  if (gt == std::string_view::npos) return malformed("unclosed end tag", n);
  std::string_view name(s_.data() + lt + 2, gt - lt - 2);
  while (!name.empty() && is_ascii_space(name.back())) name.remove_suffix(1);
  if (b_.has_open() && name != b_.open_name())
    return malformed("expected </" + std::string(b_.open_name()) + ">, found </" + std::string(name) + ">", gt + 1);
  if (!count_event()) return limit("xmlEvents");
  if (!b_.has_open()) return malformed("unexpected closing element", gt + 1);
  if (!b_.close()) return refused();
  b_.closed_at(base_ + lt, base_ + gt + 1);
  --depth_;
  return gt + 1;
}

template <class Builder>
std::expected<std::size_t, PackageError> Parser<Builder>::reference(std::size_t amp) {
  const std::size_t n = s_.size();
  std::size_t i = amp + 1;
  while (i < n && s_[i] != ';' && s_[i] != '<' && s_[i] != '&' && !is_ascii_space(s_[i])) ++i;
  if (i >= n || s_[i] != ';' || i == amp + 1) return malformed("'&' does not begin a reference", amp);
  const std::size_t end = i + 1;
  std::string_view name = s_.substr(amp + 1, i - amp - 1);
  if (!count_event()) return limit("xmlEvents");
  if (invalid_utf8_at(name) != std::string_view::npos)
    return malformed(encoding_failure("UTF-8: invalid byte sequence in a reference"), end);
  std::string text;
  if (name[0] == '#') {
    auto ch = parse_char_ref(name);
    if (!ch) return malformed(std::move(ch.error()), end);
    if (!allowed_in_content(*ch)) return unsafe(kReasonEntity);
    json::append_utf8(text, *ch);
  } else if (char p = predefined_entity(name)) {
    text.push_back(p);
  } else {
    return unsafe(kReasonEntity);
  }
  if (!add_text_bytes(text.size())) return limit("xmlTextBytes");
  VELMORA_TRY(add_text(text, end));
  return end;
}

template <class Builder>
std::expected<typename Builder::Result, PackageError> Parser<Builder>::run() {
  const std::size_t n = s_.size();
  std::size_t pos = 0;
  for (;;) {
    if (pos >= n) {
      if (!count_event()) return limit("xmlEvents");
      if (b_.has_open()) return malformed("unclosed element", n);
      if (!b_.has_root()) return malformed("XML part must have exactly one root element", n);
      return b_.finish();
    }
    const char c = s_[pos];
    if (c == '&') {
      pos = VELMORA_TRY(reference(pos));
      continue;
    }
    if (c != '<') {
      // Text runs to the next markup or reference.
      const std::size_t end = text_end(s_, pos);
      std::string_view text = s_.substr(pos, end - pos);
      if (!count_event()) return limit("xmlEvents");
      if (std::size_t bad = invalid_utf8_at(text); bad != std::string_view::npos)
        return malformed(encoding_failure("UTF-8: invalid byte sequence"), pos + bad);
      if (!add_text_bytes(text.size())) return limit("xmlTextBytes");
      VELMORA_TRY(add_text(text, end));
      pos = end;
      continue;
    }
    if (pos + 1 >= n) return malformed("unexpected end of input", n);
    const char next = s_[pos + 1];
    if (next == '/') {
      pos = VELMORA_TRY(end_tag(pos));
    } else if (next == '?') {
      std::size_t close = s_.find("?>", pos + 2);
      if (close == std::string_view::npos) return malformed("unclosed processing instruction", n);
      if (!count_event()) return limit("xmlEvents");
      if (!b_.instruction(s_.substr(pos + 2, close - pos - 2))) return refused();
      pos = close + 2;
    } else if (next == '!') {
      std::string_view rest = s_.substr(pos);
      if (rest.substr(0, 4) == "<!--") {
        std::size_t close = s_.find("-->", pos + 4);
        if (close == std::string_view::npos) return malformed("unclosed comment", n);
        if (!count_event()) return limit("xmlEvents");
        if (!b_.comment(s_.substr(pos + 4, close - pos - 4))) return refused();
        pos = close + 3;
      } else if (rest.substr(0, 9) == "<![CDATA[") {
        std::size_t close = s_.find("]]>", pos + 9);
        if (close == std::string_view::npos) return malformed("unclosed CDATA section", n);
        std::string_view text = s_.substr(pos + 9, close - pos - 9);
        if (!count_event()) return limit("xmlEvents");
        if (std::size_t bad = invalid_utf8_at(text); bad != std::string_view::npos)
          return malformed(encoding_failure("UTF-8: invalid byte sequence"), pos + 9 + bad);
        if (!add_text_bytes(text.size())) return limit("xmlTextBytes");
        VELMORA_TRY(add_text(text, close + 3));
        pos = close + 3;
      } else if (rest.size() >= 9 && ascii_iequals(rest.substr(0, 9), "<!DOCTYPE")) {
        // Find the end of the declaration (its internal subset and quoted
        // literals included) only to report it as one event.
        std::size_t i = pos + 9;
        int depth = 0;
        char quote = 0;
        for (; i < n; ++i) {
          char ch = s_[i];
          if (quote) {
            if (ch == quote) quote = 0;
          } else if (ch == '"' || ch == '\'') {
            quote = ch;
          } else if (ch == '[') {
            ++depth;
          } else if (ch == ']') {
            --depth;
          } else if (ch == '>' && depth <= 0) {
            break;
          }
        }
        if (i >= n) return malformed("unclosed document type declaration", n);
        if (!count_event()) return limit("xmlEvents");
        return unsafe(kReasonDtd);
      } else {
        return malformed("unknown markup declaration", pos);
      }
    } else if (const std::size_t end = usual_start_tag(pos); end != 0 && end != kRefused) {
      // Nearly every start tag: its offset comes back as a plain number,
      // without a failure's room to pass through.
      pos = end;
    } else {
      if (end == kRefused) return refused();
      pos = VELMORA_TRY(start_tag(pos));
    }
  }
}

}  // namespace

bool is_all_white_space(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::int32_t n = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < n;) {
    std::uint8_t b = p[i];
    if (b < 0x80) {
      if (!(b == ' ' || (b >= 0x09 && b <= 0x0D))) return false;
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

namespace {

// Picks the decoder of `bytes` and runs the parser with one builder over the
// UTF-8 text. A byte-order mark selects UTF-8 or UTF-16 and is never text;
// otherwise an encoding named by the declaration selects the decoder.
template <class Builder, class... Args>
std::expected<typename Builder::Result, PackageError> parse_with(std::string_view bytes, std::string_view part,
                                                                 ParseBudget& budget, Args... args) {
  if (!add_bytes(budget.xml_bytes, bytes.size(), budget.limits.max_xml_bytes))
    return std::unexpected(resource_limit_error(part, "xmlBytes"));

  auto malformed_at = [&](std::string message, std::size_t at) {
    return std::unexpected(PackageError::malformed_xml(std::string(part), std::move(message), at));
  };
  std::string transcoded;
  std::string_view input = bytes;
  std::size_t base = 0;
  using namespace std::string_view_literals;
  if (bytes.starts_with("\xEF\xBB\xBF"sv)) {
    input = bytes.substr(3), base = 3;
  } else if (bytes.starts_with("\xFF\xFE"sv) || bytes.starts_with("\xFE\xFF"sv)) {
    const char* name = bytes.starts_with("\xFF\xFE"sv) ? "UTF-16LE" : "UTF-16BE";
    auto t = transcode_to_utf8(bytes.substr(2), name);
    if (!t) return malformed_at(encoding_failure(name), 2 + t.error());
    transcoded = std::move(*t);
    input = transcoded, base = 0;
  } else if (bytes.starts_with(kUsualDeclaration)) {
    // The declaration nearly every part opens with: UTF-8, read as it is.
  } else if (std::string_view enc = declared_encoding(bytes); !enc.empty()) {
    const bool utf8_like = ascii_iequals(enc, "UTF-8") || ascii_iequals(enc, "UTF8") ||
                           (enc.size() >= 6 && ascii_iequals(enc.substr(0, 6), "UTF-16"));
    if (!utf8_like) {
      std::string name(enc);
      auto t = transcode_to_utf8(bytes, name.c_str());
      if (!t) return malformed_at(encoding_failure(name), t.error());
      transcoded = std::move(*t);
      input = transcoded;
    }
  }
  Builder builder(input, args...);
  if constexpr (requires { builder.input_was_transcoded(); }) {
    if (!transcoded.empty()) builder.input_was_transcoded();
  }
  Parser<Builder> parser(input, base, part, budget, builder);
  return parser.run();
}

}  // namespace

std::expected<XmlElement, PackageError> parse_xml_part(std::string_view bytes, std::string_view part,
                                                       ParseBudget& budget) {
  return parse_with<TreeBuilder>(bytes, part, budget);
}

std::expected<XmlPart, PackageError> parse_xml_part_read_only(std::string_view bytes, std::string_view part,
                                                              ParseBudget& budget, KeepRule keep, XmlChunkPool* pool) {
  if (keep) return parse_with<LeavingOutTreeBuilder<KeptBranches>>(bytes, part, budget, KeptBranches(keep), pool);
  return parse_with<PartTreeBuilder>(bytes, part, budget, pool);
}

std::expected<XmlPart, PackageError> parse_xml_part_read_only(std::string_view bytes, std::string_view part,
                                                              ParseBudget& budget, const ChildBound& bound,
                                                              XmlChunkPool* pool) {
  // Every element takes at least four bytes ("<a/>"): a part too short to
  // hold more counted children than the bound is parsed whole, without the
  // bound's work on each element.
  if (bytes.size() / 4 <= bound.most) return parse_with<PartTreeBuilder>(bytes, part, budget, pool);
  return parse_with<LeavingOutTreeBuilder<BoundedChildren>>(bytes, part, budget, BoundedChildren(bound), pool);
}

std::expected<XmlPartWithSpans, PackageError> parse_xml_part_with_spans(std::string_view bytes, std::string_view part,
                                                                        ParseBudget& budget) {
  return parse_with<SpanningTreeBuilder>(bytes, part, budget);
}

std::expected<void, PackageError> read_root_children(std::string_view bytes, std::string_view part, ParseBudget& budget,
                                                     const RootChildVisitor& visit) {
  VELMORA_TRY(parse_with<RootChildrenBuilder>(bytes, part, budget, std::cref(visit)));
  return {};
}

std::expected<void, PackageError> read_elements(std::string_view bytes, std::string_view part, ParseBudget& budget,
                                                const ElementVisitor& visit) {
  VELMORA_TRY(parse_with<ElementsBuilder>(bytes, part, budget, std::cref(visit)));
  return {};
}

std::expected<XmlDocument, PackageError> parse_xml_document(std::string_view bytes, std::string_view part,
                                                            ParseBudget& budget, std::uint32_t max_nodes) {
  return parse_with<DocumentBuilder>(bytes, part, budget, max_nodes);
}

}  // namespace velmora::pptx::xml
