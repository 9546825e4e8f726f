#pragma once
// Typed access to the members of deck records. A member of the wrong kind
// reads as absent; a required member that is missing or malformed fails with
// a text naming the member. These rules are also what this system accepts
// from a peer's records.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "crdt/crdt.hpp"
#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "json/error.hpp"
#include "json/record.hpp"
#include "pptx/model/adjust_values.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"

namespace velmora::edit {

struct Rect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool operator==(const Rect&) const = default;
};

// ---- member readers ----------------------------------------------------------

std::optional<crdt::SharedValue> get_map_value(const crdt::SharedMap& map, crdt::MapKey key);
// A finite number, or an integer converted to a float.
std::optional<double> get_map_finite_number(const crdt::SharedMap& map, crdt::MapKey key);
std::optional<std::string> get_map_string(const crdt::SharedMap& map, crdt::MapKey key);
// The string a value read from a map holds, in place (valid while `value`
// lives), or null for any other kind.
const std::string* held_string(const std::optional<crdt::SharedValue>& value);
std::optional<bool> get_map_bool(const crdt::SharedMap& map, crdt::MapKey key);
// The nested map or text under the key, or none for any other kind.
std::optional<crdt::SharedMap> get_map_nested_map(const crdt::SharedMap& map, crdt::MapKey key);
// A list value's string elements in order; absent reads as empty; any other
// kind (a nested array included) is "{key} is not an array".
DeckResult<std::vector<std::string>> get_map_string_array(const crdt::SharedMap& map, crdt::MapKey key);

// Views of ids a list holds, for looking them up in a long list.
using IdIndex = std::unordered_set<std::string_view>;
// Whether `id` is one of `ids` (a list without repeats that only grows at its
// end): a short list is searched one by one, a long one through `index`,
// which views its ids and takes in the ones added since its last use. The
// ids must stay in place (the list not reallocated) while `index` is used.
template <class Ids>
bool listed_id(const Ids& ids, std::string_view id, IdIndex& index) {
  constexpr std::size_t kShortList = 16;
  if (ids.size() <= kShortList) {
    for (const auto& listed : ids)
      if (listed == id) return true;
    return false;
  }
  for (std::size_t i = index.size(); i < ids.size(); ++i) index.emplace(ids[i]);
  return index.contains(id);
}

// The strings get_map_string_array lists, read where the list value holds
// them: the value is kept (its elements stay where they are) and its strings
// are viewed, so a reader that only looks the ids up copies none of them.
class ListedIds {
 public:
  ListedIds() = default;
  explicit ListedIds(crdt::AnyValue list);
  // How many ids there are.
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Calls fn with each id whose record `records` holds (see present_ids),
  // in order, until it fails; its failure is the answer.
  template <class Fn>
  DeckResult<void> each_present(const crdt::SharedMap& records, Fn&& fn) const {
    for (const crdt::AnyValue& element : list_.as_array()) {
      if (element.kind() != crdt::AnyValue::Kind::String) continue;
      const std::string_view id = element.as_string();
      if (records.contains_key(id)) VELMORA_TRY(fn(id));
    }
    return {};
  }
  // How many ids each_present calls fn with.
  std::size_t present_count(const crdt::SharedMap& records) const;
  // Calls fn with every id listed, whether or not its record exists.
  template <class Fn>
  void each(Fn&& fn) const {
    for (const crdt::AnyValue& element : list_.as_array())
      if (element.kind() == crdt::AnyValue::Kind::String) fn(element.as_string());
  }

 private:
  crdt::AnyValue list_;  // an array, or null for no ids
  std::size_t count_ = 0;
};
// The same refusal as get_map_string_array.
DeckResult<ListedIds> get_map_listed_ids(const crdt::SharedMap& map, crdt::MapKey key);
// Finite, integral and of magnitude at most 10^15: "missing number {key}" or
// "invalid integer {key}".
DeckResult<std::int64_t> get_required_integer(const crdt::SharedMap& map, crdt::MapKey key);
DeckResult<std::string> get_required_string(const crdt::SharedMap& map, crdt::MapKey key);
// get_required_string's check alone: "missing string {key}", with nothing
// copied.
DeckResult<void> require_string(const crdt::SharedMap& map, crdt::MapKey key);
// Whether the member is a string equal to `text`, compared in place.
bool map_string_equals(const crdt::SharedMap& map, crdt::MapKey key, std::string_view text);
// The shape kind a record names (parse_shape_kind of its "kind" string, or
// "missing string kind"), read in place.
DeckResult<ShapeKind> read_shape_kind(const crdt::SharedMap& shape);
DeckResult<std::uint32_t> read_source_id(const crdt::SharedMap& shape);
DeckResult<Rect> read_shape_rect(const crdt::SharedMap& shape);
DeckResult<std::string> get_shape_geometry(const crdt::SharedMap& shape);
DeckResult<ShapeKind> parse_shape_kind(std::string_view text);
// Only "shape" records take shape styling.
DeckResult<void> require_shape_kind(const crdt::SharedMap& shape);
std::optional<pptx::model::ShapeFill> skip_none_fill(std::optional<pptx::model::ShapeFill> fill);
DeckResult<std::optional<pptx::model::AdjustValueMap>> load_shape_adjust_values(const crdt::SharedMap& shape);
DeckResult<std::optional<pptx::model::ShapeOutline>> load_shape_outline(const crdt::SharedMap& shape);

// A stored JSON text that does not parse: InvalidDeckState with the reader's
// text ("{} at line {} column {}" when it has a position).
DeckError json_state_error(const json::Error& error);

// The stored JSON text under the key read through T's record description:
// none when the member is not a string.
// The deck's fill and outline texts count the levels of a member they do not
// know against the nesting limit, as those they read; the model records'
// own JSON (placeholders, adjust values) skips such a member uncounted.
template <class T>
DeckResult<std::optional<T>> read_json_member(const crdt::SharedMap& map, crdt::MapKey key) {
  const auto value = map.get(key);
  const std::string* text = held_string(value);
  if (!text) return std::optional<T>();
  json::Reader reader(*text);
  if constexpr (std::is_same_v<T, pptx::model::ShapeFill> || std::is_same_v<T, pptx::model::ShapeOutline>)
    reader.count_skipped_levels();
  auto parsed = json::parse_whole<T>(reader);
  if (!parsed) return std::unexpected(json_state_error(parsed.error()));
  return std::optional<T>(std::move(*parsed));
}

// ---- member writers ----------------------------------------------------------
// The JSON text is built whole before anything is inserted; the JSON writer
// cannot fail for these records (non-finite numbers are written as null).

crdt::Result<void> write_adjust_values_json(crdt::SharedMap& map, crdt::WriteTransaction& txn,
                                            const pptx::model::AdjustValueMap& values);
// Nothing is written without a value: the member keeps what it holds.
crdt::Result<void> write_fill_json(crdt::SharedMap& map, crdt::WriteTransaction& txn,
                                   const pptx::model::ShapeFill* fill);
inline crdt::Result<void> write_fill_json(crdt::SharedMap& map, crdt::WriteTransaction& txn,
                                          const std::optional<pptx::model::ShapeFill>& fill) {
  return write_fill_json(map, txn, fill ? &*fill : nullptr);
}
crdt::Result<void> write_outline_json(crdt::SharedMap& map, crdt::WriteTransaction& txn,
                                      const std::optional<pptx::model::ShapeOutline>& outline);

// ---- roots and records -------------------------------------------------------
// Roots are looked up, never created: "missing {name}" when absent or of
// another kind.

DeckResult<crdt::SharedMap> get_root_map(const crdt::BlockStore& store, std::string_view name);
// "missing slide order".
DeckResult<crdt::SharedArray> get_slide_order(const crdt::BlockStore& store);
// Root missing: "missing pptx:slides"; key absent or not a nested map:
// SlideNotFound.
DeckResult<crdt::SharedMap> get_slide_map(const crdt::BlockStore& store, const std::string& slide_id);
DeckResult<crdt::SharedMap> get_shape_map(const crdt::BlockStore& store, const std::string& shape_id);
// "slide has no shape order" unless "shapes" is a nested array.
DeckResult<crdt::SharedArray> get_slide_shapes_array(const crdt::SharedMap& slide);
// Only a slide's top-level shapes pass; anything else is ShapeNotFound.
DeckResult<void> check_shape_on_slide(const crdt::BlockStore& store, const std::string& slide_id,
                                      const std::string& shape_id);
// The shape's "graphicJson" string, none when absent or of another kind.
DeckResult<std::optional<std::string>> read_graphic_json(const crdt::BlockStore& store, const std::string& shape_id);

// ---- arrays ------------------------------------------------------------------

// Position of the first string element equal to the text, counting every
// element.
std::optional<std::uint32_t> find_array_string_index(const crdt::SharedArray& array, std::string_view text);
// The string elements in order; others are skipped.
std::vector<std::string> list_array_strings(const crdt::SharedArray& array);

// ---- live ids ----------------------------------------------------------------
// Concurrent edits can leave a list of record ids naming a record that is
// gone: a slide moved (taken out and listed again) on one replica and deleted
// on another. A list the document merges element by element (the slide
// order, a slide's shapes) can also come to list one record twice: a slide
// moved on two replicas at once. Readers therefore take such a list's live
// ids: the ids its records root holds an entry under, each at its first
// position only; edits count positions in the same ids, so an index names the
// same slide on every replica. A list stored as one value (a shape's stories
// and children) is replaced whole, never merged, so it repeats only what its
// writer repeated: readers take its present ids, every listing of an id whose
// record is there, in order.

// The live ids among `listed`, in order.
std::vector<std::string> live_ids(std::vector<std::string> listed, const crdt::SharedMap& records);
// The live ids of an array's string elements.
std::vector<std::string> live_array_ids(const crdt::SharedArray& array, const crdt::SharedMap& records);
// The present ids among `listed`, in order.
std::vector<std::string> present_ids(std::vector<std::string> listed, const crdt::SharedMap& records);

// A live id with the array positions (counting every element) that list it.
struct LiveEntry {
  std::string id;
  std::vector<std::uint32_t> positions;  // the first one is where it reads
};
// The array's live ids in order, each with every position that lists it.
std::vector<LiveEntry> live_array_entries(const crdt::SharedArray& array, const crdt::SharedMap& records);

// ---- seen-set ----------------------------------------------------------------

using SeenSet = std::unordered_set<std::string>;
// False when the id was new (and is now in the set), true when seen before.
bool insert_unique_id(SeenSet& seen, std::string_view id);

}  // namespace velmora::edit
