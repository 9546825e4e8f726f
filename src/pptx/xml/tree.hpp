#pragma once
// The in-memory element tree of an XML part. Names keep their prefixes and
// namespaces are not resolved: namespace declarations are ordinary
// attributes. Every walk over a tree (copy, teardown, comparison, text and
// descendant gathering, writing) runs on an explicit stack, so a tree of any
// depth is safe to handle.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmora::pptx::xml {

struct XmlNode;

// Attributes sorted by name in ascending byte order, names unique. Most
// elements carry none: the list is one pointer, null when empty, to a single
// block holding the count, the capacity and the entries, so an element
// without attributes spends eight bytes on them and one with attributes one
// allocation.
class XmlAttributes {
 public:
  using Entry = std::pair<std::string, std::string>;

  XmlAttributes() = default;
  XmlAttributes(const XmlAttributes& other);
  XmlAttributes(XmlAttributes&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  XmlAttributes& operator=(const XmlAttributes& other);
  XmlAttributes& operator=(XmlAttributes&& other) noexcept;
  ~XmlAttributes() { release(); }

  const std::string* find(std::string_view name) const;
  // Inserts or replaces; returns false (and changes nothing) when `name` is
  // present and `replace` is false.
  bool insert(std::string name, std::string value, bool replace = true);
  // Removes the attribute of exactly that name; returns its value.
  std::optional<std::string> erase(std::string_view name);

  // Takes over `sorted` (ascending, unique names), leaving it empty.
  void assign_sorted(std::vector<Entry>& sorted);
  // Inserts into a sorted entry list; false when the name is present.
  static bool insert_into(std::vector<Entry>& entries, std::string_view name, std::string&& value);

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
  };
  static_assert(sizeof(Block) % alignof(Entry) == 0);

  Entry* data() const { return reinterpret_cast<Entry*>(block_ + 1); }
  // A block with room for `capacity` entries whose first `size()` entries are
  // moved over from this one.
  Block* grown(std::uint32_t capacity);
  void release() noexcept;

  Block* block_ = nullptr;
};

struct XmlElement {
  std::string name;
  std::vector<XmlNode> children;
  XmlAttributes attributes;

  // Defined below, once XmlNode is complete.
  XmlElement();
  explicit XmlElement(std::string element_name);
  XmlElement(const XmlElement& other);
  XmlElement(XmlElement&&) noexcept;
  XmlElement& operator=(const XmlElement& other);
  XmlElement& operator=(XmlElement&& other) noexcept;
  ~XmlElement();
};

struct XmlNode {
  std::variant<XmlElement, std::string> value;

  XmlNode(XmlElement e) : value(std::move(e)) {}
  // An element of that name and nothing else, made in place.
  XmlNode(std::in_place_type_t<XmlElement>, std::string_view name)
      : value(std::in_place_type<XmlElement>, std::string(name)) {}
  XmlNode(std::string text) : value(std::move(text)) {}

  bool is_element() const { return value.index() == 0; }
  bool is_text() const { return value.index() == 1; }
  const XmlElement* element() const { return std::get_if<XmlElement>(&value); }
  XmlElement* element() { return std::get_if<XmlElement>(&value); }
  const std::string* text() const { return std::get_if<std::string>(&value); }
};

inline XmlElement::XmlElement() = default;
inline XmlElement::XmlElement(std::string element_name) : name(std::move(element_name)) {}
inline XmlElement::XmlElement(XmlElement&&) noexcept = default;

// ---- queries -------------------------------------------------------------

// The text after the last ':' of a qualified name, or the whole name.
inline std::string_view local_name(std::string_view qualified) {
  const std::size_t colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Whether local_name(qualified) == local, decided from the name's end
// without searching it for its colon.
inline bool has_local_name(std::string_view qualified, std::string_view local) {
  if (!qualified.ends_with(local)) return false;
  const std::size_t prefix = qualified.size() - local.size();
  return (prefix == 0 || qualified[prefix - 1] == ':') && local.find(':') == std::string_view::npos;
}

// All text below the element, depth first, concatenated.
std::string element_text_owned(const XmlElement& element);
void append_element_text(const XmlElement& element, std::string& out);

// The value stored under exactly `name`.
const std::string* attribute(const XmlElement& element, std::string_view name);
// The value of the first attribute, in name order, whose local name matches.
const std::string* attribute_by_local_name(const XmlElement& element, std::string_view local);

const XmlElement* child_by_local_name(const XmlElement& element, std::string_view local);
const XmlElement* child_by_local_name_in(const std::vector<XmlNode>& nodes, std::string_view local);

// Every descendant element (not the element itself) whose local name
// matches, in document order.
std::vector<const XmlElement*> descendants_by_local_name_owned(const XmlElement& element, std::string_view local);
void collect_descendants_by_local_name(const XmlElement& element, std::string_view local,
                                       std::vector<const XmlElement*>& out);
// Whether any descendant has that local name (stops at the first one).
bool has_descendant_with_local_name(const XmlElement& element, std::string_view local);

bool xml_nodes_eq(const std::vector<XmlNode>& a, const std::vector<XmlNode>& b);

// The plain text of a paragraph's children: the "t" children of runs and
// fields, and a line feed for each line break.
std::string collect_run_texts(const std::vector<XmlNode>& nodes);
// The whole text of each element of `nodes` whose local name matches.
std::string collect_run_texts_in(const std::vector<XmlNode>& nodes, std::string_view local);

// A read-only view of an element and its descendants, bounded in size and
// depth; every node carries the caller's context value.
template <class Context>
struct XmlElementRef {
  std::vector<XmlElementRef> children;
  const XmlElement* element = nullptr;
  Context context;
};

inline constexpr std::size_t kElementRefMaxDepth = 256;

// Views `element` with its element children down to 256 levels below it;
// `remaining` (shared by the whole walk) bounds how many child views are
// made. Elements beyond either bound are left out.
template <class Context>
XmlElementRef<Context> collect_element_tree_refs(const XmlElement& element, const Context& context,
                                                 std::size_t& remaining, std::size_t depth) {
  XmlElementRef<Context> node{{}, &element, context};
  if (depth < kElementRefMaxDepth) {
    for (const XmlNode& child : element.children) {
      const XmlElement* e = child.element();
      if (!e) continue;
      if (remaining == 0) break;
      --remaining;
      node.children.push_back(collect_element_tree_refs(*e, context, remaining, depth + 1));
    }
  }
  return node;
}

// ---- builders ------------------------------------------------------------

void set_attribute(XmlElement& element, std::string_view name, std::string_view value);
void set_attribute_owned(XmlElement& element, std::string_view name, std::string value);
XmlElement with_attribute(XmlElement element, std::string_view name, std::string_view value);
XmlElement with_attribute_owned(XmlElement element, std::string_view name, std::string value);
XmlElement with_text(XmlElement element, std::string_view text);
// Removes the attribute of exactly that name; returns its value.
std::optional<std::string> remove_attribute(XmlElement& element, std::string_view name);

}  // namespace velmora::pptx::xml
