#pragma once
// Shared maps, arrays and texts: handles on branches and their operations.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "crdt/doc.hpp"
#include "crdt/item.hpp"

namespace velmora::crdt {

using AttributeMap = std::unordered_map<std::string, AnyValue>;

struct PrelimValue;

struct TextDeltaOp {
  enum class Kind : std::uint8_t { Insert, Delete, Retain };
  Kind kind = Kind::Insert;
  std::shared_ptr<PrelimValue> insert;
  std::uint32_t length = 0;
  std::optional<AttributeMap> attributes;
};

// Content to be inserted, before it is part of the document.
struct PrelimValue {
  enum class Kind : std::uint8_t { Value, Text, Array, Map };
  Kind kind = Kind::Value;
  AnyValue value;
  std::vector<TextDeltaOp> text;
  std::vector<PrelimValue> array;
  std::vector<std::pair<std::string, PrelimValue>> map;

  static PrelimValue of(AnyValue v) {
    PrelimValue p;
    p.value = std::move(v);
    return p;
  }
  static PrelimValue new_map(std::vector<std::pair<std::string, PrelimValue>> entries = {}) {
    PrelimValue p;
    p.kind = Kind::Map;
    p.map = std::move(entries);
    return p;
  }
  static PrelimValue new_array(std::vector<PrelimValue> items = {}) {
    PrelimValue p;
    p.kind = Kind::Array;
    p.array = std::move(items);
    return p;
  }
  static PrelimValue new_text(std::vector<TextDeltaOp> ops = {}) {
    PrelimValue p;
    p.kind = Kind::Text;
    p.text = std::move(ops);
    return p;
  }
};

class SharedText;
class SharedArray;

// The key of a map write: its text, and optionally a shared string holding
// that text. A new entry takes the shared string as its key instead of a copy
// of the text, so a writer that puts one member name on many records (a
// fixed literal) makes that key once rather than once an entry.
class MapKey {
 public:
  MapKey(const std::string& text) : text_(text) {}
  MapKey(const char* text) : text_(text) {}
  MapKey(std::string_view text) : text_(text) {}
  MapKey(const SharedString& key) : text_(*key), shared_(&key) {}

  std::string_view text() const { return text_; }
  // The shared string the key was given as, or null.
  const SharedString* shared() const { return shared_; }
  // The text's KeyIndex::hash (its low half when kept by the shared string,
  // all a table places a key by).
  std::size_t hash() const { return shared_ ? shared_->hash() : KeyIndex::hash(text_); }
  // The key a new entry carries.
  SharedString make() const { return shared_ ? *shared_ : make_shared_string(std::string(text_)); }
  // The same with hash() already taken.
  SharedString make(std::size_t hash) const {
    return shared_ ? *shared_ : SharedString::make(std::string(text_), hash);
  }

 private:
  std::string_view text_;
  const SharedString* shared_ = nullptr;
};

// A plain value written under a key.
struct MapEntry {
  MapKey key;
  AnyValue value;
};

class SharedMap {
 public:
  SharedMap() = default;
  explicit SharedMap(Branch* b) : branch_(b) {}
  Branch* branch() const { return branch_; }

  Result<Item*> insert(WriteTransaction& txn, MapKey key, AnyValue value);
  Result<Item*> insert_str(WriteTransaction& txn, MapKey key, std::string text) {
    return insert(txn, key, AnyValue::string(std::move(text)));
  }
  Result<Item*> insert_bool(WriteTransaction& txn, MapKey key, bool v) {
    return insert(txn, key, AnyValue::boolean(v));
  }
  Result<Item*> insert_number(WriteTransaction& txn, MapKey key, double v) {
    return insert(txn, key, AnyValue::number(v));
  }
  Result<SharedMap> insert_new_map(WriteTransaction& txn, MapKey key, PrelimValue prelim = PrelimValue::new_map());
  Result<SharedArray> insert_new_array(WriteTransaction& txn, MapKey key,
                                       PrelimValue prelim = PrelimValue::new_array());
  Result<SharedText> insert_new_text(WriteTransaction& txn, MapKey key, std::optional<std::string> text = std::nullopt);

  // A key given as a SharedString is looked up by the hash it keeps: a
  // reader of records names each member once and hashes it once.
  bool contains_key(MapKey key) const;
  std::optional<SharedValue> get(MapKey key) const;
  // Calls `read` with the plain value of a key's live entry (null when there
  // is none or the entry holds a type) and returns what it returns: the value
  // get would give, read where the entry holds it instead of copied out.
  template <class Read>
  auto read_value(MapKey key, Read&& read) const;
  std::optional<SharedValue> remove(WriteTransaction& txn, const std::string& key);
  // Live entries, in table order.
  std::vector<std::pair<std::string, SharedValue>> entries() const;
  // Calls fn(key, value) for each live entry in the order of entries(),
  // reading the key in place, until fn returns false.
  template <class Fn>
  void for_each_entry(Fn&& fn) const;
  std::size_t size() const;

 private:
  Result<Item*> insert_content(WriteTransaction& txn, MapKey key, Content&& content);
  Branch* branch_ = nullptr;
};

template <class Read>
auto SharedMap::read_value(MapKey key, Read&& read) const {
  const Item* item = branch_->map.find(key.text(), key.hash(), key.shared());
  if (!item || item->deleted()) return read(static_cast<const AnyValue*>(nullptr));
  if (const AnyValue* held = held_value(item->content)) return read(held);
  const std::optional<SharedValue> value = item_content_value(item->content);
  return read(value && value->is_any() ? &value->value : nullptr);
}

template <class Fn>
void SharedMap::for_each_entry(Fn&& fn) const {
  for (const Item* item : branch_->map) {
    if (item->deleted()) continue;
    const std::optional<SharedValue> value = item_content_value(item->content);
    if (value && !fn(std::string_view(*item->key), *value)) return;
  }
}

class SharedArray {
 public:
  SharedArray() = default;
  explicit SharedArray(Branch* b) : branch_(b) {}
  Branch* branch() const { return branch_; }

  std::uint32_t len() const { return branch_->content_len; }
  Result<void> insert_str(WriteTransaction& txn, std::uint32_t index, std::string_view text);
  Result<void> push_back_str(WriteTransaction& txn, std::string_view text);
  Result<void> insert(WriteTransaction& txn, std::uint32_t index, PrelimValue value);
  Result<void> push_back(WriteTransaction& txn, PrelimValue value);
  Result<void> remove_at(WriteTransaction& txn, std::uint32_t index);
  // Every element, in order.
  std::vector<SharedValue> to_vector() const;

 private:
  Branch* branch_ = nullptr;
};

// Appends each value at the end of the array.
Result<void> array_insert_prelim(WriteTransaction& txn, Branch* array, std::vector<PrelimValue> values);
Result<void> branch_fill_map(WriteTransaction& txn, Branch* map,
                             std::vector<std::pair<std::string, PrelimValue>> entries);
// Content of a new item for a prelim; nested kinds keep the prelim to fill.
Content prelim_content(PrelimValue& prelim, bool& has_remainder);
Result<void> integrate_prelim(WriteTransaction& txn, Branch* branch, PrelimValue remainder);

struct TextPosition {
  Branch* parent = nullptr;
  Item* left = nullptr;
  Item* right = nullptr;
  std::optional<AttributeMap> attributes;
  std::uint32_t index = 0;  // content units before `right`

  bool forward(const BlockStore& store);
};

struct TextDeltaChunk {
  SharedValue insert;
  std::optional<AttributeMap> attributes;
};

class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(Branch* b) : branch_(b) {}
  Branch* branch() const { return branch_; }

  std::uint32_t len() const { return branch_->content_len; }
  // The position of a UTF-16 index (the text's end for an index past it);
  // an Argument error for an index between the two units of a surrogate
  // pair, which no operation moves.
  Result<TextPosition> find_position(WriteTransaction& txn, std::uint32_t index);
  Result<void> insert(WriteTransaction& txn, std::uint32_t index, std::string_view text);
  Result<void> insert_with_attributes(WriteTransaction& txn, std::uint32_t index, std::string_view text,
                                      AttributeMap attributes);
  Result<SharedMap> insert_embed_with_attributes(WriteTransaction& txn, std::uint32_t index, PrelimValue map_prelim,
                                                 AttributeMap attributes);
  // The same for a map of plain values, written in the order given; a key
  // made once (MapKey from a SharedString) is shared by every map written
  // with it.
  Result<SharedMap> insert_embed_with_attributes(WriteTransaction& txn, std::uint32_t index,
                                                 std::span<const MapEntry> entries, AttributeMap attributes);
  Result<void> format(WriteTransaction& txn, std::uint32_t index, std::uint32_t length, AttributeMap attributes);
  Result<void> remove_range(WriteTransaction& txn, std::uint32_t index, std::uint32_t length);
  std::vector<TextDeltaChunk> to_delta() const;
  // The chunks to_delta lists, each handed to `visit` as it is read instead
  // of collected: the inserted value and the attributes in force (null when
  // none), both valid during the call only.
  void visit_delta(const std::function<void(const SharedValue&, const AttributeMap*)>& visit) const;
  // The same with each run of text handed to `text` as a string it may take
  // over (what is left of it is dropped after the call), every other chunk
  // to `visit`: a reader that keeps the runs gets them without a copy.
  void visit_delta(const std::function<void(std::string&, const AttributeMap*)>& text,
                   const std::function<void(const SharedValue&, const AttributeMap*)>& visit) const;
  // The text of the string items (embeds left out).
  std::string to_string() const;

 private:
  Branch* branch_ = nullptr;
};

Result<void> text_insert_at_position(WriteTransaction& txn, TextPosition& pos, PrelimValue value,
                                     AttributeMap attributes);
Result<void> text_format_at_position(WriteTransaction& txn, TextPosition& pos, std::uint32_t length,
                                     AttributeMap attributes);
Result<void> text_remove_at_position(WriteTransaction& txn, TextPosition& pos, std::uint32_t length);

// Every attribute in force that `attrs` lacks is added to it with null.
void negate_missing_attributes(const std::optional<AttributeMap>& current, AttributeMap& attrs);

// Roots.
SharedMap get_or_insert_map(WriteTransaction& txn, const std::string& name);
SharedArray get_or_insert_array(WriteTransaction& txn, const std::string& name);
SharedText get_or_insert_text(WriteTransaction& txn, const std::string& name);

// True when the element (client, clock), followed through the items that
// undo and redo re-created, is a live countable element of a live sequence.
bool find_item_at(BlockStore& store, ClientId client, std::uint32_t clock);

bool branch_eq(const Branch& a, const Branch& b);
std::string format_branch_id(const Branch& b);

}  // namespace velmora::crdt
