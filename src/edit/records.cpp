#include "edit/records.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "edit/record_keys.hpp"
#include "edit/schema.hpp"

namespace velmora::edit {

const RecordKeys kRecordKeys;

namespace {

using crdt::AnyValue;
using crdt::SharedValue;

std::optional<crdt::SharedMap> as_map(const SharedValue& value) {
  if (value.kind != SharedValue::Kind::Map || !value.branch) return std::nullopt;
  return crdt::SharedMap(value.branch);
}

const AnyValue* as_any(const std::optional<SharedValue>& value) {
  return value && value->is_any() ? &value->value : nullptr;
}

// A root of the expected kind; an untyped root (created by an update before
// this replica named it) is read as the expected kind.
crdt::Branch* find_root(const crdt::BlockStore& store, std::string_view name, crdt::BranchKind kind) {
  crdt::Branch* root = store.get_root(std::string(name));
  if (!root || (root->kind != kind && root->kind != crdt::BranchKind::Undefined)) return nullptr;
  return root;
}

DeckResult<crdt::SharedMap> record_in(const crdt::BlockStore& store, std::string_view root_name, const std::string& id,
                                      DeckErrorKind not_found) {
  crdt::SharedMap root = VELMORA_TRY(get_root_map(store, root_name));
  if (auto value = root.get(id)) {
    if (auto map = as_map(*value)) return *map;
  }
  return deck_failure(not_found, id);
}

}  // namespace

std::optional<SharedValue> get_map_value(const crdt::SharedMap& map, crdt::MapKey key) { return map.get(key); }

std::optional<double> get_map_finite_number(const crdt::SharedMap& map, crdt::MapKey key) {
  return map.read_value(key, [](const AnyValue* any) -> std::optional<double> {
    if (!any) return std::nullopt;
    if (any->kind() == AnyValue::Kind::BigInt) return static_cast<double>(any->as_bigint());
    if (any->kind() == AnyValue::Kind::Number && std::isfinite(any->as_number())) return any->as_number();
    return std::nullopt;
  });
}

namespace {

// The text a plain value holds, or null when it is no string.
const std::string* string_of(const AnyValue* any) {
  return any && any->kind() == AnyValue::Kind::String ? &any->as_string() : nullptr;
}

}  // namespace

const std::string* held_string(const std::optional<SharedValue>& value) { return string_of(as_any(value)); }

std::optional<std::string> get_map_string(const crdt::SharedMap& map, crdt::MapKey key) {
  return map.read_value(key, [](const AnyValue* any) -> std::optional<std::string> {
    if (const std::string* text = string_of(any)) return *text;
    return std::nullopt;
  });
}

std::optional<bool> get_map_bool(const crdt::SharedMap& map, crdt::MapKey key) {
  return map.read_value(key, [](const AnyValue* any) -> std::optional<bool> {
    if (!any || any->kind() != AnyValue::Kind::Bool) return std::nullopt;
    return any->as_bool();
  });
}

std::optional<crdt::SharedMap> get_map_nested_map(const crdt::SharedMap& map, crdt::MapKey key) {
  const auto value = map.get(key);
  return value ? as_map(*value) : std::nullopt;
}

DeckResult<std::vector<std::string>> get_map_string_array(const crdt::SharedMap& map, crdt::MapKey key) {
  const auto value = map.get(key);
  if (!value) return std::vector<std::string>{};
  const AnyValue* any = as_any(value);
  if (!any || any->kind() != AnyValue::Kind::Array)
    return invalid_deck_state(std::string(key.text()) + " is not an array");
  std::vector<std::string> out;
  for (const AnyValue& element : any->as_array()) {
    if (element.kind() == AnyValue::Kind::String) out.push_back(element.as_string());
  }
  return out;
}

ListedIds::ListedIds(crdt::AnyValue list)
    : list_(std::move(list)),
      count_(static_cast<std::size_t>(std::ranges::count_if(
          list_.as_array(), [](const AnyValue& element) { return element.kind() == AnyValue::Kind::String; }))) {}

std::size_t ListedIds::present_count(const crdt::SharedMap& records) const {
  std::size_t count = 0;
  for (const AnyValue& element : list_.as_array())
    if (element.kind() == AnyValue::Kind::String && records.contains_key(element.as_string())) ++count;
  return count;
}

DeckResult<ListedIds> get_map_listed_ids(const crdt::SharedMap& map, crdt::MapKey key) {
  auto value = map.get(key);
  if (!value) return ListedIds{};
  const AnyValue* any = as_any(value);
  if (!any || any->kind() != AnyValue::Kind::Array)
    return invalid_deck_state(std::string(key.text()) + " is not an array");
  return ListedIds(std::move(value->value));
}

DeckResult<std::int64_t> get_required_integer(const crdt::SharedMap& map, crdt::MapKey key) {
  const auto number = get_map_finite_number(map, key);
  if (!number) return invalid_deck_state("missing number " + std::string(key.text()));
  if (std::trunc(*number) != *number || std::fabs(*number) > kMaxIntegerMagnitude) {
    return invalid_deck_state("invalid integer " + std::string(key.text()));
  }
  return static_cast<std::int64_t>(*number);
}

DeckResult<std::string> get_required_string(const crdt::SharedMap& map, crdt::MapKey key) {
  auto text = get_map_string(map, key);
  if (!text) return invalid_deck_state("missing string " + std::string(key.text()));
  return std::move(*text);
}

DeckResult<void> require_string(const crdt::SharedMap& map, crdt::MapKey key) {
  if (!map.read_value(key, [](const AnyValue* any) { return string_of(any) != nullptr; })) {
    return invalid_deck_state("missing string " + std::string(key.text()));
  }
  return {};
}

bool map_string_equals(const crdt::SharedMap& map, crdt::MapKey key, std::string_view text) {
  return map.read_value(key, [&](const AnyValue* any) {
    const std::string* held = string_of(any);
    return held && *held == text;
  });
}

DeckResult<ShapeKind> read_shape_kind(const crdt::SharedMap& shape) {
  return shape.read_value(kRecordKeys.kind, [](const AnyValue* any) -> DeckResult<ShapeKind> {
    const std::string* kind = string_of(any);
    if (!kind) return invalid_deck_state("missing string kind");
    return parse_shape_kind(*kind);
  });
}

DeckResult<std::uint32_t> read_source_id(const crdt::SharedMap& shape) {
  const std::int64_t value = VELMORA_TRY(get_required_integer(shape, kRecordKeys.sourceId));
  if (value < 0 || value > 4294967295LL) {
    return invalid_deck_state("sourceId value " + std::to_string(value) + " is outside the u32 range");
  }
  return static_cast<std::uint32_t>(value);
}

DeckResult<Rect> read_shape_rect(const crdt::SharedMap& shape) {
  Rect rect;
  rect.x = VELMORA_TRY(get_required_integer(shape, kRecordKeys.x));
  rect.y = VELMORA_TRY(get_required_integer(shape, kRecordKeys.y));
  rect.width = VELMORA_TRY(get_required_integer(shape, kRecordKeys.width));
  rect.height = VELMORA_TRY(get_required_integer(shape, kRecordKeys.height));
  return rect;
}

DeckResult<std::string> get_shape_geometry(const crdt::SharedMap& shape) {
  return get_required_string(shape, kRecordKeys.geometry);
}

DeckResult<ShapeKind> parse_shape_kind(std::string_view text) {
  for (ShapeKind kind : {ShapeKind::shape, ShapeKind::picture, ShapeKind::graphicFrame, ShapeKind::group}) {
    if (shape_kind_name(kind) == text) return kind;
  }
  return invalid_deck_state("unknown shape kind " + std::string(text));
}

DeckResult<void> require_shape_kind(const crdt::SharedMap& shape) {
  const std::string kind = VELMORA_TRY(get_required_string(shape, kRecordKeys.kind));
  if (kind != "shape") {
    return deck_failure(DeckErrorKind::InvalidGeometry, "only preset shapes support shape styling");
  }
  return {};
}

std::optional<pptx::model::ShapeFill> skip_none_fill(std::optional<pptx::model::ShapeFill> fill) {
  if (fill && fill->type == "none") return std::nullopt;
  return fill;
}

DeckResult<std::optional<pptx::model::AdjustValueMap>> load_shape_adjust_values(const crdt::SharedMap& shape) {
  return read_json_member<pptx::model::AdjustValueMap>(shape, kRecordKeys.adjustValuesJson);
}

DeckResult<std::optional<pptx::model::ShapeOutline>> load_shape_outline(const crdt::SharedMap& shape) {
  return read_json_member<pptx::model::ShapeOutline>(shape, kRecordKeys.outlineJson);
}

DeckError json_state_error(const json::Error& error) {
  return DeckError::with_text(DeckErrorKind::InvalidDeckState, error.display());
}

crdt::Result<void> write_adjust_values_json(crdt::SharedMap& map, crdt::WriteTransaction& txn,
                                            const pptx::model::AdjustValueMap& values) {
  VELMORA_TRY(map.insert_str(txn, kRecordKeys.adjustValuesJson, json::to_json(values)));
  return {};
}

crdt::Result<void> write_fill_json(crdt::SharedMap& map, crdt::WriteTransaction& txn,
                                   const pptx::model::ShapeFill* fill) {
  if (fill) VELMORA_TRY(map.insert_str(txn, kRecordKeys.fillJson, json::to_json(*fill)));
  return {};
}

crdt::Result<void> write_outline_json(crdt::SharedMap& map, crdt::WriteTransaction& txn,
                                      const std::optional<pptx::model::ShapeOutline>& outline) {
  if (outline) VELMORA_TRY(map.insert_str(txn, kRecordKeys.outlineJson, json::to_json(*outline)));
  return {};
}

DeckResult<crdt::SharedMap> get_root_map(const crdt::BlockStore& store, std::string_view name) {
  crdt::Branch* root = find_root(store, name, crdt::BranchKind::Map);
  if (!root) return invalid_deck_state("missing " + std::string(name));
  return crdt::SharedMap(root);
}

DeckResult<crdt::SharedArray> get_slide_order(const crdt::BlockStore& store) {
  crdt::Branch* root = find_root(store, kSlideOrderRoot, crdt::BranchKind::Array);
  if (!root) return invalid_deck_state("missing slide order");
  return crdt::SharedArray(root);
}

DeckResult<crdt::SharedMap> get_slide_map(const crdt::BlockStore& store, const std::string& slide_id) {
  return record_in(store, kSlidesRoot, slide_id, DeckErrorKind::SlideNotFound);
}

DeckResult<crdt::SharedMap> get_shape_map(const crdt::BlockStore& store, const std::string& shape_id) {
  return record_in(store, kShapesRoot, shape_id, DeckErrorKind::ShapeNotFound);
}

DeckResult<crdt::SharedArray> get_slide_shapes_array(const crdt::SharedMap& slide) {
  const auto value = slide.get(kRecordKeys.shapes);
  if (!value || value->kind != SharedValue::Kind::Array || !value->branch) {
    return invalid_deck_state("slide has no shape order");
  }
  return crdt::SharedArray(value->branch);
}

DeckResult<void> check_shape_on_slide(const crdt::BlockStore& store, const std::string& slide_id,
                                      const std::string& shape_id) {
  const crdt::SharedMap slide = VELMORA_TRY(get_slide_map(store, slide_id));
  const crdt::SharedArray shapes = VELMORA_TRY(get_slide_shapes_array(slide));
  if (!find_array_string_index(shapes, shape_id)) return deck_failure(DeckErrorKind::ShapeNotFound, shape_id);
  return {};
}

DeckResult<std::optional<std::string>> read_graphic_json(const crdt::BlockStore& store, const std::string& shape_id) {
  const crdt::SharedMap shape = VELMORA_TRY(get_shape_map(store, shape_id));
  return get_map_string(shape, kRecordKeys.graphicJson);
}

namespace {

std::vector<std::string> strings_of(const std::vector<SharedValue>& elements) {
  std::vector<std::string> out;
  for (const SharedValue& element : elements) {
    if (element.is_any() && element.value.kind() == AnyValue::Kind::String) out.push_back(element.value.as_string());
  }
  return out;
}

}  // namespace

std::optional<std::uint32_t> find_array_string_index(const crdt::SharedArray& array, std::string_view text) {
  std::uint32_t position = 0;
  for (const SharedValue& element : array.to_vector()) {
    if (element.is_any() && element.value.kind() == AnyValue::Kind::String && element.value.as_string() == text) {
      return position;
    }
    ++position;
  }
  return std::nullopt;
}

std::vector<std::string> list_array_strings(const crdt::SharedArray& array) {
  std::vector<std::string> out;
  out.reserve(array.len());  // at most one string a live element
  // The strings of whole value and string lists, the items an array is built
  // of, are copied once, straight from the items; an array holding any other
  // live item is listed from the values it reads as.
  for (const crdt::Item* i = array.branch()->start; i; i = i->right) {
    if (!i->live_countable()) continue;
    const crdt::Content& content = i->content;
    if (i->partly_deleted()) return strings_of(array.to_vector());
    if (content.kind == crdt::ContentKind::ValueList) {
      const std::span<const AnyValue> values = content.values();
      for (std::size_t k = 0; k < i->len && k < values.size(); ++k)
        if (values[k].kind() == AnyValue::Kind::String) out.push_back(values[k].as_string());
    } else if (content.kind == crdt::ContentKind::JsonStrings) {
      const std::vector<std::string>& strings = content.strings();
      out.insert(out.end(), strings.begin(), strings.begin() + std::min<std::size_t>(i->len, strings.size()));
    } else {
      return strings_of(array.to_vector());
    }
  }
  return out;
}

std::vector<std::string> live_ids(std::vector<std::string> listed, const crdt::SharedMap& records) {
  std::vector<std::string> live;
  // Room for every listed id: the kept ids stay in place while the index views them.
  live.reserve(listed.size());
  IdIndex index;
  for (std::string& id : listed) {
    if (!records.contains_key(id) || listed_id(live, id, index)) continue;
    live.push_back(std::move(id));
  }
  return live;
}

std::vector<std::string> live_array_ids(const crdt::SharedArray& array, const crdt::SharedMap& records) {
  return live_ids(list_array_strings(array), records);
}

std::vector<std::string> present_ids(std::vector<std::string> listed, const crdt::SharedMap& records) {
  std::erase_if(listed, [&](const std::string& id) { return !records.contains_key(id); });
  return listed;
}

std::vector<LiveEntry> live_array_entries(const crdt::SharedArray& array, const crdt::SharedMap& records) {
  std::vector<LiveEntry> live;
  std::unordered_map<std::string, std::size_t> at;
  std::uint32_t position = 0;
  for (const SharedValue& element : array.to_vector()) {
    const std::uint32_t here = position++;
    if (!element.is_any() || element.value.kind() != AnyValue::Kind::String) continue;
    const std::string& id = element.value.as_string();
    if (!records.contains_key(id)) continue;
    auto [found, added] = at.emplace(id, live.size());
    if (added) live.push_back(LiveEntry{id, {}});
    live[found->second].positions.push_back(here);
  }
  return live;
}

bool insert_unique_id(SeenSet& seen, std::string_view id) { return !seen.emplace(id).second; }

}  // namespace velmora::edit
